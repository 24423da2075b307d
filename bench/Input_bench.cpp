// The input object's per-frame cost with one joystick attached; the budget is well under 1% of a 60 Hz frame,
// that is under about 167 us.
// - BM_InputFrame: the replay alone, of one frame's worth of built reports (two joystick polls of 60 reports
//   each, mouse motion, a key going down or up) in 10 ms ticks with a listener. Building them is timed too.
// - BM_InputThink: the whole step the window calls each frame (Input::Think: derived keys, cursor, joystick
//   refresh, taking the report queue, replay) on a real window (needs DISPLAY) with an SDL virtual joystick
//   read by the real polling thread. Between frames, untimed, a frame's time passes while the thread polls,
//   the stick moves, and mouse motion and a key change go through the window's event pump (timed too with
//   the argument pump_timed:1).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"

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

constexpr int kFrameMs = 17;

void BM_InputThink(benchmark::State& state) {
  if (!getenv("DISPLAY")) {
    state.SkipWithError("needs an X display (DISPLAY)");
    return;
  }
  System::Init();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    state.SkipWithError(SDL_GetError());
    System::ShutDown();
    return;
  }
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 4);
  SDL_Joystick* stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  VellWindow* window = GetWindow();
  if (!stick || !window->Create(320, 240, false, WindowSettings())) {
    state.SkipWithError("no virtual joystick or no window");
    System::ShutDown();
    return;
  }
  SetDefaultGuiBindings(true, true, true);
  Input* input = GetInput();
  CountingListener listener;
  listener.StartListening();
  // The first step finds the joystick; a few more settle the window's start-up events.
  for (int i = 0; i < 5; ++i) {
    OsPumpMessages();
    input->Think(i == 0, kFrameMs);
    OsSleep(kFrameMs);
  }
  if (input->GetNumJoysticks() != 1) state.SkipWithError("the virtual joystick was not found");

  const bool pump_timed = state.range(0) != 0;
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The stick swings, so an axis key goes down or up every frame and the other axis drifts.
    SDL_JoystickSetVirtualAxis(stick, 0, Sint16(frame % 2 ? 0 : 32767));
    SDL_JoystickSetVirtualAxis(stick, 1, Sint16(frame % 2 ? -30000 : -20000));
    for (int i = 0; i < 3; ++i) {
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      motion.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
      motion.motion.x = 100 + i;
      motion.motion.y = 80;
      motion.motion.xrel = 4;
      motion.motion.yrel = -2;
      SDL_PushEvent(&motion);
    }
    SDL_Event key{};
    key.type = frame % 2 ? SDL_KEYUP : SDL_KEYDOWN;
    key.key.state = frame % 2 ? SDL_RELEASED : SDL_PRESSED;
    key.key.keysym.scancode = SDL_Scancode(SDL_SCANCODE_A + frame / 2 % 26);
    SDL_PushEvent(&key);
    OsSleep(kFrameMs);
    if (!pump_timed) OsPumpMessages();
    ++frame;
    state.ResumeTiming();

    if (pump_timed) OsPumpMessages();
    input->Think(false, kFrameMs);
  }
  state.counters["keys_reported"] = benchmark::Counter(listener.count, benchmark::Counter::kAvgIterations);
  listener.StopListening();
  window->Destroy();
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  System::ShutDown();
}
// Each frame waits a frame's time untimed, so the count is fixed rather than grown to a minimum time. The
// argument 1 times the event pump that turns the mouse and key events into reports as well.
BENCHMARK(BM_InputThink)->ArgName("pump_timed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
