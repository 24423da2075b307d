// The window object on a real SDL window and GL context (needs DISPLAY): creation and re-creation, rendering of
// a frame tree read back with glReadPixels, resizing, closing, pacing around the swap, and focus routing.
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/Sound.h"
#include "Vell/VellWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestFrames.h"
#include "support/ChildProgram.h"
#include "support/CiStrict.h"
#include "support/GlWitnesses.h"
#include "support/ReadBack.h"
#include "support/tiny_window_manager.h"
#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/VellFrameBase.h"

extern char** environ;

namespace {

using test_frames::Box;

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fatal error must not wait on a message box nobody can click.
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, false);
  }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The engine's settings: the aspect ratio fixed by the initial 1024 x 768.
WindowSettings LockedSettings() {
  WindowSettings settings;
  settings.min_aspect_ratio = 1024.0f / 768;
  settings.min_inverse_aspect_ratio = 768.0f / 1024;
  return settings;
}

Uint32 CurrentSdlWindowId() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  return window ? SDL_GetWindowID(window) : 0;
}

using test_support::Rgb;

// One pixel of the frame just shown, in window coordinates (y down).
Rgb PixelAt(int x, int y) { return test_support::ReadBack::Pixel(x, y, GetWindow()->GetHeight()); }

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    System::Init();
    window_ = GetWindow();
    ASSERT_TRUE(window_->Create(1024, 768, false, LockedSettings()));
  }
  void TearDown() override { System::ShutDown(); }
  VellWindow* window_ = nullptr;
};

// The after-input action runs once per step, before layout: a size it changes is laid out in the same step.
TEST_F(WindowTest, TheAfterInputActionRunsInEachStepBeforeLayout) {
  Box* box = new Box(10, 10);
  window_->AddFrame(box, 0, 0, 0, 0, 0);
  int runs = 0;
  window_->SetAfterInput([&] {
    ++runs;
    box->fixed_width = 10 + runs;
    box->DirtySize();
  });
  for (int step = 1; step <= 3; ++step) {
    window_->Think(16);
    EXPECT_EQ(runs, step);
    EXPECT_EQ(box->GetWidth(), 10 + step);
  }
  window_->SetAfterInput(nullptr);
}

