// Buttons and sliders without a display, driven by key events made here: hot-key matching and holding, a button
// as a key (press, repeat, click), disabled slider arrows, stepping and paging, and the slider's arithmetic
// between positions and track pixels. Without a window the default views scale to 0 pixels, so a slider's
// buttons are 4 pixels long and its bar 2 pixels thick; the real window sizes are in the gui test.
#include "Vell/VellFrameWidgets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/Stream.h"

namespace {

const Key kA('a', kDeviceKeyboard), kB('b', kDeviceKeyboard);
const Key kJoystickButton(kFirstJoystickButtonKey, 0);

KeyEvent Press(std::vector<Key> keys) { return KeyEvent(std::move(keys), KeyEvent::kPress); }
KeyEvent Repeat(std::vector<Key> keys) { return KeyEvent(std::move(keys), KeyEvent::kRepeat); }
KeyEvent Release(std::vector<Key> keys) { return KeyEvent(std::move(keys), KeyEvent::kRelease); }

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Load(InputStream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_NE(font_, nullptr);
    InitDefaultFrameStyle(font_);
  }
  void TearDown() override {
    ClearFrameStyle();
    delete font_;
  }
  Font* font_ = nullptr;
};

TEST(HotKeyTracker, AnyKeyMatchesOnlyPlainKeys) {
  HotKeyTracker any;
  any.AddHotKey(kAnyKey);
  struct Case {
    Key key;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{{kA, true},
                                         {kKeyEnter, true},
                                         {kKeyLeftMouseButton, true},
                                         {kJoystickButton, true},
                                         {kKeyLeftShift, false},
                                         {kKeyRightAlt, false},
                                         {kKeyMouseRight, false},
                                         {kKeyMouseWheelUp, false},
                                         {Key(kJoystickUp, 0), false},
                                         {kGuiKeyConfirm, false},
                                         {Key(kFirstJoystickButtonKey, kDeviceAnyJoystick), false}})
    EXPECT_EQ(any.Matches(c.key), c.matches) << GetKeyName(c.key);
  HotKeyTracker one;
  one.AddHotKey(kGuiKeyConfirm);
  EXPECT_TRUE(one.Matches(kGuiKeyConfirm));
  EXPECT_FALSE(one.Matches(kKeyEnter));
}

TEST(HotKeyTracker, DownWhileAnyMatchingKeyIsHeld) {
  HotKeyTracker tracker;
  tracker.AddHotKey(kA);
  ListId b = tracker.AddHotKey(kB);
  int kind = -1;
  EXPECT_FALSE(tracker.OnKeyEvent(Press({kKeyEnter}), &kind));
  EXPECT_EQ(kind, 0);
  EXPECT_TRUE(tracker.OnKeyEvent(Press({kA}), &kind));
  EXPECT_EQ(kind, KeyEvent::kPress);
  EXPECT_TRUE(tracker.IsDown());
  EXPECT_TRUE(tracker.OnKeyEvent(Press({kB}), &kind));
  EXPECT_TRUE(tracker.OnKeyEvent(Repeat({kB}), &kind));  // a hit that holds nothing more
  EXPECT_EQ(kind, KeyEvent::kRepeat);
  // Letting go of one key keeps it down, and that release keeps its kind.
  EXPECT_TRUE(tracker.OnKeyEvent(Release({kA}), &kind));
  EXPECT_EQ(kind, KeyEvent::kRelease);
  EXPECT_TRUE(tracker.IsDown());
  // A key it never held is no hit; a release of the last key leaves no kind.
  EXPECT_FALSE(tracker.OnKeyEvent(Release({kA}), &kind));
  EXPECT_TRUE(tracker.OnKeyEvent(Release({kB}), &kind));
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(tracker.IsDown());
  // The state goes down without events of its own.
  EXPECT_FALSE(tracker.GetState().was_newly_pressed);

  // Removing the hot key that holds it down says so.
  EXPECT_TRUE(tracker.OnKeyEvent(Press({kB}), &kind));
  EXPECT_TRUE(tracker.RemoveHotKey(b));
  EXPECT_FALSE(tracker.Matches(kB));
  // Time deltas only advance the averages.
  EXPECT_FALSE(tracker.OnKeyEvent(KeyEvent({kA}, KeyEvent::kPress, 10), &kind));
}

