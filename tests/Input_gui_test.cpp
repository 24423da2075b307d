// Input from real devices against a real window under X: keys, clicks and the wheel sent by xdotool through the
// event pump, and SDL virtual joysticks read by the real polling thread.
#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "support/ChildProgram.h"
#include "support/HeldKeys.h"
#include "support/XdotoolInput.h"

extern char** environ;

namespace {

struct Seen {
  int type;
  std::vector<Key> keys;
  char ascii;
  int mouse_x, mouse_y;
};

class Recorder : public KeyListener {
 public:
  void OnKeyEvent(const KeyEvent& event) override {
    if (event.type == KeyEvent::kNothing) return;
    Input* input = GetInput();
    events.push_back(Seen{event.type, event.keys, input->GetAsciiValue(event.keys[0]), input->GetMouseX(),
                          input->GetMouseY()});
  }
  // The events whose reporting key is the given one.
  std::vector<Seen> Of(const Key& key) const {
    std::vector<Seen> result;
    for (const Seen& seen : events)
      if (seen.keys[0] == key) result.push_back(seen);
    return result;
  }
  std::string Typed() const {
    std::string text;
    for (const Seen& seen : events)
      if (seen.type == KeyEvent::kPress && seen.ascii) text += seen.ascii;
    return text;
  }
  std::vector<Seen> events;
};

class InputWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY is not set)";
    static int count = 0;
    title_ = "Input test " + std::to_string(getpid()) + "." + std::to_string(++count);
    System::Init();
    GetWindow()->SetTitle(title_);
    input_.SetTitle(title_);
    input_.OnFocused([this] { recorder_.events.clear(); });
  }
  void TearDown() override {
    recorder_.StopListening();
    System::ShutDown();
  }

  void Open() {
    ASSERT_TRUE(GetWindow()->Create(320, 240, false, WindowSettings()));
    recorder_.StartListening();
    Frame();  // the window's first step: the input object learns where the window is
  }

  void Frame() {
    if (!stalled_) GetSystem()->Think();
    OsSleep(2);
  }
  // Frames until the condition holds, for at most the test deadline.
  template <typename Condition>
  bool FramesUntil(Condition condition) {
    return input_.StepUntil(condition);
  }

  // xdotool through the shared driver (support/XdotoolInput.h), frames going on meanwhile: Xdotool gives the
  // window the focus first (once, forgetting the events so far), Run does not.
  void Focus() { input_.Focus(); }
  void Xdotool(std::vector<std::string> args) { input_.Xdotool(std::move(args)); }
  void Run(std::vector<std::string> args) { input_.Run(std::move(args)); }

  // Whether the recorder saw an event of the key and kind.
  bool Saw(const Key& key, int type) const {
    for (const Seen& seen : recorder_.Of(key))
      if (seen.type == type) return true;
    return false;
  }

  std::string title_;
  Recorder recorder_;
  bool stalled_ = false;  // frames take no input, as in a program that has stopped to load or draw
  test_support::XdotoolInput input_{[this] { Frame(); }};
};

const Key kA(97, kDeviceKeyboard);

TEST_F(InputWindow, KeyPressAndReleaseReachTheListener) {
  Open();
  Focus();
  Xdotool({"keydown", "a"});
  ASSERT_TRUE(FramesUntil([&] { return !recorder_.Of(kA).empty(); }));
  ASSERT_EQ(recorder_.Of(kA).size(), 1u);
  EXPECT_EQ(recorder_.Of(kA)[0].type, KeyEvent::kPress);
  EXPECT_EQ(recorder_.Of(kA)[0].ascii, 'a');
  EXPECT_TRUE(GetInput()->IsKeyDown(kA));
  Xdotool({"keyup", "a"});
  ASSERT_TRUE(FramesUntil([&] { return recorder_.Of(kA).size() >= 2; }));
  ASSERT_EQ(recorder_.Of(kA).size(), 2u);
  EXPECT_EQ(recorder_.Of(kA)[1].type, KeyEvent::kRelease);
  EXPECT_FALSE(GetInput()->IsKeyDown(kA));
}

