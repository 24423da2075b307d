// The input object without devices: timestamped reports replayed frame by frame into key events and per-frame
// flags (repeats, double presses, derived keys, mouse motion and wheel holds, the joystick dead zone, resets),
// typed characters, key names, the binding interface and the assertions on bad keys.
#include "Vell/Input.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../Vell/source/OsWindowData.h"
#include "Vell/Base.h"
#include "Vell/System.h"

namespace {

// Makes every death test in this binary use the threadsafe style, in which gtest re-executes the
// test binary to run the single death statement instead of forking the current process.
class DeathTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
// Registering from a namespace-scope initializer runs before RUN_ALL_TESTS, so the style is set
// before the first death test. gtest takes ownership of the environment object.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DeathTestEnvironment);

// Indexes by KeyEvent type, so it holds only while kNothing, release, press, repeat and double are
// the values 0 to 4 in that order.
const char* KindName(int type) {
  static const char* const kNames[] = {"nothing", "release", "press", "repeat", "double"};
  return kNames[type];
}

// Records events as "<ms> <kind> <key+key...>", ms being the end of the frame that delivered the event,
// counted from the script's start.
class Recorder : public KeyListener {
 public:
  // kNothing events carry no key change (TickCounter below counts them as ticks), so they stay out
  // of the log. The reported key comes first and the keys it drives follow, as in "10 press
  // Enter+Gui confirm".
  void OnKeyEvent(const KeyEvent& event) override {
    if (event.type == KeyEvent::kNothing) return;
    std::string text = std::to_string(now) + " " + KindName(event.type) + " ";
    for (size_t i = 0; i < event.keys.size(); ++i) text += (i ? "+" : "") + GetKeyName(event.keys[i]);
    events.push_back(text);
  }
  // Frame sets this just before each replay, so an event is stamped with the end of the frame that
  // delivered it, not with its report's time.
  int now = 0;
  std::vector<std::string> events;
};

// One scripted report, at ms from the start. reset marks a frame taken out of focus at that time.
struct Step {
  int ms;
  Key key;
  // 1 is fully pressed and 0 is released. Joystick axis steps use values in between.
  float amount = 1;
  int dx = 0, dy = 0;
  // A reset step sends no report of its own. Run only raises the reset flag of the frame it falls
  // in.
  bool reset = false;
};

// Report times are kStart + base_ + ms, so a step at 5 ms in the first script is stamped 1005.
constexpr int kStart = 1000;
// Frames end at 10, 20, 30 and so on, so a step at 5 ms is delivered by the frame ending at 10.
// This is why every expected event time is a multiple of 10.
constexpr int kFrameMs = 10;

class InputReplay : public ::testing::Test {
 protected:
  // GetInput is called only after System::Init, and the recorder starts listening before the first
  // frame is replayed.
  void SetUp() override {
    System::Init();
    input_ = GetInput();
    recorder_.StartListening();
    base_ = 0;
    Frame(0, {}, false);  // the first frame sets the replay clock
  }
  // EdgeCases and AsciiValues call TearDown then SetUp to start each case from a fresh input
  // object with base_ back at 0. gtest's own TearDown after the test closes the last of these.
  void TearDown() override {
    recorder_.StopListening();
    System::ShutDown();
  }

  int Time(int ms) const { return kStart + base_ + ms; }

  // One frame ending at ms (from the current script's start): the given reports, then the state sample.
  void Frame(int ms, std::vector<OsInputEvent> reports, bool reset) {
    // The trailing report carries the frame's end time and the lock states; coming last, it marks
    // where the frame ends.
    OsInputEvent sample;
    sample.time = Time(ms);
    sample.num_lock = num_lock_;
    sample.caps_lock = caps_lock_;
    reports.push_back(sample);
    // Listeners are called from inside ReplayReports, so now must be set before the call.
    recorder_.now = ms;
    input_->ReplayReports(reset, reports);
  }

