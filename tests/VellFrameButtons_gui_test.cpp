// Buttons and sliders in a real 800 x 600 window (needs DISPLAY): the default views' sizes and pixels, and real
// mouse and keyboard input from xdotool. A button goes down on the press and clicks on a release over it, not
// on one elsewhere; the confirm key and a hot key click it; losing the focus while held releases it without a
// click. A slider pages on a track click (and keeps paging while the click is held), steps with the arrow keys,
// follows a drag of its tab and forgets the drag when the focus goes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "TestFrames.h"
#include "WidgetWindow.h"

namespace {

using test_frames::Box;
using test_frames::Offer;

// Draws nothing, at a fixed size.
Box* Blank(int width, int height) { return new Box(width, height, "", Color(0, 0, 0, 0)); }

// Renders a button's dummy through its view in a chosen state.
class ButtonLook : public VellFrame {
 public:
  ButtonLook(const ButtonFrame* button, bool is_down, bool is_primary_focus)
      : dummy_(button->Dummy()), is_down_(is_down), is_primary_focus_(is_primary_focus) {}
  void Render() const override {
    GetDefaultButtonView()->Render(dummy_->GetX(), dummy_->GetY(), dummy_->GetX() + dummy_->GetWidth() - 1,
                                   dummy_->GetY() + dummy_->GetHeight() - 1, is_down_, is_primary_focus_,
                                   dummy_->GetPadded());
  }