// The engine's own sizes (its snap to the aspect ratio uses OsSetWindowSize) come back from SDL as size changes;
// only the user's sizing counts as a focus change, which lets go of every key.
TEST_F(InputWindow, AHeldKeyOutlastsTheProgramsResizeButNotTheUsers) {
  Open();
  Focus();
  Xdotool({"keydown", "a"});
  ASSERT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(kA); }));
  OsSetWindowSize(GetWindow()->GetOsData(), 400, 300);
  ASSERT_TRUE(FramesUntil([] { return GetWindow()->GetWidth() == 400; }));
  EXPECT_TRUE(GetInput()->IsKeyDown(kA));
  EXPECT_EQ(recorder_.Of(kA).size(), 1u);

  Run({"windowsize", "%1", "360", "270"});  // as the user would drag the border
  ASSERT_TRUE(FramesUntil([] { return GetWindow()->GetWidth() == 360; }));
  EXPECT_TRUE(FramesUntil([] { return !GetInput()->IsKeyDown(kA); }));
  ASSERT_EQ(recorder_.Of(kA).size(), 2u);
  EXPECT_EQ(recorder_.Of(kA).back().type, KeyEvent::kRelease);
  Run({"keyup", "a"});
}

TEST_F(InputWindow, ShiftATypesCapitalA) {
  Open();
  Focus();
  Xdotool({"key", "shift+a"});
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyLeftShift, KeyEvent::kRelease); }));
  EXPECT_EQ(recorder_.Typed(), "A");
  ASSERT_FALSE(recorder_.Of(kKeyLeftShift).empty());
  EXPECT_EQ(recorder_.Of(kKeyLeftShift)[0].keys, (std::vector<Key>{kKeyLeftShift, kKeyEitherShift}));
}

TEST_F(InputWindow, HoldingAKeyRepeats) {
  Open();
  Focus();
  Xdotool({"keydown", "Return"});
  // Held until the key has repeated a few times.
  ASSERT_TRUE(FramesUntil([&] {
    int repeats = 0;
    for (const Seen& seen : recorder_.Of(kKeyEnter)) repeats += seen.type == KeyEvent::kRepeat;
    return repeats >= 3;
  }));
  Xdotool({"keyup", "Return"});
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyEnter, KeyEvent::kRelease); }));
  std::vector<Seen> seen = recorder_.Of(kKeyEnter);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front().type, KeyEvent::kPress);
  EXPECT_EQ(seen.front().keys, (std::vector<Key>{kKeyEnter, kGuiKeyConfirm}));
  EXPECT_EQ(seen.back().type, KeyEvent::kRelease);
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].type, KeyEvent::kRepeat);
}

// A key tapped while the program is stalled was held for as long as the user held it, not until the program
// got round to reading the release: a release read late must not look like a held key that repeats.
TEST_F(InputWindow, AKeyReleasedDuringAStallIsNotHeldUntilTheStallEnds) {
  Open();
  Focus();
  Xdotool({"keydown", "Return"});
  ASSERT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(kKeyEnter); }));
  stalled_ = true;
  Run({"keyup", "Return"});  // xdotool has sent it when it ends; the program reads nothing meanwhile
  // The stall itself, beyond the first repeat's delay (half a second): the stimulus, not a wait for a condition.
  OsSleep(800);
  stalled_ = false;
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyEnter, KeyEvent::kRelease); }));
  std::vector<Seen> seen = recorder_.Of(kKeyEnter);
  ASSERT_EQ(seen.size(), 2u) << "the release read after the stall made the key repeat";
  EXPECT_EQ(seen[0].type, KeyEvent::kPress);
  EXPECT_EQ(seen[1].type, KeyEvent::kRelease);
}

TEST_F(InputWindow, ClickPressesTheButtonAtThePointer) {
  Open();
  Focus();
  Xdotool({"mousemove", "--window", "%1", "100", "80", "click", "1"});
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyLeftMouseButton, KeyEvent::kRelease); }));
  std::vector<Seen> seen = recorder_.Of(kKeyLeftMouseButton);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, KeyEvent::kPress);
  EXPECT_EQ(seen[0].keys, (std::vector<Key>{kKeyLeftMouseButton, kGuiKeyPrimaryClick}));
  EXPECT_EQ(seen[0].mouse_x, 100);
  EXPECT_EQ(seen[0].mouse_y, 80);
  EXPECT_EQ(seen[1].type, KeyEvent::kRelease);
  EXPECT_EQ(GetInput()->GetMouseX(), 100);
  EXPECT_EQ(GetInput()->GetMouseY(), 80);
}

