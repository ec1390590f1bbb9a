#include "console/store/disk_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/store/file_listing.hpp"
#include "console/store/file_store.hpp"
#include "console/temp_directory.hpp"

namespace klovix {
namespace {

using namespace std::string_literals;

TEST(DiskNames, CodePageLettersCrossAsTheirUtf8) {
  const struct {
    std::string name;
    std::string utf8;
  } cases[] = {
      {"JOS\x82.RPT", "JOS\xC3\xA9.RPT"},          // e acute
      {"ZO\x89.RPT", "ZO\xC3\xAB.RPT"},            // e diaeresis
      {"\x90T\x90.FIL", "\xC3\x89T\xC3\x89.FIL"},  // capital E acute
      {"A\x7F", "A\xE2\x8C\x82"},                  // 127, the house
      {"\xFF", "\xC2\xA0"},                        // the last byte, a no-break space
      {"\xE1\xDB", "\xC3\x9F\xE2\x96\x88"},        // sharp s, full block
      {"KLOVIX10.MHZ", "KLOVIX10.MHZ"},
      {".KLOVIX-0A1B2C3D", ".KLOVIX-0A1B2C3D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8Name(c.name), c.utf8);
    EXPECT_EQ(nameFromUtf8(c.utf8), c.name);
  }
}

TEST(DiskNames, EveryByteComesBackAsItself) {
  for (int b = 1; b < 256; ++b) {
    const std::string name = "A"s + static_cast<char>(b) + "B";
    EXPECT_EQ(nameFromUtf8(utf8Name(name)), name) << b;
  }
}

TEST(DiskNames, NamesThatNoByteSpellsAreNotTheStores) {
  const std::string refused[] = {
      "JOS\x82.RPT",        // the bytes themselves: not UTF-8
      "JOS\xC3",            // cut short
      "JOS\xE0\x83\xA9",    // e acute, overlong
      "\x7F",               // a raw 127: the house stands for that byte
      "PRICE\xE2\x82\xAC",  // the euro sign: no byte of the code page
      "\xE2\x98\xBA",       // the smiling face: a control byte's glyph, no name's
      "\xE6\x97\xA5",       // a letter of another script
      "\xC3\xA9\x80",       // a stray continuation byte after a good one
  };
  for (const std::string& utf8 : refused) EXPECT_EQ(nameFromUtf8(utf8), std::nullopt) << utf8;
}

#ifndef __EMSCRIPTEN__
// The desktop's names on disk are the code page's bytes, as desktop class
// folders have always held them.
TEST(DiskNames, DesktopStoreKeepsTheBytesOnDisk) {
  testing::TempDirectory dir;
  FileStore store(dir.str());
  ASSERT_TRUE(store.createExclusive("jos\x82.rpt"));
  std::vector<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    onDisk.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(onDisk, std::vector<std::string>{"JOS\x82.RPT"});
  dir.write("ZO\xC3\xAB.RPT", "");
  const std::vector<StoreEntry> listed = storeEntries(dir.str(), "*.RPT");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "JOS\x82.RPT");
  EXPECT_EQ(listed[1].name, "ZO\xC3\xAB.RPT");
}
#endif

}  // namespace
}  // namespace klovix
