/*
 * Holds the store's file-name rules to examples: which spellings storeName accepts and the
 * upper-case form it returns, first through a table and then through a sweep over forbidden
 * characters. checkedStoreName is tested by the error code it throws, isStoreName by accepting
 * names only in their finished form. The tests share only constant data, so their order does not
 * matter.
 */
#include "console/store/file_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/failure.hpp"

namespace klovix {
namespace {

struct NameCase {
  std::string name;
  Wildcards wildcards;
  std::optional<std::string> storeName;  // nothing: a bad name
};

// At most eight characters stand before the dot and three after it, so ABCDEFGH.FIL passes while
// ABCDEFGHI.FIL and ABC.RPTX fail. A lone trailing dot is dropped. Upper-casing leaves bytes above
// 127 alone: E9 stays E9 while the t after it becomes T.
const NameCase kNameCases[] = {
    {"week1.fil", Wildcards::Refused, "WEEK1.FIL"},
    {"ABCDEFGH.FIL", Wildcards::Refused, "ABCDEFGH.FIL"},
    {"ABCDEFGHI.FIL", Wildcards::Refused, std::nullopt},
    {"ABCDEFGH", Wildcards::Refused, "ABCDEFGH"},
    {"ABCDEFGHI", Wildcards::Refused, std::nullopt},
    {"WEEK1.FIL.FIL", Wildcards::Refused, std::nullopt},
    {".FIL", Wildcards::Refused, std::nullopt},
    {".", Wildcards::Refused, std::nullopt},
    {"..", Wildcards::Refused, std::nullopt},
    {"ABC.", Wildcards::Refused, "ABC"},
    {"ABC.R", Wildcards::Refused, "ABC.R"},
    {"ABC.RPTX", Wildcards::Refused, std::nullopt},
    {"MY LIST.FIL", Wildcards::Refused, "MY LIST.FIL"},
    {"\xE9t\xC9.fil", Wildcards::Refused, "\xE9T\xC9.FIL"},
    {"*.FIL", Wildcards::Refused, std::nullopt},
    {"WE?K.FIL", Wildcards::Refused, std::nullopt},
    {"*.FIL", Wildcards::Allowed, "*.FIL"},
    {"we?k.*", Wildcards::Allowed, "WE?K.*"},
    {"*.FIL/..", Wildcards::Allowed, std::nullopt},
};

TEST(FileNames, RulesTable) {
  for (const auto& c : kNameCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(storeName(c.name, c.wildcards), c.storeName);
  }
}

TEST(FileNames, EveryForbiddenCharacterMakesABadName) {
  std::string forbidden = "\"+,:;<=>[]|/\\";
  // Byte 0 is included; appended as a char it stays inside the std::string instead of ending it.
  for (int byte = 0; byte < 32; ++byte) forbidden += static_cast<char>(byte);
  for (char c : forbidden) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    EXPECT_EQ(storeName(std::string("A") + c + "B.FIL", Wildcards::Allowed), std::nullopt);
    EXPECT_EQ(storeName(std::string("AB.F") + c, Wildcards::Allowed), std::nullopt);
  }
}

TEST(FileNames, CheckedNameTellsEmptyFromBad) {
  auto codeOf = [](std::string_view name) {
    try {
      checkedStoreName(name, Wildcards::Refused);
    } catch (const Failure& f) {
      return f.code;
    }
    return ErrorCode{};
  };
  EXPECT_EQ(codeOf(""), ErrorCode::BadFileNameOrNumber);
  // A single space counts as a name, so only the zero-length string gets the code for a missing
  // one.
  EXPECT_EQ(codeOf(" "), ErrorCode{});
  EXPECT_EQ(codeOf("TOOLONGNAME.FIL"), ErrorCode::BadFileName);
  EXPECT_EQ(codeOf("A/B"), ErrorCode::BadFileName);
}

TEST(FileNames, OnlyCheckedUpperCaseNamesAreStoreNames) {
  EXPECT_TRUE(isStoreName("WEEK1.FIL"));
  EXPECT_TRUE(isStoreName("NOTES"));
  EXPECT_FALSE(isStoreName("week1.fil"));
  EXPECT_FALSE(isStoreName("NOTES."));
  EXPECT_FALSE(isStoreName(".hidden"));
  EXPECT_FALSE(isStoreName("LONGNAME9.FIL"));
  EXPECT_FALSE(isStoreName("BEL\a.FIL"));
}

}  // namespace
}  // namespace klovix
