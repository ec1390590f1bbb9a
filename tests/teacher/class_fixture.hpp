#pragma once

#include <string>

#include "teacher/teacher_fixture.hpp"

namespace klovix::testing {

inline std::string reportLine(const std::string& date, const std::string& grade, int score,
                              const std::string& list = "WEEK1.FIL") {
  return "\"" + date + "\",\"" + grade + "\"," + std::to_string(score) + ",10,20,21,1,\"" + list +
         "\"\r\n";
}

// A class of four: KIM with three tests, LEE whose second record is cut
// short, MAX with twelve tests and an end mark followed by bytes that are no
// data, and ZOE enrolled but never tested. Beside them a word list and a
// report in lower case that the store does not use.
class ClassTest : public TeacherCommandTest {
 protected:
  ClassTest() {
    dir_.write("KIM.RPT", reportLine("03-14-1994", "A ", 95) + reportLine("03-15-1994", "A+", 100) +
                              reportLine("03-21-1994", "F ", 60, "SPRING,1"));
    dir_.write("LEE.RPT", reportLine("03-14-1994", "B ", 88) + "\"03-15-1994\",\"A-\",");
    std::string max;
    const int scores[] = {50, 60, 70, 80, 90, 100, 95, 85, 75, 65, 55, 45};
    for (int i = 0; i < 12; ++i) {
      const std::string day = (i < 9 ? "0" : "") + std::to_string(i + 1);
      max += reportLine("04-" + day + "-1994", "C ", scores[i]);
    }
    dir_.write("MAX.RPT", max + "\x1A" + "\"garbage\",");
    dir_.write("ZOE.RPT", "");
    dir_.write("WEEK1.FIL", "\"CAT\"\r\n");
    dir_.write("abc.rpt", reportLine("03-14-1994", "A ", 95));
  }
};

}  // namespace klovix::testing