TEST_F(WindowTest, RendersTheFrameTreeWhereItWasLaidOutAndClips) {
  EXPECT_EQ(window_->GetWidth(), 1024);
  EXPECT_EQ(window_->GetHeight(), 768);
  // Red 100 x 50 at the top-left corner.
  window_->AddFrame(new Box(100, 50, "red", Color(1, 0, 0)), 0, 0, 0, 0, 0);
  // A 300 x 300 green child seen through a 102 x 76 window (10 % of the window) at the centre.
  window_->AddFrame(new MaxSizeFrame(new Box(300, 300, "green", Color(0, 1, 0)), 0.1f, 0.1f), 0.5f, 0.5f, 0, 0, 0);
  // Blue over yellow: the deeper frame is drawn later although added first.
  window_->AddFrame(new Box(40, 40, "blue", Color(0, 0, 1)), 1, 1, 1, 1, 5);
  window_->AddFrame(new Box(60, 60, "yellow", Color(1, 1, 0)), 1, 1, 1, 1, 0);
  GetSystem()->Think();

  struct Probe {
    int x, y;
    Rgb expected;
  } probes[] = {
      {0, 0, kRed},        {99, 49, kRed},       {100, 49, kBlack},   {99, 50, kBlack},
      {512, 384, kGreen},  {613, 459, kGreen},   {614, 459, kBlack},  {613, 460, kBlack},
      {700, 600, kBlack},  // where the unclipped child would reach
      {1023, 767, kBlue},  {984, 728, kBlue},    {983, 728, kYellow}, {964, 708, kYellow},
      {963, 708, kBlack},
  };
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST_F(WindowTest, ReCreationKeepsFramesAndIdenticalParametersDoNothing) {
  // Held so that SDL keeps counting window ids across the window layer's own release of video.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  Box* box = new Box(100, 50, "red", Color(1, 0, 0));
  ListId id = window_->AddFrame(box, 0, 0, 0, 0, 0);
  FocusFrame* focus = new FocusFrame(new Box(10, 10));
  window_->AddFrame(focus, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  GetSystem()->Think();
  Uint32 first = CurrentSdlWindowId();
  ASSERT_NE(first, 0u);

  EXPECT_TRUE(window_->Create(1024, 768, false, LockedSettings()));
  EXPECT_EQ(CurrentSdlWindowId(), first);

  EXPECT_TRUE(window_->Create(800, 700, false, LockedSettings()));  // the aspect ratio stays 4:3
  EXPECT_NE(CurrentSdlWindowId(), first);
  EXPECT_EQ(window_->GetWidth(), 864);
  EXPECT_EQ(window_->GetHeight(), 648);
  EXPECT_EQ(window_->GetFrame(id), box);
  EXPECT_EQ(window_->GetCurrentFocus(), focus);
  EXPECT_TRUE(focus->IsInFocus());
  GetSystem()->Think();
  EXPECT_EQ(PixelAt(99, 49), kRed);
  EXPECT_EQ(PixelAt(100, 49), kBlack);
  EXPECT_EQ(focus->GetX(), 864 / 2 - 5);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window asks for 16 depth bits unless its settings say otherwise; one without a depth buffer draws the same.
TEST_F(WindowTest, TheDepthBufferIsAsAskedAndAWindowWithoutOneStillDraws) {
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_GE(depth, 16);
  window_->AddFrame(new Box(100, 50, "red", Color(1, 0, 0)), 0, 0, 0, 0, 0);
  WindowSettings settings = LockedSettings();
  settings.depth_bits = 0;
  ASSERT_TRUE(window_->Create(1024, 768, false, settings));
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(depth, 0);
  GetSystem()->Think();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(PixelAt(99, 49), kRed);
  EXPECT_EQ(PixelAt(100, 49), kBlack);
}

TEST_F(WindowTest, FailedReCreationFallsBackToTheOldWindow) {
  // No display mode of this size exists, so full screen fails.
  EXPECT_FALSE(window_->Create(777, 555, true, WindowSettings()));
  EXPECT_TRUE(window_->IsCreated());
  EXPECT_FALSE(window_->IsFullScreen());
  EXPECT_EQ(window_->GetWidth(), 1024);
  EXPECT_EQ(window_->GetSettings(), LockedSettings());
  EXPECT_NE(CurrentSdlWindowId(), 0u);
  GetSystem()->Think();
}

TEST(WindowCreation, AFailedFirstCreationLeavesNothingBehind) {
  ASSERT_NE(getenv("DISPLAY"), nullptr);
  System::Init();
  EXPECT_FALSE(GetWindow()->Create(777, 555, true, WindowSettings()));
  EXPECT_FALSE(GetWindow()->IsCreated());
  EXPECT_EQ(GetWindow()->GetOsData(), nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // the video subsystem was released again
  EXPECT_EQ(GetWindow()->Think(16), 0);
  System::ShutDown();
}

TEST_F(WindowTest, AUserResizeSnapsToTheAspectRatio) {
  Box* fill = test_frames::Fill();
  window_->AddFrame(fill, 0, 0, 0, 0, 0);
  GetSystem()->Think();
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1000, 900);  // as the window manager would
  // The X server answers when it can.
  ASSERT_TRUE(test_support::WaitUntil([&] {
    GetSystem()->Think();
    return window_->GetWidth() != 1024;
  }));
  EXPECT_EQ(window_->GetWidth(), 1095);
  EXPECT_EQ(window_->GetHeight(), 822);
  EXPECT_EQ(fill->offered, std::make_pair(1095, 822));
  int width = 0, height = 0;
  OsGetWindowSize(window_->GetOsData(), &width, &height);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(1095, 822));
}

TEST_F(WindowTest, ACloseRequestEndsTheWindowAfterThatFrame) {
  GetSystem()->Think();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = CurrentSdlWindowId();
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  EXPECT_TRUE(window_->IsCreated());
  GetSystem()->Think();
  EXPECT_FALSE(window_->IsCreated());
  EXPECT_EQ(window_->GetOsData(), nullptr);
  EXPECT_EQ(window_->Think(16), 0);
}

TEST_F(WindowTest, PacingAddsTheSwapTimeAndVSyncIsApplied) {
  OsTestHooks clock;
  clock.now_ms = 100000;
  clock.refresh_rate = 60;
  clock.swap_cost_ms = 5;
  OsSetTestHooks(&clock);
  window_->SetVSync(true);
  GetSystem()->Think();  // the clock jumped: no sleep, but the swap now costs 5 ms
  clock.sleeps.clear();
  EXPECT_EQ(GetSystem()->Think(), 16 + 5);
  EXPECT_EQ(GetSystem()->Think(), 16 + 5);
  EXPECT_EQ(clock.sleeps, (std::vector<int>{16, 16}));  // the swap's 5 ms count toward the wait
  // The swap interval is set once per change (and once for each new context), not every frame.
  EXPECT_EQ(clock.vsync_requests, std::vector<bool>{true});
  window_->SetVSync(false);
  GetSystem()->Think();
  GetSystem()->Think();
  EXPECT_EQ(clock.vsync_requests, (std::vector<bool>{true, false}));
  ASSERT_TRUE(window_->Create(800, 600, false, LockedSettings()));
  GetSystem()->Think();
  EXPECT_EQ(clock.vsync_requests, (std::vector<bool>{true, false, false}));
  OsSetTestHooks(nullptr);
}

TEST_F(WindowTest, TitleDisplayModesAndIcon) {
  window_->SetTitle("Ovrel Tamsk");
  EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "Ovrel Tamsk");
  std::vector<std::pair<int, int>> modes = GetSystem()->GetFullScreenModes(0, 0);
  ASSERT_FALSE(modes.empty());
  EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end()));
  EXPECT_TRUE(std::adjacent_find(modes.begin(), modes.end()) == modes.end());
  EXPECT_TRUE(GetSystem()->GetFullScreenModes(100000, 0).empty());
  EXPECT_GE(OsGetRefreshRate(), 0);
  std::vector<uint8_t> pixels(8 * 8 * 4, 255);
  OsIconPixels icon{8, 8, pixels.data()};
  OsSetIcon(window_->GetOsData(), &icon);
  OsSetIcon(window_->GetOsData(), nullptr);
  GetSystem()->Think();
}

