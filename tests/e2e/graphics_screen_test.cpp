/*
 * Plays the start of a one-word test in a terminal and checks how its graphics screen is shown
 * there. The work files are written first, then keys lead from the title through the menu, the
 * name and the list to the announcement. A single capture then supplies the cells for the checks
 * on the word, the empty rows and the circles.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "screen_assertions.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

void writeFile(const std::filesystem::path& path, std::string_view content) {
  // Binary mode keeps the \r\n in the work files exactly as given.
  std::ofstream out(path, std::ios::binary);
  out << content;
}

::testing::AssertionResult waitForAnywhere(TmuxSession& session, const std::string& text) {
  // Searches the dump of the whole screen, for texts whose row and column do not matter to the
  // test.
  return session.waitUntil(
      [&](const TerminalScreen& s) { return s.dump().find(text) != std::string::npos; },
      "\"" + text + "\" anywhere");
}

bool isBraille(const std::string& utf8) {
  // U+2801 to U+28FF: E2 A0 81 to E2 A3 BF.
  return utf8.size() == 3 && static_cast<unsigned char>(utf8[0]) == 0xE2 &&
         (static_cast<unsigned char>(utf8[1]) & 0xFC) == 0xA0 && utf8 != "\xE2\xA0\x80";
}

class GraphicsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// The start screen and the announcement of a one-word test. The pauses are
// stretched so that the word stays up for two seconds, long enough to be read
// back from the emulator.
TEST_F(GraphicsScreenTest, AnnouncementShowsCirclesAsBrailleAndTheWordAsText) {
  SessionOptions options;
  options.commandLine = "KLOVIX_TIME_SCALE=2 '" + TmuxSession::programPath() + "'";
  TmuxSession session(options);
  // The work directory comes from the session, so the program has already been started; the files
  // are in place before the first key is sent.
  writeFile(session.workDir() / "KLOVIX10.MHZ", "33\r\n");
  writeFile(session.workDir() / "WEEK1.FIL", "\"CAT\"\r\n");
  writeFile(session.workDir() / "BOB.RPT", "");

  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  session.sendKeys({"x"});
  ASSERT_TRUE(waitForAnywhere(session, "Enter Number"));
  session.sendKeys({"6"});
  ASSERT_TRUE(waitForAnywhere(session, "NAME"));
  session.typeText("BOB");
  session.sendKeys({"Enter"});
  ASSERT_TRUE(waitForAnywhere(session, "( USE )"));
  session.typeText("WEEK1");
  session.sendKeys({"Enter"});

  ASSERT_TRUE(session.waitForText(12, 23, "H i t   K e y   t o   S t a r t"));
  EXPECT_TRUE(coloursAre(session.capture(), 12, 23, 1, 7, 0));
  session.sendKeys({"x"});

  ASSERT_TRUE(session.waitForText(13, 35, "C A T "));
  // One capture serves all checks below, so they describe the same moment while the word is up.
  const TerminalScreen screen = session.capture();
  EXPECT_TRUE(coloursAre(screen, 13, 35, 1, 7, 0));
  // The word takes a single text row, so the rows above and below it must stay blank.
  for (const int row : {12, 14}) EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
  int braille = 0;
  for (int col = 1; col <= 80; ++col) {
    // Cells without dots are skipped, so the colour is checked just where part of a circle shows.
    if (!isBraille(screen.cell(1, col).ch)) continue;
    ++braille;
    EXPECT_EQ(screen.foreground(1, col), 5) << "row 1, column " << col;
  }
  // More than 60 of the 80 columns must hold dots, so a few stray cells do not pass for the row of
  // circles.
  EXPECT_GT(braille, 60) << screen.dump();
}

}  // namespace
}  // namespace klovix::e2e
