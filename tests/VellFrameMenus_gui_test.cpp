// Menus in a real 800 x 600 window (needs DISPLAY): the grid of cells, selection by keys, type-ahead on the
// window's clock, the item kinds, the item-border factories, the selection's colours in and out of focus; and
// real input from xdotool: paging forward and back in a menu taller than its view and across one wider than
// its view, type-ahead, confirming by key and by mouse, a menu that ignores the mouse, editing a string item's
// prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFrames.h"
#include "WidgetWindow.h"

namespace {

using test_frames::Offer;

// A plain item: a label, and a count of its confirmations, which it ends at once.
class LabelItem : public GuiMenuItem {
 public:
  explicit LabelItem(const std::string& text) : GuiMenuItem(new TextFrame(text, TextStyle()), text) {}
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override {
    if (is_selected && is_confirmed) {
      confirmations++;
      *action = kMenuEndConfirmation;
    }
  }
  int confirmations = 0;
};

KeyEvent Press(const Key& key) { return KeyEvent({key}, KeyEvent::kPress); }

class Menus : public widget_test::WidgetWindow {
 protected:
  // A menu of labels in a focus frame at the middle of the window, laid out.
  MenuFrame* Make(const std::vector<std::string>& labels, int per_line, bool row_major, int mouse_mode = 1) {
    auto* menu = new MenuFrame(per_line, row_major, GetDefaultMenuView(), mouse_mode);
    for (const std::string& label : labels) menu->AddItem(new LabelItem(label));
    Add(new FocusFrame(menu), 0.5f, 0.5f, 0.5f, 0.5f);
    return menu;
  }
  LabelItem* Label(MenuFrame* menu, int i) { return static_cast<LabelItem*>(menu->GetItem(i)); }
};

TEST_F(Menus, CellsFormAGridInRowOrColumnOrder) {
  MenuFrame* column = Make({"one", "two", "three", "four", "five"}, 1, true);
  DummyMenuFrame* dummy = column->Dummy();
  EXPECT_EQ(dummy->GetNumColumns(), 1);
  EXPECT_EQ(dummy->GetNumRows(), 5);
  EXPECT_EQ(column->GetHeight(), 5 * dummy->GetCellHeight());
  EXPECT_EQ(column->GetWidth(), dummy->GetCellWidth());
  // Each cell as large as the largest item, with a pixel of padding around each.
  EXPECT_EQ(dummy->GetCellWidth(), column->GetItem(2)->GetFrame()->GetWidth() + 2);
  EXPECT_EQ(column->GetItem(1)->GetFrame()->GetY(), column->GetY() + dummy->GetCellHeight() + 1);
  // Down at the last item keeps it and leaves the key to others.
  column->SetSelection(4);
  EXPECT_FALSE(column->OnKeyEvent(KeyEvent({kKeyDown, kGuiKeyDown}, KeyEvent::kPress), false));
  EXPECT_EQ(column->GetSelection(), 4);
  EXPECT_TRUE(column->OnKeyEvent(KeyEvent({kKeyUp, kGuiKeyUp}, KeyEvent::kPress), false));
  EXPECT_EQ(column->GetSelection(), 3);
  GetWindow()->ClearFrames();

  MenuFrame* rows = Make({"a", "b", "c", "d", "e"}, 2, true);
  int c, r;
  rows->Dummy()->GetCell(4, &c, &r);
  EXPECT_EQ(std::make_pair(c, r), std::make_pair(0, 2));
  EXPECT_EQ(rows->Dummy()->GetNumRows(), 3);
  EXPECT_EQ(rows->GetItem(4)->GetFrame()->GetX(), rows->GetX() + 1);
  rows->SetSelection(1);
  rows->OnKeyEvent(KeyEvent({kKeyDown, kGuiKeyDown}, KeyEvent::kPress), false);
  EXPECT_EQ(rows->GetSelection(), 3);
  rows->OnKeyEvent(KeyEvent({kKeyLeft, kGuiKeyLeft}, KeyEvent::kPress), false);
  EXPECT_EQ(rows->GetSelection(), 2);
  GetWindow()->ClearFrames();

  MenuFrame* columns = Make({"a", "b", "c", "d", "e"}, 2, false);
  EXPECT_EQ(columns->Dummy()->GetNumColumns(), 3);
  EXPECT_EQ(columns->Dummy()->GetNumRows(), 2);
  columns->OnKeyEvent(KeyEvent({kKeyRight, kGuiKeyRight}, KeyEvent::kPress), false);
  EXPECT_EQ(columns->GetSelection(), 2);
  columns->OnKeyEvent(KeyEvent({kKeyDown, kGuiKeyDown}, KeyEvent::kPress), false);
  EXPECT_EQ(columns->GetSelection(), 3);
}

TEST_F(Menus, TypingSelectsByFirstLettersWithinTheTypeAheadTime) {
  MenuFrame* menu = Make({"apple", "banana", "blueberry", "cherry"}, 1, true);
  auto type = [&](char c) { return menu->OnKeyEvent(Press(Key(c, kDeviceKeyboard)), false); };
  EXPECT_TRUE(type('b'));
  EXPECT_EQ(menu->GetSelection(), 1);
  menu->Think(200);
  EXPECT_TRUE(type('l'));
  EXPECT_EQ(menu->GetSelection(), 2);  // "bl"
  EXPECT_EQ(menu->GetTypedPrefix(), "bl");
  // A prefix nothing starts with keeps the selection and the key.
  EXPECT_TRUE(type('x'));
  EXPECT_EQ(menu->GetSelection(), 2);
  // 300 ms without typing: the next letter starts again.
  menu->Think(300);
  menu->Think(1);
  EXPECT_EQ(menu->GetTypedPrefix(), "");
  EXPECT_TRUE(type('a'));
  EXPECT_EQ(menu->GetSelection(), 0);
  menu->Think(301);
  menu->Think(1);
  // A single letter nothing starts with is not the menu's.
  EXPECT_FALSE(type('z'));
  EXPECT_EQ(menu->GetTypedPrefix(), "");
}

TEST_F(Menus, ItemKindsKeepTheirValues) {
  auto* menu = new MenuFrame(1, true);
  int choice = -1, number = -1;
  std::string name;
  Key key = kNoKey;
  menu->AddItem(new StringSelectMenuItem("Size", {"small", "medium", "large"}, 2, &choice));
  menu->AddItem(new StringPromptMenuItem("Name", "Ann", 8, &name));
  menu->AddItem(new IntegerPromptMenuItem("Level", 3, 1, 9, &number));
  menu->AddItem(new KeyPromptMenuItem("Jump", Key('j', kDeviceKeyboard), kKeyEscape, kKeyBackspace, &key));
  Add(new FocusFrame(menu), 0.5f, 0.5f, 0.5f, 0.5f);
  // Each writes its initial value at once.
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(number, 3);
  EXPECT_EQ(key, Key('j', kDeviceKeyboard));

  // A selection item steps from its last choice to its first and is confirmed no longer.
  menu->SetIsConfirmed(true);
  EXPECT_EQ(choice, 0);
  EXPECT_FALSE(menu->IsConfirmed());

  // A string item opens a prompt; Enter keeps the edit, Escape drops it.
  auto* string_item = static_cast<StringPromptMenuItem*>(menu->GetItem(1));
  menu->SetSelection(1);
  menu->SetIsConfirmed(true);
  ASSERT_NE(string_item->GetPrompt(), nullptr);
  EXPECT_TRUE(menu->OnKeyEvent(KeyEvent::Text("Bo"), false));
  EXPECT_EQ(string_item->GetPrompt()->GetText(), "Bo");  // the prompt selected all when it opened
  menu->OnKeyEvent(Press(kKeyEnter), false);
  EXPECT_FALSE(menu->IsConfirmed());
  EXPECT_EQ(name, "Bo");
  EXPECT_EQ(string_item->GetPrompt(), nullptr);
  menu->SetIsConfirmed(true);
  menu->OnKeyEvent(KeyEvent::Text("Cy"), false);
  menu->OnKeyEvent(Press(kKeyEscape), false);
  EXPECT_EQ(name, "Bo");

  // An integer item keeps its limits.
  menu->SetSelection(2);
  menu->SetIsConfirmed(true);
  menu->OnKeyEvent(KeyEvent::Text("12"), false);
  menu->OnKeyEvent(Press(kKeyPadEnter), false);
  EXPECT_EQ(number, 9);

  // A key item takes the next key; the cancel key keeps the old one, the clear key sets none.
  menu->SetSelection(3);
  menu->SetIsConfirmed(true);
  EXPECT_TRUE(menu->OnKeyEvent(Press(Key('k', kDeviceKeyboard)), false));
  EXPECT_EQ(key, Key('k', kDeviceKeyboard));
  EXPECT_FALSE(menu->IsConfirmed());
  menu->SetIsConfirmed(true);
  menu->OnKeyEvent(Press(kKeyEscape), false);
  EXPECT_EQ(key, Key('k', kDeviceKeyboard));
  menu->SetIsConfirmed(true);
  menu->OnKeyEvent(Press(kKeyBackspace), false);
  EXPECT_EQ(key, kNoKey);

  // A confirmed menu keeps every key; removing another item is allowed.
  menu->SetIsConfirmed(true);
  EXPECT_TRUE(menu->OnKeyEvent(Press(kKeyPageDown), false));
  menu->RemoveItem(0);
  EXPECT_EQ(menu->GetNumItems(), 3);
  EXPECT_EQ(menu->GetSelection(), 2);
}

TEST_F(Menus, BorderFactoriesSizeAndPadTheCells) {
  auto* menu = new MenuFrame(1, true);
  menu->AddItem(new LabelItem("a"));
  menu->AddItem(new LabelItem("a much wider label"));
  auto* offer = new Offer(menu, 400, 200);
  Add(new FocusFrame(offer), 0.5f, 0.5f, 0.5f, 0.5f);
  menu->SetSelection(1);
  VellFrame* narrow = menu->GetItem(0)->GetFrame();
  VellFrame* wide = menu->GetItem(1)->GetFrame();
  const int ww = wide->GetWidth(), h = wide->GetHeight();
  ASSERT_GT(ww, 100);
  ASSERT_LT(ww, 398);
  // Each item is offered the cell less the view's padding of 1: (offer - 2) across, (offer / 2 - 2) down.
  struct Case {
    int horz_mode, vert_mode, padding;
    float scaling_padding;
    int offer_width;
    int cell_width, cell_height;
  };
  const int s = (int)(600 * 0.01f);  // of the window's smaller side
  const Case cases[] = {
      {-1, -1, 0, 0, 400, ww + 2, h + 2},          // the items' own sizes
      {0, -1, 0, 0, 400, 400, h + 2},              // exactly the offer
      {1, -1, 0, 0, 400, 400, h + 2},              // at least the offer
      {2, -1, 0, 0, 400, ww + 2, h + 2},           // at most the offer
      {-1, 0, 0, 0, 400, ww + 2, 100},             // exactly the offer down
      {-1, 2, 0, 0, 400, ww + 2, h + 2},           // at most the offer down
      {-1, -1, 3, 0, 400, ww + 2 + 6, h + 2 + 6},  // a padding of 3
      {-1, -1, 0, 0.01f, 400, ww + 2 + 2 * s, h + 2 + 2 * s},
      {0, -1, 0, 0, 60, 60, h + 2},                // narrower than the wide item: cut to the offer
      {1, -1, 0, 0, 60, ww + 2, h + 2},            // the wide item stays whole
      {2, -1, 0, 0, 60, 60, h + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horz_mode << " " << c.vert_mode << " " << c.padding << " "
                                    << c.scaling_padding << " offered " << c.offer_width);
    menu->SetItemBorderFactory(
        new MenuFrame::BasicItemBorderFactory(c.padding, c.scaling_padding, c.horz_mode, c.vert_mode));
    offer->width_offered = c.offer_width;
    offer->DirtySize();
    Step();
    EXPECT_EQ(menu->Dummy()->GetCellWidth(), c.cell_width);
    EXPECT_EQ(menu->Dummy()->GetCellHeight(), c.cell_height);
    // The items keep their frames and the menu its selection.
    EXPECT_EQ(menu->GetItem(0)->GetFrame(), narrow);
    EXPECT_EQ(menu->GetItem(1)->GetFrame(), wide);
    EXPECT_EQ(menu->GetSelection(), 1);
    // The frame sits inside its cell, past the paddings.
    EXPECT_EQ(wide->GetX(), menu->GetX() + 1 + c.padding + (c.scaling_padding > 0 ? s : 0));
  }
}

TEST_F(Menus, TheSelectionIsColouredByWhetherTheMenuHasTheFocus) {
  MenuFrame* menu = Make({"one", "two", "three"}, 1, true);
  auto* other = new ButtonWidget("Other", TextStyle());
  Add(other, 0.5f, 0.9f, 0.5f, 0.5f);
  menu->SetSelection(1);
  menu->GetFocusFrame()->DemandFocus();
  Settle();
  const auto& view = *static_cast<DefaultMenuView*>(GetDefaultMenuView());
  int x = menu->GetX(), ch = menu->Dummy()->GetCellHeight();
  // The cells' one-pixel padding shows the fill; the view draws no background of its own.
  Draw(menu);
  EXPECT_TRUE(Is(x, menu->GetY() + ch, view.selection));
  EXPECT_TRUE(Is(x + menu->GetWidth() - 1, menu->GetY() + 2 * ch - 1, view.selection));
  const widget_test::Rgb black{0, 0, 0};
  EXPECT_EQ(At(x, menu->GetY() + ch - 1), black);
  EXPECT_EQ(At(x, menu->GetY() + 2 * ch), black);
  other->DemandFocus();
  Settle();
  Draw(menu);
  EXPECT_TRUE(Is(x, menu->GetY() + ch, view.unfocused_selection));
}

class MenusWithInput : public Menus {
 protected:
  // Twenty labels in a menu limited to 200 pixels of height, scrolled by the menu's pings.
  MenuFrame* Tall() {
    auto* menu = new MenuFrame(1, true);
    for (int i = 0; i < 20; i++) menu->AddItem(new LabelItem("item " + std::to_string(i)));
    Add(new FocusFrame(new Offer(new MaxHeightFrame(menu, kRecommended), 300, 200)), 0.5f, 0.5f, 0.5f, 0.5f);
    return menu;
  }
  // The first and last item whose cells lie wholly in the menu's visible part.
  std::pair<int, int> Visible(MenuFrame* menu) {
    int ch = menu->Dummy()->GetCellHeight(), first = -1, last = -1;
    for (int i = 0; i < menu->GetNumItems(); i++) {
      int top = menu->GetY() + i * ch, bottom = top + ch - 1;
      if (top >= menu->GetClipY1() && bottom <= menu->GetClipY2()) {
        if (first < 0) first = i;
        last = i;
      }
    }
    return {first, last};
  }
};

TEST_F(MenusWithInput, PagingMovesAViewAtATimeAndScrollsTheSelectionIn) {
  MenuFrame* menu = Tall();
  ASSERT_EQ(Visible(menu).first, 0);
  int per_view = Visible(menu).second + 1;
  ASSERT_GT(per_view, 3);
  ASSERT_LT(per_view, 20);
  // The first page down goes to the last line in view; the next ones a view further, scrolled into view.
  Tap("Next", kKeyPageDown);
  EXPECT_TRUE(WaitUntil([&] { return menu->GetSelection() >= per_view - 1; })) << menu->GetSelection();
  int first_stop = menu->GetSelection();
  EXPECT_LE(first_stop, per_view);
  Tap("Next", kKeyPageDown);
  EXPECT_TRUE(WaitUntil([&] { return menu->GetSelection() > first_stop; }));
  Settle();
  EXPECT_GE(menu->GetSelection(), first_stop + per_view - 2);
  EXPECT_EQ(Visible(menu).second, menu->GetSelection());
  // Back: first to the top line in view, then a view back.
  int before = menu->GetSelection();
  Tap("Prior", kKeyPageUp);
  EXPECT_TRUE(WaitUntil([&] { return menu->GetSelection() < before; }));
  Settle();
  EXPECT_EQ(menu->GetSelection(), Visible(menu).first);
  Tap("Prior", kKeyPageUp);
  Tap("Prior", kKeyPageUp);
  Tap("Prior", kKeyPageUp);
  EXPECT_TRUE(WaitUntil([&] { return menu->GetSelection() == 0; }));
}

TEST_F(MenusWithInput, TypeAheadAndConfirmingByKeyAndMouse) {
  // Clicks only: the pointer alone does not select.
  MenuFrame* menu = Make({"north", "east", "south", "west", "sea"}, 1, true, 2);
  Tap("s", Key('s', kDeviceKeyboard));
  EXPECT_EQ(menu->GetSelection(), 2);
  Tap("Return", kKeyEnter);
  EXPECT_TRUE(WaitUntil([&] { return Label(menu, 2)->confirmations == 1; }));
  EXPECT_FALSE(menu->IsConfirmed());
  // A click on another item selects it; a click on the selected item confirms it.
  auto middle = [&](int i) {
    const VellFrame* frame = menu->GetItem(i)->GetFrame();
    return std::make_pair(frame->GetX() + frame->GetWidth() / 2, frame->GetY() + frame->GetHeight() / 2);
  };
  Click(middle(1).first, middle(1).second);
  EXPECT_TRUE(WaitUntil([&] { return menu->GetSelection() == 1; }));
  EXPECT_EQ(Label(menu, 1)->confirmations, 0);
  ASSERT_TRUE(WaitUntil([] { return GetInput()->GetKeyState(kKeyLeftMouseButton)->double_press_timer <= 0; }));
  Click(middle(1).first, middle(1).second);
  EXPECT_TRUE(WaitUntil([&] { return Label(menu, 1)->confirmations == 1; }));
  GetWindow()->ClearFrames();

  // Pointing mode: moving the pointer over an item selects it.
  MenuFrame* pointing = Make({"north", "east", "south", "west", "sea"}, 1, true, 1);
  const VellFrame* west = pointing->GetItem(3)->GetFrame();
  MoveMouse(west->GetX() + 2, west->GetY() + 2);
  EXPECT_TRUE(WaitUntil([&] { return pointing->GetSelection() == 3; }));
  EXPECT_EQ(Label(pointing, 3)->confirmations, 0);
}

TEST_F(MenusWithInput, PagingAColumnMajorMenuMovesAcross) {
  // Twenty labels in columns of two rows, limited to 250 pixels of width.
  auto* menu = new MenuFrame(2, false);
  for (int i = 0; i < 20; i++) menu->AddItem(new LabelItem("item " + std::to_string(i)));
  Add(new FocusFrame(new Offer(new MaxWidthFrame(menu, kRecommended), 250, 300)), 0.5f, 0.5f, 0.5f, 0.5f);
  ASSERT_EQ(menu->Dummy()->GetNumColumns(), 10);
  // The first and last column whose cells lie wholly in view.
  auto visible = [&] {
    int cw = menu->Dummy()->GetCellWidth(), first = -1, last = -1;
    for (int c = 0; c < 10; c++) {
      int left = menu->GetX() + c * cw, right = left + cw - 1;
      if (left >= menu->GetClipX1() && right <= menu->GetClipX2()) {
        if (first < 0) first = c;
        last = c;
      }
    }
    return std::make_pair(first, last);
  };
  auto column = [&] { return menu->GetSelection() / 2; };
  ASSERT_EQ(visible().first, 0);
  int per_view = visible().second + 1;
  ASSERT_GT(per_view, 2);
  ASSERT_LT(per_view, 10);
  menu->SetSelection(1);  // the second row, kept by every page
  Settle();
  Tap("Next", kKeyPageDown);
  EXPECT_TRUE(WaitUntil([&] { return column() >= per_view - 1; })) << menu->GetSelection();
  int first_stop = column();
  EXPECT_LE(first_stop, per_view);
  Tap("Next", kKeyPageDown);
  EXPECT_TRUE(WaitUntil([&] { return column() > first_stop; }));
  Settle();
  EXPECT_GE(column(), first_stop + per_view - 2);
  EXPECT_EQ(visible().second, column());
  EXPECT_EQ(menu->GetSelection() % 2, 1);
  int before = column();
  Tap("Prior", kKeyPageUp);
  EXPECT_TRUE(WaitUntil([&] { return column() < before; }));
  Settle();
  EXPECT_EQ(column(), visible().first);
  EXPECT_EQ(menu->GetSelection() % 2, 1);
}

TEST_F(MenusWithInput, MouseModeZeroIgnoresThePointerAndClicks) {
  MenuFrame* menu = Make({"north", "east", "south", "west"}, 1, true, 0);
  auto middle = [&](int i) {
    const VellFrame* frame = menu->GetItem(i)->GetFrame();
    return std::make_pair(frame->GetX() + frame->GetWidth() / 2, frame->GetY() + frame->GetHeight() / 2);
  };
  MoveMouse(middle(3).first, middle(3).second);
  Click(middle(2).first, middle(2).second);
  Settle();
  EXPECT_EQ(menu->GetSelection(), 0);
  ASSERT_TRUE(WaitUntil([] { return GetInput()->GetKeyState(kKeyLeftMouseButton)->double_press_timer <= 0; }));
  Click(middle(0).first, middle(0).second);
  Settle();
  EXPECT_EQ(Label(menu, 0)->confirmations, 0);
  // The keys still work.
  Tap("Down", kKeyDown);
  EXPECT_EQ(menu->GetSelection(), 1);
}

TEST_F(MenusWithInput, AStringItemIsEditedWithRealTyping) {
  auto* menu = new MenuFrame(1, true);
  std::string name;
  menu->AddItem(new StringPromptMenuItem("Name", "Ann", 12, &name));
  Add(new FocusFrame(menu), 0.5f, 0.5f, 0.5f, 0.5f);
  Tap("Return", kKeyEnter);
  ASSERT_TRUE(menu->IsConfirmed());
  Xdotool({"type", "--delay", "20", "Zoe"});
  auto* item = static_cast<StringPromptMenuItem*>(menu->GetItem(0));
  EXPECT_TRUE(WaitUntil([&] { return item->GetPrompt() && item->GetPrompt()->GetText() == "Zoe"; }));
  Tap("Return", kKeyEnter);
  EXPECT_FALSE(menu->IsConfirmed());
  EXPECT_EQ(name, "Zoe");
}

}  // namespace
