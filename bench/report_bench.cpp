/*
 * Times two uses of one large report file: reading each record through FileStore and readRecord,
 * and running listReport on the headless console up to its first page prompt. Both take the file
 * from reportDirectory and only read it.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "classfiles/report_file.hpp"
#include "commands/reports/report_commands.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"

namespace klovix {
namespace {

constexpr int kRecords = 100'000;
const std::string kLine = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";

const BenchDirectory& reportDirectory() {
  // The first benchmark to run pays for writing the file, outside its timed loop; the directory
  // goes when the static is destroyed at exit.
  static const BenchDirectory dir("KIM.RPT", kRecords, [](int) { return kLine; });
  return dir;
}

void readAllRecords(benchmark::State& state) {
  const std::string dir = reportDirectory().str();
  for (auto _ : state) {
    FileStore files(dir);
    files.openInput(1, "KIM.RPT");
    int records = 0;
    float wrong = 0;
    while (!files.atEnd(1)) {
      // Summing a field gives the loop a result that DoNotOptimize can keep alive.
      wrong += readRecord(files, 1).wrong;
      ++records;
    }
    files.close(1);
    if (records != kRecords) state.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(wrong);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(readAllRecords)->Unit(benchmark::kMillisecond);

// ListReport from its name prompt to the first page prompt, where the
// scripted keys run out.
void listReportFirstPage(benchmark::State& state) {
  const std::string dir = reportDirectory().str();
  for (auto _ : state) {
    if (!runUntilKeysRunOut(dir, "kim\r", listReport))
      state.SkipWithError("the listing ended without a page prompt");
  }
}
BENCHMARK(listReportFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace klovix

BENCHMARK_MAIN();
