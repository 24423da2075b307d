// Scrolling frames in a real 800 x 600 window (needs DISPLAY), whose bars are 17 pixels thick: bars added and
// removed as the content outgrows the offered size, scroll positions kept across size changes, MakeVisible,
// ScrollToRegion, steps and pages, the view clipping its content, pings from focused content, and real input:
// the wheel, the page and arrow keys and the bar's arrow buttons.
#include <gtest/gtest.h>

#include "TestFrames.h"
#include "WidgetWindow.h"

namespace {

using test_frames::Box;
using test_frames::Offer;

class Scrolling : public widget_test::WidgetWindow {
 protected:
  // A scrolling frame offered rec_width by rec_height around a box of the given size.
  UnfocusableScrollingFrame* Make(int rec_width, int rec_height, int content_width, int content_height) {
    content_ = new Box(content_width, content_height, "", Color(0, 0, 1));
    auto* scroller = new UnfocusableScrollingFrame(content_);
    offer_ = Add(new Offer(scroller, rec_width, rec_height), 0.5f, 0.5f, 0.5f, 0.5f);
    return scroller;
  }
  void Resize(int content_width, int content_height) {
    content_->fixed_width = content_width;
    content_->fixed_height = content_height;
    content_->DirtySize();
    Step();
  }
  Box* content_ = nullptr;
  Offer* offer_ = nullptr;
};

TEST_F(Scrolling, BarsComeAndGoAsTheContentOutgrowsTheView) {
  UnfocusableScrollingFrame* scroller = Make(200, 150, 100, 80);
  struct Case {
    int content_width, content_height;
    bool horz, vert;
    int width, height;        // of the scrolling frame
    int view_width, view_height;
  };
  const Case cases[] = {
      {100, 80, false, false, 100, 80, 100, 80},    // fits: the content's size
      {300, 80, true, false, 200, 97, 200, 80},     // too wide: a bar below, the height follows the content
      {100, 400, false, true, 117, 150, 100, 150},  // too tall: a bar at the right
      {190, 400, true, true, 200, 150, 183, 133},   // the vertical bar makes it too wide as well
      {300, 140, true, true, 200, 150, 183, 133},   // and the other way round
      {100, 80, false, false, 100, 80, 100, 80},    // both bars go again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.content_width << " x " << c.content_height);
    Resize(c.content_width, c.content_height);
    EXPECT_EQ(scroller->GetHorzBar() != nullptr, c.horz);
    EXPECT_EQ(scroller->GetVertBar() != nullptr, c.vert);
    EXPECT_EQ(scroller->GetWidth(), c.width);
    EXPECT_EQ(scroller->GetHeight(), c.height);
    EXPECT_EQ(scroller->GetViewWidth(), c.view_width);
    EXPECT_EQ(scroller->GetViewHeight(), c.view_height);
    EXPECT_EQ(scroller->GetNumChildren(), 1 + c.horz + c.vert);
    if (SliderFrame* bar = scroller->GetVertBar()) {
      EXPECT_EQ(bar->GetTabSize(), c.view_height);
      EXPECT_EQ(bar->GetTotalSize(), c.content_height);
      EXPECT_EQ(bar->GetX(), scroller->GetX() + c.view_width);
      EXPECT_EQ(bar->GetHeight(), c.view_height);
    }
    if (SliderFrame* bar = scroller->GetHorzBar()) {
      EXPECT_EQ(bar->GetTabSize(), c.view_width);
      EXPECT_EQ(bar->GetTotalSize(), c.content_width);
      EXPECT_EQ(bar->GetY(), scroller->GetY() + c.view_height);
      EXPECT_EQ(bar->GetWidth(), c.view_width);
    }
  }
}

TEST_F(Scrolling, TheScrollPositionKeepsItsPlaceWhenTheViewChanges) {
  UnfocusableScrollingFrame* scroller = Make(200, 150, 100, 400);
  SliderFrame* bar = scroller->GetVertBar();
  ASSERT_NE(bar, nullptr);
  scroller->MakeVisible(0, 399, 0, 399, false);
  EXPECT_EQ(scroller->GetScrollY(), 250);  // at the end
  // A taller view keeps the end in view: 250 of 250 becomes 100 of 100.
  offer_->height_offered = 300;
  offer_->DirtySize();
  Step();
  EXPECT_EQ(scroller->GetVertBar(), bar);  // the same bar, reused
  EXPECT_EQ(scroller->GetScrollY(), 100);
  EXPECT_EQ(content_->GetY(), scroller->GetY() - 100);
}

TEST_F(Scrolling, MakeVisibleScrollToRegionStepsAndPages) {
  UnfocusableScrollingFrame* scroller = Make(200, 150, 100, 600);
  int top = scroller->GetY();
  // Brought into view at the bottom edge, or centred.
  scroller->MakeVisible(0, 500, 10, 520, false);
  EXPECT_EQ(scroller->GetScrollY(), 520 - 150 + 1);
  EXPECT_EQ(content_->GetY(), top - 371);
  scroller->MakeVisible(0, 100, 10, 120, true);
  EXPECT_EQ(scroller->GetScrollY(), (100 + 120 - 150) / 2);
  // A step is (150 + 9) / 10 = 15, a page (9 x 150 + 9) / 10 = 135.
  scroller->ScrollDown();
  EXPECT_EQ(scroller->GetScrollY(), 50);
  scroller->PageDown();
  EXPECT_EQ(scroller->GetScrollY(), 185);
  scroller->PageUp();
  scroller->ScrollUp();
  EXPECT_EQ(scroller->GetScrollY(), 35);
  EXPECT_EQ(content_->GetY(), top - 35);
  scroller->ScrollLeft();  // no horizontal bar: nothing
  scroller->PageRight();
  EXPECT_EQ(content_->GetX(), scroller->GetX());
  scroller->PageUp();
  EXPECT_EQ(scroller->GetScrollY(), 0);  // clamped
  // A region request waits for the next placement; the bar keeps the result in range.
  scroller->ScrollToRegion(0, 1, 0, 1, false);
  EXPECT_EQ(scroller->GetScrollY(), 0);
  Step();
  EXPECT_EQ(scroller->GetScrollY(), 450);

  // The view clips the content.
  Draw(scroller);
  int x = scroller->GetX() + 50;
  EXPECT_TRUE(Is(x, top, Color(0, 0, 1)));
  EXPECT_TRUE(Is(x, top + 149, Color(0, 0, 1)));
  EXPECT_FALSE(Is(x, top + 150, Color(0, 0, 1)));
  EXPECT_FALSE(Is(x, top - 1, Color(0, 0, 1)));
  // The bar's tab sits at the end of its 116-pixel track: 150 x 115 / 600 = 28 pixels long, 88 pixels down.
  const Color& tab_face = static_cast<DefaultSliderView*>(GetDefaultSliderView())->tab_face;
  EXPECT_TRUE(Is(scroller->GetX() + 108, top + 17 + 88 + 14, tab_face));
}

TEST_F(Scrolling, AFocusedFrameInsideIsScrolledIntoView) {
  ColFrame* column = new ColFrame(10);
  std::vector<ButtonWidget*> buttons;
  for (int i = 0; i < 10; i++) {
    buttons.push_back(new ButtonWidget("Button " + std::to_string(i), TextStyle()));
    column->GetTable()->SetCell(0, i, buttons.back());
  }
  auto* scrolling = new ScrollingFrame(column);
  Add(new Offer(scrolling, 300, 100), 0.5f, 0.5f, 0.5f, 0.5f);
  UnfocusableScrollingFrame* scroller = scrolling->GetScroller();
  ASSERT_NE(scroller->GetVertBar(), nullptr);
  EXPECT_FALSE(scrolling->CanBePrimaryFocus());  // it holds focus frames of its own
  EXPECT_EQ(GetWindow()->GetCurrentFocus(), buttons[0]);
  // Focus moved with a ping (as Tab does) brings the button into view at the bottom edge.
  GetWindow()->SetCurrentFocus(buttons[7], true);
  Step();
  ButtonWidget* seventh = buttons[7];
  EXPECT_EQ(seventh->GetY() + seventh->GetHeight(), scroller->GetY() + scroller->GetViewHeight());
  GetWindow()->SetCurrentFocus(buttons[1], true);
  Step();
  EXPECT_EQ(buttons[1]->GetY(), scroller->GetY());
}

TEST_F(Scrolling, TheWheelTheKeysAndTheBarsArrowsScroll) {
  content_ = new Box(100, 600, "", Color(0, 0, 1));
  auto* scrolling = new ScrollingFrame(content_);
  Add(new Offer(scrolling, 200, 150), 0.5f, 0.5f, 0.5f, 0.5f);
  UnfocusableScrollingFrame* scroller = scrolling->GetScroller();
  ASSERT_EQ(GetWindow()->GetCurrentFocus(), scrolling);
  MoveMouse(scroller->GetX() + 50, scroller->GetY() + 50);

  // One wheel notch down is a step of 15.
  log_.events.clear();
  Xdotool({"click", "5"}, false);
  WaitForEvent(kKeyMouseWheelDown, KeyEvent::kPress);
  EXPECT_TRUE(WaitUntil([&] { return scroller->GetScrollY() == 15; })) << scroller->GetScrollY();
  // Page down pages by 135, the down arrow steps.
  Tap("Next", kKeyPageDown);
  EXPECT_TRUE(WaitUntil([&] { return scroller->GetScrollY() == 150; })) << scroller->GetScrollY();
  Tap("Down", kKeyDown);
  EXPECT_TRUE(WaitUntil([&] { return scroller->GetScrollY() == 165; })) << scroller->GetScrollY();
  // A click on the bar's up arrow steps back.
  SliderFrame* bar = scroller->GetVertBar();
  Click(bar->GetX() + 8, bar->GetY() + 8);
  EXPECT_TRUE(WaitUntil([&] { return scroller->GetScrollY() == 150; })) << scroller->GetScrollY();
  EXPECT_EQ(content_->GetY(), scroller->GetY() - 150);
}

}  // namespace
