#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// A file of a class folder's listing.
struct ListedFile {
  std::string name;  // in the code page (see server_names.hpp)
  // The name's path segment as the server gave it (percent-encoded again),
  // so that a file of the older one-byte form is reached where it is.
  std::string segment;
  std::string etag;  // quoted, as a header gives it; empty when the server gives none
  // What tells whether the file changed: its ETag, else the time of its
  // last change with its length.
  std::string version;
};

// The largest listing read; a longer answer is refused.
inline constexpr std::size_t kListingLimit = std::size_t{4} << 20U;

// The files of a PROPFIND (Depth 1) answer: only plain files whose name,
// reduced to the last part of the href's path, is a store name. A listing
// with a document type declaration (which could bring entities in), or one
// that is not well formed where it matters, is refused: nullopt, the reason
// in `problem`.
std::optional<std::vector<ListedFile>> parseFolderListing(std::string_view xml,
                                                          std::string& problem);

// An ETag in the form of the header: a bare value is quoted.
std::string normalEtag(std::string_view etag);

// The last part of an href's path, percent-decoded; empty when there is none.
std::string hrefLastPart(std::string_view href);

}  // namespace klovix
