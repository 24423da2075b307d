// The engine's own cost per frame: the real start-up and frame loop (Think with layout, render and swap, the
// UI_Loop, render and gcstep calls through generic_wrap, the deletion flush) with script functions that do
// nothing and vertical sync off, so the frame rate is bounded by the engine rather than the display. Reports
// frames per second as a counter. Needs a display (run under Xvfb); the runtime folder is made in a temporary
// directory, which becomes the working directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Vell/VellWindow.h"
#include "Vell/System.h"
#include "core.h"

namespace {

namespace fs = std::filesystem;

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const char kWrap[] = R"(
function generic_wrap(f, ...) return f(...) end
function wrap_init() end
)";
const char kStage[] = R"(
function UI_Loop(ms) end
function render() return false end
function gcstep() end
function UI_Key() end
function fuckshit() return nil end
function de_fuckshit() end
)";

bool MakeRuntimeFolder() {
  char pattern[] = "/tmp/engine_fps_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  fs::path dir = pattern;
  fs::create_directories(dir / "zerbo");
  fs::create_directories(dir / "data");
  std::ofstream(dir / "zerbo" / "wrap.lua") << kWrap;
  std::ofstream(dir / "data" / "stage.lua") << kStage;
  std::error_code error;
  fs::copy_file(kFont, dir / "pallit.ttf", error);
  return !error && chdir(pattern) == 0;
}

void BM_EngineFrame(benchmark::State& state) {
  if (getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display (DISPLAY is not set)");
    return;
  }
  // The engine starts once per process; the benchmark library may call this function several times.
  static bool started = false;
  if (!started) {
    if (!MakeRuntimeFolder()) {
      state.SkipWithError("cannot make the runtime folder");
      return;
    }
    static char name[] = "engine_fps_bench";
    static char noreport[] = "--noreport";
    static char* argv[] = {name, noreport, nullptr};
    EngineStartUp("Ovrel Tamsk", "pallit.ttf", 1024, 768, 2, argv);
    GetWindow()->SetVSync(false);
    started = true;
  }
  for (auto _ : state) {
    if (!RunEngineFrame()) {
      state.SkipWithError("the window closed");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
