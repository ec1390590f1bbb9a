/*
 * Times the `class` command run in process over generated report files, with its output caught in
 * string streams. ClassDirectory writes the files, classTable passes their path to
 * runTeacherCommand through a TeacherContext, and a non-zero result marks the run as failed.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr int kStudents = 40;
constexpr int kRecords = 500;

// A class of 40 students with 500 tests each, made once and removed at exit.
class ClassDirectory {
 public:
  ClassDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "klovix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    for (int s = 0; s < kStudents; ++s) {
      std::ofstream out(path_ / ("S" + std::to_string(s) + ".RPT"), std::ios::binary);
      for (int r = 0; r < kRecords; ++r) {
        // The third field stays within 60 to 100 and varies by record and student: r = 10 and s =
        // 3 give 73 % 41 = 32, so 92 is written.
        out << "\"03-14-1994\",\"A \"," << 60 + (r * 7 + s) % 41 << ",10,21,22,1,\"WEEK1.FIL\"\r\n";
      }
    }
  }
  ~ClassDirectory() { std::filesystem::remove_all(path_); }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// klovix class from its command line to the whole table written.
void classTable(benchmark::State& state) {
  // Built on the first call, before the timed loop; the library may call this function several
  // times to settle its iteration count, and later calls reuse the files.
  static const ClassDirectory dir;
  for (auto _ : state) {
    std::ostringstream out, err;
    TeacherContext context{.directory = dir.str(),
                           .out = out,
                           .err = err,
                           .style = {},
                           .makePrinter = {},
                           .printerProblem = {},
                           .openOnDesktop = {}};
    const std::string_view args[] = {"class"};
    if (runTeacherCommand(args, context) != 0) state.SkipWithError("klovix class failed");
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(classTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace klovix

BENCHMARK_MAIN();
