/*
 * Checks that numbers are read and written with a point even when the C locale uses a comma. The
 * fixture switches the whole process to a German locale, building one if needed, and afterwards
 * restores the locale and LOCPATH for later tests. Without a usable locale the test is skipped,
 * not failed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/number_form.hpp"
#include "temp_directory.hpp"

namespace klovix {
namespace {

// A locale whose decimal separator is a comma: the installed German one, or
// one built for the test from the C library's locale sources.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, because later setlocale calls may overwrite the text returned
    // here.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (const char* path = std::getenv("LOCPATH")) savedLocPath_ = path;
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return;
    const std::string target = (built_.path() / "de_DE.UTF-8").string();
    const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef could not build one "
                      "(the locales package holds its sources)";
    }
    ::setenv("LOCPATH", built_.str().c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      GTEST_SKIP() << "the de_DE.UTF-8 locale built by localedef does not load";
    }
  }
  void TearDown() override {
    std::setlocale(LC_ALL, saved_.c_str());
    // An unset LOCPATH is removed again, not set to an empty value; the optional keeps the two
    // apart.
    if (savedLocPath_) {
      ::setenv("LOCPATH", savedLocPath_->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }

  testing::TempDirectory built_;
  std::string saved_;
  std::optional<std::string> savedLocPath_;
};

TEST_F(DecimalCommaLocale, NumbersReadAndWriteWithAPoint) {
  // Without a comma in force the checks below would pass without proving anything.
  ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
  EXPECT_EQ(parseNumberLine("0.5").value, 0.5f);
  EXPECT_EQ(parseNumberLine("1.5E1").value, 15.0f);
  EXPECT_EQ(parseNumberLine("0,5").status, NumberStatus::Invalid);
  EXPECT_EQ(leadingNumber("2.25 MHZ"), 2.25f);
  EXPECT_EQ(screenForm(2.5f), " 2.5 ");
  EXPECT_EQ(writeForm(0.5f), ".5");
  EXPECT_EQ(writeForm(1.5e20f), "1.5E+20");
}

}  // namespace
}  // namespace klovix