  // Runs 10 ms frames until end_ms, feeding each frame the steps that fall in it.
  void Run(const std::vector<Step>& steps, int end_ms) {
    // next carries over between frames, so steps must be sorted by ms. The inner loop stops at the
    // first step past the frame's end, and any step after end_ms is never sent.
    size_t next = 0;
    for (int ms = kFrameMs; ms <= end_ms; ms += kFrameMs) {
      std::vector<OsInputEvent> reports;
      bool reset = false;
      // Steps up to and including the frame's end belong to that frame. Press(5) and Up(5) both go
      // into the frame ending at 10, which is how a press and release inside one poll are
      // produced.
      for (; next < steps.size() && steps[next].ms <= ms; ++next) {
        const Step& step = steps[next];
        // Only the reset step itself is skipped; the frame's other reports still go in. In the
        // focus case the Tab press at 35 shares the reset frame ending at 40, and no Tab event is
        // expected.
        if (step.reset) {
          reset = true;
          continue;
        }
        OsInputEvent report;
        report.key = step.key;
        report.amount = step.amount;
        report.dx = step.dx;
        report.dy = step.dy;
        report.time = Time(step.ms);
        report.num_lock = num_lock_;
        report.caps_lock = caps_lock_;
        reports.push_back(report);
      }
      Frame(ms, reports, reset);
    }
    // Moving base_ lets the next Run or Frame count from where this script ended. After Run(...,
    // 10), a later Frame(500, ...) ends at 1000 + 10 + 500 = 1510.
    base_ += end_ms;
  }

  Input* input_ = nullptr;
  Recorder recorder_;
  // These are copied into every report and sample, so AsciiValues sets them before its Run.
  bool num_lock_ = false, caps_lock_ = false;
  int base_ = 0;  // where the current script starts, from kStart
};

Step Press(int ms, Key key, float amount = 1) { return Step{ms, key, amount}; }
Step Up(int ms, Key key) { return Step{ms, key, 0}; }
Step Motion(int ms, int dx, int dy) { return Step{ms, kNoKey, 0, dx, dy}; }
Step Reset(int ms) { return Step{ms, kNoKey, 0, 0, 0, true}; }
// A notch is a press of the wheel key. The wheel case pairs each notch with an Up at the same ms.
Step Notch(int ms, Key wheel) { return Step{ms, wheel, 1}; }

struct ReplayCase {
  const char* name;
  std::vector<Step> steps;
  int end_ms;
  std::vector<std::string> events;
};

// Key index 97 on the keyboard, which GetAsciiValue turns into 'a' and GetKeyName into "A".
const Key kA(97, kDeviceKeyboard);

// Timings for the hold case: the press at 5 arrives in frame 10. The first repeat at 5 + 500 = 505
// lands in frame 510, then 565, 625 and 685 land in 570, 630 and 690, and the release at 705 lands
// in 710. The double-press cases put the second press 150 ms and then 250 ms after the first. The
// wheel key goes up 150 ms after the notch at 105, at 255, in frame 260.
TEST_F(InputReplay, EdgeCases) {
  const ReplayCase cases[] = {
      {"hold: press, repeat after 500 ms, then every 60 ms, one release",
       {Press(5, kA), Up(705, kA)},
       800,
       {"10 press A", "510 repeat A", "570 repeat A", "630 repeat A", "690 repeat A", "710 release A"}},
      {"second press 150 ms after the first is a double press",
       {Press(5, kA), Up(55, kA), Press(155, kA), Up(165, kA)},
       300,
       {"10 press A", "60 release A", "160 double A", "170 release A"}},
      {"second press 250 ms after the first is a press",
       {Press(5, kA), Up(55, kA), Press(255, kA), Up(265, kA)},
       300,
       {"10 press A", "60 release A", "260 press A", "270 release A"}},
      {"a press and release within one poll still press and release",
       {Press(5, kA), Up(5, kA)},
       30,
       {"10 press A", "10 release A"}},
      {"Enter joins Gui confirm",
       {Press(5, kKeyEnter), Up(15, kKeyEnter)},
       30,
       {"10 press Enter+Gui confirm", "20 release Enter+Gui confirm"}},
      {"Tab with Shift held selects the previous frame",
       {Press(5, kKeyLeftShift), Press(25, kKeyTab)},
       40,
       {"10 press Left shift+Shift", "30 press Tab+Gui select prev"}},
      {"Shift going down while Tab is held releases Gui select next",
       {Press(5, kKeyTab), Press(25, kKeyLeftShift)},
       40,
       {"10 press Tab+Gui select next", "30 release Gui select next", "30 press Left shift+Shift"}},
      {"Tab with Alt held selects nothing",
       {Press(5, kKeyRightAlt), Press(25, kKeyTab)},
       40,
       {"10 press Right alt+Alt", "30 press Tab"}},
      {"mouse motion keys stay down 100 ms after the motion stops",
       {Motion(5, 10, 0)},
       200,
       {"20 press Mouse right", "130 release Mouse right"}},
      {"motion upwards presses Mouse up only",
       {Motion(5, 0, -10)},
       200,
       {"20 press Mouse up", "130 release Mouse up"}},
      {"wheel notches within 150 ms repeat; the key goes 150 ms after the last",
       {Notch(5, kKeyMouseWheelUp), Up(5, kKeyMouseWheelUp), Notch(105, kKeyMouseWheelUp),
        Up(105, kKeyMouseWheelUp)},
       300,
       {"10 press Mouse wheel up+Gui scroll up", "110 repeat Mouse wheel up+Gui scroll up",
        "260 release Mouse wheel up+Gui scroll up"}},
      {"losing focus releases every held key and drops that frame's reports",
       {Press(5, kA), Press(15, kKeyLeftShift), Press(25, kKeyEnter), Reset(35), Press(35, kKeyTab)},
       60,
       {"10 press A", "20 press Left shift+Shift", "30 press Enter+Gui confirm", "40 release Enter+Gui confirm",
        "40 release A", "40 release Left shift+Shift"}},
  };
  // Each case runs on a fresh input object, so held keys, repeat timers and double-press timing
  // from one case cannot carry into the next.
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Drops whatever the recorder kept from the previous case.
    recorder_.events.clear();
    Run(c.steps, c.end_ms);
    EXPECT_EQ(recorder_.events, c.events);
  }
}

