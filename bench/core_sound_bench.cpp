// core_sound: ControlSound_Core on a sound already in the cache, from the call until its channel is playing.
// A frame at 60 fps is 16.7 ms; this should cost a few microseconds. Runs on OpenAL Soft's "null" device.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "ToneWav.h"
#include "Vell/Base.h"
#include "Vell/Sound.h"
#include "core_sound.h"

namespace {

void BM_ControlSoundCached(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path old_cwd = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("core_sound_bench_" + std::to_string(getpid()));
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "beep.wav", std::ios::binary) << ToneWav(0.5);
  std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers=null\n";
  setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
  fs::current_path(dir);
  {
    SoundManager manager;
    SetSoundManager(&manager);
    if (!manager.IsEnabled()) {
      state.SkipWithError("no audio device");
    } else {
      ControlSoundCore("beep", 0.5f, false).Stop();  // fills the cache
      for (auto _ : state) {
        SoundSource source = ControlSoundCore("beep", 0.5f, false);
        if (source.IsStopped()) {
          state.SkipWithError("the sound did not start");
          break;
        }
        state.PauseTiming();
        source.Stop();
        state.ResumeTiming();
      }
    }
    ShutDownScriptSound();
    SetSoundManager(nullptr);
  }
  fs::current_path(old_cwd);
  fs::remove_all(dir);
}
BENCHMARK(BM_ControlSoundCached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  LogToFunction([](const std::string&) {}, false);  // every Stop logs a line; the log is not measured
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
