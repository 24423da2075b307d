// WindowFixture: the fixture of the tests that draw in the library's own window (needs DISPLAY): the system
// object with a real window, DejaVu Sans loaded and the default frame style built from it, window steps, a black
// 2-D frame to draw into and the read-back of what was drawn; and real input through xdotool, sent once after
// the window has the focus (only taking the focus is tried again: the step that sees a focus change drops its
// input, so input goes only after that step).
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "support/ChildProgram.h"
#include "support/Fonts.h"
#include "support/HeldKeys.h"
#include "support/ReadBack.h"
#include "support/XdotoolInput.h"

extern char** environ;

namespace test_support {

class WindowFixture : public ::testing::Test {
 protected:
  // The window's size and settings.
  virtual int WindowWidth() const { return 800; }
  virtual int WindowHeight() const { return 600; }
  virtual WindowSettings Settings() const { return WindowSettings(); }
  // The library's test clock instead of the real one: time then moves only through OsSleep, from 1000 ms.
  virtual bool UsesTestClock() const { return false; }

  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    // A fatal error must not wait on a message box nobody can click.
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, true);
    if (UsesTestClock()) {
      clock_.now_ms = 1000;
      OsSetTestHooks(&clock_);
    }
    static int count = 0;
    title_ = "Window test " + std::to_string(getpid()) + "." + std::to_string(++count);
    System::Init();
    GetWindow()->SetTitle(title_);
    input_.SetTitle(title_);
    ASSERT_TRUE(GetWindow()->Create(WindowWidth(), WindowHeight(), false, Settings()));
    ASSERT_EQ(GetWindow()->GetWidth(), WindowWidth());
    ASSERT_EQ(GetWindow()->GetHeight(), WindowHeight());
    font_ = Font::Load(InputStream(kDejaVuSans));
    ASSERT_NE(font_, nullptr);
    InitDefaultFrameStyle(font_);
  }
  void TearDown() override {
    System::ShutDown();  // frames first, then the style's views
    if (font_) {
      EXPECT_EQ(font_->GetRendererCount(), 0) << "text renderers still held";
    }
    delete font_;
    font_ = nullptr;
    if (UsesTestClock()) OsSetTestHooks(nullptr);
  }

  // One system step: logic, input, layout, pings, drawing; then every watcher.
  void Step() {
    GetSystem()->Think();
    for (auto& watch : watchers_) watch();
  }
  // Runs after every step, for flags that last one step.
  void Watch(std::function<void()> watch) { watchers_.push_back(std::move(watch)); }
  // Steps until the condition holds, for at most the timeout; the condition's last value.
  bool StepUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDeadline) {
    return input_.StepUntil(condition, timeout);
  }

  // Clears the back buffer to black and sets the window's 2-D projection: pixel (0, 0) at the top-left, y down.
  void BeginFrame() {
    glViewport(0, 0, WindowWidth(), WindowHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(-1, 1, -1);
    glScalef(2.0f / WindowWidth(), -2.0f / WindowHeight(), 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // The whole window's back buffer.
  ReadBack Read() const { return ReadBack(WindowWidth(), WindowHeight()); }

  // ---- Real input (XdotoolInput.h)

  void Focus() { input_.Focus(); }
  void Xdotool(std::vector<std::string> commands, bool on_window = true) {
    input_.Xdotool(std::move(commands), on_window);
  }
  void Run(std::vector<std::string> commands, bool on_window = true) { input_.Run(std::move(commands), on_window); }

  Font* font_ = nullptr;
  OsTestHooks clock_;
  std::string title_;
  XdotoolInput input_{[this] { Step(); }};
  std::vector<std::function<void()>> watchers_;
};

}  // namespace test_support