// The KeyState pointer taken below is read again after later frames of the same input object.
TEST_F(InputReplay, PerFrameFlags) {
  // The press frame: down, pressed and newly pressed, also on the derived key; listed in both frame lists.
  Run({Press(5, kKeyEnter)}, 10);
  const KeyState* enter = input_->GetKeyState(kKeyEnter);
  EXPECT_TRUE(enter->is_down && enter->is_down_this_frame && enter->was_pressed && enter->was_newly_pressed);
  EXPECT_TRUE(input_->GetKeyState(kGuiKeyConfirm)->was_newly_pressed);
  // Both lists are compared in full, order included. The pressed list has Enter before its derived
  // key, while the down list has Gui confirm first.
  EXPECT_EQ(input_->GetKeysPressedThisFrame(), (std::vector<Key>{kKeyEnter, kGuiKeyConfirm}));
  EXPECT_EQ(input_->GetKeysDownThisFrame(), (std::vector<Key>{kGuiKeyConfirm, kKeyEnter}));

  // A repeat frame (the repeat falls 500 ms after the press): pressed but not newly pressed.
  Frame(500, {}, false);
  EXPECT_TRUE(enter->was_pressed);
  EXPECT_FALSE(enter->was_newly_pressed);
  EXPECT_TRUE(input_->GetKeyState(kGuiKeyConfirm)->was_pressed);

  // The release frame: released, no longer down, but down this frame.
  OsInputEvent up;
  up.key = kKeyEnter;
  up.time = Time(505);
  // The release at Time(505) = 1515 falls inside the frame ending at Time(510) = 1520.
  Frame(510, {up}, false);
  EXPECT_FALSE(enter->is_down);
  EXPECT_TRUE(enter->is_down_this_frame && enter->was_released);
  EXPECT_FALSE(enter->was_pressed);
  EXPECT_EQ(input_->GetKeysDownThisFrame(), (std::vector<Key>{kGuiKeyConfirm, kKeyEnter}));

  // The next frame forgets it.
  Frame(520, {}, false);
  EXPECT_FALSE(enter->is_down_this_frame || enter->was_released);
  EXPECT_TRUE(input_->GetKeysDownThisFrame().empty());
}

// SetUp's frame ends at 1000 and this one at 1050. The next frame ends at 1150 with A going down
// at 1100, so A is down for 50 of its 100 ms: 0.5, with frame_time 100.
TEST_F(InputReplay, FramePressAmountIsTheTimeWeightedAverage) {
  // A 100 ms frame with the key down for its second half.
  Frame(50, {}, false);
  std::vector<OsInputEvent> reports(1);
  reports[0].key = kA;
  reports[0].amount = 1;
  reports[0].time = Time(100);
  Frame(150, reports, false);
  EXPECT_FLOAT_EQ(input_->GetKeyState(kA)->frame_press_amount, 0.5f);
  EXPECT_EQ(input_->GetKeyState(kA)->frame_time, 100);
}