TEST_F(InputWindow, WheelStepScrollsUp) {
  Open();
  Focus();
  Xdotool({"mousemove", "--window", "%1", "50", "50", "click", "4"});
  // Released 150 ms after the notch.
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyMouseWheelUp, KeyEvent::kRelease); }));
  std::vector<Seen> seen = recorder_.Of(kKeyMouseWheelUp);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, KeyEvent::kPress);
  EXPECT_EQ(seen[0].keys, (std::vector<Key>{kKeyMouseWheelUp, kGuiKeyScrollUp}));
  EXPECT_EQ(seen[1].type, KeyEvent::kRelease);
  EXPECT_TRUE(recorder_.Of(kKeyMouseWheelDown).empty());
}

TEST_F(InputWindow, SyntheticEventsUnknownScancodesAndWheelNotches) {
  Open();
  Focus();
  auto push_key = [](int scancode, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    int32_t raw = scancode;  // any value, also outside the enumeration
    static_assert(sizeof raw == sizeof event.key.keysym.scancode);
    memcpy(&event.key.keysym.scancode, &raw, sizeof raw);
    SDL_PushEvent(&event);
  };
  // Keys without a code in the table, and a scancode past SDL's range, are ignored.
  push_key(SDL_SCANCODE_F13, false);
  push_key(SDL_SCANCODE_APPLICATION, false);
  push_key(SDL_NUM_SCANCODES + 100, false);
  push_key(-7, false);
  push_key(SDL_SCANCODE_B, false);
  push_key(SDL_SCANCODE_B, true);  // the system's own auto-repeat is not a change
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -3;
  SDL_PushEvent(&wheel);
  // The wheel key is let go 150 ms after its last notch.
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyMouseWheelDown, KeyEvent::kRelease); }));
  ASSERT_EQ(recorder_.events.size(), 5u);
  EXPECT_EQ(recorder_.events[4].keys, (std::vector<Key>{kKeyMouseWheelDown, kGuiKeyScrollDown}));
  EXPECT_EQ(recorder_.events[4].type, KeyEvent::kRelease);
  EXPECT_EQ(recorder_.events[0].keys, std::vector<Key>{Key('b', kDeviceKeyboard)});
  EXPECT_EQ(recorder_.events[0].type, KeyEvent::kPress);
  // Three notches: a press, then repeats from the further reports.
  EXPECT_EQ(recorder_.events[1].keys, (std::vector<Key>{kKeyMouseWheelDown, kGuiKeyScrollDown}));
  EXPECT_EQ(recorder_.events[1].type, KeyEvent::kPress);
  EXPECT_EQ(recorder_.events[2].type, KeyEvent::kRepeat);
  EXPECT_EQ(recorder_.events[3].type, KeyEvent::kRepeat);
}

TEST_F(InputWindow, WaitForKeyPressSkipsMouseButtonsAndModifiers) {
  Open();
  Focus();
  Run({"mousemove", "--window", "%1", "60", "60"});
  // The keys come while (or before) WaitForKeyPress runs the frames; a watchdog ends the process if none arrives.
  std::vector<std::string> all{"xdotool", "click", "1", "key", "shift+c"};
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
  alarm(20);
  Key key = GetInput()->WaitForKeyPress(false, false, false);
  alarm(0);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(key, Key('c', kDeviceKeyboard));
}

TEST_F(InputWindow, MousePositionAndHiddenCursor) {
  Open();
  Focus();
  GetInput()->SetMousePosition(30, 40);
  EXPECT_EQ(GetInput()->GetMouseX(), 30);
  // The pointer really went there: a click where it rests is reported there, after the warp's own motion.
  Xdotool({"click", "1"});
  ASSERT_TRUE(FramesUntil([&] { return Saw(kKeyLeftMouseButton, KeyEvent::kRelease); }));
  EXPECT_EQ(recorder_.Of(kKeyLeftMouseButton)[0].mouse_x, 30);
  EXPECT_EQ(recorder_.Of(kKeyLeftMouseButton)[0].mouse_y, 40);
  EXPECT_EQ(GetInput()->GetMouseX(), 30);
  EXPECT_EQ(GetInput()->GetMouseY(), 40);
  // Hidden only while the pointer is over the focused window.
  GetInput()->SetMouseCursorVisible(false);
  EXPECT_TRUE(FramesUntil([] { return SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE; }));
  Run({"mousemove", "--window", "%1", "400", "300"});
  EXPECT_TRUE(FramesUntil([] { return GetInput()->GetMouseX() >= 320; }));
  EXPECT_TRUE(FramesUntil([] { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }));
  GetInput()->SetMouseCursorVisible(true);
}

