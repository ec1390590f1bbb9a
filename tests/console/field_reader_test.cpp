/*
 * Checks how the bytes of a stored list are split into text and number fields. Each table row goes
 * through bufferOver, which hands out its bytes in fetches of a chosen size, and readAll, which
 * collects fields until the data ends or a read fails. Both the fields and the way the reading
 * stopped are compared, for each fetch size. The last two tests build their own input: a huge run
 * of NUL that has to be skipped, and a read attempted at the very end.
 */
#include "console/store/field_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/failure.hpp"

namespace klovix {
namespace {

using namespace std::string_literals;

// A buffer over `bytes` that hands out at most `chunk` bytes per fetch, so
// fields that straddle block boundaries are read too.
InputBuffer bufferOver(const std::string& bytes, std::size_t chunk) {
  // The callback keeps its own copy of the bytes, since the argument may be a temporary that is
  // gone before the first fetch. The position lives in the callback as well and moves on with each
  // call.
  return InputBuffer(
      [bytes, pos = std::size_t{0}, chunk](char* into, std::size_t capacity) mutable {
        // Once everything has been handed out this becomes 0, and a fetch of 0 bytes is what marks
        // the end of the data.
        const std::size_t n = std::min({chunk, capacity, bytes.size() - pos});
        std::memcpy(into, bytes.data() + pos, n);
        pos += n;
        return n;
      },
      chunk);
}

// With 1, each byte is a fetch of its own, so a CR is parted from its LF and a quote from what
// follows it. 2 and 3 move the borders, and the last is the full block size.
constexpr std::size_t kChunks[] = {1, 2, 3, InputBuffer::kBlockBytes};

template <typename T>
struct ReadOutcome {
  std::vector<T> fields;
  bool pastEnd = false;  // the last read failed with InputPastEnd
};

// Reads fields the way the word-list readers do: while not at the end.
template <typename T, typename Read>
ReadOutcome<T> readAll(InputBuffer& in, Read read) {
  ReadOutcome<T> outcome;
  while (!in.atEnd()) {
    try {
      // A read that throws adds nothing, so the fields found before the failure are kept and can
      // still be compared.
      outcome.fields.push_back(read(in));
    } catch (const Failure& f) {
      // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
      // function that has a result.
      EXPECT_EQ(f.code, ErrorCode::InputPastEnd);
      outcome.pastEnd = true;
      break;
    }
  }
  return outcome;
}

struct TextCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> fields;
  bool pastEnd = false;
};

// Literals with a NUL inside need the s suffix; as plain C strings they would stop at the NUL. The
// cap is 255 bytes read. 250 NULs leave room for ABCDE, and FG is passed over up to the comma; 255
// NULs in quotes leave no room for AB. Leading tabs are skipped before counting starts, so 300 of
// them do no harm. With blanks at the end of the data, atEnd is still false but no field follows,
// hence pastEnd.
const TextCase kTextCases[] = {
    {"two quoted words", "\"CAT\"\r\n\"ICE CREAM\"\r\n", {"CAT", "ICE CREAM"}},
    {"comma inside quotes", "\"ICE,CREAM\"\r\n", {"ICE,CREAM"}},
    {"blanks inside quotes kept", "\" CAT  \"\r\n", {" CAT  "}},
    {"CR and LF inside quotes kept", "\"A\rB\nC\"\r\n", {"A\rB\nC"}},
    {"NUL inside quotes dropped", "\"C\0AT\"\r\n"s, {"CAT"}},
    {"quoted without line end", "\"CAT\"", {"CAT"}},
    {"quote never closed", "\"UNCLOSED", {"UNCLOSED"}},
    {"blanks then comma after quote", "\"AB\"   ,CD\r\n", {"AB", "CD"}},
    {"other byte after quote starts a field", "\"AB\"CD\r\n", {"AB", "CD"}},
    {"lone CR after quote", "\"A\"\rB", {"A", "B"}},
    {"leading blanks before quote", "   \"X\"\r\n", {"X"}},
    {"unquoted lines, trailing blanks", "cat  \r\ndog\r\n", {"cat", "dog"}},
    {"comma splits unquoted line", "ONE,TWO\r\n", {"ONE", "TWO"}},
    {"unquoted without line end", "CAT", {"CAT"}},
    {"LF and NUL dropped unquoted", "C\0A\nT\r\n"s, {"CAT"}},
    {"LF-only lines run together", "AB\nCD\n", {"ABCD"}},
    {"leading tabs stripped, trailing kept", "\t\tCAT\t\r\n", {"CAT\t"}},
    {"empty lines are empty words", "\r\n\r\n", {"", ""}},
    {"end mark ends the list", "\"CAT\"\r\n\x1A\"DOG\"\r\n", {"CAT"}},
    {"end mark inside quotes", "\"CA\x1AT\"\r\n", {"CA"}},
    {"end mark right at the start", "\x1A\"CAT\"", {}},
    {"empty data", "", {}},
    {"data ending in blanks", "\"CAT\"\r\n  ", {"CAT"}, true},
    {"only blanks", "   ", {}, true},
    // What a field reads counts toward its cap, kept or not.
    {"quoted NULs fill the cap", "\"" + std::string(255, '\0') + "AB\",\"CD\"\r\n", {"", "CD"}},
    {"unquoted NULs fill the cap", std::string(250, '\0') + "ABCDEFG,HI\r\n", {"ABCDE", "HI"}},
    {"leading tabs take no room", std::string(300, '\t') + "A,B\r\n", {"A", "B"}},
    {"report record as texts",
     "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n",
     {"03-14-1994", "A ", "95", "10", "21", "22", "1", "WEEK1.FIL"}},
};

TEST(FieldReader, TextFieldsTable) {
  for (const auto& c : kTextCases) {
    for (std::size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.label) + ", chunk " + std::to_string(chunk));
      // Reading uses the buffer up, so each fetch size gets a new one.
      InputBuffer in = bufferOver(c.bytes, chunk);
      const auto outcome =
          readAll<std::string>(in, [](InputBuffer& b) { return readTextField(b); });
      EXPECT_EQ(outcome.fields, c.fields);
      EXPECT_EQ(outcome.pastEnd, c.pastEnd);
    }
  }
}

