#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klovix {

// The store's names are bytes of the code page (file_names.hpp). The desktop
// hands those bytes to the file system as they are; the web edition's file
// system reads every path as UTF-8, so there a name crosses as the UTF-8 of
// each byte's character and comes back from the directory the same way.

// The UTF-8 form of a name: bytes below 127 as they are, byte 127 and the
// upper half as the code page's characters (\x82 gives "é").
std::string utf8Name(std::string_view name);

// The name whose UTF-8 form is `utf8`; nothing when `utf8` is not such a
// form: malformed or overlong UTF-8, a raw byte 127, or a character outside
// ASCII that the code page has no byte 127-255 for.
std::optional<std::string> nameFromUtf8(std::string_view utf8);

// The name the store gives the file system for `storeName`, and the name the
// store sees in a name read from its directory (nothing: not the store's).
// utf8Name and nameFromUtf8 in the web edition, the bytes as they are on the
// desktop.
std::string diskName(std::string_view storeName);
std::optional<std::string> nameOnDisk(std::string_view diskName);

}  // namespace klovix