// Two virtual joysticks, read by the polling thread every 10 ms.
class JoystickWindow : public InputWindow {
 protected:
  void SetUp() override {
    InputWindow::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    for (int i = 0; i < 2; ++i) {
      int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 4);
      ASSERT_GE(index, 0) << SDL_GetError();
      sticks_[i] = SDL_JoystickOpen(index);
      ASSERT_NE(sticks_[i], nullptr) << SDL_GetError();
    }
    SetDefaultGuiBindings(true, true, true);
    Open();
    Focus();
    ASSERT_TRUE(FramesUntil([] { return GetInput()->GetNumJoysticks() == 2; })) << GetInput()->GetNumJoysticks();
  }
  void TearDown() override {
    InputWindow::TearDown();
    for (SDL_Joystick* stick : sticks_)
      if (stick) SDL_JoystickClose(stick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  // Changes a virtual joystick's state as its driver would. Checks of the change wait for it with FramesUntil:
  // the polling thread and the frames may lag under load.
  template <typename Change>
  void Set(Change change) {
    // Out of focus the input object drops device reports, as foreground devices give none.
    Focus();
    SDL_LockJoysticks();
    change();
    SDL_UnlockJoysticks();
  }
  float Amount(int index, int device) { return GetInput()->GetKeyState(Key(index, device))->press_amount; }

  // Plugs in one more virtual joystick, as a driver would, and opens a handle of the test's own on it.
  SDL_Joystick* Plug() {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 4);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    EXPECT_NE(stick, nullptr) << SDL_GetError();
    return stick;
  }
  // Pulls a virtual joystick out; the handle stays valid (reading as detached) until closed.
  static void Unplug(SDL_Joystick* stick) {
    SDL_LockJoysticks();
    SDL_JoystickID id = SDL_JoystickInstanceID(stick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_UnlockJoysticks();
  }
  SDL_Joystick* sticks_[2] = {};
};

TEST_F(JoystickWindow, AxesHatsAndButtonsReachTheirKeys) {
  EXPECT_EQ(GetInput()->GetNumJoysticks(), 2);
  recorder_.events.clear();
  // Stick of joystick #1 fully right, stick of joystick #2 pushed up.
  Set([&] {
    SDL_JoystickSetVirtualAxis(sticks_[0], 0, 32767);
    SDL_JoystickSetVirtualAxis(sticks_[1], 1, -32768);
  });
  ASSERT_TRUE(FramesUntil([&] { return Amount(kJoystickRight, 0) == 1.0f && Amount(kJoystickUp, 1) == 1.0f; }));
  EXPECT_FLOAT_EQ(Amount(kJoystickRight, 0), 1.0f);
  EXPECT_FLOAT_EQ(Amount(kJoystickLeft, 0), 0.0f);
  EXPECT_FLOAT_EQ(Amount(kJoystickUp, 1), 1.0f);
  EXPECT_FLOAT_EQ(Amount(kJoystickRight, kDeviceAnyJoystick), 1.0f);
  EXPECT_FLOAT_EQ(Amount(kJoystickUp, kDeviceAnyJoystick), 1.0f);
  EXPECT_TRUE(GetInput()->IsKeyDown(kGuiKeyRight));
  EXPECT_TRUE(GetInput()->IsKeyDown(kGuiKeyUp));
  // Half deflection lies past the dead zone: (0.5 - 0.2) / 0.8.
  Set([&] { SDL_JoystickSetVirtualAxis(sticks_[0], 2, 16384); });
  ASSERT_TRUE(FramesUntil([&] { return Amount(4, 0) > 0; }));
  EXPECT_NEAR(Amount(4, 0), 0.375f, 0.01f);
  // Axis 5 of SDL is rz, keys 6 and 7; axis 3 is rx, keys 8 and 9.
  Set([&] {
    SDL_JoystickSetVirtualAxis(sticks_[0], 5, -32768);
    SDL_JoystickSetVirtualAxis(sticks_[0], 3, 32767);
  });
  ASSERT_TRUE(FramesUntil([&] { return Amount(7, 0) == 1.0f && Amount(8, 0) == 1.0f; }));
  EXPECT_FLOAT_EQ(Amount(7, 0), 1.0f);
  EXPECT_FLOAT_EQ(Amount(8, 0), 1.0f);

  // Hat #2 of joystick #2 to the upper right: its up and right keys.
  Set([&] { SDL_JoystickSetVirtualHat(sticks_[1], 1, SDL_HAT_RIGHTUP); });
  ASSERT_TRUE(FramesUntil([&] { return Amount(kFirstJoystickHatKey + 4, 1) == 1.0f && Amount(kFirstJoystickHatKey + 5, 1) == 1.0f; }));
  EXPECT_FLOAT_EQ(Amount(kFirstJoystickHatKey + 4, 1), 1.0f);
  EXPECT_FLOAT_EQ(Amount(kFirstJoystickHatKey + 5, 1), 1.0f);
  EXPECT_FLOAT_EQ(Amount(kFirstJoystickHatKey + 6, 1), 0.0f);
  EXPECT_FLOAT_EQ(Amount(kFirstJoystickHatKey + 5, kDeviceAnyJoystick), 1.0f);
  Set([&] { SDL_JoystickSetVirtualHat(sticks_[1], 1, SDL_HAT_LEFT); });
  ASSERT_TRUE(FramesUntil([&] { return Amount(kFirstJoystickHatKey + 7, 1) == 1.0f; }));
  EXPECT_FLOAT_EQ(Amount(kFirstJoystickHatKey + 4, 1), 0.0f);
  EXPECT_FLOAT_EQ(Amount(kFirstJoystickHatKey + 7, 1), 1.0f);

  // Button #1 of joystick #2 confirms; button #32 is the last key.
  recorder_.events.clear();
  Set([&] { SDL_JoystickSetVirtualButton(sticks_[1], 0, SDL_PRESSED); });
  ASSERT_TRUE(FramesUntil([&] { return !recorder_.Of(Key(kFirstJoystickButtonKey, 1)).empty(); }));
  std::vector<Seen> seen = recorder_.Of(Key(kFirstJoystickButtonKey, 1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, KeyEvent::kPress);
  EXPECT_EQ(seen[0].keys,
            (std::vector<Key>{Key(kFirstJoystickButtonKey, 1), Key(kFirstJoystickButtonKey, kDeviceAnyJoystick),
                              kGuiKeyConfirm}));
  Set([&] {
    SDL_JoystickSetVirtualButton(sticks_[1], 0, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(sticks_[0], 31, SDL_PRESSED);
  });
  ASSERT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(Key(kNumJoystickKeys - 1, 0)); }));
  EXPECT_FALSE(GetInput()->IsKeyDown(kGuiKeyConfirm));
  EXPECT_TRUE(GetInput()->IsKeyDown(Key(kNumJoystickKeys - 1, 0)));
  ASSERT_FALSE(recorder_.Of(Key(kFirstJoystickButtonKey, 1)).empty());
  EXPECT_EQ(recorder_.Of(Key(kFirstJoystickButtonKey, 1)).back().type, KeyEvent::kRelease);

  // Enumerating again with the same count keeps the numbering.
  OsRefreshJoysticks(GetWindow()->GetOsData());
  EXPECT_EQ(OsGetNumJoysticks(GetWindow()->GetOsData()), 2);
  Set([&] { SDL_JoystickSetVirtualButton(sticks_[1], 2, SDL_PRESSED); });
  ASSERT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 2, 1)); }));
  EXPECT_TRUE(GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 2, 1)));
  EXPECT_FALSE(GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 2, 0)));
}