// The platform window: the context has the requested stencil bits, the window sits at the requested client
// position, the screen saver stays off while the game runs, and report polls end with a state sample that
// carries the lock keys.
TEST(OsWindow, StencilBitsPositionScreenSaverAndTheStateSample) {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
  System::Init();
  OsWindowData* data = OsCreateWindow("os test", 40, 30, 320, 240, false, 16, 8, nullptr, false);
  ASSERT_NE(data, nullptr);
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_GE(stencil, 8);
  int x = 0, y = 0;
  OsGetWindowPosition(data, &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());

  // Every poll of the reports ends with one state sample at the current time, also when nothing happened.
  for (int poll = 0; poll < 2; ++poll) {
    std::vector<OsInputEvent> events;
    int before = GetSystem()->GetTime();
    OsGetInputEvents(data, &events);
    int after = GetSystem()->GetTime();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().key, kNoKey);
    EXPECT_EQ(events.back().dx, 0);
    EXPECT_GE(events.back().time, before);
    EXPECT_LE(events.back().time, after);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].time, events[i].time);
  }
  // The lock keys come from the keyboard's modifier state.
  const struct {
    SDL_Keymod mod;
    bool num, caps;
  } locks[] = {{KMOD_CAPS, false, true}, {KMOD_NUM, true, false}, {SDL_Keymod(KMOD_NUM | KMOD_CAPS), true, true},
               {KMOD_NONE, false, false}};
  for (const auto& lock : locks) {
    SDL_SetModState(lock.mod);
    std::vector<OsInputEvent> events;
    OsGetInputEvents(data, &events);
    EXPECT_EQ(events.back().num_lock, lock.num) << lock.mod;
    EXPECT_EQ(events.back().caps_lock, lock.caps) << lock.mod;
  }
  OsDestroyWindow(data);
  System::ShutDown();
}