TEST_F(Widgets, AButtonIsAKeyThatClicksWhenItsHotKeyGoesUp) {
  auto* button = new ButtonWidget("Go", TextStyle());
  ButtonFrame* frame = button->GetButton();
  frame->AddHotKey(kA);
  EXPECT_TRUE(button->IsFocusMagnet(Press({kA})));
  EXPECT_TRUE(button->IsFocusMagnet(Release({kA})));  // any kind
  EXPECT_FALSE(button->IsFocusMagnet(Press({kB})));

  int pings = VellFrame::GetNumQueuedPings();
  EXPECT_TRUE(frame->OnKeyEvent(Press({kA}), false));
  EXPECT_TRUE(frame->IsDown());
  EXPECT_TRUE(frame->GetButtonState().was_newly_pressed);
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), pings + 1);  // going down brings the button into view
  frame->Think(16);
  EXPECT_FALSE(frame->GetButtonState().was_pressed);
  // Repeats press again without a new press.
  EXPECT_TRUE(frame->OnKeyEvent(Repeat({kA}), false));
  EXPECT_TRUE(frame->GetButtonState().was_pressed);
  EXPECT_FALSE(frame->GetButtonState().was_newly_pressed);
  EXPECT_FALSE(frame->WasClicked());
  EXPECT_TRUE(frame->OnKeyEvent(Release({kA}), false));
  EXPECT_FALSE(frame->IsDown());
  EXPECT_TRUE(frame->WasClicked());
  EXPECT_TRUE(frame->GetButtonState().was_released);
  frame->Think(16);
  EXPECT_FALSE(frame->WasClicked());  // for one frame only
  // The confirm key counts only on the primary focus, which a button outside a window is not.
  EXPECT_FALSE(frame->OnKeyEvent(Press({kKeyEnter, kGuiKeyConfirm}), false));
  EXPECT_FALSE(frame->IsDown());
  delete button;
}

TEST_F(Widgets, AButtonDoesNotPingWhenAskedNotTo) {
  ButtonFrame frame(new TextFrame("x", TextStyle()));
  frame.AddHotKey(kA);
  frame.SetPingOnPress(false);
  int pings = VellFrame::GetNumQueuedPings();
  frame.OnKeyEvent(Press({kA}), false);
  EXPECT_TRUE(frame.IsDown());
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), pings);
}

// A slider's state after key events and steps.
class Slider : public Widgets {
 protected:
  // Vertical, laid out so that its track is 200 pixels: two 4-pixel buttons.
  SliderFrame* Make(int tab, int total, int position) {
    slider_.reset(new SliderFrame(true, tab, total, position));
    slider_->UpdateSize(100, 208);
    slider_->SetPosition(0, 0, 0, 0, 1000, 1000);
    return slider_.get();
  }
  std::unique_ptr<SliderFrame> slider_;
};