// Joysticks come and go while the game runs: a new one gets the next number and its keys work at once, one
// pulled out lets go of its keys and leaves its number to the next new one, and nobody else's keys move.
TEST_F(JoystickWindow, JoysticksPluggedInOrPulledOutWhileRunning) {
  const Key kButton1(kFirstJoystickButtonKey, 0), kButton2(kFirstJoystickButtonKey + 1, 1);
  Set([&] {
    SDL_JoystickSetVirtualButton(sticks_[0], 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(sticks_[1], 1, SDL_PRESSED);
  });
  ASSERT_TRUE(FramesUntil([&] { return GetInput()->IsKeyDown(kButton1) && GetInput()->IsKeyDown(kButton2); }));

  SDL_Joystick* third = Plug();
  ASSERT_TRUE(FramesUntil([] { return GetInput()->GetNumJoysticks() == 3; }));
  Set([&] { SDL_JoystickSetVirtualButton(third, 5, SDL_PRESSED); });
  EXPECT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 5, 2)); }));
  EXPECT_TRUE(GetInput()->IsKeyDown(kButton1));  // plugging in resets nothing
  EXPECT_TRUE(GetInput()->IsKeyDown(kButton2));

  recorder_.events.clear();
  Unplug(sticks_[1]);
  ASSERT_TRUE(FramesUntil([&] { return !GetInput()->IsKeyDown(kButton2); }));
  ASSERT_EQ(recorder_.Of(kButton2).size(), 1u);
  EXPECT_EQ(recorder_.Of(kButton2)[0].type, KeyEvent::kRelease);
  EXPECT_FALSE(GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 1, kDeviceAnyJoystick)));
  EXPECT_TRUE(GetInput()->IsKeyDown(kButton1));
  EXPECT_TRUE(GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 5, 2)));
  EXPECT_EQ(GetInput()->GetNumJoysticks(), 3);
  EXPECT_EQ(OsGetNumJoysticks(GetWindow()->GetOsData()), 3);

  // The next joystick takes the empty number 2 (device 1); the third keeps number 3.
  SDL_Joystick* fourth = Plug();
  Set([&] { SDL_JoystickSetVirtualButton(fourth, 7, SDL_PRESSED); });
  ASSERT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 7, 1)); }));
  EXPECT_EQ(GetInput()->GetNumJoysticks(), 3);
  Set([&] { SDL_JoystickSetVirtualButton(third, 5, SDL_RELEASED); });
  EXPECT_TRUE(FramesUntil([] { return !GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 5, 2)); }));
  for (SDL_Joystick* stick : {third, fourth}) {
    Unplug(stick);
    SDL_JoystickClose(stick);
  }
  ASSERT_TRUE(FramesUntil([] { return !GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 7, 1)); }));
}

