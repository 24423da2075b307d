// WidgetWindow: the fixture of the widget tests, on the shared WindowFixture (tests/support/): the system object
// with its real window (needs DISPLAY), the default frame style built from DejaVu Sans, frames added to the
// window and laid out by real window steps, the last drawing of a frame read back from the frame buffer, and
// real keyboard and mouse input sent by xdotool once the window has the focus. Conditions are waited for with a
// deadline, stepping the window meanwhile.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameWidgets.h"
#include "Vell/VellWindow.h"
#include "support/WindowFixture.h"

namespace widget_test {

inline const char* const kFontPath = test_support::kDejaVuSans;

using test_support::Rgb;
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

class WidgetWindow : public test_support::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    log_.StartListening();
  }
  void TearDown() override {
    log_.StopListening();
    WindowFixture::TearDown();
  }

  // Adds a frame at the window's top-left corner (or anchored elsewhere) and lays it out with one step.
  template <typename F>
  F* Add(F* frame, float rel_x = 0, float rel_y = 0, float horz_justify = 0, float vert_justify = 0) {
    GetWindow()->AddFrame(frame, rel_x, rel_y, horz_justify, vert_justify, 0);
    Step();
    return frame;
  }

  // Steps until the condition holds, for at most the deadline.
  bool WaitUntil(const std::function<bool()>& condition, int deadline_ms = int(test_support::kDeadline.count())) {
    return StepUntil(condition, std::chrono::milliseconds(deadline_ms));
  }
  // Steps through a few frames (for tests of what a number of steps does, not for waiting).
  void Settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) Step();
  }

  // Draws the frame alone on black, with the window's projection, and reads the result back.
  void Draw(const VellFrame* frame) {
    BeginFrame();
    frame->Render();
    read_ = Read();
  }
  Rgb At(int x, int y) const { return read_.At(x, y); }
  bool Lit(int x, int y) const { return read_.Lit(x, y); }
  // Whether a pixel has the colour, within one step of rounding per channel.
  bool Is(int x, int y, const Color& color) const {
    Rgb a = At(x, y), b = ToRgb(color);
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
  }

  // ---- Real input (Xdotool, Run and Focus come with the fixture)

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

  EventLog log_;
  test_support::ReadBack read_;
};

}  // namespace widget_test