TEST_F(Slider, GeometryOfTheTabAndTheTrack) {
  SliderFrame* slider = Make(10, 100, 0);
  DummySliderFrame* dummy = slider->Dummy();
  EXPECT_EQ(slider->GetWidth(), 2);
  EXPECT_EQ(slider->GetHeight(), 208);
  EXPECT_EQ(dummy->GetTrackLength(), 200);
  EXPECT_EQ(dummy->GetTabLength(), 19);  // max(10 x 199 / 100, 6)
  slider->SetTabPosition(95);
  EXPECT_EQ(slider->GetTabPosition(), 90);
  EXPECT_EQ(dummy->PositionToPixel(90), 181);
  EXPECT_EQ(dummy->GetTabY1(), 4 + 181);
  EXPECT_EQ(dummy->GetTabY2(), 4 + 181 + 18);
  EXPECT_EQ(dummy->GetIncButton()->GetY(), 204);
  slider->SetTabPosition(-5);
  EXPECT_EQ(slider->GetTabPosition(), 0);

  // Pixels map back to the last position that starts at or before them, for fine and coarse ranges alike.
  for (int total : {20, 100, 1000, 100000}) {
    SCOPED_TRACE(total);
    slider->SetTotalSize(total);
    int previous = 0;
    for (int q = 0; q < 200; q++) {
      int p = dummy->PixelToPosition(q);
      EXPECT_LE(dummy->PositionToPixel(p), q);
      EXPECT_GT(dummy->PositionToPixel(p + 1), q);
      EXPECT_GE(p, previous);
      previous = p;
    }
  }

  // Ranges where the products pass 32 bits: two thousand million units with a tab of half of them (a tab of
  // 1e9 x 199 / 2e9 = 99 pixels), and with a tab of one unit (ten million units to a pixel).
  for (int tab : {1000000000, 1}) {
    SCOPED_TRACE(tab);
    slider->SetTotalSize(2000000000);
    slider->SetTabSize(tab);
    const int range = 2000000000 - tab, pixels = 200 - dummy->GetTabLength();
    EXPECT_EQ(dummy->GetTabLength(), tab == 1 ? 6 : 99);
    EXPECT_EQ(dummy->PositionToPixel(range), pixels);
    EXPECT_NEAR(dummy->PositionToPixel(range / 2), pixels / 2, 1);
    for (int q : {0, 1, pixels / 2, pixels - 1, pixels}) {
      int p = dummy->PixelToPosition(q);
      EXPECT_LE(dummy->PositionToPixel(p), q);
      EXPECT_GT(dummy->PositionToPixel(p + 1), q);
    }
  }
  slider->SetTabSize(10);

  // A short tab takes the minimum length; a tab as large as the range fills the track.
  slider->SetTotalSize(100000);
  EXPECT_EQ(dummy->GetTabLength(), 6);
  slider->SetTotalSize(10);
  EXPECT_EQ(dummy->GetTabLength(), 200);
  EXPECT_EQ(dummy->PositionToPixel(5), 0);
  EXPECT_EQ(dummy->PixelToPosition(50), 0);
  // A tab larger than the range sits at 0, not before it.
  slider->SetTotalSize(4);
  slider->SetTabPosition(3);
  EXPECT_EQ(slider->GetTabPosition(), 0);
}

TEST_F(Slider, ArrowsStepAndPageKeysPage) {
  SliderFrame* slider = Make(25, 100, 0);  // a step of 3, a page of 23
  slider->AddPageForwardKey(kKeyPageDown);
  slider->AddPageBackKey(kKeyPageUp);
  int pings = VellFrame::GetNumQueuedPings();
  // The arrows' hot keys are the GUI direction keys; the step happens at the next Think.
  EXPECT_TRUE(slider->OnKeyEvent(Press({kKeyDown, kGuiKeyDown}), false));
  slider->Think(16);
  EXPECT_EQ(slider->GetTabPosition(), 3);
  EXPECT_TRUE(slider->OnKeyEvent(Repeat({kKeyDown, kGuiKeyDown}), false));
  slider->Think(16);
  EXPECT_EQ(slider->GetTabPosition(), 6);
  slider->OnKeyEvent(Release({kKeyDown, kGuiKeyDown}), false);
  slider->Think(16);
  EXPECT_EQ(slider->GetTabPosition(), 6);

  EXPECT_TRUE(slider->OnKeyEvent(Press({kKeyPageDown}), false));
  EXPECT_EQ(slider->GetTabPosition(), 29);  // at once
  EXPECT_TRUE(slider->OnKeyEvent(Repeat({kKeyPageDown}), false));
  EXPECT_TRUE(slider->OnKeyEvent(Repeat({kKeyPageDown}), false));
  EXPECT_EQ(slider->GetTabPosition(), 75);  // 29 + 2 x 23 = 75 is the end
  EXPECT_GT(VellFrame::GetNumQueuedPings(), pings);
  // At the end the page key and the increment arrow are no longer handled; the arrow still goes down.
  EXPECT_FALSE(slider->OnKeyEvent(Repeat({kKeyPageDown}), false));
  slider->OnKeyEvent(Release({kKeyPageDown}), false);
  pings = VellFrame::GetNumQueuedPings();
  EXPECT_FALSE(slider->OnKeyEvent(Press({kKeyDown, kGuiKeyDown}), false));
  EXPECT_TRUE(slider->GetIncButton()->IsDown());
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), pings);
  slider->OnKeyEvent(Release({kKeyDown, kGuiKeyDown}), false);

  EXPECT_TRUE(slider->OnKeyEvent(Press({kKeyPageUp}), false));
  EXPECT_EQ(slider->GetTabPosition(), 52);
  slider->OnKeyEvent(Release({kKeyPageUp}), false);
  // Both arrows held: neither steps.
  slider->OnKeyEvent(Press({kKeyUp, kGuiKeyUp}), false);
  slider->OnKeyEvent(Press({kKeyDown, kGuiKeyDown}), false);
  slider->Think(16);
  EXPECT_EQ(slider->GetTabPosition(), 52);
}

