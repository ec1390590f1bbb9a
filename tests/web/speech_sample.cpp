// Prints the desktop engine's synthesis of a text as JSON, {"rate": N,
// "samples": [...]}, for the web edition's speech tests to compare with.
// Usage: klovix_speech_sample TEXT [letter]
#include <cstdio>
#include <string>

#include "present/speech/espeak_engine.hpp"

int main(int argc, char** argv) {
  using namespace klovix;
  if (argc < 2) {
    std::fprintf(stderr, "usage: klovix_speech_sample TEXT [letter]\n");
    return 2;
  }
  std::string problem;
  const std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"en", 140, {}}, problem);
  if (!engine) {
    std::fprintf(stderr, "klovix_speech_sample: %s\n", problem.c_str());
    return 1;
  }
  const SpeechUnit unit =
      argc > 2 && std::string(argv[2]) == "letter" ? SpeechUnit::Letter : SpeechUnit::Words;
  const std::shared_ptr<const SampleBlock> block = engine->synthesise(argv[1], unit).get();
  std::printf("{\"rate\": %d, \"samples\": [", block->sampleRate);
  for (std::size_t i = 0; i < block->samples.size(); ++i) {
    std::printf(i ? ",%d" : "%d", block->samples[i]);
  }
  std::printf("]}\n");
  return 0;
}
