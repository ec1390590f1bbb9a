#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "console/text_screen.hpp"

namespace klovix::testing {

// Whole screens kept in tests/golden/: NAME.txt holds the rows as UTF-8 text
// without their trailing blanks, NAME.colours one line per row with the
// foreground of every cell, a blank, and the background of every cell
// (tests/golden/README.md gives the letters). With KLOVIX_UPDATE_GOLDEN=1 the
// comparison writes both files from the screen instead.
namespace golden {

inline constexpr std::string_view kForegroundLetters = "0123456789abcdefghijklmnopqrstuv";

inline std::string utf8(char32_t cp) {
  std::string out;
  appendUtf8(out, cp);
  return out;
}

// The characters of a UTF-8 line, one string each, so that a difference is
// found by screen column rather than by byte.
inline std::vector<std::string> characters(std::string_view line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(line.substr(i, n));
    i += n;
  }
  return out;
}

inline std::vector<std::string> textRows(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    std::string text;
    int used = 0;  // columns up to the last one that is not blank
    for (int c = 1; c <= screen.widthCols(); ++c) {
      if (screen.cell(r, c).ch != ' ') used = c;
    }
    for (int c = 1; c <= used; ++c) text += utf8(cp437ToUnicode(screen.cell(r, c).ch));
    rows.push_back(text);
  }
  return rows;
}

inline std::vector<std::string> colourRows(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    std::string fg;
    std::string bg;
    for (int c = 1; c <= screen.widthCols(); ++c) {
      fg += kForegroundLetters[screen.cell(r, c).fg & 31];
      bg += static_cast<char>('0' + (screen.cell(r, c).bg & 7));
    }
    rows.push_back(fg + " " + bg);
  }
  return rows;
}

inline std::filesystem::path directory() { return KLOVIX_GOLDEN_DIR; }

inline bool updating() {
  const char* flag = std::getenv("KLOVIX_UPDATE_GOLDEN");
  return flag != nullptr && std::string_view(flag) == "1";
}

inline std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void writeLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
}

// The rows that differ, each as the expected and the actual line with a mark
// under the first column that differs.
inline std::string rowDifferences(std::string_view what, const std::vector<std::string>& expected,
                                  const std::vector<std::string>& actual) {
  std::string report;
  const std::size_t rows = std::max(expected.size(), actual.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string want = i < expected.size() ? expected[i] : "";
    const std::string got = i < actual.size() ? actual[i] : "";
    if (want == got && i < expected.size() && i < actual.size()) continue;
    const std::vector<std::string> a = characters(want);
    const std::vector<std::string> b = characters(got);
    std::size_t col = 0;
    while (col < a.size() && col < b.size() && a[col] == b[col]) ++col;
    report += "  row " + std::to_string(i + 1) + " " + std::string(what) + ", column " +
              std::to_string(col + 1) + ":\n";
    report += "    expected |" + (i < expected.size() ? want + "|" : "(no row)") + "\n";
    report += "    actual   |" + (i < actual.size() ? got + "|" : "(no row)") + "\n";
    report += "              " + std::string(col, ' ') + "^\n";
  }
  return report;
}

}  // namespace golden

// Compares the whole screen, text and colours, with the golden screen `name`
// of `dir`.
inline ::testing::AssertionResult matchesGolden(
    const TextScreen& screen, const std::string& name,
    const std::filesystem::path& dir = golden::directory()) {
  const std::filesystem::path textFile = dir / (name + ".txt");
  const std::filesystem::path colourFile = dir / (name + ".colours");
  const std::vector<std::string> text = golden::textRows(screen);
  const std::vector<std::string> colours = golden::colourRows(screen);
  if (golden::updating()) {
    golden::writeLines(textFile, text);
    golden::writeLines(colourFile, colours);
    return ::testing::AssertionSuccess() << "wrote " << textFile << " and " << colourFile;
  }
  if (!std::filesystem::exists(textFile) || !std::filesystem::exists(colourFile)) {
    return ::testing::AssertionFailure() << "the golden screen " << name << " is missing in " << dir
                                         << "; KLOVIX_UPDATE_GOLDEN=1 writes it from the screen";
  }
  const std::string report =
      golden::rowDifferences("text", golden::readLines(textFile), text) +
      golden::rowDifferences("colours", golden::readLines(colourFile), colours);
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen differs from the golden screen " << name << ":\n"
         << report
         << "If the change is meant, run the test with KLOVIX_UPDATE_GOLDEN=1 and review the"
            " change to tests/golden/.";
}

}  // namespace klovix::testing