// Two joysticks give devices 0 and 1; device 2 is past the count.
TEST_F(InputReplay, JoystickDeadZoneAndAnyJoystick) {
  input_->SetNumJoysticks(2);
  const Key right0(kJoystickRight, 0), right1(kJoystickRight, 1), any_right(kJoystickRight, kDeviceAnyJoystick);
  Run({Press(5, right0, 0.2f)}, 10);
  EXPECT_TRUE(recorder_.events.empty());  // at the dead zone edge: still released
  Run({Press(5, right0, 0.6f)}, 10);
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"10 press Joystick #1 right+Joystick right"});
  // The 0.6 is rescaled past the dead zone: (0.6 − 0.2) / (1 − 0.2) = 0.5.
  EXPECT_FLOAT_EQ(input_->GetKeyState(right0)->press_amount, 0.5f);
  recorder_.events.clear();
  Run({Press(5, right1, 1.0f)}, 10);
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"10 press Joystick #2 right+Joystick right"});
  EXPECT_FLOAT_EQ(input_->GetKeyState(right1)->press_amount, 1.0f);
  // The any-joystick key sums both devices: 0.5 + 1.0 = 1.5.
  EXPECT_FLOAT_EQ(input_->GetKeyState(any_right)->press_amount, 1.5f);
  // Buttons are not axes: no dead zone.
  recorder_.events.clear();
  Run({Press(5, Key(kFirstJoystickButtonKey, 0), 1)}, 10);
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"10 press Joystick #1 button #1+Joystick button #1"});
  // A joystick beyond the count has no state and its reports are dropped.
  EXPECT_EQ(input_->GetKeyState(Key(0, 2)), nullptr);
  recorder_.events.clear();
  Run({Press(5, Key(0, 2), 1)}, 10);
  EXPECT_TRUE(recorder_.events.empty());
}

// Each case presses its held keys at 5 ms and asks for the character while they are still down.
// Caps lock and Shift cancel on letters, Control or Alt give 0, and key pad 7 gives '7' only with
// num lock on.
TEST_F(InputReplay, AsciiValues) {
  struct Case {
    std::vector<Key> held;
    bool caps_lock, num_lock;
    Key key;
    char ascii;
  };
  const Case cases[] = {
      {{}, false, false, kA, 'a'},
      {{kKeyLeftShift}, false, false, kA, 'A'},
      {{}, true, false, kA, 'A'},
      {{kKeyRightShift}, true, false, kA, 'a'},
      {{kKeyLeftShift}, true, false, Key('1', -1), '!'},  // caps lock changes letters only
      {{kKeyLeftShift}, false, false, Key('\'', -1), '"'},
      {{kKeyLeftShift}, false, false, Key('`', -1), '`'},
      {{}, false, false, kKeyPadDivide, '/'},
      {{}, false, false, kKeyPadEnter, 13},
      {{}, false, true, kKeyPad7, '7'},
      {{}, false, false, kKeyPad7, 0},
      {{kKeyLeftControl}, false, false, kA, 0},
      {{kKeyRightControl}, false, false, kKeyEnter, 0},
      {{kKeyLeftAlt}, false, false, Key('1', -1), 0},
      {{}, false, false, kKeyF1, 0},
      {{}, false, false, kKeyLeftMouseButton, 0},
      {{}, false, false, kGuiKeyConfirm, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GetKeyName(c.key));
    TearDown();
    SetUp();
    // Set before Run, since Run copies them into each report and into the frame's sample.
    caps_lock_ = c.caps_lock;
    num_lock_ = c.num_lock;
    std::vector<Step> steps;
    for (const Key& key : c.held) steps.push_back(Press(5, key));
    Run(steps, 10);
    EXPECT_EQ(input_->GetAsciiValue(c.key), c.ascii);
  }
}

