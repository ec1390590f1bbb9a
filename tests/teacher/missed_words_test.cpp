/*
 * Runs the teacher commands on a small class directory with made-up word logs and checks which
 * missed words they report, list or print. The fixture writes the directory anew for each test; a
 * test then changes files where it needs to, passes a command line to run(), and compares the exit
 * status, the text and the files left behind. out() and err() give the text of the latest run, so
 * they are checked before the next one. Expected words and sums are worked out by hand from the
 * logs of KIM and LEE, so a changed entry there shifts the results of several tests. Status 1
 * stands for a request that could not be met, 2 for a refused command line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;
using Words = std::vector<std::pair<std::string, int>>;

// The entries of one test as the drill writes them.
std::string test(const std::string& date, const std::string& time, const Words& words,
                 const std::string& list = "WEEK1.FIL") {
  std::string bytes;
  for (const auto& [word, wrong] : words) {
    // A word spelled right gets an entry too, with 0 wrong answers; that is what lets a later test
    // clear an earlier miss. For example {"DOG", 0} becomes
    // "03-01-1994","10:00:00","WEEK1.FIL","DOG",0 and a CR LF. Nothing is escaped, so a quote
    // inside a word would break the entry.
    bytes += "\"" + date + "\",\"" + time + "\",\"" + list + "\",\"" + word + "\"," +
             std::to_string(wrong) + "\r\n";
  }
  return bytes;
}

// KIM's seven tests, oldest first. In the last five: DOG and OWL were
// spelled right the first time after their miss, YAK too; FOX, EMU and GNU
// were not. The last two tests are on the same day and list, an hour apart.
const std::string kKimLog = test("03-01-1994", "10:00:00", {{"CAT", 3}, {"DOG", 0}}) +
                            test("03-02-1994", "10:00:00", {{"CAT", 1}, {"OWL", 1}}, "WEEK2.FIL") +
                            test("03-03-1994", "10:00:00", {{"DOG", 1}, {"FOX", 2}, {"OWL", 1}}) +
                            test("03-04-1994", "10:00:00", {{"DOG", 0}, {"FOX", 1}, {"EMU", 1}}) +
                            test("03-05-1994", "10:00:00", {{"FOX", 1}, {"YAK", 1}}) +
                            test("03-06-1994", "10:00:00", {{"OWL", 0}, {"GNU", 2}}) +
                            test("03-06-1994", "11:00:00", {{"EMU", 2}, {"YAK", 0}, {"GNU", 1}});

// A class: KIM as above, LEE with one test, MAX with no log, and a log OLD
// whose report is gone.
class MissedWords : public TeacherCommandTest {
 protected:
  // An empty .RPT is enough to make a student, which is why KIM, LEE and MAX count and OLD does
  // not. These seven files are part of the file count in PracticeReplacesAListOnlyWhenAskedTo, so
  // a file added here changes that number.
  MissedWords() {
    dir_.write("WORDLOG.ON", "\"MISSED WORDS ARE KEPT\"\r\n");
    dir_.write("KIM.RPT", "");
    dir_.write("KIM.WRD", kKimLog);
    dir_.write("LEE.RPT", "");
    dir_.write("LEE.WRD", test("03-02-1994", "09:00:00", {{"FOX", 1}, {"CAT", 0}, {"ANT", 2}}));
    dir_.write("MAX.RPT", "");
    dir_.write("OLD.WRD", test("01-01-1994", "09:00:00", {{"ZEBRA", 9}}));
  }

  // Binary mode keeps the CR LF pairs as they are on disk. A file that is not there reads as an
  // empty string, so a test that must tell missing from empty asks exists() as well.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
};

// The form of a .FIL word list: one quoted word a line, ended by CR LF. The order of the words is
// kept, so comparing with it checks the ranking too.
std::string listOf(const std::vector<std::string>& words) {
  std::string bytes;
  for (const std::string& w : words) bytes += "\"" + w + "\"\r\n";
  return bytes;
}

// The options go after the two names on the command line, the words stand in the order the list
// must have, and the summary leaves out its line end.
struct PracticeCase {
  const char* label;
  std::vector<std::string_view> options;
  std::vector<std::string> words;
  const char* summary;
};

class PracticeWindows : public MissedWords, public ::testing::WithParamInterface<PracticeCase> {};

TEST_P(PracticeWindows, ListTheWordsStillMissedMostMissedFirst) {
  const PracticeCase& c = GetParam();
  std::vector<std::string_view> args = {"practice", "kim", "kimp"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  EXPECT_EQ(run(args), 0) << err();
  EXPECT_EQ(out(), std::string(c.summary) + "\n");
  EXPECT_EQ(err(), "");
  // The whole file is compared, so a wrong order, a doubled word or a stray byte fails as surely
  // as a missing word.
  EXPECT_EQ(read("KIMP.FIL"), listOf(c.words));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PracticeWindows,
    ::testing::Values(
        // FOX 4 wrong in 3 tests, EMU and GNU 3 in 2 tests each.
        PracticeCase{"LastFive",
                     {},
                     {"FOX", "EMU", "GNU"},
                     "KIMP.FIL: 3 words from the last 5 tests of KIM"},
        // Two tests on one day are two tests: GNU's 2 of the test before stay out.
        PracticeCase{"LastOne",
                     {"--tests", "1"},
                     {"EMU", "GNU"},
                     "KIMP.FIL: 2 words from the last test of KIM"},
        // CAT, never right since, comes in: 4 wrong like FOX, in fewer tests.
        PracticeCase{"WholeLog",
                     {"--tests=1000"},
                     {"FOX", "CAT", "EMU", "GNU"},
                     "KIMP.FIL: 4 words from the last 7 tests of KIM"}),
    [](const auto& info) { return std::string(info.param.label); });

// The refusal must come before anything is written: after the first run the old list still has its
// own bytes. The second run also shows that the option may stand before the names.
TEST_F(MissedWords, PracticeReplacesAListOnlyWhenAskedTo) {
  dir_.write("KIMP.FIL", "\"OLD\"\r\n");
  EXPECT_EQ(run({"practice", "kim", "kimp"}), 1);
  EXPECT_EQ(err(), "klovix practice: KIMP.FIL already exists (--replace replaces it)\n");
  EXPECT_EQ(out(), "");
  EXPECT_EQ(read("KIMP.FIL"), "\"OLD\"\r\n");
  EXPECT_EQ(run({"practice", "--replace", "kim", "kimp"}), 0) << err();
  EXPECT_EQ(read("KIMP.FIL"), listOf({"FOX", "EMU", "GNU"}));
  // Only the list itself is new: no temporary file is left behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    ++files;
  // The seven files of the fixture and KIMP.FIL make 8.
  EXPECT_EQ(files, 8u);
}

// Three different reasons for having no words: a log without a miss, a student without a log, and
// a log without a report. Each ends with status 1, its own message and no list.
TEST_F(MissedWords, PracticeWithNothingToPractiseSaysSoInOneLine) {
  struct Case {
    const char* name;
    const char* message;
  };
  // LEE's only test now has FOX right, so the log can be read but holds nothing to practise.
  dir_.write("LEE.WRD", test("03-02-1994", "09:00:00", {{"FOX", 0}}));
  const Case cases[] = {
      {"lee", "klovix practice: no word to practise from the last test of LEE, no list made\n"},
      {"max",
       "klovix practice: no missed words of MAX are kept (klovix words --keep keeps them)\n"},
      {"old",
       "klovix practice: no report OLD.RPT in this directory (klovix class lists the "
       "students)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run({"practice", c.name, "p"}), 1) << c.name;
    EXPECT_EQ(err(), c.message);
    EXPECT_EQ(out(), "");
    EXPECT_FALSE(exists("P.FIL"));
  }
}

TEST_F(MissedWords, PracticeTakesANameAsTheOtherCommandsDo) {
  // The name typed in UTF-8 and in small letters means the report in the
  // code page that `klovix student` finds.
  dir_.write("JOS\x82.RPT", "");
  // Byte 82 is the e with an acute accent in the DOS code page, C3 A9 the same letter in UTF-8.
  // The name must be trimmed, upper-cased in its ASCII letters and converted before the two can
  // match.
  dir_.write("JOS\x82.WRD", test("03-02-1994", "09:00:00", {{"FOX", 1}}));
  EXPECT_EQ(run({"practice", " jos\xc3\xa9 ", "jp"}), 0) << err();
  EXPECT_EQ(read("JP.FIL"), listOf({"FOX"}));
}

TEST_F(MissedWords, PracticeRefusesBadArguments) {
  // The bounds of --tests are tried from outside, with 0 and 1001; 1000 is accepted in the
  // WholeLog case above. A student or list is named without its extension, so kim.rpt and p.fil
  // are refused rather than corrected.
  const std::vector<std::vector<std::string_view>> cases = {
      {"practice", "kim"},
      {"practice", "kim", "p", "q"},
      {"practice", "--tests", "0", "kim", "p"},
      {"practice", "--tests", "1001", "kim", "p"},
      {"practice", "--tests=5x", "kim", "p"},
      {"practice", "--tests=", "kim", "p"},
      {"practice", "kim.rpt", "p"},
      {"practice", "kim", "p.fil"},
      {"practice", "kim", "*"},
      {"practice", "kim", "toolongname"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(run(args), 2) << args.back();
    EXPECT_NE(err(), "");
  }
  EXPECT_EQ(read("P.FIL"), "");
  EXPECT_FALSE(exists("P.FIL"));
}

// In the last five tests of each: FOX missed by both; KIM's EMU and GNU 3
// wrong answers each, LEE's ANT 2, KIM's DOG, OWL and YAK 1. OLD has no
// report, so its ZEBRA is no one's.
const std::vector<std::string> kHardest = {
    "Hardest words in the last 5 tests of each student",
    "",
    "WORD                                STUDENTS   WRONG",
    "FOX                                        2       5",
    "EMU                                        1       3",
    "GNU                                        1       3",
    "ANT                                        1       2",
    "DOG                                        1       1",
    "OWL                                        1       1",
    "YAK                                        1       1",
};

// Unlike the practice list, this table keeps words that were spelled right later: DOG, missed once
// on 03-03 and right on 03-04, still counts 1. FOX gets 4 from KIM and 1 from LEE, 5 in all. CAT
// is absent because KIM's misses lie before the last five tests and LEE had it right. Words with
// equal counts come out in alphabetical order.
TEST_F(MissedWords, ClassWordsHardestFirst) {
  EXPECT_EQ(run({"class", "--words"}), 0) << err();
  EXPECT_EQ(lines(out()), kHardest);
  EXPECT_EQ(run({"class", "--words", "--csv"}), 0);
  EXPECT_EQ(out(),
            "word,students,wrong\r\nFOX,2,5\r\nEMU,1,3\r\nGNU,1,3\r\nANT,1,2\r\nDOG,1,1\r\n"
            "OWL,1,1\r\nYAK,1,1\r\n");
  EXPECT_EQ(run({"class", "--words", "--print"}), 0) << err();
  ASSERT_EQ(printer_.jobs().size(), 1u);
  EXPECT_EQ(printer_.jobs()[0].title, "WORDS");
  // The print job is the same table with CR LF line ends, two empty lines before it and one after
  // it.
  std::string printed = "\r\n\r\n";
  for (const std::string& line : kHardest) printed += line + "\r\n";
  EXPECT_EQ(printer_.jobs()[0].bytes, printed + "\r\n");
  // The window is taken for each student separately: KIM's last test gives EMU 2 and GNU 1, LEE's
  // only test gives ANT 2 and FOX 1. YAK and CAT have 0 wrong there and are left out.
  EXPECT_EQ(run({"class", "--words", "--tests", "1", "--csv"}), 0);
  EXPECT_EQ(out(), "word,students,wrong\r\nANT,1,2\r\nEMU,1,2\r\nFOX,1,1\r\nGNU,1,1\r\n");
}

TEST_F(MissedWords, ClassWordsWithoutKeptWordsSaysHowToKeepThem) {
  std::filesystem::remove(dir_.path() / "WORDLOG.ON");
  // Logs kept before the teacher stopped still count.
  EXPECT_EQ(run({"class", "--words", "--csv"}), 0);
  // OLD.WRD stays in the directory, yet the command finds no kept words: a log without a report
  // does not count.
  for (const char* name : {"KIM.WRD", "LEE.WRD"}) std::filesystem::remove(dir_.path() / name);
  EXPECT_EQ(run({"class", "--words"}), 1);
  EXPECT_EQ(err(),
            "klovix class: no missed words are kept in this class (klovix words --keep keeps "
            "them)\n");
}

TEST_F(MissedWords, ClassPageGainsTheHardestWordsWhileWordsAreKept) {
  EXPECT_EQ(run({"class", "--html", "-"}), 0) << err();
  const std::string page = out();
  EXPECT_NE(page.find("<h2>Hardest words</h2>"), std::string::npos);
  // The cells are the word, the students who missed it and the wrong answers, the same figures as
  // in the text table.
  EXPECT_NE(page.find("<tr><td>FOX</td><td class=\"n\">2</td><td class=\"n\">5</td></tr>"),
            std::string::npos);
  EXPECT_EQ(page.find("ZEBRA"), std::string::npos);
  // With --words the page is about the words alone, so the text "Last date" must not appear on it.
  EXPECT_EQ(run({"class", "--words", "--html", "-"}), 0);
  EXPECT_NE(out().find("<h2>Hardest words</h2>"), std::string::npos);
  EXPECT_EQ(out().find("Last date"), std::string::npos);
}

TEST_F(MissedWords, ClassNotesThatWordsAreKept) {
  EXPECT_EQ(run({"class"}), 0);
  EXPECT_EQ(lines(out()).back(),
            "Note: missed words are kept (klovix class --words shows the hardest)");
  // The logs are still there after this, so it is the WORDLOG.ON file and not the presence of logs
  // that brings the note.
  std::filesystem::remove(dir_.path() / "WORDLOG.ON");
  EXPECT_EQ(run({"class"}), 0);
  EXPECT_EQ(out().find("missed words"), std::string::npos);
}

TEST_F(MissedWords, StudentShowsTheWordsToPractiseUnderTheTable) {
  EXPECT_EQ(run({"student", "kim"}), 0) << err();
  const std::vector<std::string> shown = lines(out());
  // Reading the second line from the end needs at least two lines, so the test stops here if there
  // are fewer.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.end()[-2], "Words to practise from the last 5 tests (wrong answers):");
  EXPECT_EQ(shown.back(), "  FOX (4)  EMU (3)  GNU (3)");
  EXPECT_EQ(run({"student", "kim", "--html", "-"}), 0);
  const std::string page = out();
  const std::size_t words = page.find("<h2>Words to practise</h2>");
  ASSERT_NE(words, std::string::npos);
  EXPECT_LT(words, page.find("<h2>Scores by date</h2>"));
  // Here the cells are the word, the wrong answers and the number of tests with a miss: FOX has 2
  // + 1 + 1 = 4 in 3 tests.
  EXPECT_NE(page.find("<tr><td>FOX</td><td class=\"n\">4</td><td class=\"n\">3</td></tr>"),
            std::string::npos);
  // A student without a log shows the table alone.
  EXPECT_EQ(run({"student", "max"}), 0);
  EXPECT_EQ(out().find("practise"), std::string::npos);
}

TEST_F(MissedWords, WordsTurnsTheLogOnAndOff) {
  struct Step {
    std::vector<std::string_view> args;
    const char* said;
    bool on;
  };
  // The fixture starts with the log turned on; the steps need it off at first.
  std::filesystem::remove(dir_.path() / "WORDLOG.ON");
  // The steps depend on their order, each one starting from the state the step before left. Asking
  // for the state that already holds is no error: it ends with 0, like the others, but says
  // something different.
  const Step steps[] = {
      {{"words"},
       "Missed words are not kept in this class (klovix words --keep keeps them).\n",
       false},
      {{"words", "--keep"},
       "Missed words are kept from the next test on (klovix words --stop ends it).\n",
       true},
      {{"words", "--keep"}, "Missed words are already kept in this class.\n", true},
      {{"words"}, "Missed words are kept in this class.\n", true},
      {{"words", "--stop"},
       "Missed words are no longer kept; the logs kept so far stay until Delete Report removes "
       "them.\n",
       false},
      {{"words", "--stop"}, "Missed words are not kept in this class.\n", false},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(run(step.args), 0) << step.said;
    EXPECT_EQ(out(), step.said);
    EXPECT_EQ(exists("WORDLOG.ON"), step.on) << step.said;
  }
  // Stopping removes only the switch; the words logged so far are kept.
  EXPECT_TRUE(exists("KIM.WRD"));
  EXPECT_EQ(run({"words", "--keep", "--stop"}), 2);
  EXPECT_EQ(run({"words", "now"}), 2);
}

// Logs that no drill wrote, read as far as they go: never a crash, never a
// word a list cannot hold.
struct HostileCase {
  // An empty word list means that practice must fail with status 1. An empty note means that
  // standard error is not checked, not that it must be empty.
  const char* label;
  std::string log;
  std::vector<std::string> words;  // to practise
  const char* note;                // what standard error says, or ""
};

class HostileLogs : public MissedWords, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileLogs, AreReadWithoutHarm) {
  const HostileCase& c = GetParam();
  // Only LEE's log is replaced. KIM's good log stays, so `class --words` below has words to show
  // and must end with 0 however bad LEE's log is.
  dir_.write("LEE.WRD", c.log);
  const int status = run({"practice", "lee", "p"});
  EXPECT_EQ(status, c.words.empty() ? 1 : 0) << err();
  if (!c.words.empty()) {
    EXPECT_EQ(read("P.FIL"), listOf(c.words));
  }
  if (*c.note != '\0') {
    EXPECT_NE(err().find(c.note), std::string::npos) << err();
  }
  EXPECT_EQ(run({"class", "--words", "--csv"}), 0) << err();
  EXPECT_EQ(run({"student", "lee"}), 0) << err();
}

// One whole entry, then a second that breaks off inside its third field. The first must survive,
// and the message must name entry 2.
const std::string kCutShort =
    test("03-02-1994", "09:00:00", {{"FOX", 1}}) + "\"03-02-1994\",\"09:00:00\",\"WEEK1";

// In HandEdited the word of 35 letters has the most wrong answers and would head the list if it
// were accepted. In OddCounts only 1e30 and 2.7 count as misses, while nan, -4, abc and 0.5 do
// not; the larger count comes first. In HugeField the entry after the long one must still be
// found, so the reader has to skip the rest of the field and not lose its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLogs,
    ::testing::Values(
        HostileCase{"CutShort", kCutShort, {"FOX"}, "LEE.WRD entry 2 cannot be read"},
        HostileCase{"Empty", "", {}, "no word to practise"},
        HostileCase{"EndMarkThenGarbage",
                    test("03-02-1994", "09:00:00", {{"FOX", 1}}) + "\x1A\"x\",\"y\",",
                    {"FOX"},
                    ""},
        // Lower case is upper-cased; a word a list cannot hold is left out.
        HostileCase{"HandEdited",
                    test("03-02-1994", "09:00:00",
                         {{"fox", 1}, {std::string(35, 'A'), 3}, {"", 2}, {"OWL", 1}}),
                    {"FOX", "OWL"},
                    ""},
        HostileCase{"OddCounts",
                    "\"d\",\"t\",\"L\",\"NAN\",nan\r\n\"d\",\"t\",\"L\",\"NEG\",-4\r\n"
                    "\"d\",\"t\",\"L\",\"HUGE\",1e30\r\n\"d\",\"t\",\"L\",\"TEXT\",abc\r\n"
                    "\"d\",\"t\",\"L\",\"HALF\",0.5\r\n\"d\",\"t\",\"L\",\"TWO\",2.7\r\n",
                    {"HUGE", "TWO"},
                    ""},
        // A word of a megabyte keeps 255 bytes, more than a word may have.
        HostileCase{"HugeField",
                    "\"d\",\"t\",\"L\",\"" + std::string(1 << 20, 'W') + "\",1\r\n" +
                        test("d", "t", {{"ANT", 1}}, "L"),
                    {"ANT"},
                    ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MissedWords, LogThatIsADirectoryIsNoted) {
  // The file has to go first, since a directory cannot be created under a name that a file holds.
  std::filesystem::remove(dir_.path() / "LEE.WRD");
  std::filesystem::create_directory(dir_.path() / "LEE.WRD");
  EXPECT_EQ(run({"practice", "lee", "p"}), 1);
  EXPECT_NE(err().find("LEE.WRD cannot be read"), std::string::npos) << err();
  // One unreadable log does not stop the class table: KIM's words are still shown, and the trouble
  // becomes a note in the last line.
  EXPECT_EQ(run({"class", "--words"}), 0);
  EXPECT_EQ(lines(out()).back(), "Note: LEE.WRD cannot be read (Path/File access error)");
}

}  // namespace
}  // namespace klovix
