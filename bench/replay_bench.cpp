// What recording costs a frame of the shipped demo. BM_DemoFrame runs the real engine on game/ (the demo's
// UI_Loop, render with its 193 quads, gcstep, Think with the swap) while it records to a file, as --record does;
// BM_RecordingWork runs only what the session adds to each frame (the step encoded as the window hands it over,
// the frame record finished with its CRC, kept in the 60-second tail, written and flushed), on a frame with one
// state sample and on a busy frame with a key, mouse motion and a wheel notch. The recording's share of a demo
// frame is their ratio; run both in one go: build/release/bench/replay_bench (under Xvfb, see engine_fps.sh).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "core.h"
#include "replay.h"

namespace {

bool gStarted = false;

bool StartDemo(benchmark::State& state) {
  if (gStarted) return true;
  if (getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display (DISPLAY is not set)");
    return false;
  }
  if (chdir(ZERBO_SOURCE_DIR "/game") != 0) {
    state.SkipWithError("no game folder");
    return false;
  }
  static std::string record = "--record=/tmp/replay_bench_" + std::to_string(getpid()) + ".rec";
  static char name[] = "replay_bench";
  static char noreport[] = "--noreport";
  static char* argv[] = {name, noreport, record.data(), nullptr};
  EngineStartUp("Ovrel Tamsk", "pallit.ttf", 1024, 768, 3, argv);
  GetWindow()->SetVSync(false);
  gStarted = true;
  return true;
}

void BM_DemoFrame(benchmark::State& state) {
  if (!StartDemo(state)) return;
  for (auto _ : state) {
    if (!RunEngineFrame()) {
      state.SkipWithError("the window closed");
      break;
    }
  }
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

OsInputEvent Sample(int time) {
  OsInputEvent report;
  report.time = time;
  report.cursor_x = 612;
  report.cursor_y = 401;
  return report;
}

void BM_RecordingWork(benchmark::State& state) {
  if (!StartDemo(state)) return;
  WindowStepInput step;
  step.dt = 16;
  step.width = 1024;
  step.height = 768;
  step.is_in_focus = true;
  step.client_x = 128;
  step.client_y = 128;
  int time = 100000;
  for (auto _ : state) {
    time += 16;
    step.reports.assign(1, Sample(time));
    if (state.range(0)) {
      OsInputEvent key = Sample(time - 9);
      key.key = kKeyA;
      key.amount = 1;
      OsInputEvent motion = Sample(time - 5);
      motion.dx = 3;
      motion.dy = -2;
      OsInputEvent wheel = Sample(time - 2);
      wheel.key = kKeyMouseWheelUp;
      wheel.amount = 1;
      step.reports.insert(step.reports.begin(), {key, motion, wheel});
    }
    BeginReplayFrame();
    GetReplayStepTap().OnWindowStep(&step);
    ReplayLoopElapsed(16);
    EndReplayFrame();
  }
}
BENCHMARK(BM_RecordingWork)->Arg(0)->Arg(1)->ArgName("busy")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