TEST_F(InputReplay, KeyPressedThisFrameFilters) {
  // The motion at 5 shows as Mouse right only in the frame ending at 20, alongside the A press.
  // The button and Shift went down in the frame ending at 10.
  Run({Motion(5, 10, 0), Press(6, kKeyLeftMouseButton), Press(7, kKeyLeftShift), Press(20, kA)}, 20);
  // Frame ending at 20: motion key, then A; the earlier frame held the button and Shift.
  EXPECT_EQ(input_->GetKeyPressedThisFrame(false, false, false), kA);
  // With the third argument true, the motion key is returned ahead of A; with all three false, it
  // is skipped.
  EXPECT_EQ(input_->GetKeyPressedThisFrame(false, false, true), kKeyMouseRight);
  Run({Up(1, kKeyLeftMouseButton), Up(2, kKeyLeftShift), Press(5, kKeyLeftMouseButton), Press(6, kKeyRightShift)},
      10);
  // This frame's only presses are a mouse button and a Shift, so with no filter allowing them
  // nothing is returned. The first argument lets the button through and the second lets the Shift
  // through.
  EXPECT_EQ(input_->GetKeyPressedThisFrame(false, false, false), kNoKey);
  EXPECT_EQ(input_->GetKeyPressedThisFrame(true, false, false), kKeyLeftMouseButton);
  EXPECT_EQ(input_->GetKeyPressedThisFrame(false, true, false), kKeyRightShift);
}

// The last frame before the reset ended at 1010, a minute earlier. The expected 3 ticks cover only
// the 30 ms after the reset frame.
TEST_F(InputReplay, AfterAResetTicksResumeFromTheResetNotFromBefore) {
  struct TickCounter : KeyListener {
    void OnKeyEvent(const KeyEvent& event) override { ticks += event.type == KeyEvent::kNothing; }
    int ticks = 0;
  } counter;
  counter.StartListening();
  Run({Press(5, kA)}, 10);
  Frame(60000, {}, true);  // a minute out of focus
  counter.ticks = 0;
  Frame(60030, {}, false);
  EXPECT_EQ(counter.ticks, 3);
  counter.StopListening();
}

// Listeners hear an event in the order they started listening, and a repeated StartListening adds
// no second entry.
TEST_F(InputReplay, ListenersHearInOrderAndStopCleanly) {
  struct Named : KeyListener {
    Named(std::vector<int>* log, int id) : log(log), id(id) {}
    void OnKeyEvent(const KeyEvent& event) override {
      if (event.type != KeyEvent::kNothing) log->push_back(id);
    }
    std::vector<int>* log;
    int id;
  };
  std::vector<int> log;
  Named first(&log, 1), second(&log, 2);
  second.StartListening();
  first.StartListening();
  first.StartListening();  // no second entry
  Run({Press(5, kA)}, 10);
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
  second.StopListening();
  EXPECT_FALSE(second.IsListening());
  Run({Up(5, kA)}, 10);
  // After StopListening only first hears the release.
  EXPECT_EQ(log, (std::vector<int>{2, 1, 1}));
}

// The joystick cases follow index arithmetic: 7 is axis #4 minus and 4 is axis #3 plus, two keys
// per axis. 12 + 4 * 3 + 3 = 27 is hat #4 left, four keys per hat. 59 is button #32, while 60
// fails the range assertion below.
TEST(KeyNames, Table) {
  System::Init();
  const std::pair<Key, const char*> cases[] = {
      {kNoKey, "None"},
      {kAnyKey, "Any"},
      {Key(32, -1), "Space bar"},
      {Key(92, -1), "\\"},
      {kA, "A"},
      {kKeyF12, "F12"},
      {kKeyRightGui, "Right gui"},
      {kKeyPadEquals, "Key pad ="},
      {kKeyPad9, "Key pad 9"},
      {kKeyPageDown, "Page down"},
      {Key(313, -1), "Mouse button #8"},
      {Key(3, kDeviceAnyJoystick), "Joystick down"},
      {Key(7, 0), "Joystick #1 axis #4 -"},
      {Key(4, 2), "Joystick #3 axis #3 +"},
      {Key(12 + 4 * 3 + 3, 1), "Joystick #2 hat #4 left"},
      {Key(59, kDeviceAnyJoystick), "Joystick button #32"},
      {kGuiKeySelectPrev, "Gui select prev"},
      {kKeyEitherControl, "Control"},
  };
  for (auto [key, name] : cases) EXPECT_EQ(GetKeyName(key), name);
  // Keyboard index 5 has no name and gives the empty string rather than failing an assertion.
  EXPECT_EQ(GetKeyName(Key(5, -1)), "");  // no key there
  System::ShutDown();
}

