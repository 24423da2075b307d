// Small frames for the frame and window tests: fixed-size and fill-the-offer leaves that draw a solid colour and
// record what they were offered and sent.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <utility>
#include <vector>

#include "Vell/Color.h"
#include "Vell/Input.h"
#include "Vell/VellFrameBase.h"

namespace test_frames {

inline std::vector<std::string>& RenderLog() {
  static std::vector<std::string> log;
  return log;
}

// A leaf of a fixed size (or, with width -1, of the offered size).
class Box : public VellFrame {
 public:
  Box(int width, int height, std::string name = "", Color color = Color(1, 1, 1)) :
      fixed_width(width), fixed_height(height), name(std::move(name)), color(color) {}
  ~Box() override {
    if (destroyed) *destroyed = true;
  }

  void Render() const override {
    RenderLog().push_back(name);
    glColor4f(color.r, color.g, color.b, color.a);
    // Clockwise on screen: the front face with y pointing down.
    float x1 = (float)GetX(), y1 = (float)GetY(), x2 = x1 + GetWidth(), y2 = y1 + GetHeight();
    glBegin(GL_QUADS);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
  }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override {
    events.emplace_back(event.type, gained_focus);
    return handles_keys;
  }
  bool IsFocusMagnet(const KeyEvent& event) const override {
    return magnet != kNoKey && event.type == KeyEvent::kPress && event.HasKey(magnet);
  }
  void OnFocusChange() override { focus_changes++; }
  void Ping(float x1, float y1, float x2, float y2) { NewRelativePing(x1, y1, x2, y2, false); }

  int fixed_width, fixed_height;
  std::string name;
  Color color;
  int recomputes = 0;
  std::pair<int, int> offered{-1, -1};
  std::vector<std::pair<int, bool>> events;  // (type, gained focus)
  bool handles_keys = false;
  Key magnet = kNoKey;
  int focus_changes = 0;
  bool* destroyed = nullptr;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override {
    recomputes++;
    offered = {rec_width, rec_height};
    width_ = fixed_width < 0 ? rec_width : fixed_width;
    height_ = fixed_height < 0 ? rec_height : fixed_height;
  }
};

// Takes whatever it is offered.
inline Box* Fill(std::string name = "") { return new Box(-1, -1, std::move(name)); }

// Offers its child a fixed size whatever it is offered itself.
class Offer : public SingleParentFrame {
 public:
  Offer(VellFrame* frame, int width, int height) : width_offered(width), height_offered(height) { SetChild(frame); }
  int width_offered, height_offered;

 protected:
  void RecomputeSize(int, int) override { SingleParentFrame::RecomputeSize(width_offered, height_offered); }
};

// A container that records the pings of its child instead of passing them on.
class PingCatcher : public EditableSingleParentFrame {
 public:
  explicit PingCatcher(VellFrame* frame) : EditableSingleParentFrame(frame) {}
  void OnChildPing(VellFrame*, int x1, int y1, int x2, int y2, bool center) override {
    pings.push_back({x1, y1, x2, y2, center ? 1 : 0});
  }
  std::vector<std::vector<int>> pings;
};

}  // namespace test_frames
