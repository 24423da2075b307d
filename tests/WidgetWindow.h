// WidgetWindow: the fixture of the widget tests. The system object with its real window (needs DISPLAY), the
// default frame style built from DejaVu Sans, frames added to the window and laid out by real window steps, the
// last drawing of a frame read back from the frame buffer, and real keyboard and mouse input sent by xdotool.
// Conditions are waited for with a deadline, stepping the window meanwhile.
#pragma once

#include <epoxy/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "HeldKeys.h"
#include "Vell/Font.h"
#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameWidgets.h"
#include "Vell/VellWindow.h"

extern char** environ;

namespace widget_test {

inline const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An 8-bit RGB pixel of the read-back.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// The pixel a colour becomes in the frame buffer.
inline Rgb ToRgb(const Color& c) {
  auto channel = [](float v) { return (int)(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return Rgb{channel(c.r), channel(c.g), channel(c.b)};
}

// Records every key event with something in it, for waiting on input to arrive.
class EventLog : public KeyListener {
 public:
  void OnKeyEvent(const KeyEvent& event) override {
    if (event.type != KeyEvent::kNothing) events.push_back(event);
  }
  // A press also matches a double press.
  bool Has(const Key& key, int type) const {
    for (const KeyEvent& e : events)
      if ((e.type == type || (type == KeyEvent::kPress && e.type == KeyEvent::kDoublePress)) && e.HasKey(key))
        return true;
    return false;
  }
  std::vector<KeyEvent> events;
};

class WidgetWindow : public ::testing::Test {
 protected:
  // The window's size; the smaller side scales the default views.
  virtual int WindowWidth() const { return 800; }
  virtual int WindowHeight() const { return 600; }

  void SetUp() override {
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "these tests need an X display (DISPLAY)";
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, false);
    static int count = 0;
    title_ = "Widget test " + std::to_string(getpid()) + "." + std::to_string(++count);
    System::Init();
    GetWindow()->SetTitle(title_);
    ASSERT_TRUE(GetWindow()->Create(WindowWidth(), WindowHeight(), false, WindowSettings()));
    ASSERT_EQ(GetWindow()->GetWidth(), WindowWidth());
    ASSERT_EQ(GetWindow()->GetHeight(), WindowHeight());
    font_ = Font::Load(InputStream(kFontPath));
    ASSERT_NE(font_, nullptr);
    InitDefaultFrameStyle(font_);
    log_.StartListening();
  }
  void TearDown() override {
    log_.StopListening();
    System::ShutDown();  // frames first, then the style's views
    delete font_;
    if (lock_fd_ >= 0) close(lock_fd_);
  }

  // Adds a frame at the window's top-left corner (or anchored elsewhere) and lays it out with one step.
  template <typename F>
  F* Add(F* frame, float rel_x = 0, float rel_y = 0, float horz_justify = 0, float vert_justify = 0) {
    GetWindow()->AddFrame(frame, rel_x, rel_y, horz_justify, vert_justify, 0);
    Step();
    return frame;
  }

  // One system step: logic, input, layout, pings, drawing; then every watcher.
  void Step() {
    GetSystem()->Think();
    for (auto& watch : watchers_) watch();
  }
  // Runs after every step, for flags that last one frame.
  void Watch(std::function<void()> watch) { watchers_.push_back(std::move(watch)); }

  // Steps until the condition holds, for at most the deadline.
  bool WaitUntil(const std::function<bool()>& condition, int deadline_ms = 5000) {
    int64_t end = OsGetTime() + deadline_ms;
    while (!condition()) {
      if (OsGetTime() > end) return false;
      Step();
      OsSleep(2);
    }
    return true;
  }
  // Steps through a few frames so that queued input and pings settle.
  void Settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) Step();
  }