// Joysticks pulled out from another thread while the polling thread reads them, over and over: no read of a
// removed device (the sanitizer build checks the memory), and no key left held by one that has gone.
TEST_F(JoystickWindow, PullingJoysticksOutWhileThePollingThreadReadsThemIsSafe) {
  constexpr int kRounds = 60;
  std::atomic<int> rounds_done{0};
  std::thread churn([&] {
    for (int round = 0; round < kRounds; ++round) {
      int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 4);
      if (index < 0) break;
      SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
      // Once the window has opened it (the main thread, at a device event), press a button and pull it out while
      // the polling thread goes on reading.
      for (int64_t deadline = OsGetTime() + 5000; OsGetTime() < deadline;) {
        SDL_LockJoysticks();
        SDL_Joystick* engines = SDL_JoystickFromInstanceID(id);
        if (engines) SDL_JoystickSetVirtualButton(engines, round % 32, SDL_PRESSED);
        SDL_UnlockJoysticks();
        if (engines) break;
        std::this_thread::yield();
      }
      SDL_LockJoysticks();
      for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
      SDL_UnlockJoysticks();
      rounds_done = round + 1;
    }
  });
  FramesUntil([&] { return rounds_done == kRounds; });
  churn.join();
  ASSERT_EQ(rounds_done, kRounds);
  ASSERT_TRUE(FramesUntil([] {
    for (int b = 0; b < kNumJoystickButtons; ++b)
      if (GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + b, kDeviceAnyJoystick))) return false;
    return true;
  }));
  // One number for the churned joysticks, taken over and over; the fixture's two keep theirs.
  EXPECT_EQ(GetInput()->GetNumJoysticks(), 3);
  Set([&] { SDL_JoystickSetVirtualButton(sticks_[1], 3, SDL_PRESSED); });
  EXPECT_TRUE(FramesUntil([] { return GetInput()->IsKeyDown(Key(kFirstJoystickButtonKey + 3, 1)); }));
}

}  // namespace
