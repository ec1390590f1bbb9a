#include <gtest/gtest.h>

#include <random>
#include <string>

#include "commands/command_list.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::Scenario;

class BadInput : public Scenario {
 protected:
  BadInput() { writeFile("KLOVIX10.MHZ", "33\r\n"); }

  // Keys the menu ignores, so a listing that pauses an unknown number of
  // times still reaches the menu, where "0" ends the program.
  void typeKeysThenQuit(int keys) {
    display.type(std::string(keys, '\r'));
    display.type("0");
  }
};

TEST_F(BadInput, ListingAFileOfRandomBytesEndsAtTheMenu) {
  std::mt19937 random(7);
  std::string bytes(200000, '\0');
  for (char& b : bytes) {
    b = static_cast<char>(random() % 256);
    if (b == 0x1A) b = 'x';  // an end mark would stop the reading at once
  }
  writeFile("NOISE.FIL", bytes);
  display.type(" 2noise\r");
  typeKeysThenQuit(20);
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
}

TEST_F(BadInput, AMillionWordListLoadsForTheTest) {
  std::string words;
  words.reserve(9'000'000);
  for (int i = 0; i < 1'000'000; ++i) words += "\"W" + std::to_string(i % 100000) + "\"\r\n";
  writeFile("BIG.FIL", words);
  writeFile("KIM.RPT", "");
  display.type(" 6kim\rbig\r");
  EXPECT_EQ(run(menuCommands()), HeadlessDisplay::kScriptEndStatus);
  EXPECT_EQ(screen().rowText(12).substr(11, 16), "Hit Key to Start");
}

TEST_F(BadInput, ATenMegabyteWordIsKeptAsItsFirst255Characters) {
  writeFile("LONG.FIL", "\"" + std::string(10'000'000, 'A') + "\"\r\n");
  writeFile("KIM.RPT", "");
  const std::string kept(255, 'A');
  // Listed: the one word runs over four rows; then the end message.
  display.type(" 2long\rk");
  // Drilled like any word: shown from column 1 and spelled right twice.
  display.type("6kim\rlong\r " + kept + "\r" + kept + "\rk");
  display.type("0");
  EXPECT_EQ(run(menuCommands()), 0);
  const std::string report = readFile("KIM.RPT");
  EXPECT_NE(report.find(",100,1,2,2,0,\"LONG.FIL\"\r\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace klovix