  // Draws the frame alone on black, with the window's projection, and reads the result back.
  void Draw(const VellFrame* frame) {
    glViewport(0, 0, WindowWidth(), WindowHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(-1, 1, -1);
    glScalef(2.0f / WindowWidth(), -2.0f / WindowHeight(), 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    frame->Render();
    glFinish();
    int w = WindowWidth(), h = WindowHeight();
    std::vector<uint8_t> rows(size_t(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    pixels_.resize(rows.size());
    for (int y = 0; y < h; y++)
      std::copy_n(rows.data() + size_t(h - 1 - y) * w * 3, w * 3, pixels_.data() + size_t(y) * w * 3);
  }
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= WindowWidth() || y >= WindowHeight()) return Rgb{-1, -1, -1};
    const uint8_t* p = &pixels_[(size_t(y) * WindowWidth() + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  }
  bool Lit(int x, int y) const {
    Rgb c = At(x, y);
    return c.r > 0 || c.g > 0 || c.b > 0;
  }
  // Whether a pixel has the colour, within one step of rounding per channel.
  bool Is(int x, int y, const Color& color) const {
    Rgb a = At(x, y), b = ToRgb(color);
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
  }

  // ---- Real input

  // Runs xdotool on this test's window, focused first, stepping the window meanwhile. Keyboard focus and the
  // pointer belong to the whole display: test processes take turns through a lock file.
  void Xdotool(std::vector<std::string> args, bool on_window = true) {
    Focus();
    Run(std::move(args), on_window);
  }
  // Gives the window the display's keyboard focus. The step that sees a focus change drops its input, so the
  // focus comes first, in a run of its own.
  void Focus() {
    if (lock_fd_ < 0) {
      std::string lock_path = ::testing::TempDir() + "zerbo_input_display" + getenv("DISPLAY") + ".lock";
      lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(lock_fd_, 0);
      ASSERT_EQ(flock(lock_fd_, LOCK_EX), 0);
      host_test::ReleaseHeldKeys();  // whatever an earlier test left down
    }
    for (int attempt = 0; attempt < 5 && !GetWindow()->IsInFocus(); ++attempt) {
      Run({"windowfocus", "--sync", "%1"});
      WaitUntil([] { return GetWindow()->IsInFocus(); }, 2000);
      Settle();
    }
  }
  // With on_window, the commands follow a search for the window and address it; mouse buttons go without, to
  // wherever the pointer is, as a real button press does (an addressed one is a synthetic event, whose button
  // state the display never hears of).
  void Run(std::vector<std::string> args, bool on_window = true) {
    std::vector<std::string> all{"xdotool"};
    if (on_window) all.insert(all.end(), {"search", "--sync", "--name", title_});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    int64_t deadline = OsGetTime() + 10000;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      Step();
      OsSleep(2);
      ASSERT_LT(OsGetTime(), deadline) << "xdotool did not finish";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
  }
  // Waits for an event of the key and kind to have reached the window (and so every frame in focus).
  void WaitForEvent(const Key& key, int type) {
    ASSERT_TRUE(WaitUntil([&] { return log_.Has(key, type); })) << "no event of " << GetKeyName(key);
  }
  // Moves the pointer to window pixels and waits until the input object sees it there.
  void MoveMouse(int x, int y) {
    Xdotool({"mousemove", "--window", "%1", std::to_string(x), std::to_string(y)});
    ASSERT_TRUE(WaitUntil([&] { return GetInput()->GetMouseX() == x && GetInput()->GetMouseY() == y; }));
  }
  // Presses and releases a key (an xdotool key name) and waits for the release to arrive.
  void Tap(const std::string& name, const Key& key) {
    log_.events.clear();
    Xdotool({"key", name});
    WaitForEvent(key, KeyEvent::kRelease);
  }
  void MouseDown(int x, int y) {
    MoveMouse(x, y);
    log_.events.clear();
    Xdotool({"mousedown", "1"}, false);
    WaitForEvent(kKeyLeftMouseButton, KeyEvent::kPress);
  }
  void MouseUp() {
    log_.events.clear();
    Xdotool({"mouseup", "1"}, false);
    WaitForEvent(kKeyLeftMouseButton, KeyEvent::kRelease);
  }
  void Click(int x, int y) {
    MouseDown(x, y);
    MouseUp();
  }

  Font* font_ = nullptr;
  EventLog log_;
  std::string title_;
  std::vector<uint8_t> pixels_;
  std::vector<std::function<void()>> watchers_;
  int lock_fd_ = -1;
};

}  // namespace widget_test
