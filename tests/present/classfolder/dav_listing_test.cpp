/*
 * Feeds hand-built WebDAV multistatus answers to parseFolderListing and checks the files it gives
 * back, or the problem text it leaves when it refuses an answer. response() builds one entry and
 * listing() wraps the joined entries, so that a test states little more than its hrefs, while
 * names() parses the whole and keeps the file names in their order.
 */
#include "present/classfolder/dav_listing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klovix {
namespace {

// The ETag is made from the last three characters of the href, so /dav/class/ANN.RPT gets "e-RPT".
// A shorter href is used whole, which keeps substr in range.
std::string response(const std::string& href, const std::string& extra = "") {
  return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + extra +
         "<D:getetag>\"e-" + href.substr(href.size() > 3 ? href.size() - 3 : 0) +
         "\"</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

std::string listing(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">" + body +
         "</D:multistatus>";
}

std::vector<std::string> names(const std::string& xml) {
  std::string problem;
  const auto files = parseFolderListing(xml, problem);
  EXPECT_TRUE(files.has_value()) << problem;
  std::vector<std::string> out;
  if (files)
    for (const ListedFile& file : *files) out.push_back(file.name);
  return out;
}

// The part after the last slash decides: /dav/class/../X gives X and the full URL gives CAT.FIL.
// Left out are the folders, the second ANN.RPT, the lower-case and the overlong name, and the
// names that decode to two dots or to something with a slash in it.
TEST(DavListing, KeepsOnlyPlainFilesWithStoreNamesReducedToTheLastPart) {
  const std::string xml =
      listing(response("/dav/class/", "<D:resourcetype><D:collection/></D:resourcetype>") +
              response("/dav/class/ANN.RPT") + response("/dav/class/MY%20LIST.FIL") +
              response("/dav/class/../X") + response("/etc/PASSWD") +
              response("http://evil.example/a/CAT.FIL") + response("/dav/class/lower.fil") +
              response("/dav/class/SUB/", "<D:resourcetype><D:collection/></D:resourcetype>") +
              response("/dav/class/ANN.RPT") + response("/dav/class/TOOLONGNAME.FIL") +
              response("/dav/class/%2E%2E") + response("/dav/class/A%2FB"));
  EXPECT_EQ(names(xml),
            (std::vector<std::string>{"ANN.RPT", "MY LIST.FIL", "X", "PASSWD", "CAT.FIL"}));
}

// The percent form %26 and the XML entity &amp; both have to end as a plain &. The second entry
// has no propstat at all and is listed all the same.
TEST(DavListing, ReadsOtherPrefixesEntitiesAndTheEtag) {
  const std::string xml =
      "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"><response><href>/c/A%26B.FIL</href>"
      "<propstat><prop><getetag>W/&quot;1-2&quot;</getetag><resourcetype/></prop>"
      "<status>HTTP/1.1 200 OK</status></propstat></response>"
      "<d:response xmlns:d=\"DAV:\"><d:href>/c/B&amp;C.RPT</d:href></d:response></multistatus>";
  std::string problem;
  const auto files = parseFolderListing(xml, problem);
  ASSERT_TRUE(files) << problem;
  ASSERT_EQ(files->size(), 2U);
  EXPECT_EQ((*files)[0].name, "A&B.FIL");
  EXPECT_EQ((*files)[0].etag, "W/\"1-2\"");
  EXPECT_EQ((*files)[1].name, "B&C.RPT");
}

TEST(DavListing, RefusesWhatCouldReachOutOrIsNoListing) {
  struct Case {
    const char* what;
    std::string xml;
  };
  // The huge answer is kListingLimit spaces plus the wrapper around them, so it is longer than the
  // limit although its XML is well formed.
  const std::vector<Case> cases = {
      {"an external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
           listing(response("/c/&e;"))},
      {"an unknown entity", listing(response("/c/&e;"))},
      {"a cut-off answer", "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/c/A"},
      {"an unclosed response", "<D:multistatus xmlns:D=\"DAV:\"><D:response></D:multistatus>"},
      {"no listing at all", "<html><body>Hello</body></html>"},
      {"a huge answer", listing(std::string(kListingLimit, ' '))},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(parseFolderListing(c.xml, problem).has_value()) << c.what;
    EXPECT_FALSE(problem.empty()) << c.what;
  }
}

}  // namespace
}  // namespace klovix
