// Sound: the cost of starting a loaded sound (play call until its channel is playing), with free and with
// nearly exhausted channels, and of decoding a sound into memory. Runs on OpenAL Soft's "null" device,
// which mixes in real time like a sound card but outputs nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ToneWav.h"
#include "Vell/Base.h"
#include "Vell/Sound.h"
#include "Vell/Stream.h"

namespace {

InputStream MemoryStream(const std::string& bytes) {
  return InputStream(new MemoryInputStreamController(bytes.data(), int(bytes.size()), false));
}

SoundManager* gManager = nullptr;

SoundManager& Manager() {
  if (!gManager) {
    std::string path = "/tmp/sound_bench_alsoft_" + std::to_string(getpid()) + ".conf";
    std::ofstream(path) << "[general]\ndrivers=null\n";
    setenv("ALSOFT_CONF", path.c_str(), 1);
    // Every Stop logs a line; the measurement is not about the log.
    LogToFunction([](const std::string&) {}, false);
    gManager = new SoundManager;
    unlink(path.c_str());
  }
  return *gManager;
}

void BM_PlayLoadedSound(benchmark::State& state) {
  SoundManager& manager = Manager();
  if (!manager.IsEnabled()) return state.SkipWithError("no audio device");
  std::unique_ptr<SoundSample> sample(manager.LoadSound(MemoryStream(ToneWav(0.5)), false, 1.0f));
  // Channels kept busy before the measured play, so the search for a free one is part of the cost.
  std::vector<SoundSource> busy;
  for (int i = 0; i < state.range(0); ++i) busy.push_back(sample->Play(true, false));
  for (auto _ : state) {
    SoundSource source = sample->Play(false, false);
    if (source.IsStopped()) return state.SkipWithError("the sound did not start");
    state.PauseTiming();
    source.Stop();
    state.ResumeTiming();
  }
  manager.StopAll();
}
BENCHMARK(BM_PlayLoadedSound)->Arg(0)->Arg(SoundManager::kMaxChannels - 1)->Unit(benchmark::kMicrosecond);

void BM_LoadOneSecondWav(benchmark::State& state) {
  SoundManager& manager = Manager();
  if (!manager.IsEnabled()) return state.SkipWithError("no audio device");
  std::string wav = ToneWav(1.0);
  for (auto _ : state) {
    std::unique_ptr<SoundSample> sample(manager.LoadSound(MemoryStream(wav), false, 1.0f));
    benchmark::DoNotOptimize(sample.get());
  }
}
BENCHMARK(BM_LoadOneSecondWav)->Unit(benchmark::kMicrosecond);

}  // namespace

// The device closes before the process ends, as the engine's shut-down does.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gManager;
  return 0;
}