 private:
  const DummyButtonFrame* dummy_;
  bool is_down_, is_primary_focus_;
};

class Buttons : public widget_test::WidgetWindow {
 protected:
  const DefaultButtonView& View() { return *static_cast<DefaultButtonView*>(GetDefaultButtonView()); }
  // Counts the frames in which the button reported a click.
  int* CountClicks(const ButtonFrame* button) {
    clicks_.push_back(std::make_unique<int>(0));
    int* count = clicks_.back().get();
    Watch([button, count] { *count += button->WasClicked(); });
    return count;
  }
  std::vector<std::unique_ptr<int>> clicks_;
};

TEST_F(Buttons, TheDefaultButtonIsBevelledAndKeepsItsSizeWhenPressed) {
  Box* content = Blank(40, 20);
  ButtonFrame button(content);
  button.UpdateSize(800, 600);
  button.SetPosition(100, 100, 0, 0, 799, 599);
  // The smaller side is 600: a border of (int)(600 x 0.003) = 1, so paddings 2, 2, 3, 3 up.
  const PaddedFrame* padded = button.Dummy()->GetPadded();
  EXPECT_EQ(std::vector<int>({padded->GetLeftPadding(), padded->GetTopPadding(), padded->GetRightPadding(),
                              padded->GetBottomPadding()}),
            std::vector<int>({2, 2, 3, 3}));
  EXPECT_EQ(button.GetWidth(), 45);
  EXPECT_EQ(button.GetHeight(), 25);
  EXPECT_EQ(content->GetX(), 102);
  int x1 = 100, y1 = 100, x2 = 144, y2 = 124;

  ButtonLook look1(&button, false, false);
  Draw(&look1);
  const DefaultButtonView& view = View();
  EXPECT_TRUE(Is(x1, y1, view.border));
  EXPECT_TRUE(Is(x2, y2, view.border));
  EXPECT_TRUE(Is(x1 + 1, y1 + 1, view.highlight));
  EXPECT_TRUE(Is(x1 + 1, y2 - 5, view.highlight));  // the left bevel is light
  EXPECT_TRUE(Is(x2 - 1, y2 - 1, view.shadow));
  EXPECT_TRUE(Is(x2 - 2, y1 + 10, view.shadow));  // the right bevel is R = 3 wide inside the border
  EXPECT_TRUE(Is(x1 + 10, y2 - 2, view.shadow));
  EXPECT_TRUE(Is(x1 + 2, y1 + 2, view.face));
  EXPECT_TRUE(Is(x2 - 3, y2 - 3, view.face));

  // Pressed: paddings 3, 3, 2, 2, the same size, the content one pixel right and down.
  button.SetIsDown(ButtonFrame::kDown);
  button.UpdateSize(800, 600);
  button.SetPosition(100, 100, 0, 0, 799, 599);
  EXPECT_EQ(padded->GetLeftPadding(), 3);
  EXPECT_EQ(padded->GetRightPadding(), 2);
  EXPECT_EQ(button.GetWidth(), 45);
  EXPECT_EQ(button.GetHeight(), 25);
  EXPECT_EQ(content->GetX(), 103);
  EXPECT_EQ(content->GetY(), 103);
  ButtonLook look2(&button, true, false);
  Draw(&look2);
  EXPECT_TRUE(Is(x1, y1, view.border));
  EXPECT_TRUE(Is(x1 + 1, y1 + 1, view.shadow));
  EXPECT_TRUE(Is(x1 + 3, y1 + 3, view.pressed_face));
  EXPECT_TRUE(Is(x2 - 2, y2 - 2, view.pressed_face));
  EXPECT_TRUE(Is(x2 - 1, y2 - 1, view.shadow));

  // The primary focus: a focus-coloured border and a dotted rectangle around the face.
  button.SetIsDown(ButtonFrame::kUp);
  button.UpdateSize(800, 600);
  ButtonLook look3(&button, false, true);
  Draw(&look3);
  EXPECT_TRUE(Is(x1, y1, view.focus));
  EXPECT_TRUE(Is(x2, y1 + 7, view.focus));
  int dots = 0;
  for (int x = x1 + 1; x <= x2 - 2; x++) dots += Is(x, y1 + 1, view.focus);
  EXPECT_GT(dots, 10);
  EXPECT_LT(dots, 32);  // every other pixel
}

TEST_F(Buttons, TheDefaultSliderDrawsItsTrackTabAndArrows) {
  SliderFrame slider(true, 10, 100, 50);
  slider.UpdateSize(100, 234);
  slider.SetPosition(200, 100, 0, 0, 799, 599);
  // The bar is (int)(600 x 0.03) = 17 thick; each arrow button is 17 square, leaving a 200-pixel track.
  DummySliderFrame* dummy = slider.Dummy();
  EXPECT_EQ(slider.GetWidth(), 17);
  EXPECT_EQ(slider.GetHeight(), 234);
  EXPECT_EQ(dummy->GetDecButton()->GetHeight(), 17);
  EXPECT_EQ(dummy->GetIncButton()->GetY(), 100 + 217);
  EXPECT_EQ(dummy->GetTrackLength(), 200);
  EXPECT_EQ(dummy->GetTabLength(), 19);
  int tab_top = 100 + 17 + 50 * 181 / 90;
  EXPECT_EQ(dummy->GetTabY1(), tab_top - 100);

  Draw(&slider);
  const auto& view = *static_cast<DefaultSliderView*>(GetDefaultSliderView());
  EXPECT_TRUE(Is(208, 100 + 17 + 20, view.track));
  EXPECT_TRUE(Is(200, 100 + 17 + 20, view.track_border));
  EXPECT_TRUE(Is(216, 100 + 17 + 20, view.track_border));
  EXPECT_TRUE(Is(208, tab_top + 9, view.tab_face));
  EXPECT_TRUE(Is(208, tab_top - 1, view.tab_border));  // the tab reaches one pixel above its first row
  EXPECT_TRUE(Is(208, tab_top + 19, view.tab_border));
  // Black arrows in the buttons' faces (12 pixels square, two in): the up arrow's base is its bottom row, the
  // down arrow's its top row, and each narrows to a point at the other end.
  const Color black(0, 0, 0);
  EXPECT_TRUE(Is(204, 100 + 11, black));
  EXPECT_FALSE(Is(203, 100 + 3, black));
  EXPECT_TRUE(Is(204, 100 + 217 + 4, black));
  EXPECT_FALSE(Is(203, 100 + 217 + 12, black));

  // A horizontal slider is the same turned: its bar is as thick, its track as long.
  SliderFrame across(false, 10, 100, 0);
  across.UpdateSize(234, 100);
  EXPECT_EQ(across.GetWidth(), 234);
  EXPECT_EQ(across.GetHeight(), 17);
  EXPECT_EQ(across.Dummy()->GetTrackLength(), 200);
  EXPECT_EQ(across.Dummy()->GetTabX1(), 17);
}

TEST_F(Buttons, TheMouseClicksOnlyOnAReleaseOverTheButton) {
  auto* button = new ButtonFrame(new TextFrame("Press me", TextStyle()));
  Add(new FocusFrame(button), 0.5f, 0.5f, 0.5f, 0.5f);
  int* clicks = CountClicks(button);
  int cx = button->GetX() + button->GetWidth() / 2, cy = button->GetY() + button->GetHeight() / 2;

  MouseDown(cx, cy);
  EXPECT_TRUE(button->IsDown());
  EXPECT_EQ(*clicks, 0);
  MouseUp();
  EXPECT_TRUE(WaitUntil([&] { return *clicks == 1; }));
  EXPECT_FALSE(button->IsDown());

  // Dragged off while held it pops up, dragged back it goes down again; released elsewhere it does not click.
  MouseDown(cx, cy);
  EXPECT_TRUE(button->IsDown());
  MoveMouse(20, 20);
  EXPECT_TRUE(WaitUntil([&] { return !button->IsDown(); }));
  MoveMouse(cx, cy);
  EXPECT_TRUE(WaitUntil([&] { return button->IsDown(); }));
  MoveMouse(20, 20);
  MouseUp();
  Settle();
  EXPECT_FALSE(button->IsDown());
  EXPECT_EQ(*clicks, 1);
}

TEST_F(Buttons, TheConfirmKeyClicksTheFocusedButtonAndAHotKeyAnyButton) {
  auto* first = new ButtonWidget("First", TextStyle());
  auto* second = new ButtonWidget("Second", TextStyle());
  second->GetButton()->AddHotKey(Key('h', kDeviceKeyboard));
  Add(first, 0.3f, 0.5f, 0.5f, 0.5f);
  Add(second, 0.7f, 0.5f, 0.5f, 0.5f);
  int* first_clicks = CountClicks(first->GetButton());
  int* second_clicks = CountClicks(second->GetButton());
  first->DemandFocus();
  Settle();

  Tap("Return", kKeyEnter);
  EXPECT_TRUE(WaitUntil([&] { return *first_clicks == 1; }));
  EXPECT_EQ(*second_clicks, 0);
  // The focused button shows it.
  ButtonFrame* button = first->GetButton();
  EXPECT_TRUE(button->IsPrimaryFocus());
  Draw(first);
  EXPECT_TRUE(Is(button->GetX(), button->GetY(), View().focus));

  // A hot key pulls the focus to its button and clicks it when released.
  Tap("h", Key('h', kDeviceKeyboard));
  EXPECT_TRUE(WaitUntil([&] { return *second_clicks == 1; }));
  EXPECT_EQ(GetWindow()->GetCurrentFocus(), second);
  EXPECT_EQ(*first_clicks, 1);
  Draw(first);
  EXPECT_TRUE(Is(button->GetX(), button->GetY(), View().border));
}

TEST_F(Buttons, ASliderPagesOnTheTrackStepsWithArrowKeysAndFollowsADrag) {
  auto* slider = new SliderFrame(true, 10, 100, 0);
  Add(new FocusFrame(new Offer(slider, 100, 234)), 0.5f, 0.1f, 0.5f, 0);
  DummySliderFrame* dummy = slider->Dummy();
  ASSERT_EQ(dummy->GetTrackLength(), 200);
  int x = slider->GetX() + 8, track_y = slider->GetY() + 17;

  // A click on the track below the tab pages forward by (9 x 10 + 9) / 10 = 9, and gives the slider the focus.
  Click(x, track_y + 150);
  EXPECT_TRUE(WaitUntil([&] { return slider->GetTabPosition() == 9; }));
  EXPECT_EQ(slider->GetDragMode(), 0);
  // The arrow keys step by (10 + 9) / 10 = 1.
  Tap("Down", kKeyDown);
  EXPECT_TRUE(WaitUntil([&] { return slider->GetTabPosition() == 10; }));
  Tap("Up", kKeyUp);
  EXPECT_TRUE(WaitUntil([&] { return slider->GetTabPosition() == 9; }));
  // A click on the decrement arrow steps back.
  Click(x, slider->GetY() + 8);
  EXPECT_TRUE(WaitUntil([&] { return slider->GetTabPosition() == 8; }));

  // Dragging: the tab keeps its offset to the pointer, and does not move before the pointer does.
  int t1 = dummy->GetTabY1() - 17;
  int grab = t1 + 9;
  MouseDown(x, track_y + grab);
  Settle();
  EXPECT_EQ(slider->GetDragMode(), 2);
  EXPECT_EQ(slider->GetTabPosition(), 8);
  int offset = dummy->PositionToPixel(dummy->PixelToPosition(grab)) - t1;
  MoveMouse(x, track_y + grab + 60);
  int expected = dummy->PixelToPosition(grab + 60 - offset);
  EXPECT_TRUE(WaitUntil([&] { return slider->GetTabPosition() == expected; })) << slider->GetTabPosition();
  EXPECT_NEAR(dummy->GetTabY1() - 17, t1 + 60, 2);
  MouseUp();
  EXPECT_EQ(slider->GetDragMode(), 0);
  MoveMouse(x, track_y + 190);
  Settle();
  EXPECT_EQ(slider->GetTabPosition(), expected);
}

TEST_F(Buttons, LosingTheFocusWhileHeldReleasesWithoutAClick) {
  auto* first = new ButtonWidget("First", TextStyle());
  auto* second = new ButtonWidget("Second", TextStyle());
  ButtonFrame* button = first->GetButton();
  button->AddHotKey(Key('h', kDeviceKeyboard));
  Add(first, 0.3f, 0.5f, 0.5f, 0.5f);
  Add(second, 0.7f, 0.5f, 0.5f, 0.5f);
  int* first_clicks = CountClicks(button);
  int* second_clicks = CountClicks(second->GetButton());
  int cx = button->GetX() + button->GetWidth() / 2, cy = button->GetY() + button->GetHeight() / 2;
  // Each holder in turn holds the first button down; Tab takes the focus to the second meanwhile.
  struct Holder {
    const char* name;
    std::function<void()> hold, let_go;
  };
  auto key_down = [&](const char* name, const Key& key) {
    Xdotool({"keydown", name});
    WaitForEvent(key, KeyEvent::kPress);
  };
  auto key_up = [&](const char* name, const Key& key) {
    log_.events.clear();
    Xdotool({"keyup", name});
    WaitForEvent(key, KeyEvent::kRelease);
  };
  const Key h('h', kDeviceKeyboard);
  const Holder holders[] = {
      {"the confirm key", [&] { key_down("Return", kKeyEnter); }, [&] { key_up("Return", kKeyEnter); }},
      {"a hot key", [&] { key_down("h", h); }, [&] { key_up("h", h); }},
      {"the mouse", [&] { MouseDown(cx, cy); }, [&] { MouseUp(); }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    first->DemandFocus();
    Settle();
    log_.events.clear();
    holder.hold();
    EXPECT_TRUE(button->IsDown());
    Tap("Tab", kKeyTab);
    EXPECT_EQ(GetWindow()->GetCurrentFocus(), second);
    EXPECT_FALSE(button->IsDown());
    holder.let_go();
    Settle();
    EXPECT_FALSE(button->IsDown());
    EXPECT_EQ(*first_clicks, 0);
    EXPECT_EQ(*second_clicks, 0);
  }
}

TEST_F(Buttons, TrackPagingRepeatsWhileHeldAndADragEndsWithTheFocus) {
  auto* slider = new SliderFrame(true, 10, 100, 0);
  auto* other = new ButtonWidget("Other", TextStyle());
  auto* focus = Add(new FocusFrame(new Offer(slider, 100, 234)), 0.5f, 0.1f, 0.5f, 0);
  Add(other, 0.5f, 0.9f, 0.5f, 0.5f);
  DummySliderFrame* dummy = slider->Dummy();
  ASSERT_EQ(dummy->GetTrackLength(), 200);
  int x = slider->GetX() + 8, track_y = slider->GetY() + 17;

  // Held near the end of the track, the click pages on by its repeats until the tab reaches the pointer: pages
  // of 9 from 0 to the end, 90, whose tab (181 to 199) covers pixel 190.
  MouseDown(x, track_y + 190);
  EXPECT_EQ(slider->GetDragMode(), 1);
  EXPECT_TRUE(WaitUntil([&] { return slider->GetTabPosition() == 90; })) << slider->GetTabPosition();
  MouseUp();
  EXPECT_EQ(slider->GetDragMode(), 0);

  // A drag of the tab ends when the focus goes: back in focus with the click still held, the pointer no longer
  // moves the tab.
  int grab = dummy->GetTabY1() - 17 + 9;
  MouseDown(x, track_y + grab);
  ASSERT_EQ(slider->GetDragMode(), 2);
  Tap("Tab", kKeyTab);
  ASSERT_EQ(GetWindow()->GetCurrentFocus(), other);
  EXPECT_EQ(slider->GetDragMode(), 0);
  Tap("shift+Tab", kKeyTab);
  ASSERT_EQ(GetWindow()->GetCurrentFocus(), focus);
  MoveMouse(x, track_y + grab - 100);
  Settle();
  EXPECT_EQ(slider->GetTabPosition(), 90);
  MouseUp();
}

}  // namespace
