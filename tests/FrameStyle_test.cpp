// The frame style: text-style constructors and the default text style, the view registries and their clearing
// order, and the system object building and clearing the style.
#include "Vell/FrameStyle.h"
#include "Vell/VellFrameWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "support/Fonts.h"

namespace {

// Names of destroyed TestViews, in destruction order, so the tests can check which views a clear
// deletes and in what order; SetUp empties it.
std::vector<std::string> gDeleted;

// Passing the family to FrameView puts the view in that family's registry, so views made with new
// and never deleted by a test are still owned and deleted by ClearFrameStyle.
class TestView : public FrameView {
 public:
  TestView(ViewFamily family, std::string name) : FrameView(family), name_(std::move(name)) {}
  // Appends on destruction, which makes the registry's deletion order visible.
  ~TestView() override { gDeleted.push_back(name_); }

 private:
  std::string name_;
};

class FrameStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Load(InputStream(test_support::kDejaVuSans));
    ASSERT_NE(font_, nullptr);
    gDeleted.clear();
  }
  // The style is cleared before the font is deleted, so no text style keeps pointing at a freed
  // font.
  void TearDown() override {
    ClearFrameStyle();
    delete font_;
  }
  Font* font_ = nullptr;
};

TEST_F(FrameStyleTest, ConstructorsFillInTheDefaults) {
  // With no style built, a default-constructed style has no font.
  EXPECT_EQ(TextStyle().font, nullptr);  // no style built yet
  InitDefaultFrameStyle(font_);
  const TextStyle& d = GetDefaultTextStyle();
  // The default style is opaque black, size 0.025, no flags, using the font given to
  // InitDefaultFrameStyle.
  EXPECT_EQ(d, TextStyle(Color(0, 0, 0, 1), 0.025f, font_, 0));
  EXPECT_EQ(TextStyle(), d);
  EXPECT_EQ(TextStyle(Color(1, 0, 0)), TextStyle(Color(1, 0, 0), 0.025f, font_, 0));
  EXPECT_EQ(TextStyle(Color(1, 0, 0), 0.1f), TextStyle(Color(1, 0, 0), 0.1f, font_, 0));
  // An explicit nullptr font stays null rather than being filled from the default style.
  EXPECT_EQ(TextStyle(Color(1, 0, 0), 0.1f, nullptr), TextStyle(Color(1, 0, 0), 0.1f, nullptr, 0));
  TextStyle copy = TextStyle();
  copy.flags = kFontBold;
  EXPECT_NE(copy, GetDefaultTextStyle());  // styles are values

  // Clearing forgets the font, which the program may delete next.
  ClearFrameStyle();
  EXPECT_EQ(TextStyle().font, nullptr);
  // The default size survives clearing, because only the font is forgotten.
  EXPECT_EQ(TextStyle().size, 0.025f);
}

// No style is built here, so the registries hold only these test views; clearing deletes them by
// family, not in creation order, and keeps creation order within a family (prompt 1 before prompt
// 2).
TEST_F(FrameStyleTest, ClearingDeletesEveryViewFamilyByFamily) {
  new TestView(ViewFamily::kDialog, "dialog");
  new TestView(ViewFamily::kInputBox, "input box");
  new TestView(ViewFamily::kMenu, "menu");
  new TestView(ViewFamily::kTextPrompt, "prompt 1");
  new TestView(ViewFamily::kTextPrompt, "prompt 2");
  new TestView(ViewFamily::kArrow, "arrow");
  new TestView(ViewFamily::kWindow, "window");
  new TestView(ViewFamily::kSlider, "slider");
  new TestView(ViewFamily::kButton, "button");
  EXPECT_EQ(GetNumRegisteredViews(ViewFamily::kTextPrompt), 2);
  ClearFrameStyle();
  EXPECT_EQ(gDeleted, (std::vector<std::string>{"input box", "prompt 1", "prompt 2", "arrow", "button", "slider",
                                                "window", "menu", "dialog"}));
  // After clearing, every family's registry is empty.
  for (int i = 0; i < kNumViewFamilies; i++) EXPECT_EQ(GetNumRegisteredViews(ViewFamily(i)), 0);
}

TEST_F(FrameStyleTest, InitialisingAgainDeletesTheViewsOfTheFirstStyle) {
  InitDefaultFrameStyle(font_);
  new TestView(ViewFamily::kButton, "first");
  // Building the style again first clears the old one, which deletes "first"; the single button
  // left is the new style's default.
  InitDefaultFrameStyle(font_);
  EXPECT_EQ(gDeleted, std::vector<std::string>{"first"});
  EXPECT_EQ(GetNumRegisteredViews(ViewFamily::kButton), 1);  // the second style's default
}

