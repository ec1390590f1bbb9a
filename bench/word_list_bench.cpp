#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "commands/wordlists/word_list_commands.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"

namespace klovix {
namespace {

constexpr int kWords = 100'000;

const BenchDirectory& listDirectory() {
  static const BenchDirectory dir("BIG.FIL", kWords,
                                  [](int i) { return "\"WORD" + std::to_string(i) + "\"\r\n"; });
  return dir;
}

void readAllWords(benchmark::State& state) {
  const std::string dir = listDirectory().str();
  for (auto _ : state) {
    FileStore files(dir);
    files.openInput(1, "BIG.FIL");
    std::size_t bytes = 0;
    int words = 0;
    while (!files.atEnd(1)) {
      bytes += files.readTextField(1).size();
      ++words;
    }
    files.close(1);
    if (words != kWords) state.SkipWithError("wrong word count");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(readAllWords)->Unit(benchmark::kMillisecond);

// ListFile from the name being entered to its first page prompt, where the
// scripted keys run out.
void listFileFirstPage(benchmark::State& state) {
  const std::string dir = listDirectory().str();
  for (auto _ : state) {
    if (!runUntilKeysRunOut(dir, "big\r", listFile))
      state.SkipWithError("the listing ended without a page prompt");
  }
}
BENCHMARK(listFileFirstPage)->Unit(benchmark::kMillisecond);

// A list of one quote and then 4 GiB of NUL in a sparse file: ListFile from
// the name entered to the keys running out at its end.
void listSparseFile(benchmark::State& state) {
  static const BenchDirectory dir("BIG.FIL", 1, [](int) { return std::string("\""); });
  std::filesystem::resize_file(std::filesystem::path(dir.str()) / "BIG.FIL",
                               std::uintmax_t{4} << 30);
  for (auto _ : state) {
    if (!runUntilKeysRunOut(dir.str(), "big\r", listFile))
      state.SkipWithError("the listing ended before its keys ran out");
  }
}
BENCHMARK(listSparseFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace klovix

BENCHMARK_MAIN();