// ---- Full screen and the focus ---------------------------------------------------------------------------------

// Runs xdotool with the arguments while the window steps; false if it fails or takes over ten seconds.
bool Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  for (int64_t deadline = OsGetTime() + 10000; waitpid(pid, &status, WNOHANG) == 0;) {
    GetSystem()->Think();
    if (OsGetTime() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Window steps until the condition holds, for at most timeout_ms.
template <typename Condition>
bool StepUntil(Condition condition, int timeout_ms = 5000) {
  for (int64_t deadline = OsGetTime() + timeout_ms; !condition(); GetSystem()->Think())
    if (OsGetTime() > deadline) return false;
  return true;
}

bool HasInputFocus() { return (SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_INPUT_FOCUS) != 0; }

// A full-screen window that loses the focus is minimized (giving the desktop its display mode back) and draws
// nothing; given the focus back it is restored at the game's mode. The environment asks SDL not to minimize:
// the engine decides this itself. (Xvfb has a single display mode, so the modes themselves do not change.)
TEST(FullScreenWindow, LosingTheFocusMinimizesAndTheFocusBackRestoresIt) {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
  setenv("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0", 1);
  TinyWindowManager manager;
  const std::string refused = manager.Start();
  ASSERT_EQ(refused.find("cannot open"), std::string::npos) << refused;
  if (!refused.empty()) ZERBO_CANNOT_SET_UP(refused);
  System::Init();
  std::vector<std::pair<int, int>> modes = OsGetFullScreenModes();
  ASSERT_FALSE(modes.empty());
  auto [width, height] = modes.back();
  WindowSettings settings;
  settings.min_aspect_ratio = settings.min_inverse_aspect_ratio = 0.1f;
  ASSERT_TRUE(GetWindow()->Create(width, height, true, settings));
  GetWindow()->AddFrame(test_frames::Fill(), 0, 0, 0, 0, 0);
  const std::string window = std::to_string(X11WindowOf(SDL_GL_GetCurrentWindow()));
  ASSERT_NE(window, "0");
  // Shown full screen, the window takes the focus itself (focusing it from outside at the same moment can
  // leave SDL without either focus event).
  ASSERT_TRUE(StepUntil(HasInputFocus));

  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(manager.Decoy())}));
  EXPECT_TRUE(StepUntil([] { return GetWindow()->IsMinimized(); }));
  EXPECT_FALSE(GetWindow()->IsInFocus());
  EXPECT_EQ(GetWindow()->Think(16), 0);  // nothing drawn

  // As a click on the task bar: the window manager maps it again and it gets the focus back.
  ASSERT_TRUE(Xdotool({"windowmap", "--sync", window}));
  EXPECT_TRUE(StepUntil([] { return !GetWindow()->IsMinimized(); }));
  if (!StepUntil(HasInputFocus, 1000)) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window}));
  }
  EXPECT_TRUE(StepUntil([] { return GetWindow()->IsInFocus(); }));
  EXPECT_TRUE(GetWindow()->IsFullScreen());
  EXPECT_NE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetWindowDisplayMode(SDL_GL_GetCurrentWindow(), &mode), 0);
  EXPECT_EQ(std::make_pair(mode.w, mode.h), std::make_pair(width, height));
  GetWindow()->Think(16);
  EXPECT_EQ(PixelAt(5, 5), (Rgb{255, 255, 255}));  // drawn again
  System::ShutDown();
  manager.Stop();
  unsetenv("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS");
}

