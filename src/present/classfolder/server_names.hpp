#pragma once

#include <string>
#include <string_view>

namespace klovix {

// A store name's path segment on the server: the UTF-8 of each byte's
// code-page character, percent-encoded as a browser's encodeURIComponent
// does, so the browser edition and the desktop name a file alike
// ("JOS\x82.RPT" is "JOS%C3%A9.RPT").
std::string serverSegment(std::string_view storeName);

// Bytes percent-encoded as a path segment: every byte but the unreserved
// ones of a URI.
std::string percentEncoded(std::string_view bytes);

// The store name of a percent-decoded segment: UTF-8 of ASCII and of the
// code page's upper half back to its bytes; any other bytes as they are, so
// a folder written with the older one-byte form ("JOS%82.RPT") still reads.
std::string storeNameOfSegment(std::string_view decoded);

}  // namespace klovix
