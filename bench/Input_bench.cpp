// The input object's per-frame replay with one joystick attached: one 60 Hz frame's worth of reports (two joystick
// polls of 60 reports each, mouse motion, a key going down or up) replayed in 10 ms ticks with a listener. The
// budget is well under 1% of a 16.7 ms frame, that is under about 160 us. Building the reports is timed too;
// it is small beside the replay.
#include <benchmark/benchmark.h>

#include <vector>

#include "Vell/Input.h"
#include "Vell/System.h"

namespace {

class CountingListener : public KeyListener {
 public:
  void OnKeyEvent(const KeyEvent& event) override { count += (int)event.keys.size(); }
  int count = 0;
};

void BM_InputFrame(benchmark::State& state) {
  System::Init();
  Input* input = GetInput();
  input->SetNumJoysticks(1);
  CountingListener listener;
  listener.StartListening();

  int now = 0;
  int frame = 0;
  std::vector<OsInputEvent> reports;
  for (auto _ : state) {
    reports.clear();
    for (int poll = 0; poll < 2; ++poll) {
      OsInputEvent report;
      report.time = now + 3 + poll * 10;
      for (int i = 0; i < kNumJoystickKeys; ++i) {
        report.key = Key(i, 0);
        // The stick drifts, so some axis reports change the key every frame.
        report.amount = i < 2 ? 0.5f + 0.4f * ((frame + i) % 2) : 0;
        reports.push_back(report);
      }
    }
    for (int i = 0; i < 3; ++i) {
      OsInputEvent motion;
      motion.time = now + 2 + 5 * i;
      motion.dx = 4;
      motion.dy = -2;
      reports.push_back(motion);
    }
    OsInputEvent key;
    key.time = now + 8;
    key.key = Key('a' + frame / 2 % 26, kDeviceKeyboard);
    key.amount = frame % 2 ? 0 : 1;
    reports.push_back(key);
    OsInputEvent sample;
    sample.time = now + 17;
    reports.push_back(sample);
    now += 17;
    ++frame;

    input->ReplayReports(false, reports);
  }
  benchmark::DoNotOptimize(listener.count);
  listener.StopListening();
  System::ShutDown();
}
BENCHMARK(BM_InputFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