// The first allocated derived key takes index kNumBasicDerivedKeys, right after the built-in ones.
TEST(DerivedKeys, AllocateBindAndClear) {
  System::Init();
  Input* input = GetInput();
  Key fire = AllocateDerivedKey("Fire");
  EXPECT_EQ(fire, Key(kNumBasicDerivedKeys, kDeviceDerived));
  Key super_fire = AllocateDerivedKey("Super fire");
  BindDerivedKey(fire, Key('f', -1));
  // Super fire needs F with Fire down and either Shift down. Fire has the lower index, which the
  // ordering assertion below demands of a derived modifier.
  BindDerivedKey(super_fire, Key('f', -1), fire, true, kKeyEitherShift, true);
  // Fire joins the event first; Super fire joins through the Fire key appended before it.
  std::vector<std::string> seen;
  struct Listener : KeyListener {
    std::vector<std::string>* seen;
    void OnKeyEvent(const KeyEvent& event) override {
      if (event.type != KeyEvent::kPress) return;
      std::string text;
      for (const Key& key : event.keys) text += GetKeyName(key) + ";";
      seen->push_back(text);
    }
  } listener;
  listener.seen = &seen;
  listener.StartListening();
  std::vector<OsInputEvent> reports(3);
  reports[0].key = kKeyLeftShift;
  reports[0].amount = 1;
  reports[1].key = Key('f', -1);
  reports[1].amount = 1;
  input->ReplayReports(false, reports);
  // Shift goes down in the same batch before F, so by F's report both of Super fire's modifiers
  // are down, and Super fire joins F's event after Fire.
  EXPECT_EQ(seen, (std::vector<std::string>{"Left shift;Shift;", "F;Fire;Super fire;"}));
  EXPECT_TRUE(input->GetKeyState(super_fire)->was_newly_pressed);

  UnbindDerivedKey(fire);
  // Unbinding Fire takes it up, and Super fire, which needs Fire down, goes up with it.
  input->Think(false, 0);  // bindings changed: Fire and with it Super fire go up
  EXPECT_FALSE(input->IsKeyDown(fire));
  EXPECT_FALSE(input->IsKeyDown(super_fire));
  ClearDerivedKeys();
  // Clearing removes every allocated key, leaving only the basic ones.
  EXPECT_EQ(GetNumDerivedKeys(), kNumBasicDerivedKeys);
  listener.StopListening();
  System::ShutDown();
}

TEST(DerivedKeys, DefaultJoystickBindings) {
  System::Init();
  // Only the third flag is set here. With it the joystick button joins Gui confirm, while Enter is
  // expected alone.
  SetDefaultGuiBindings(false, false, true);
  Input* input = GetInput();
  input->SetNumJoysticks(1);
  std::vector<OsInputEvent> reports(2);
  reports[0].key = Key(kFirstJoystickButtonKey, 0);
  reports[0].amount = 1;
  reports[1].key = kKeyEnter;  // keyboard bindings are off
  reports[1].amount = 1;
  input->ReplayReports(false, reports);
  // The joystick button brings its any-joystick key and Gui confirm with it; Enter is pressed but
  // joins nothing.
  EXPECT_EQ(input->GetKeysPressedThisFrame(),
            (std::vector<Key>{Key(kFirstJoystickButtonKey, 0), Key(kFirstJoystickButtonKey, kDeviceAnyJoystick),
                              kGuiKeyConfirm, kKeyEnter}));
  // Switches the keyboard bindings back on, under which Enter joins Gui confirm, before shutting
  // down.
  SetDefaultGuiBindings(true, true, false);
  System::ShutDown();
}

// Fatal paths: the default handler prints on stdout, so the child sends stdout to stderr.
void ExpectAssertion(const std::function<void()>& body, const std::string& condition) {
  std::string pattern = "Assertion failed on line #[0-9]+ of file .*:\n\n" + condition;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        SetFatalErrorHandler(DefaultFatalErrorHandler, false);
        body();
      },
      ::testing::ExitedWithCode(255), pattern);
}

