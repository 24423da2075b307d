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

#include "Vell/Base.h"
#include "Vell/Sound.h"
#include "core_sound.h"

namespace {

// A mono 16-bit WAV of a sine tone.
std::string ToneWav(double seconds, int rate = 44100) {
  int frames = int(seconds * rate);
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string wav = "RIFF" + u32(36 + frames * 2) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                    u32(rate * 2) + u16(2) + u16(16) + "data" + u32(frames * 2);
  for (int f = 0; f < frames; ++f)
    wav += u16(uint16_t(int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * f / rate))));
  return wav;
}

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
