#include "classfiles/class_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/temp_directory.hpp"

namespace klovix {
namespace {

using testing::TempDirectory;

class ClassSettingsFile : public ::testing::Test {
 protected:
  TempDirectory dir;
  FileStore files{dir.str()};
};

TEST_F(ClassSettingsFile, MissingFileIsAClassWithNothingSet) {
  const ClassSettings settings = readClassSettings(files);
  EXPECT_FALSE(settings.anythingSet());
  EXPECT_TRUE(settings.assignedSince.empty());
}

// The file is in the program's record form, one key and value a record, and
// a record of a key another edition wrote survives this one's rewrite.
TEST_F(ClassSettingsFile, WrittenInRecordFormAndReadBackWithUnknownKeysKept) {
  dir.write("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n\"WEB VIEW\",\"LOCKED\"\r\n");
  const ClassSettings read = readClassSettings(files);
  EXPECT_TRUE(read.roster);
  ClassSettings settings = read;
  settings.assignedList = "WEEK1.FIL";
  settings.assignedSince = "01-04-2027";
  settings.teacherWord = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";
  EXPECT_TRUE(writeClassSettings(files, read, settings));
  EXPECT_EQ(dir.read("KLOVIX.CLS"),
            "\"ROSTER\",\"ON\"\r\n"
            "\"LIST\",\"WEEK1.FIL\"\r\n"
            "\"LIST SINCE\",\"01-04-2027\"\r\n"
            "\"TEACHER WORD\",\"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\"\r\n"
            "\"WEB VIEW\",\"LOCKED\"\r\n");

  const ClassSettings again = readClassSettings(files);
  EXPECT_TRUE(again.roster);
  EXPECT_EQ(again.assignedList, "WEEK1.FIL");
  EXPECT_EQ(again.assignedSince, "01-04-2027");
  EXPECT_EQ(again.teacherWord, settings.teacherWord);
  ASSERT_EQ(again.others.size(), 1u);
  EXPECT_EQ(again.others[0].first, "WEB VIEW");
}

TEST_F(ClassSettingsFile, NothingSetRemovesTheFile) {
  dir.write("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
  EXPECT_TRUE(writeClassSettings(files, readClassSettings(files), ClassSettings{}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "KLOVIX.CLS"));
  // A missing file is no failure.
  EXPECT_TRUE(writeClassSettings(files, ClassSettings{}, ClassSettings{}));
}

// Settings another command changed after they were read are not written
// over, nor removed; a stale write leaves no temporary file either.
TEST_F(ClassSettingsFile, SettingsChangedMeanwhileAreKept) {
  dir.write("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
  const ClassSettings read = readClassSettings(files);
  const std::string meanwhile = "\"ROSTER\",\"ON\"\r\n\"TEACHER WORD\",\"$argon2id$x\"\r\n";
  dir.write("KLOVIX.CLS", meanwhile);
  ClassSettings updated = read;
  updated.assignedList = "WEEK1.FIL";
  EXPECT_FALSE(writeClassSettings(files, read, updated));
  EXPECT_FALSE(writeClassSettings(files, read, ClassSettings{}));
  EXPECT_EQ(dir.read("KLOVIX.CLS"), meanwhile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ClassSettingsFile, HandMadeOrDamagedFilesReadAsFarAsTheyGo) {
  struct Case {
    const char* bytes;
    bool roster;
    const char* list;
  };
  const Case cases[] = {
      {"ROSTER,ON\r\nLIST,WEEK2.FIL\r\n", true, "WEEK2.FIL"},  // unquoted, by hand
      {"\"ROSTER\",\"ON\"\r\n\"LIST\"", true, ""},             // cut short in a record
      {"\"ROSTER\",\"OFF\"\r\n", false, ""},
      {"\"ROSTER\",\"ON\"\r\n\x1a\"LIST\",\"WEEK2.FIL\"\r\n", true, ""},  // the end mark
      {"", false, ""},
      // A file grown by an append from another device: the later record wins.
      {"\"ROSTER\",\"ON\"\r\n\"LIST\",\"WEEK1.FIL\"\r\n\"ROSTER\",\"OFF\"\r\n\"LIST\",\"W2."
       "FIL\"\r\n",
       false, "W2.FIL"},
  };
  for (const Case& c : cases) {
    dir.write("KLOVIX.CLS", c.bytes);
    const ClassSettings settings = readClassSettings(files);
    EXPECT_EQ(settings.roster, c.roster) << c.bytes;
    EXPECT_EQ(settings.assignedList, c.list) << c.bytes;
  }
  // A record holding a double quote (made by hand, unquoted) could not be
  // written back as read: it is left out, and the rest kept.
  dir.write("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\nWEB VIEW,A\"B\r\n\"LIST\",\"W2.FIL\"\r\n");
  const ClassSettings quoted = readClassSettings(files);
  EXPECT_TRUE(quoted.roster);
  EXPECT_EQ(quoted.assignedList, "W2.FIL");
  EXPECT_TRUE(quoted.others.empty());

  std::filesystem::remove(dir.path() / "KLOVIX.CLS");
  EXPECT_FALSE(readClassSettings(files).anythingSet());
  // Something there under the name that cannot be read is no empty file.
  std::filesystem::create_directory(dir.path() / "KLOVIX.CLS");
  EXPECT_THROW(readClassSettings(files), Failure);
}

}  // namespace
}  // namespace klovix