TEST_F(FrameStyleTest, TheStyleMakesTheDefaultViewsAndForgetsThemWhenCleared) {
  EXPECT_EQ(GetDefaultButtonView(), nullptr);
  InitDefaultFrameStyle(font_);
  // One of each family; the menu view's own text-prompt view is a second one of its family.
  for (int family = 0; family < kNumViewFamilies; family++)
    EXPECT_EQ(GetNumRegisteredViews(ViewFamily(family)), family == int(ViewFamily::kTextPrompt) ? 2 : 1) << family;
  ASSERT_NE(GetDefaultInputBoxView(), nullptr);
  ASSERT_NE(GetDefaultArrowView(), nullptr);
  ASSERT_NE(GetDefaultWindowView(), nullptr);
  ASSERT_NE(GetDefaultButtonView(), nullptr);
  ASSERT_NE(GetDefaultSliderView(), nullptr);
  ASSERT_NE(GetDefaultTextPromptView(), nullptr);
  ASSERT_NE(GetDefaultMenuView(), nullptr);
  ASSERT_NE(GetDefaultDialogView(), nullptr);
  // The menu's prompt view is its own, which is why kTextPrompt counts 2 above.
  EXPECT_NE(GetDefaultMenuView()->GetTextPromptView(), GetDefaultTextPromptView());
  // The dialog view draws with the other default views.
  EXPECT_EQ(GetDefaultDialogView()->GetButtonView(), GetDefaultButtonView());
  EXPECT_EQ(GetDefaultDialogView()->GetTextPromptView(), GetDefaultTextPromptView());
  // The dialog's button text is dark blue (0, 0, 0.25), while the prompt text below is a lighter
  // blue (0, 0, 0.5).
  EXPECT_EQ(GetDefaultDialogView()->GetButtonTextStyle(), TextStyle(Color(0, 0, 0.25f, 1), 0.025f, font_, 0));
  EXPECT_EQ(GetDefaultTextPromptView()->GetTextStyle(), TextStyle(Color(0, 0, 0.5f, 1), 0.025f, font_, 0));
  EXPECT_EQ(GetDefaultWindowView()->GetTitleStyle(), TextStyle(Color(0, 0, 0, 1), 0.025f, font_, 0));
  // The slider's arrow buttons look like the other arrows and buttons.
  EXPECT_EQ(GetDefaultSliderView()->GetArrowView(), GetDefaultArrowView());
  EXPECT_EQ(GetDefaultSliderView()->GetButtonView(), GetDefaultButtonView());
  ClearFrameStyle();
  // Clearing also resets the default-view getters to null.
  EXPECT_EQ(GetDefaultSliderView(), nullptr);
  EXPECT_EQ(GetNumRegisteredViews(ViewFamily::kSlider), 0);
}

TEST_F(FrameStyleTest, AViewDeletedEarlyLeavesItsRegistry) {
  new TestView(ViewFamily::kArrow, "kept");
  TestView* early = new TestView(ViewFamily::kArrow, "early");
  // The destructor takes "early" out of its registry, so the count drops to 1 and the later clear
  // does not delete it a second time.
  delete early;
  EXPECT_EQ(GetNumRegisteredViews(ViewFamily::kArrow), 1);
  ClearFrameStyle();  // deletes nothing twice
  EXPECT_EQ(gDeleted, (std::vector<std::string>{"early", "kept"}));
}

TEST_F(FrameStyleTest, TheSystemBuildsTheStyleWithoutAFontAndClearsItAtShutDown) {
  InitDefaultFrameStyle(font_);
  OsTestHooks clock;
  OsSetTestHooks(&clock);
  // Init rebuilds the style without a font, replacing the fonted one built above; the OS test
  // hooks are installed first and removed only after ShutDown.
  System::Init();
  EXPECT_EQ(GetDefaultTextStyle(), TextStyle(Color(0, 0, 0, 1), 0.025f, nullptr, 0));
  InitDefaultFrameStyle(font_);  // as the engine does once its font is loaded
  new TestView(ViewFamily::kWindow, "window");
  // ShutDown clears the style, deleting the view registered after Init and dropping the font.
  System::ShutDown();
  OsSetTestHooks(nullptr);
  EXPECT_EQ(gDeleted, std::vector<std::string>{"window"});
  EXPECT_EQ(GetDefaultTextStyle().font, nullptr);
}

}  // namespace