TEST_F(Slider, PagesAndStepsOfRangesPastThirtyTwoBits) {
  // A tab of 1.5e9 units: a page of 1.35e9 (9 x 1.5e9 passes 32 bits), a step of 150 million.
  SliderFrame* slider = Make(1500000000, 2100000000, 0);
  slider->AddPageForwardKey(kKeyPageDown);
  slider->AddPageBackKey(kKeyPageUp);
  EXPECT_TRUE(slider->OnKeyEvent(Press({kKeyPageDown}), false));
  EXPECT_EQ(slider->GetTabPosition(), 600000000);  // the end
  slider->OnKeyEvent(Release({kKeyPageDown}), false);
  EXPECT_TRUE(slider->OnKeyEvent(Press({kKeyPageUp}), false));
  EXPECT_EQ(slider->GetTabPosition(), 0);
  slider->OnKeyEvent(Release({kKeyPageUp}), false);
  slider->OnKeyEvent(Press({kKeyDown, kGuiKeyDown}), false);
  slider->Think(16);
  EXPECT_EQ(slider->GetTabPosition(), 150000000);
  // The whole int: a tab so large that adding 9 to it passes the int's end still steps.
  slider->SetTotalSize(2147483647);
  slider->SetTabSize(2147483640);
  slider->SetTabPosition(0);
  slider->OnKeyEvent(Repeat({kKeyDown, kGuiKeyDown}), false);
  slider->Think(16);
  EXPECT_EQ(slider->GetTabPosition(), 7);
}

// A slider view whose bar thickness the test sets.
class ThicknessView : public DefaultSliderView {
 public:
  ThicknessView() : DefaultSliderView(GetDefaultArrowView(), GetDefaultButtonView()) {}
  int GetBarWidth(int, int, bool) override { return thickness; }
  int thickness = 10;
};

TEST_F(Slider, TheTabFollowsTheBarsThicknessEvenWhenTheTrackKeepsItsLength) {
  auto* view = new ThicknessView();  // the style deletes it
  SliderFrame slider(true, 10, 100, 50, view);
  // Arrows are squares, so the buttons are as long as the bar is thick.
  slider.UpdateSize(100, 200 + 2 * 10);
  int track = slider.Dummy()->GetTrackLength();
  EXPECT_EQ(slider.Dummy()->GetTabX2(), 9);
  view->thickness = 20;
  slider.DirtySize();
  slider.UpdateSize(100, 200 + 2 * 20);
  ASSERT_EQ(slider.Dummy()->GetTrackLength(), track);
  EXPECT_EQ(slider.Dummy()->GetTabX2(), 19);
  EXPECT_EQ(slider.Dummy()->GetTabY1(), 20 + slider.Dummy()->PositionToPixel(50));
}

TEST(WidgetMisuse, AnImageFrameNeedsAPicture) {
  static const unsigned char kJunk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  auto* copy = static_cast<unsigned char*>(malloc(sizeof kJunk));
  memcpy(copy, kJunk, sizeof kJunk);
  InputStream junk(new MemoryInputStreamController(copy, sizeof kJunk, true));
  // The fatal handler prints to standard output, which death tests do not see.
  EXPECT_DEATH({ dup2(2, 1); ImageFrame frame(junk); }, "texture != 0");
  EXPECT_DEATH({ dup2(2, 1); TiledTextureFrame frame(static_cast<Texture*>(nullptr)); }, "texture != 0");
}

}  // namespace
