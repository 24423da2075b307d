// Menus whose logic needs the window's focus but not a display (the window object's system window is never
// opened): the selection staying on its item while items are added and removed, confirmed or not; a menu whose
// cells have no size; and misuse that is fatal, which ends with the assertion's text.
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

class Menus : public ::testing::Test {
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
  // A menu of string items "A", "B", ... in a focus frame in the window; their texts land in texts_.
  MenuFrame* Make(int count) {
    auto* menu = new MenuFrame(1, true);
    for (int i = 0; i < count; i++) AddString(menu, i);
    GetWindow()->AddFrame(new FocusFrame(menu), 0, 0, 0, 0, 0);
    return menu;
  }
  StringPromptMenuItem* AddString(MenuFrame* menu, int index, int at = -1) {
    std::string label(1, char('A' + index));
    auto* item = new StringPromptMenuItem(label, label, 10, &texts_[index]);
    menu->AddItem(item, at < 0 ? menu->GetNumItems() : at);
    return item;
  }
  GuiMenuItem* Selected(MenuFrame* menu) { return menu->GetItem(menu->GetSelection()); }
  Font* font_ = nullptr;
  std::string texts_[8];
};

class MenuMisuse : public Menus {};

TEST_F(Menus, TheSelectionStaysOnItsItemAsItemsComeAndGo) {
  MenuFrame* menu = Make(4);
  GuiMenuItem* d = menu->GetItem(3);
  menu->SetSelection(3);
  menu->RemoveItem(0);
  EXPECT_EQ(Selected(menu), d);
  AddString(menu, 4, 0);
  EXPECT_EQ(Selected(menu), d);
  AddString(menu, 5);  // after it: nothing moves
  EXPECT_EQ(Selected(menu), d);
  // The selected item gone, the next one is selected; the last gone, the new last.
  GuiMenuItem* after = menu->GetItem(menu->GetSelection() + 1);
  menu->RemoveItem(menu->GetSelection());
  EXPECT_EQ(Selected(menu), after);
  menu->RemoveItem(menu->GetSelection());
  EXPECT_EQ(menu->GetSelection(), menu->GetNumItems() - 1);

  // Confirmed: the item keeps the selection while others come and go, and its Enter and Escape still end the
  // confirmation, so the menu gives up the keys.
  menu = Make(4);
  menu->SetSelection(2);
  menu->SetIsConfirmed(true);
  auto* c = static_cast<StringPromptMenuItem*>(Selected(menu));
  ASSERT_NE(c->GetPrompt(), nullptr);
  menu->RemoveItem(0);
  menu->RemoveItem(0);
  EXPECT_EQ(Selected(menu), c);
  EXPECT_TRUE(menu->IsConfirmed());
  menu->OnKeyEvent(KeyEvent::Text("x"), false);
  std::string typed = c->GetPrompt()->GetText();
  EXPECT_NE(typed, "C");
  EXPECT_TRUE(menu->OnKeyEvent(Press(kKeyEnter), false));
  EXPECT_FALSE(menu->IsConfirmed());
  EXPECT_EQ(texts_[2], typed);
  EXPECT_EQ(c->GetPrompt(), nullptr);
  EXPECT_FALSE(menu->OnKeyEvent(Press(kKeyEscape), false));  // the keys are free again

  menu->SetIsConfirmed(true);
  AddString(menu, 6, 0);
  EXPECT_EQ(Selected(menu), c);
  menu->OnKeyEvent(Press(kKeyEscape), false);
  EXPECT_FALSE(menu->IsConfirmed());
  EXPECT_EQ(texts_[2], typed);
}

// A frame of a fixed size that draws nothing; 0 by 0 makes a menu's cells empty.
class Blank : public VellFrame {
 public:
  Blank(int width, int height) : w(width), h(height) {}
  void Render() const override {}
  int w, h;

 protected:
  void RecomputeSize(int, int) override {
    width_ = w;
    height_ = h;
  }
};

// No padding around the items.
class BareMenuView : public DefaultMenuView {
 public:
  BareMenuView() : DefaultMenuView(nullptr) {}
  void GetItemPadding(int, int, int* left, int* top, int* right, int* bottom) override {
    *left = *top = *right = *bottom = 0;
  }
};

TEST_F(Menus, CellsWithoutSizeNeitherPageNorClickByDividingByZero) {
  auto* view = new BareMenuView;  // the style deletes it
  for (bool row_major : {true, false}) {
    SCOPED_TRACE(row_major);
    auto* menu = new MenuFrame(1, row_major, view);
    // Row-major menus page down their rows, column-major ones across their columns: that cell side is 0.
    for (int i = 0; i < 3; i++) menu->AddItem(new GuiMenuItem(row_major ? new Blank(10, 0) : new Blank(0, 10), ""));
    auto* focus = new FocusFrame(menu);
    GetWindow()->AddFrame(focus, 0, 0, 0, 0, 0);
    focus->UpdateSize(100, 100);
    focus->SetPosition(0, 0, 0, 0, 99, 99);
    ASSERT_EQ(row_major ? menu->Dummy()->GetCellHeight() : menu->Dummy()->GetCellWidth(), 0);
    menu->SetSelection(1);
    menu->OnKeyEvent(Press(kGuiKeyPageDown), false);
    menu->OnKeyEvent(Press(kGuiKeyPageUp), false);
    menu->OnKeyEvent(Press(kGuiKeyPrimaryClick), false);
    EXPECT_EQ(menu->GetSelection(), 1);
    EXPECT_FALSE(menu->IsConfirmed());
    GetWindow()->ClearFrames();
  }
}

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
  // Confirming outside any focus frame: the keys could never reach the confirmed item.
  auto* loose = new MenuFrame(1, true);
  std::string c;
  loose->AddItem(new StringPromptMenuItem("C", "", 5, &c));
  GetWindow()->AddFrame(loose, 0, 0, 0, 0, 0);
  EXPECT_DEATH({ loose->SetIsConfirmed(true); }, "GetFocusFrame\\(\\) != 0");
  EXPECT_FALSE(loose->IsConfirmed());
  // The confirm key on an empty menu is no misuse: nothing to confirm.
  EXPECT_FALSE(empty->OnKeyEvent(Press(kGuiKeyConfirm), false));
}

}  // namespace
