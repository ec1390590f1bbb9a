/*
 * Checks the way between store names, whose letters are single code page bytes, and the
 * percent-encoded UTF-8 segments used in a server's URLs. serverSegment goes one way, hrefLastPart
 * followed by storeNameOfSegment the other, and the last test follows the same names through
 * parseFolderListing.
 */
#include "present/classfolder/server_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "present/classfolder/dav_listing.hpp"

namespace klovix {
namespace {

TEST(ServerNames, AStoreNameIsTheUtf8OfItsLettersPercentEncoded) {
  struct Case {
    std::string store;
    std::string segment;
  };
  const Case cases[] = {
      {"ANN.RPT", "ANN.RPT"},
      {"JOS\x82.RPT", "JOS%C3%A9.RPT"},  // é
      {"MY LIST.FIL", "MY%20LIST.FIL"},
      {"A&B%.FIL", "A%26B%25.FIL"},
      {"\x9a\xe1.RPT", "%C3%9C%C3%9F.RPT"},  // Ü ß
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serverSegment(c.store), c.segment);
    EXPECT_EQ(storeNameOfSegment(hrefLastPart("/class/" + c.segment)), c.store) << c.segment;
  }
}

TEST(ServerNames, BytesThatAreNoCodePageLetterInUtf8StayAsTheyCame) {
  struct Case {
    std::string href;
    std::string store;
  };
  // Where the decoded bytes are not the UTF-8 of a code page letter, they are kept one for one.
  // %C0%A9, for instance, would be a two-byte spelling of 0x29, which UTF-8 forbids, so both bytes
  // stay.
  const Case cases[] = {
      {"/c/JOS%82.RPT", "JOS\x82.RPT"},          // the older one-byte form
      {"/c/JOS%C3.RPT", "JOS\xc3.RPT"},          // cut-off UTF-8
      {"/c/%E2%98%BA.RPT", "\xe2\x98\xba.RPT"},  // a glyph of the lower half
      {"/c/%C0%A9.RPT", "\xc0\xa9.RPT"},         // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(storeNameOfSegment(hrefLastPart(c.href)), c.store);
}

TEST(ServerNames, TheListingGivesStoreNamesAndAVersionForEveryFile) {
  const std::string xml =
      "<D:multistatus xmlns:D=\"DAV:\">"
      "<D:response><D:href>/c/JOS%C3%A9.RPT</D:href><D:propstat><D:prop><D:getetag>abc"
      "</D:getetag></D:prop></D:propstat></D:response>"
      "<D:response><D:href>/c/OLD%82.RPT</D:href><D:propstat><D:prop><D:getlastmodified>Mon, "
      "04 Jan 2027 10:00:00 GMT</D:getlastmodified><D:getcontentlength>12</D:getcontentlength>"
      "</D:prop></D:propstat></D:response></D:multistatus>";
  std::string problem;
  const auto files = parseFolderListing(xml, problem);
  ASSERT_TRUE(files) << problem;
  ASSERT_EQ(files->size(), 2U);
  EXPECT_EQ((*files)[0].name, "JOS\x82.RPT");
  // A bare ETag gains its quotes, and it serves as the version too.
  EXPECT_EQ((*files)[0].etag, "\"abc\"");
  EXPECT_EQ((*files)[0].version, "\"abc\"");
  EXPECT_EQ((*files)[0].segment, "JOS%C3%A9.RPT");
  EXPECT_EQ((*files)[1].name, "OLD\x82.RPT");
  // The segment is kept as the server spelled it: encoding \x82 anew would give %C3%A9, which is
  // another name there.
  EXPECT_EQ((*files)[1].segment, "OLD%82.RPT");
  // Without an ETag, the version is the modification time, a space and the length.
  EXPECT_EQ((*files)[1].version, "Mon, 04 Jan 2027 10:00:00 GMT 12");
}

}  // namespace
}  // namespace klovix
