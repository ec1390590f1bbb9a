/*
 * Reads a WebDAV folder listing in one forward pass over its tags, without building a tree.
 * parseFolderListing gathers the texts of one response at a time in an Entry and, at its closing
 * tag, turns that into a ListedFile or drops it. Element names are compared without their prefix,
 * so a server's choice of namespace prefix does not matter. Tags and pending texts are views into
 * the caller's XML, while the results own their strings. A structural fault or a limit passed
 * refuses the whole listing; an unsuitable entry is only left out.
 */
#include "present/classfolder/dav_listing.hpp"

#include <cstddef>

#include "console/store/file_names.hpp"
#include "present/classfolder/server_names.hpp"

namespace klovix {
namespace {

// Counts opened responses, folders and unsuitable names included, and so also bounds the duplicate
// search, which goes through the files found so far for each new one.
constexpr std::size_t kMaxEntries = 20000;

// An XML tag: its local name (the prefix dropped), closing or not.
struct Tag {
  std::string_view local;
  bool closing = false;
  bool empty = false;   // <x/>
  std::size_t end = 0;  // just after '>'
};

// The tag at `at` (which holds '<'); nullopt for a malformed one.
std::optional<Tag> tagAt(std::string_view xml, std::size_t at) {
  const std::size_t close = xml.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = xml.substr(at + 1, close - at - 1);
  Tag tag;
  tag.end = close + 1;
  if (!inside.empty() && inside.front() == '/') {
    tag.closing = true;
    inside.remove_prefix(1);
  }
  // Taken off before the name is cut, so that "<D:collection/>" gives the local name "collection"
  // and not "collection/".
  if (!inside.empty() && inside.back() == '/') {
    tag.empty = true;
    inside.remove_suffix(1);
  }
  const std::size_t nameEnd = inside.find_first_of(" \t\r\n");
  std::string_view name = inside.substr(0, nameEnd);
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  tag.local = name;
  return tag;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text content with the predefined entities and character references
// replaced; nullopt for any other entity.
std::optional<std::string> decodedText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t semi = text.find(';', i);
    if (semi == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name.size() > 1 && name.front() == '#') {
      unsigned long code = 0;
      const bool hex = name[1] == 'x';
      for (const char c : name.substr(hex ? 2 : 1)) {
        const int digit = hex ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        // Checked before the multiplication, so code stays far from overflowing however many
        // digits follow. "&#x41;" runs through 4 and then 4 * 16 + 1 = 65, the letter A.
        if (digit < 0 || code > 0x10FFFF) return std::nullopt;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      // Only what a store name could hold; anything else makes no store name.
      out += code < 0x80 ? static_cast<char>(code) : '\x7f';
    } else {
      return std::nullopt;
    }
    // Moves to the semicolon; the loop's own step then passes it.
    i = semi;
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// What one <response> holds.
struct Entry {
  std::string href;
  std::string etag;
  std::string modified;
  std::string length;
  bool collection = false;
  // Starts true and is only ever lowered, so one bad status rules the response out whatever its
  // other statuses say.
  bool okStatus = true;
};

// Some servers give the listing's ETag bare; the header's form is quoted.
ListedFile listedFile(const std::string& name, const std::string& given, const Entry& entry) {
  ListedFile file;
  file.name = name;
  file.segment = percentEncoded(given);
  file.etag = normalEtag(entry.etag);
  file.version = file.etag.empty() ? entry.modified + " " + entry.length : file.etag;
  return file;
}

}  // namespace

std::string normalEtag(std::string_view etag) {
  // An empty tag stays empty, which lets listedFile fall back on date and length. A bare abc
  // becomes "abc", and W/abc becomes W/"abc" with the mark kept outside the quotes.
  if (etag.empty() || etag.back() == '"') return std::string(etag);
  if (etag.starts_with("W/")) return "W/\"" + std::string(etag.substr(2)) + "\"";
  return "\"" + std::string(etag) + "\"";
}

std::string hrefLastPart(std::string_view href) {
  // A full URL loses its scheme and host first; otherwise a URL without a path would pass its host
  // off as a file name.
  if (const std::size_t scheme = href.find("://"); scheme != std::string_view::npos) {
    const std::size_t path = href.find('/', scheme + 3);
    href = path == std::string_view::npos ? std::string_view() : href.substr(path);
  }
  if (const std::size_t query = href.find_first_of("?#"); query != std::string_view::npos)
    href = href.substr(0, query);
  while (!href.empty() && href.back() == '/') href.remove_suffix(1);
  const std::size_t slash = href.rfind('/');
  const std::string_view part = slash == std::string_view::npos ? href : href.substr(slash + 1);
  std::string out;
  // Decoding comes after the split at slashes, so an encoded %2F stays inside the name instead of
  // dividing it. "/class/A%20B.DAT?x" gives "A B.DAT"; a cut-off or non-hex escape gives an empty
  // result, not a half-decoded name.
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '%') {
      if (i + 2 >= part.size()) return {};
      const int high = hexValue(part[i + 1]);
      const int low = hexValue(part[i + 2]);
      if (high < 0 || low < 0) return {};
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += part[i];
    }
  }
  return out;
}

std::optional<std::vector<ListedFile>> parseFolderListing(std::string_view xml,
                                                          std::string& problem) {
  if (xml.size() > kListingLimit) {
    problem = "the class folder's listing is too large";
    return std::nullopt;
  }
  // Comments and CDATA sections begin with the same two characters and are refused as well, so the
  // tag scan below never has to step over a '>' inside one.
  if (xml.find("<!") != std::string_view::npos) {
    problem = "the class folder's listing declares a document type";
    return std::nullopt;
  }
  std::vector<ListedFile> files;
  bool sawMultistatus = false;
  // Set only between a response's opening and closing tag; texts outside a response are ignored.
  std::optional<Entry> entry;
  std::string_view textOf;  // the element whose text is being read
  std::size_t textFrom = 0;
  std::size_t entries = 0;
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
    const std::optional<Tag> tag = tagAt(xml, at);
    if (!tag) {
      problem = "the class folder's listing is not XML";
      return std::nullopt;
    }
    if (tag->local == "multistatus") sawMultistatus = true;
    if (tag->local == "response") {
      if (!tag->closing && !tag->empty) {
        entry = Entry{};
        if (++entries > kMaxEntries) {
          problem = "the class folder's listing is too long";
          return std::nullopt;
        }
      } else if (tag->closing && entry) {
        // The decoded segment and the store name are kept apart: the name is what gets compared,
        // the segment is what later requests must use to reach the file.
        const std::string given = hrefLastPart(entry->href);
        const std::string name = storeNameOfSegment(given);
        if (!entry->collection && entry->okStatus && isStoreName(name) && name.size() <= 12) {
          bool seen = false;
          // Two different segments can reduce to the same store name; the first one listed wins.
          for (const ListedFile& file : files) seen = seen || file.name == name;
          if (!seen) files.push_back(listedFile(name, given, *entry));
        }
        entry.reset();
      }
    } else if (entry) {
      const bool textual = tag->local == "href" || tag->local == "getetag" ||
                           tag->local == "status" || tag->local == "getlastmodified" ||
                           tag->local == "getcontentlength";
      if (textual && !tag->closing && !tag->empty) {
        textOf = tag->local;
        textFrom = tag->end;
      } else if (textual && tag->closing && textOf == tag->local) {
        const std::optional<std::string> text = decodedText(xml.substr(textFrom, at - textFrom));
        if (!text) {
          problem = "the class folder's listing holds an unknown entity";
          return std::nullopt;
        }
        // The first href that is not empty is kept, since a property may hold an href of its own;
        // for the other texts the last value counts. A status is matched with its spaces, as in
        // "HTTP/1.1 200 OK", so digits elsewhere do not count.
        const std::string value(trimmed(*text));
        if (textOf == "href" && entry->href.empty())
          entry->href = value;
        else if (textOf == "getetag")
          entry->etag = value;
        else if (textOf == "getlastmodified")
          entry->modified = value;
        else if (textOf == "getcontentlength")
          entry->length = value;
        // A propstat that is not 200 only says a property is missing.
        else if (textOf == "status" && value.find(" 200 ") == std::string::npos &&
                 value.find(" 404 ") == std::string::npos)
          entry->okStatus = false;
        textOf = {};
      } else if (tag->local == "collection") {
        entry->collection = true;
      }
    }
    at = tag->end;
  }
  // An entry still open here means the answer broke off inside a response.
  if (!sawMultistatus || entry) {
    problem = "the class folder's listing is not XML";
    return std::nullopt;
  }
  return files;
}

}  // namespace klovix
