/*
 * Runs the import command on documents, on plain texts in several encodings and on files it has to
 * refuse, and checks the list file, the summary and the messages. The fixture writes the input
 * into the class directory, imports it as week1 and supplies the document reader through a factory
 * that counts its calls and can be made to fail. Thus a test can tell whether a reader was asked
 * for, and can see what happens without one. Expected words are written in the program's own
 * character set, while the input and the messages are UTF-8.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "support/word_list_scenario.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/documents/documents.hpp"
#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;
using testing::wordListBytes;

// Used for each import and for the direct call of diagnosticText, so both are compared under the
// same glyphs.
constexpr OutputStyle kUtf8{.glyphs = OutputStyle::Glyphs::Unicode};

// The week's list of the documents make_documents.py writes, as the list
// file holds it.
const std::vector<std::string> kWeekWords = {"BECAUSE",
                                             "DON'T",
                                             "CAF\x90",
                                             "PI\xA5"
                                             "ATA",
                                             "NA\x8BVE",
                                             "SCHOOL",
                                             "CAT",
                                             "DOG",
                                             "FOX",
                                             "OWL",
                                             "ANT",
                                             "BEE"};

// Read in binary, since the documents are not text. A file that is missing gives an empty string
// and no error, which is why the tests check the size before they rely on the bytes.
std::string documentBytes(const char* name) {
  std::ifstream in(std::filesystem::path(KLOVIX_TEST_DOCUMENTS) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `utf8` in another encoding, with its byte-order mark.
std::string encoded(const std::string& utf8, int width, bool bigEndian) {
  // Chosen by width, then by byte order. The marks of four bytes need their length spelled out,
  // because a string made from the bare literal would end at the first zero byte.
  static const std::string kMarks[2][2] = {
      {"\xFF\xFE", "\xFE\xFF"}, {std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4)}};
  std::string out = kMarks[width == 4][bigEndian];
  const auto unit = [&](std::uint32_t value) {
    for (int i = 0; i < width; ++i) {
      // The lowest byte goes first for little-endian, the highest for big-endian. With a width of
      // 2, 0x00E9 is written as E9 00 with shifts 0 and 8, or as 00 E9 with shifts 8 and 0.
      const int shift = 8 * (bigEndian ? width - 1 - i : i);
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  std::size_t at = 0;
  while (at < utf8.size()) {
    // decodeUtf8 moves `at` on past the character, which is what ends the loop. The result is used
    // unchecked, so `utf8` has to be valid.
    const char32_t cp = *decodeUtf8(utf8, at);
    // Characters beyond 0xFFFF don't fit one UTF-16 unit and are written as a surrogate pair.
    // U+1F600 less 0x10000 is 0xF600; its upper bits give 0xD83D and its lower ten bits 0xDE00.
    if (width == 2 && cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Imports one file at a time as week1 and keeps its path, so that messages can be compared without
// the directory, which differs from run to run.
class ImportDocumentTest : public TeacherCommandTest {
 protected:
  ImportDocumentTest() {
    // The factory looks at readerProblem_ only when it is called, so a test can set it after the
    // fixture is built. A null reader together with a filled `problem` is how a reader that can't
    // be loaded is reported.
    makeDocumentReader_ = [this](std::string& problem) -> std::unique_ptr<DocumentReader> {
      ++readersMade_;
      if (!readerProblem_.empty()) {
        problem = readerProblem_;
        return nullptr;
      }
      return makeLibraryDocumentReader();
    };
  }

  // Returns the exit status. --replace is always given, because several tests import again and
  // again over the same WEEK1.FIL.
  int import(const std::string& file, const std::string& bytes,
             std::vector<std::string_view> options = {}) {
    dir_.write(file, bytes);
    // Kept in a member because `args` holds only views of it, and because said() needs it after
    // the run.
    path_ = (dir_.path() / file).string();
    std::vector<std::string_view> args = {"import", "--replace"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path_);
    args.push_back("week1");
    return run(args, kUtf8);
  }
  // Standard error with the document's path taken off its lines.
  std::vector<std::string> said() const {
    std::vector<std::string> result;
    for (std::string line : lines(err())) {
      // Only the path goes and the text around it stays. A message about a line therefore begins
      // with its number, as in ":2:", and one about the whole file keeps two spaces after "klovix
      // import:".
      if (const std::size_t at = line.find(path_); at != std::string::npos)
        line.erase(at, path_.size());
      result.push_back(line);
    }
    return result;
  }

  std::string path_;
  // How often the import asked for a reader, whether it got one or not.
  int readersMade_ = 0;
  // When not empty, the factory makes no reader and gives this as the reason.
  std::string readerProblem_;
};

// The same week list from Word and from LibreOffice: headings by their
// style and the sentence left out, the list items, the table's cells one by
// one, the line break, the accents joined and the invisible marks dropped.
TEST_F(ImportDocumentTest, WordAndOpenDocumentGiveTheWeeksList) {
  for (const char* file : {"week.docx", "week.odt"}) {
    SCOPED_TRACE(file);
    const std::string bytes = documentBytes(file);
    ASSERT_FALSE(bytes.empty()) << "make_documents.py wrote no " << file;
    EXPECT_EQ(import(file, bytes), 0) << err();
    // Both documents have to give the same bytes, not merely the same number of words.
    EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes(kWeekWords));
    EXPECT_EQ(out(),
              "WEEK1.FIL: 12 words (punctuation made plain in 1 line, invisible marks dropped "
              "from 1 line, accents joined in 1 line, 2 headings left out, 1 sentence left out, "
              "1 separator line left out)\n");
    // Word names its built-in style in small letters; a heading element of
    // OpenDocument with no style of its own is a plain heading.
    const std::string heading = std::string(file) == "week.docx" ? "heading 1" : "Heading";
    EXPECT_EQ(said(),
              (std::vector<std::string>{
                  ":1: has the heading style \"Title\", left out: \"Week 3 Spelling\"",
                  ":2: looks like a sentence, left out: \"Please practise these words "
                  "with your child every evening.\"",
                  ":7: has the heading style \"" + heading + "\", left out: \"Challenge words\"",
                  ":16: looks like a separator, left out",
              }));
  }
  // --dry-run shows exactly the words the list would hold.
  EXPECT_EQ(import("week.docx", documentBytes("week.docx"), {"--dry-run"}), 0);
  std::string shown;
  for (const std::string& word : kWeekWords) {
    // The list's bytes are code page 437 and have to be turned into UTF-8 for the comparison. The
    // cast matters: where char is signed, 0x90 is negative and would not reach the conversion as
    // the byte it is.
    for (const char c : word) appendUtf8(shown, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    shown += "\n";
  }
  EXPECT_EQ(out(), shown);
}

// Files the import cannot make a list from: one line each, saying what the
// file looks like, and none of its bytes.
TEST_F(ImportDocumentTest, OtherFilesAreRefusedInOneLine) {
  // Where the bytes contain zeros the string is given a length, or it would stop at the first one.
  // cut.docx still begins like a zip archive but has lost its end, where a zip archive keeps its
  // directory, so it is called damaged and not unknown.
  struct Case {
    const char* file;
    std::string bytes;
    std::string line;
  } const cases[] = {
      {"words.pdf", documentBytes("words.pdf"),
       "klovix import:  looks like a PDF document; save it as text or .docx"},
      {"words.png", documentBytes("words.png"),
       "klovix import:  looks like a PNG image; save it as text or .docx"},
      {"words.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\x3E\0", 12),
       "klovix import:  looks like an older Office document (.doc); save it as text or .docx"},
      {"photos.zip", documentBytes("photos.zip"),
       "klovix import:  looks like a zip archive, not a .docx or .odt document; save it as "
       "text or .docx"},
      {"cut.docx", documentBytes("week.docx").substr(0, 4000),
       "klovix import:  looks like a damaged zip archive (Not a zip archive); save it as "
       "text or .docx"},
      {"words.bin", std::string("cat\0\x01\x02\x03\ndog\n", 11),
       "klovix import:  looks like a binary file, not text; save it as text or .docx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Catches a document that could not be read, which would arrive here as an empty string and
    // fail with a misleading message.
    ASSERT_GT(c.bytes.size(), 8u);
    EXPECT_EQ(import(c.file, c.bytes), 1);
    EXPECT_EQ(said(), std::vector<std::string>{c.line});
    EXPECT_EQ(out(), "");
    // A refused file makes no list, even though --replace was given.
    EXPECT_FALSE(dir_.exists("WEEK1.FIL"));
  }
}

TEST_F(ImportDocumentTest, WithoutTheReaderADocumentIsRefusedWithTheReason) {
  readerProblem_ = "klovix-documents.so is not installed";
  // Reading the document needs the reader, so this fails as a whole and passes on the factory's
  // reason.
  EXPECT_EQ(import("week.odt", documentBytes("week.odt")), 1);
  EXPECT_EQ(said(), std::vector<std::string>{
                        "klovix import:  looks like a zip archive or a document, but documents "
                        "cannot be read here: klovix-documents.so is not installed; save it as "
                        "text"});
  // A combining accent is then a line refused, shown by its number alone.
  EXPECT_EQ(import("words.txt",
                   "cat\npin\xCC\x83"
                   "ata\n"),
            0);
  EXPECT_EQ(said(), std::vector<std::string>{":2: holds a combining accent (U+0303) that makes "
                                             "no letter of the program's character set"});
}

// The same words in every encoding the import reads give the same list; a
// plain text never loads the document reader.
TEST_F(ImportDocumentTest, EncodingsGiveTheSameList) {
  const std::string utf8 = "Week 3\n1. caf\xC3\xA9\n2. na\xC3\xAFve\n3. don\xE2\x80\x99t\n";
  // Code page 437 has a capital É at 0x90 but no capital Ï, so the ï of naïve stays small, as
  // 0x8B, in a word otherwise in capitals.
  const std::string list = wordListBytes({"CAF\x90", "NA\x8BVE", "DON'T"});
  // `readAs` is empty for UTF-8, with or without its mark, because the summary names only other
  // encodings. The case without a mark cuts the first two bytes off the encoded text and has to
  // name the encoding. Windows-1252 has no mark either but is recognised without being named, from
  // bytes that are not valid UTF-8.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string_view> options;
    std::string readAs;  // in the summary
  } const cases[] = {
      {"UTF-8", utf8, {}, ""},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, {}, ""},
      {"UTF-16LE", encoded(utf8, 2, false), {}, "read as UTF-16LE, "},
      {"UTF-16BE", encoded(utf8, 2, true), {}, "read as UTF-16BE, "},
      {"UTF-32LE", encoded(utf8, 4, false), {}, "read as UTF-32LE, "},
      {"UTF-32BE", encoded(utf8, 4, true), {}, "read as UTF-32BE, "},
      {"UTF-16LE named, no mark",
       encoded(utf8, 2, false).substr(2),
       {"--encoding=utf-16le"},
       "read as UTF-16LE, "},
      {"Windows-1252",
       "Week 3\r\n1. caf\xE9\r\n2. na\xEFve\r\n3. don\x92t\r\n",
       {},
       "read as Windows-1252, "},
      {"Windows-1252 named",
       "Week 3\n1. caf\xE9\n2. na\xEFve\n3. don\x92t\n",
       {"--encoding", "CP1252"},
       "read as Windows-1252, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(import("words.txt", c.bytes, c.options), 0) << err();
    EXPECT_EQ(dir_.read("WEEK1.FIL"), list);
    EXPECT_EQ(out(), "WEEK1.FIL: 3 words (" + c.readAs +
                         "numbering removed from 3 lines, punctuation made plain in 1 line, 1 "
                         "heading left out)\n");
  }
  // Holds because the accented letters above are already single characters. A text with a
  // combining accent would need the reader to join it.
  EXPECT_EQ(readersMade_, 0);
  // Read as UTF-8 when told, the Windows-1252 bytes are refused as before.
  EXPECT_EQ(import("words.txt", "cat\ncaf\xE9\n", {"--encoding=utf-8"}), 0);
  // Naming UTF-8 turns off the fall back to Windows-1252 that the same kind of bytes took above.
  // Only the line with the lone 0xE9 is lost, and the status stays 0.
  EXPECT_EQ(said(), std::vector<std::string>{":2: not UTF-8 text"});
  // An unknown name is an error in the command line, hence status 2 and not 1.
  EXPECT_EQ(import("words.txt", "cat\n", {"--encoding=ebcdic"}), 2);
  EXPECT_EQ(said(), std::vector<std::string>{
                        "klovix import: ebcdic is not an encoding the import reads (utf-8, "
                        "windows-1252, utf-16le, utf-16be, utf-32le, utf-32be)"});
}

// Headings before a list, separators, invisible marks and accents in a
// plain text.
TEST_F(ImportDocumentTest, TextLinesAsTheTeacherMeantThem) {
  // The first four cases mark out when a line is taken for a heading: "Challenge words" goes
  // because two numbered lines follow it, while "ant" before a single numbered line and "More"
  // after the block remain words. The bulleted case shows that blank lines don't break up a block.
  // Some literals are split so that a letter such as the c of "cat" is not read as part of the hex
  // escape before it.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> words;
    std::string summary;
  } const cases[] = {
      {"a short heading before a numbered block",
       "Challenge words\n1. cat\n2. dog\n",
       {"CAT", "DOG"},
       " (numbering removed from 2 lines, 1 heading left out)"},
      {"a heading with blank lines before a bulleted block",
       "Extra\n\n- cat\n\n- dog\n",
       {"CAT", "DOG"},
       " (bullets removed from 2 lines, 1 heading left out)"},
      {"a word before one numbered line stays",
       "ant\n1. cat\nfox\n",
       {"ANT", "CAT", "FOX"},
       " (numbering removed from 1 line)"},
      {"a heading at the end of a list",
       "1. cat\n2. dog\nMore\n",
       {"CAT", "DOG", "MORE"},
       " (numbering removed from 2 lines)"},
      {"separators",
       "cat\n- - -\n* * *\n-\n___\n\xE2\x80\x94\xE2\x80\x94\ndog\n",
       {"CAT", "DOG"},
       " (5 separator lines left out)"},
      {"invisible marks dropped",
       "\xE2\x80\x8F"
       "cat\xE2\x80\x8B\n\xEF\xBB\xBF"
       "dog\n",
       {"CAT", "DOG"},
       " (invisible marks dropped from 2 lines)"},
      {"a combining accent joined",
       "cafe\xCC\x81\nna\xC3\xAFve\n",
       {"CAF\x90", "NA\x8BVE"},
       " (accents joined in 1 line)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(import("words.txt", c.text), 0) << err();
    EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes(c.words));
    // A heading or separator left out is not counted as a word, so the number is that of the
    // expected list.
    EXPECT_EQ(out(), "WEEK1.FIL: " + std::to_string(c.words.size()) + " words" + c.summary + "\n");
  }
  // --keep-all keeps them all as they are.
  EXPECT_EQ(import("words.txt", "Extra\n- cat\n- dog\n* * *\n", {"--keep-all"}), 0);
  // Bullets and the separator line are now words like the others. Only the change to capitals
  // still happens.
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"EXTRA", "- CAT", "- DOG", "* * *"}));
}

// No message shows a character that hides text or moves it about: such a
// character is shown by its number.
TEST_F(ImportDocumentTest, MessagesShowHidingCharactersByTheirNumber) {
  EXPECT_EQ(import("words.txt",
                   "cat\nWeek \xE2\x80\xAE"
                   "one two three\n"),
            0);
  // U+202E is gone from the quoted heading because the import drops it before it judges the line.
  // This message therefore can't show a character by its number, and the call below tests that
  // directly.
  EXPECT_EQ(
      said(),
      (std::vector<std::string>{":2: looks like a heading, left out: \"Week one two three\""}));
  // Each hidden character is replaced where it stands: E2 80 8F is U+200F and comes out as
  // "U+200F" between a and b.
  EXPECT_EQ(diagnosticText("a\xE2\x80\x8F"
                           "b\xE2\x80\xAE"
                           "c\xE2\x81\xA6"
                           "d",
                           kUtf8.glyphs),
            "aU+200FbU+202EcU+2066d");
}

}  // namespace
}  // namespace klovix
