// Misuse of menus that is fatal ends with the assertion's text. The menus are in the window object, whose
// system window is never opened: confirming needs the window's focus, not a display.
#include "Vell/VellFrameWidgets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Vell/Font.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"

namespace {

class DeathTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DeathTestEnvironment);

// Asks for a given action once.
class ActionItem : public GuiMenuItem {
 public:
  explicit ActionItem(int action_to_take)
      : GuiMenuItem(new TextFrame("x", TextStyle()), "x"), action(action_to_take) {}
  void Think(bool, bool, int, int* out) override { *out = action; }
  int action;
};

KeyEvent Press(const Key& key) { return KeyEvent({key}, KeyEvent::kPress); }

class MenuMisuse : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not the system's handler, which would wait for someone to close a message box.
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, false);
    System::Init();
    font_ = Font::Load(InputStream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_NE(font_, nullptr);
    InitDefaultFrameStyle(font_);
  }
  void TearDown() override {
    System::ShutDown();
    delete font_;
  }
  Font* font_ = nullptr;
};

TEST_F(MenuMisuse, IsFatal) {
  // Prompt items stay confirmed until a key ends it.
  auto* menu = new MenuFrame(1, true);
  std::string a, b;
  menu->AddItem(new StringPromptMenuItem("A", "", 5, &a));
  menu->AddItem(new StringPromptMenuItem("B", "", 5, &b));
  GetWindow()->AddFrame(new FocusFrame(menu), 0, 0, 0, 0, 0);
  EXPECT_DEATH(
      {
        menu->SetIsConfirmed(true);
        menu->SetSelection(1);
      },
      "!IsConfirmed\\(\\)");
  EXPECT_DEATH(
      {
        menu->SetIsConfirmed(true);
        menu->RemoveItem(0);
      },
      "!is_confirmed_ \\|\\| GetSelection\\(\\) != index");
  EXPECT_DEATH({ menu->Dummy()->AddItemFrame(new TextFrame("x", TextStyle()), 5); },
               "index >= 0 && index <= GetNumItems\\(\\)");
  EXPECT_DEATH({ menu->Dummy()->SetItemFrame(2, nullptr); }, "item >= 0 && item < GetNumItems\\(\\)");
  EXPECT_DEATH({ menu->Dummy()->RemoveItemFrame(-1); }, "index >= 0 && index < GetNumItems\\(\\)");
  EXPECT_DEATH(
      {
        menu->AddItem(new ActionItem(kMenuEndConfirmation));
        menu->Think(10);
      },
      "is_confirmed_ && GetSelection\\(\\) == item");
  EXPECT_DEATH(
      {
        menu->AddItem(new ActionItem(7));
        menu->Think(10);
      },
      "false");
  auto* empty = new MenuFrame(1, true);
  GetWindow()->AddFrame(new FocusFrame(empty), 0, 0, 0, 0, 0);
  EXPECT_DEATH({ empty->SetIsConfirmed(true); }, "GetNumItems\\(\\) > 0");
  // The confirm key on an empty menu is no misuse: nothing to confirm.
  EXPECT_FALSE(empty->OnKeyEvent(Press(kGuiKeyConfirm), false));
}

}  // namespace