struct NumberCase {
  const char* label;
  std::string bytes;
  std::vector<float> fields;
  bool pastEnd = false;
};

// A field without a number counts as 0, and 12ABC gives 12 with the rest dropped. The end-mark
// literal is in two pieces because "\x1A9" would be read as one longer hex escape. The expected
// values are exact in a float, so comparing with == is sound.
const NumberCase kNumberCases[] = {
    {"no line end", "33", {33}},
    {"fraction", "33.5\r\n", {33.5f}},
    {"no number", "FAST\r\n", {0}},
    {"more lines follow", "8\r\n16\r\n", {8, 16}},
    {"comma separated", "95,10,21\r\n", {95, 10, 21}},
    {"blanks around, comma after blanks", "  7  ,8", {7, 8}},
    {"line end after blanks", "7 \r\n8\r\n", {7, 8}},
    {"blank ends the field", "1 2\r\n", {1, 2}},
    {"sign and exponent", "-3,1E2\r\n", {-3, 100}},
    {"leading part only", "12ABC,4", {12, 4}},
    {"end mark",
     "5\x1A"
     "9",
     {5}},
    {"data ending in blanks", "8\r\n  ", {8}, true},
    {"empty data", "", {}},
};

TEST(FieldReader, NumberFieldsTable) {
  for (const auto& c : kNumberCases) {
    for (std::size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.label) + ", chunk " + std::to_string(chunk));
      InputBuffer in = bufferOver(c.bytes, chunk);
      const auto outcome = readAll<float>(in, [](InputBuffer& b) { return readNumberField(b); });
      EXPECT_EQ(outcome.fields, c.fields);
      EXPECT_EQ(outcome.pastEnd, c.pastEnd);
    }
  }
}

// A field of gigabytes of NUL in a sparse file: once its cap is read, the
// hole is skipped instead of read, whichever kind of field it is.
TEST(FieldReader, FieldOfNulSkipsTheHoleOfASparseFile) {
  constexpr std::uint64_t kHole = std::uint64_t{1} << 30;
  // The three openings lead into the hole as a quoted field, as an unquoted one, and as an
  // unquoted one after a leading tab.
  for (const std::string opening : {"\"", "", "\t"}) {
    SCOPED_TRACE("opening \"" + opening + "\"");
    const std::string tail = "\",\"CAT\"\r\n";
    std::uint64_t pos = 0;
    int fetches = 0;
    const std::uint64_t size = opening.size() + kHole + tail.size();
    // The gigabyte is never stored: each byte is worked out from its position, first the opening,
    // then the hole, then the tail.
    const auto byteAt = [&](std::uint64_t at) {
      if (at < opening.size()) return opening[at];
      if (at < opening.size() + kHole) return '\0';
      return tail[at - opening.size() - kHole];
    };
    InputBuffer in(
        [&](char* into, std::size_t capacity) {
          ++fetches;
          const std::size_t n =
              static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size - pos));
          for (std::size_t i = 0; i < n; ++i) into[i] = byteAt(pos + i);
          pos += n;
          return n;
        },
        InputBuffer::kBlockBytes,
        [&] {
          // Plays the part of a sparse file asked to skip: it jumps to the end of the hole, but
          // only from inside it, so no byte of the opening or the tail is lost.
          if (pos >= opening.size() && pos < opening.size() + kHole) pos = opening.size() + kHole;
        });
    EXPECT_EQ(readTextField(in), "");
    EXPECT_EQ(readTextField(in), "CAT");
    // The results alone would be the same if the whole hole were read; the small number of fetches
    // is what proves the skip.
    EXPECT_LT(fetches, 10);
  }
}

TEST(FieldReader, ReadingAtTheEndFailsWithInputPastEnd) {
  InputBuffer in = bufferOver("\"CAT\"\r\n", 64);
  EXPECT_EQ(readTextField(in), "CAT");
  // The line end after the closing quote is taken together with the field, so the end is reached
  // without another read.
  EXPECT_TRUE(in.atEnd());
  try {
    readNumberField(in);
    // Without this, a read that returned normally would let the test pass.
    FAIL() << "read past the end";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, ErrorCode::InputPastEnd);
  }
}

}  // namespace
}  // namespace klovix
