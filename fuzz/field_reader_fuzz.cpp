// The field reader over a file of arbitrary bytes: text and number fields in
// an order taken from the input, read until the end of the data. The same
// bytes are also read from memory in tiny blocks, which must not change a
// single field, and the fields read are written back as a record and read
// again.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "console/failure.hpp"
#include "console/store/field_reader.hpp"
#include "console/store/file_store.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::ErrorCode;
using klovix::Failure;
using klovix::fuzzing::require;

using Field = std::variant<std::string, float>;

struct Reading {
  std::vector<Field> fields;
  bool pastEnd = false;  // the last read failed with InputPastEnd
  friend bool operator==(const Reading&, const Reading&) = default;
};

// Bit i of `plan` (taken cyclically) says whether field i is a number field.
bool isNumberField(std::uint8_t plan, std::size_t index) { return (plan >> (index % 8)) & 1; }

void checkField(const Field& field) {
  if (const auto* text = std::get_if<std::string>(&field)) {
    require(text->find('\0') == std::string::npos, "a text field holds no NUL");
    require(text->find('\x1A') == std::string::npos, "a text field holds no end mark");
  } else {
    require(std::isfinite(std::get<float>(field)), "a number field is finite");
  }
}

// Reads fields until the end, or until a read fails with InputPastEnd (the
// only failure the reader knows). `readText` and `readNumber` read one field
// of the source; `atEnd` is its end test.
template <typename Text, typename Number, typename AtEnd>
Reading readAll(std::uint8_t plan, std::size_t dataBytes, Text readText, Number readNumber,
                AtEnd atEnd) {
  Reading reading;
  while (!atEnd()) {
    // Every read consumes at least one byte, so more fields than bytes means
    // the reader stands still.
    require(reading.fields.size() <= dataBytes, "every field consumes data");
    try {
      if (isNumberField(plan, reading.fields.size())) {
        reading.fields.emplace_back(readNumber());
      } else {
        reading.fields.emplace_back(readText());
      }
    } catch (const Failure& failure) {
      require(failure.code == ErrorCode::InputPastEnd, "the reader fails only with InputPastEnd");
      reading.pastEnd = true;
      break;
    }
    checkField(reading.fields.back());
  }
  return reading;
}

Reading readFromStore(klovix::FileStore& store, const char* name, std::uint8_t plan,
                      std::size_t dataBytes) {
  store.openInput(1, name);
  Reading reading = readAll(
      plan, dataBytes, [&] { return store.readTextField(1); },
      [&] { return store.readNumberField(1); }, [&] { return store.atEnd(1); });
  store.close(1);
  return reading;
}

// Hands out the bytes in pieces of `piece` bytes at most, so fields, CR LF
// pairs and quotes fall across block borders.
Reading readFromMemory(std::string_view bytes, std::size_t piece, std::uint8_t plan) {
  std::size_t offset = 0;
  klovix::InputBuffer in(
      [&](char* into, std::size_t capacity) {
        const std::size_t n = std::min({capacity, piece, bytes.size() - offset});
        std::memcpy(into, bytes.data() + offset, n);
        offset += n;
        return n;
      },
      piece + 1);
  return readAll(
      plan, bytes.size(), [&] { return klovix::readTextField(in); },
      [&] { return klovix::readNumberField(in); }, [&] { return in.atEnd(); });
}

// A text field read back from its own write form is the same text, unless
// it holds a double quote, which the write form cannot carry.
void checkWrittenBack(klovix::FileStore& store, const Reading& reading) {
  std::vector<klovix::RecordItem> items;
  for (const Field& field : reading.fields) {
    if (const auto* text = std::get_if<std::string>(&field);
        text && text->find('"') != std::string::npos) {
      continue;
    }
    items.push_back(field);
  }
  if (items.empty()) return;
  store.openOutput(2, "BACK.DAT");
  store.writeRecord(2, items);
  store.close(2);

  store.openInput(2, "BACK.DAT");
  for (const klovix::RecordItem& item : items) {
    require(!store.atEnd(2), "a written field is there to read");
    if (const auto* text = std::get_if<std::string>(&item)) {
      require(store.readTextField(2) == *text, "a text field survives its write form");
    } else {
      const float value = std::get<float>(item);
      require(klovix::fuzzing::sameAfterWriteForm(value, store.readNumberField(2)),
              "a number field survives its write form");
    }
  }
  require(store.atEnd(2), "nothing follows the written record");
  store.close(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t plan = data[0];
  const std::size_t piece = data[1] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  scratch.write("FUZZ.DAT", bytes);
  {
    klovix::FileStore store(scratch.str());
    const Reading fromFile = readFromStore(store, "fuzz.dat", plan, bytes.size());
    require(fromFile == readFromMemory(bytes, piece, plan), "block borders change no field");
    checkWrittenBack(store, fromFile);
  }
  scratch.empty();
  return 0;
}
