// The number forms: a typed line read as a number, the leading number of a
// text, and the write and screen forms of what they give.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/number_form.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::NumberStatus;
using klovix::fuzzing::require;

// The write form of a value read back as a line must be accepted and give
// the value again, exactly for whole numbers.
void checkWriteForm(float value) {
  const std::string written = klovix::writeForm(value);
  const klovix::NumberParse again = klovix::parseNumberLine(written);
  require(again.status == NumberStatus::Ok, "the write form is a valid number line");
  require(klovix::fuzzing::sameAfterWriteForm(value, again.value),
          "the write form keeps the value");

  const std::string screen = klovix::screenForm(value);
  require(screen.size() == written.size() + (value < 0 ? 1 : 2),
          "the screen form is the write form with blanks");
  require(screen.back() == ' ', "the screen form ends in a blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const klovix::NumberParse line = klovix::parseNumberLine(text);
  if (line.status == NumberStatus::Ok) {
    require(std::isfinite(line.value), "an accepted line gives a finite value");
    // A whole valid line is also its own leading number.
    std::size_t used = 0;
    require(klovix::leadingNumber(text, &used) == line.value,
            "the leading number of a valid line is its value");
    checkWriteForm(line.value);
  } else {
    require(line.value == 0, "a refused line gives no value");
  }

  std::size_t used = 0;
  const float leading = klovix::leadingNumber(text, &used);
  require(std::isfinite(leading), "a leading number is finite");
  require(used <= text.size(), "the leading number lies within the text");
  if (used == 0) {
    require(leading == 0, "a text without a number gives 0");
  } else {
    // The characters it used, alone on a line, are a valid number or too large.
    const klovix::NumberParse alone = klovix::parseNumberLine(text.substr(0, used));
    require(alone.status != NumberStatus::Invalid, "the used characters form a number");
    if (alone.status == NumberStatus::Ok)
      require(alone.value == leading, "the used characters give the same value");
    if (alone.status == NumberStatus::Overflow)
      require(std::fabs(leading) == FLT_MAX, "too large is clamped");
    checkWriteForm(leading);
  }
  return 0;
}
