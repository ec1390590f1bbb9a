#pragma once

#include <string>

namespace klovix::testing {

// One report line as the test writes it: a test of WEEK1.FIL scoring 95.
inline const std::string kReportLine = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";

// The bytes of a report holding `count` copies of `line`.
inline std::string reportRecords(int count, const std::string& line = kReportLine) {
  std::string bytes;
  bytes.reserve(line.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes += line;
  return bytes;
}

}  // namespace klovix::testing