TEST_F(WindowTest, ResourcesFollowTheWindowAndTheSystemOwnsTheSoundManager) {
  // A texture made while the window is open is uploaded; re-creation uploads it again into the new context.
  // The window's own Create and Destroy drive this, as they do for display lists.
  Image pixels(4, 4, 32);
  Texture texture(&pixels, GL_LINEAR, GL_LINEAR);
  EXPECT_NE(texture.GetGlId(), 0u);
  window_->Destroy();
  EXPECT_EQ(texture.GetGlId(), 0u);
  ASSERT_TRUE(window_->Create(1024, 768, false, LockedSettings()));
  EXPECT_NE(texture.GetGlId(), 0u);
  EXPECT_TRUE(glIsTexture(texture.GetGlId()));

  // A display list loses its name with the window and compiles again at its first call in the new context.
  struct CountingList : DisplayList {
    int compiles = 0;
    void Render() override { ++compiles; }
  } list;
  list.Call();
  list.Call();
  EXPECT_EQ(list.compiles, 1);
  EXPECT_NE(list.GetGlName(), 0u);
  window_->Destroy();
  EXPECT_EQ(list.GetGlName(), 0u);
  ASSERT_TRUE(window_->Create(1024, 768, false, LockedSettings()));
  list.Call();
  EXPECT_EQ(list.compiles, 2);
  EXPECT_TRUE(glIsList(list.GetGlName()));

  // The icon comes from an image of any size.
  Image icon(16, 16, 32);
  window_->SetIcon(&icon);
  window_->SetIcon(nullptr);

  // The manager exists (possibly disabled, without an audio device) from Init to ShutDown.
  EXPECT_NE(GetSoundManager(), nullptr);
  GetSystem()->Think();
  System::ShutDown();
  EXPECT_EQ(GetSoundManager(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Focus

KeyEvent Press(std::vector<Key> keys) { return KeyEvent(std::move(keys), KeyEvent::kPress); }
const KeyEvent kTab = Press({kKeyTab, kGuiKeySelectNext});
const KeyEvent kShiftTab = Press({kKeyTab, kGuiKeySelectPrev});
const KeyEvent kTabRepeat({kKeyTab, kGuiKeySelectNext}, KeyEvent::kRepeat);
const KeyEvent kTabRelease({kKeyTab}, KeyEvent::kRelease);
const KeyEvent kClick = Press({kKeyLeftMouseButton, kGuiKeyPrimaryClick});

// Focus routing is driven by synthetic events; the steps lay out without pumping system messages, so that
// windows of tests running beside these on the same display cannot take the focus away in between.
class FocusTest : public WindowTest {
 protected:
  // Three focusable boxes in a row across the top, registered in the order A, B, C.
  void SetUp() override {
    WindowTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      boxes_[i] = new Box(100, 100, std::string(1, char('A' + i)));
      frames_[i] = new FocusFrame(boxes_[i]);
      window_->AddFrame(frames_[i], 0.25f * (i + 1), 0, 0.5f, 0, 0);
    }
    window_->Think(16);
  }
  int Current() const {
    for (int i = 0; i < 3; ++i)
      if (window_->GetCurrentFocus() == frames_[i]) return i;
    return -1;
  }
  Box* boxes_[3];
  FocusFrame* frames_[3];
};

TEST_F(FocusTest, TabCyclesTheRingAndClicksTakeTheFocus) {
  ASSERT_EQ(Current(), 0);
  EXPECT_TRUE(frames_[0]->IsInFocus());
  struct Step {
    const char* what;
    KeyEvent event;
    int mouse_x;
    int expected_focus;
    bool expected_gained;  // the flag the focused box got with the event
    bool expected_taken;   // HandleKeyEvent's answer: moving the focus takes a key, not a click
  } steps[] = {
      {"tab", kTab, 0, 1, true, true},
      {"tab", kTab, 0, 2, true, true},
      {"tab wraps", kTab, 0, 0, true, true},
      {"shift tab wraps back", kShiftTab, 0, 2, true, true},
      {"held tab repeats", kTabRepeat, 0, 0, true, true},
      {"release moves nothing", kTabRelease, 0, 0, false, false},
      {"click on B", kClick, 512, 1, true, false},
      {"click on B again", kClick, 512, 1, false, false},
      {"click on nothing", kClick, 10, 1, false, false},
  };
  for (const Step& step : steps) {
    for (Box* box : boxes_) box->events.clear();
    window_->GetInput()->SetMousePosition(step.mouse_x, 50);
    EXPECT_EQ(window_->HandleKeyEvent(step.event), step.expected_taken) << step.what;
    ASSERT_EQ(Current(), step.expected_focus) << step.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(frames_[i]->IsInFocus(), i == step.expected_focus) << step.what;
      EXPECT_EQ(boxes_[i]->IsPrimaryFocus(), i == step.expected_focus) << step.what;
    }
    Box* focused = boxes_[step.expected_focus];
    ASSERT_FALSE(focused->events.empty()) << step.what;
    EXPECT_EQ(focused->events.back(), std::make_pair(step.event.type, step.expected_gained)) << step.what;
  }
}

TEST_F(FocusTest, AHandledKeyStaysAndAMagnetPullsTheFocus) {
  boxes_[0]->handles_keys = true;
  EXPECT_TRUE(window_->HandleKeyEvent(kTab));
  EXPECT_EQ(Current(), 0);  // the focused frame used the key
  boxes_[0]->handles_keys = false;
  EXPECT_FALSE(window_->HandleKeyEvent(Press({Key('y', kDeviceKeyboard)})));
  boxes_[2]->magnet = Key('x', kDeviceKeyboard);
  EXPECT_TRUE(window_->HandleKeyEvent(Press({Key('x', kDeviceKeyboard)})));
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(boxes_[2]->events.back(), std::make_pair(int(KeyEvent::kPress), true));
}

// Key listeners learn, while they hear an event, whether the focused frames took it.
TEST_F(FocusTest, ListenersHearWhetherTheFramesTookTheEvent) {
  struct Listener : KeyListener {
    void OnKeyEvent(const KeyEvent& event) override {
      if (!event.keys.empty() && event.keys.front() == Key('x', kDeviceKeyboard))
        taken.push_back(GetInput()->WasEventTakenByFrames());
    }
    std::vector<bool> taken;
  } listener;
  listener.StartListening();
  Input* input = window_->GetInput();
  int now = 1000;
  auto key = [&](float amount) {
    OsInputEvent report;
    report.key = Key('x', kDeviceKeyboard);
    report.amount = amount;
    report.time = now += 10;
    OsInputEvent sample;
    sample.time = now += 10;
    input->ReplayReports(false, {report, sample});
  };
  boxes_[0]->handles_keys = true;
  key(1);
  key(0);
  boxes_[0]->handles_keys = false;
  key(1);
  key(0);
  EXPECT_EQ(listener.taken, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(input->WasEventTakenByFrames());  // only while listeners hear an event
}

TEST_F(FocusTest, LayersHideTheFramesBelowUntilPopped) {
  window_->HandleKeyEvent(kTab);
  ASSERT_EQ(Current(), 1);
  int changes = boxes_[1]->focus_changes;
  window_->PushFocusLayer();
  EXPECT_EQ(window_->GetCurrentFocus(), nullptr);
  EXPECT_EQ(boxes_[1]->focus_changes, changes + 1);  // told that it lost the focus
  for (FocusFrame* frame : frames_) EXPECT_FALSE(frame->IsInFocus());
  Box* dialog_box = new Box(50, 50);
  FocusFrame* dialog = new FocusFrame(dialog_box);
  ListId id = window_->AddFrame(dialog, 0.5f, 0.5f, 0.5f, 0.5f, 10);
  EXPECT_EQ(window_->GetCurrentFocus(), dialog);
  EXPECT_EQ(dialog->GetLayer(), 1);
  EXPECT_TRUE(dialog->IsInFocus());
  window_->HandleKeyEvent(kTab);  // a ring of one
  EXPECT_EQ(window_->GetCurrentFocus(), dialog);
  window_->RemoveFrame(id);
  EXPECT_EQ(window_->GetCurrentFocus(), nullptr);
  window_->PopFocusLayer();
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(frames_[1]->IsInFocus());
  EXPECT_FALSE(frames_[0]->IsInFocus());
}

TEST_F(FocusTest, NestedFocusFramesShareTheChainAndSkipTheOuterFrame) {
  // An outer focus frame holding a row of two inner ones.
  RowFrame* row = new RowFrame(2);
  FocusFrame* inner[2] = {new FocusFrame(new Box(40, 40)), new FocusFrame(new Box(40, 40))};
  row->GetTable()->SetCell(0, 0, inner[0]);
  row->GetTable()->SetCell(1, 0, inner[1]);
  FocusFrame* outer = new FocusFrame(new PaddedFrame(row, 10, 10, 10, 10));
  window_->AddFrame(outer, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  EXPECT_FALSE(outer->CanBePrimaryFocus());
  window_->Think(16);
  // A click on an inner frame takes the focus there, and the outer frame joins the focused chain.
  window_->GetInput()->SetMousePosition(512, 384);
  window_->HandleKeyEvent(kClick);
  FocusFrame* first = window_->GetCurrentFocus();
  ASSERT_TRUE(first == inner[0] || first == inner[1]);
  EXPECT_TRUE(outer->IsInFocus());
  // Tab moves between the inner frames and the frames beside, never onto the outer one.
  for (int i = 0; i < 5; ++i) {
    window_->HandleKeyEvent(kTab);
    EXPECT_NE(window_->GetCurrentFocus(), outer);
    EXPECT_EQ(outer->IsInFocus(), window_->GetCurrentFocus() == inner[0] || window_->GetCurrentFocus() == inner[1]);
  }
  // A click on the outer frame's margin keeps the focus where it is inside it.
  while (window_->GetCurrentFocus() != inner[1]) window_->HandleKeyEvent(kTab);
  window_->Think(16);
  window_->GetInput()->SetMousePosition(outer->GetX() + 2, outer->GetY() + 2);
  window_->HandleKeyEvent(kClick);
  EXPECT_EQ(window_->GetCurrentFocus(), inner[1]);
}

TEST_F(FocusTest, FocusMisuseIsFatal) {
  dup2(2, 1);
  FocusFrame* outer = nullptr;
  // Each child dies holding the window's context and objects.
  using test_support::DropGlWitnessesBeforeDying;
  EXPECT_EXIT(
      {
        outer = new FocusFrame(new FocusFrame(new Box(5, 5)));
        window_->AddFrame(outer, 0, 0, 0, 0, 0);
        DropGlWitnessesBeforeDying();
        window_->SetCurrentFocus(outer, false);
      },
      ::testing::ExitedWithCode(255), "frame->CanBePrimaryFocus\\(\\)");
  EXPECT_EXIT(
      {
        DropGlWitnessesBeforeDying();
        window_->PopFocusLayer();
      },
      ::testing::ExitedWithCode(255),
      "focus_stack_.size\\(\\) > 1 && focus_stack_\\[focus_stack_.size\\(\\) - 1\\] == 0");
  EXPECT_EXIT(
      {
        window_->PushFocusLayer();
        window_->AddFrame(new FocusFrame(new Box(5, 5)), 0, 0, 0, 0, 0);
        DropGlWitnessesBeforeDying();
        window_->PopFocusLayer();
      },
      ::testing::ExitedWithCode(255), "focus_stack_\\[focus_stack_.size\\(\\) - 1\\] == 0");
  EXPECT_EXIT(
      {
        DropGlWitnessesBeforeDying();
        window_->SetFocusPredecessor(frames_[0], frames_[0]);
      },
      ::testing::ExitedWithCode(255), "base != predecessor && base->layer_ == predecessor->layer_");
}

TEST_F(FocusTest, PredecessorAndSuccessorReorderTheRing) {
  window_->SetFocusSuccessor(frames_[0], frames_[2]);  // A, C, B
  window_->HandleKeyEvent(kTab);
  EXPECT_EQ(Current(), 2);
  window_->SetFocusPredecessor(frames_[2], frames_[1]);  // A, B, C
  window_->HandleKeyEvent(kShiftTab);
  EXPECT_EQ(Current(), 1);
}

}  // namespace