// Keyboard index 314 fails the range check while 313 still has a name; joystick index 60 fails,
// and device -4 fails the joystick check's device >= 0.
TEST(InputDeathTest, BadKeysAndBindings) {
  System::Init();
  Input* input = GetInput();
  ExpectAssertion([&] { input->GetKeyState(Key(314, -1)); },
                  "key\\.index >= 0 && key\\.index < kNumKeyboardKeys");
  ExpectAssertion([&] { input->GetKeyState(kNoKey); }, "key\\.index >= 0 && key\\.index < kNumKeyboardKeys");
  ExpectAssertion([&] { input->GetKeyState(Key(60, kDeviceAnyJoystick)); },
                  "key\\.index >= 0 && key\\.index < kNumJoystickKeys");
  ExpectAssertion([&] { input->GetKeyState(Key(21 + 100, kDeviceDerived)); },
                  "key\\.index >= 0 && key\\.index < GetNumDerivedKeys\\(\\)");
  ExpectAssertion([&] { input->GetKeyState(Key(60, 0)); },
                  "key\\.device >= 0 && key\\.index >= 0 && key\\.index < kNumJoystickKeys");
  ExpectAssertion([&] { input->GetKeyState(Key(0, -4)); },
                  "key\\.device >= 0 && key\\.index >= 0 && key\\.index < kNumJoystickKeys");
  // A device report for a key out of range fails the same way, never indexing past the states.
  ExpectAssertion(
      [&] {
        std::vector<OsInputEvent> reports(1);
        reports[0].key = Key(400, -1);
        input->ReplayReports(false, reports);
      },
      "key\\.index >= 0 && key\\.index < kNumKeyboardKeys");
  ExpectAssertion(
      [&] {
        std::vector<OsInputEvent> reports(1);
        reports[0].key = kGuiKeyConfirm;
        input->ReplayReports(false, reports);
      },
      "!os_events\\[i\\]\\.key\\.IsDerivedKey\\(\\)");
  // ReplayReports needs at least one report, the last being taken as the frame's sample.
  ExpectAssertion([&] { input->ReplayReports(false, {}); }, "n > 0");
  ExpectAssertion([&] { BindDerivedKey(kA, kA); }, "derived_key\\.device == kDeviceDerived");
  ExpectAssertion([&] { BindDerivedKey(kKeyEitherShift, kA); },
                  "index >= kNumFixedDerivedKeys && index < GetNumDerivedKeys\\(\\)");
  // One past the last allocated derived key is out of range for unbinding.
  ExpectAssertion([&] { UnbindDerivedKey(Key(GetNumDerivedKeys(), kDeviceDerived)); },
                  "index >= kNumFixedDerivedKeys && index < GetNumDerivedKeys\\(\\)");
  ExpectAssertion([&] { BindDerivedKey(kGuiKeyCancel, kA, std::vector<Key>{kKeyLeftAlt}, std::vector<bool>{}); }, "modifiers\\.size\\(\\) == down\\.size\\(\\)");
  // A derived key cannot be its own modifier, because a derived modifier must have a lower index
  // than the key it binds.
  ExpectAssertion([&] { BindDerivedKey(kGuiKeyCancel, kA, kGuiKeyCancel, true); },
                  "modifiers\\[i\\]\\.device != kDeviceDerived \\|\\| modifiers\\[i\\]\\.index < index");
  ExpectAssertion([&] { GetKeyName(Key(60, 0)); }, "false");
  System::ShutDown();
}

// SDL stamps events with its own millisecond clock, the queue orders reports by ours: events taken in one batch
// whose ages come out a millisecond apart the wrong way must still keep SDL's order.
TEST(OsInputQueue, EventsKeepTheirOrderWhenTheirAgesJitter) {
  // The mutex is created before any event is handled and deleted at the end.
  OsWindowData data;
  data.mutex = OsNewMutex();
  // Each event is stamped age milliseconds before SDL's current clock, so the ages decide how far
  // back each report appears.
  auto text = [&](const char* s, int age) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.timestamp = SDL_GetTicks() - age;
    snprintf(event.text.text, sizeof event.text.text, "%s", s);
    OsHandleInputEvent(&data, event);
  };
  text("h", 7);
  text("e", 5);
  // The o, 9 ms old, is the oldest of all yet arrives last; the reports must still keep SDL's
  // order.
  text("l", 6);  // a millisecond "older" than the e before it
  text("l", 6);
  text("o", 9);
  std::string typed;
  for (const OsInputEvent& report : data.reports) typed += report.text;
  EXPECT_EQ(typed, "hello");
  // Only non-decreasing times are required, so equal times for reports whose ages ran the wrong
  // way pass.
  for (size_t i = 1; i < data.reports.size(); ++i) EXPECT_GE(data.reports[i].time, data.reports[i - 1].time);
  OsDeleteMutex(data.mutex);
}

}  // namespace
