// How long a beep waits for an audio device that was closed after a silence:
// the time beep() takes to open the device again, on SDL's dummy driver
// unless SDL_AUDIODRIVER says otherwise, e.g.
//   build/bench/sound_bench
//   SDL_AUDIODRIVER=pulseaudio build/bench/sound_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <thread>

#include "present/sdl_sound/sdl_speaker.hpp"

namespace klovix {
namespace {

void beepOnAClosedDevice(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::unique_ptr<SdlSpeaker> speaker = SdlSpeaker::open();
  if (!speaker) {
    state.SkipWithError("no audio device");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    while (speaker->deviceOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.ResumeTiming();
    speaker->beep(MonoClock::now());
  }
}
BENCHMARK(beepOnAClosedDevice)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace klovix

BENCHMARK_MAIN();
