// VellFrameMenus: menu items, the grid of cells and the menu logic. Depends on the prompts for the string and
// integer items, on the input object for the mouse and typed letters, and on the window for the focus.
#include "Vell/VellFrameMenus.h"

#include <algorithm>

#include "Vell/Base.h"
#include "Vell/System.h"
#include "Vell/VellFrameText.h"
#include "Vell/VellWindow.h"

namespace {

// Typed letters keep extending the type-ahead prefix while they come within this many milliseconds
// of each other. Think clears the prefix once the timer runs out.
constexpr int kTypeAheadMs = 300;

// A frame that is its own focus frame receives keys through the focus system, so MenuFrame does
// not pass them to it a second time.
bool IsFocusFrame(const VellFrame* frame) { return static_cast<const VellFrame*>(frame->GetFocusFrame()) == frame; }

// Releases are left out, so only a key going down, repeating or double-pressed moves or edits
// anything.
bool IsPressKind(int type) {
  return type == KeyEvent::kPress || type == KeyEvent::kRepeat || type == KeyEvent::kDoublePress;
}

// An item's frame: its label and its value side by side.
RowFrame* ItemRow(const std::string& label, MenuView* view, VellFrame* value) {
  // Label in the first column, value in the second.
  RowFrame* row = new RowFrame(2);
  row->GetTable()->SetCell(0, 0, new TextFrame(label, view->GetTextStyle()));
  row->GetTable()->SetCell(1, 0, value);
  return row;
}

TextFrame* ValueText(const std::string& text, MenuView* view) {
  // Plain values use the prompt's text style, so a value looks the same whether shown or being
  // edited.
  return new TextFrame(text, view->GetTextPromptView()->GetTextStyle());
}

// Enter and key-pad Enter keep a prompt's edit, Escape drops it.
bool IsEnter(const Key& key) { return key == kKeyEnter || key == kKeyPadEnter; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Items

void GuiMenuItem::Think(bool, bool, int, int*) {}
bool GuiMenuItem::OnKeyEvent(bool, bool, const KeyEvent&, int*) { return false; }
void GuiMenuItem::OnConfirmChange(bool, bool, int*) {}
void GuiMenuItem::OnSelectionChange(bool, int*) {}

KeyPromptMenuItem::KeyPromptMenuItem(const std::string& label, const Key& initial_key, const Key& cancel_key,
                                     const Key& clear_key, Key* target, MenuView* view)
    : GuiMenuItem(nullptr, label),
      label_(label),
      cancel_key_(cancel_key),
      clear_key_(clear_key),
      current_key_(initial_key),
      target_(target),
      view_(view) {
  *target_ = current_key_;
  // The target is written at construction, so it holds a valid key before any edit.
  frame_ = MakeFrame(false);
}

VellFrame* KeyPromptMenuItem::MakeFrame(bool is_confirmed) const {
  // Waiting for a key: an empty prompt, a blinking cursor.
  VellFrame* value = is_confirmed ? static_cast<VellFrame*>(new DummyTextPromptFrame("", view_->GetTextPromptView()))
                                  : ValueText(current_key_ == kNoKey ? "" : GetKeyName(current_key_), view_);
  return ItemRow(label_, view_, value);
}

// The base check accepts every key.
bool KeyPromptMenuItem::IsValidKey(const Key&) const { return true; }

bool KeyPromptMenuItem::OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) {
  // Keys count only while this item is the selected, confirmed one. Repeats are refused, so a held
  // key cannot rebind.
  if (!is_selected || !is_confirmed) return false;
  if (event.type != KeyEvent::kPress && event.type != KeyEvent::kDoublePress) return false;
  // Cancel is tested before clear, so a key bound to both cancels. Any other valid key becomes the
  // binding, taken from the event's first key.
  if (event.HasKey(cancel_key_)) {
    *action = kMenuEndConfirmation;
  } else if (event.HasKey(clear_key_)) {
    // Clearing empties both the item's copy and the caller's target.
    current_key_ = *target_ = kNoKey;
    *action = kMenuEndConfirmation;
  } else if (!event.keys.empty() && IsValidKey(event.keys.front())) {
    current_key_ = *target_ = event.keys.front();
    *action = kMenuEndConfirmation;
  } else {
    return false;
  }
  return true;
}

void KeyPromptMenuItem::OnConfirmChange(bool is_selected, bool is_confirmed, int*) {
  // The new frame reaches the screen because MenuFrame::Pass sees it differ from its container's
  // child and swaps it in.
  if (is_selected) frame_ = MakeFrame(is_confirmed);
}

StringPromptMenuItem::StringPromptMenuItem(const std::string& label, const std::string& initial_text,
                                           int max_length, std::string* target, MenuView* view)
    : GuiMenuItem(nullptr, label),
      label_(label),
      current_(initial_text),
      max_length_(max_length),
      target_(target),
      view_(view) {
  *target_ = current_;
  frame_ = MakeFrame(false);
}

VellFrame* StringPromptMenuItem::MakeFrame(bool is_confirmed) {
  // prompt_ is null whenever the item is not being edited, which makes OnKeyEvent ignore keys
  // then. The prompt starts from current_, so an edit left by Escape leaves current_ as it was.
  prompt_ = nullptr;
  if (!is_confirmed) return ItemRow(label_, view_, ValueText(current_, view_));
  prompt_ = new StringPromptFrame(current_, max_length_, view_->GetTextPromptView());
  return ItemRow(label_, view_, new MaxWidthFrame(prompt_, kRecommended));
}

bool StringPromptMenuItem::OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) {
  if (!is_selected || !is_confirmed || !prompt_ || !IsPressKind(event.type) || event.keys.empty()) return false;
  const Key& key = event.keys.front();
  // Enter copies the prompt's text into both current_ and the target. Escape ends the edit without
  // writing. Any other key is left unhandled here.
  if (IsEnter(key)) {
    current_ = *target_ = prompt_->GetText();
  } else if (key != kKeyEscape) {
    return false;
  }
  *action = kMenuEndConfirmation;
  return true;
}

void StringPromptMenuItem::OnConfirmChange(bool is_selected, bool is_confirmed, int*) {
  if (is_selected) frame_ = MakeFrame(is_confirmed);
}

IntegerPromptMenuItem::IntegerPromptMenuItem(const std::string& label, int initial_value, int min_value,
                                             int max_value, int* target, MenuView* view)
    : GuiMenuItem(nullptr, label),
      label_(label),
      current_(initial_value),
      min_value_(min_value),
      max_value_(max_value),
      target_(target),
      view_(view) {
  *target_ = current_;
  frame_ = MakeFrame(false);
}

VellFrame* IntegerPromptMenuItem::MakeFrame(bool is_confirmed) {
  prompt_ = nullptr;
  // The shown value is the number formatted as text, for example 42 shown as "42".
  if (!is_confirmed) return ItemRow(label_, view_, ValueText(Format("%d", current_), view_));
  prompt_ = new IntegerPromptFrame(current_, min_value_, max_value_, view_->GetTextPromptView());
  return ItemRow(label_, view_, new MaxWidthFrame(prompt_, kRecommended));
}

bool IntegerPromptMenuItem::OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) {
  if (!is_selected || !is_confirmed || !prompt_ || !IsPressKind(event.type) || event.keys.empty()) return false;
  const Key& key = event.keys.front();
  // Same handling as the string item: Enter commits the prompt's value, Escape drops it.
  if (IsEnter(key)) {
    current_ = *target_ = prompt_->GetValue();
  } else if (key != kKeyEscape) {
    return false;
  }
  *action = kMenuEndConfirmation;
  return true;
}

void IntegerPromptMenuItem::OnConfirmChange(bool is_selected, bool is_confirmed, int*) {
  if (is_selected) frame_ = MakeFrame(is_confirmed);
}

StringSelectMenuItem::StringSelectMenuItem(const std::string& label, const std::vector<std::string>& choices,
                                           int initial_index, int* target, MenuView* view)
    : GuiMenuItem(nullptr, label), choices_(choices), index_(initial_index), target_(target) {
  // The initial index must name one of the choices, so index_ always stays in range.
  ASSERT(!choices_.empty() && index_ >= 0 && index_ < (int)choices_.size());
  *target_ = index_;
  value_frame_ = ValueText(choices_[index_], view);
  frame_ = ItemRow(label, view, value_frame_);
}

void StringSelectMenuItem::OnConfirmChange(bool is_selected, bool is_confirmed, int* action) {
  if (!is_selected || !is_confirmed) return;
  // Confirming just steps to the next choice and wraps: with 3 choices, index 2 goes to 0. The
  // confirmation ends at once, so each confirm advances one step.
  index_ = (index_ + 1) % (int)choices_.size();
  *target_ = index_;
  value_frame_->SetText(choices_[index_]);
  *action = kMenuEndConfirmation;
}

// ---------------------------------------------------------------------------------------------------------------
// DummyMenuFrame

DummyMenuFrame::DummyMenuFrame(int items_per_line, bool is_row_major, MenuView* view)
    : items_per_line_(std::max(items_per_line, 1)), is_row_major_(is_row_major), view_(view) {}

int DummyMenuFrame::GetNumColumns() const {
  // lines rounds the item count up: 7 items at 3 per line give 3 lines. With no items lines is 0,
  // so one of the two counts is 0.
  int lines = (GetNumItems() + items_per_line_ - 1) / items_per_line_;
  return is_row_major_ ? items_per_line_ : lines;
}

int DummyMenuFrame::GetNumRows() const {
  int lines = (GetNumItems() + items_per_line_ - 1) / items_per_line_;
  return is_row_major_ ? lines : items_per_line_;
}

void DummyMenuFrame::GetCell(int item, int* column, int* row) const {
  // Row-major fills along rows: with n 3, item 5 sits at column 2, row 1. Column-major fills down
  // columns, putting it at column 1, row 2.
  int n = items_per_line_;
  *column = is_row_major_ ? item % n : item / n;
  *row = is_row_major_ ? item / n : item % n;
}

void DummyMenuFrame::ItemPing::GetCoords(int* x1, int* y1, int* x2, int* y2) const {
  const DummyMenuFrame* menu = static_cast<const DummyMenuFrame*>(frame);
  int column, row;
  // The coordinates are relative to the menu's top-left and cover the whole cell, padding
  // included.
  menu->GetCell(item, &column, &row);
  *x1 = column * menu->cell_width_;
  *y1 = row * menu->cell_height_;
  *x2 = *x1 + menu->cell_width_ - 1;
  *y2 = *y1 + menu->cell_height_ - 1;
}

void DummyMenuFrame::RecomputeSize(int rec_width, int rec_height) {
  int* p = item_padding_;
  // The four paddings are left, top, right, bottom, as the positions in SetPosition show.
  view_->GetItemPadding(rec_width, rec_height, &p[0], &p[1], &p[2], &p[3]);
  cell_width_ = cell_height_ = 0;
  int columns = GetNumColumns(), rows = GetNumRows();
  // Every cell takes the size of the largest item plus padding. Each item is offered its share
  // less the padding: 300 wide over 3 columns with 4 pixels each side gives 92. The emptiness
  // check also avoids dividing by a zero column or row count.
  if (!item_ids_.empty()) {
    for (ListId id : item_ids_) {
      VellFrame* item = GetChild(id);
      item->UpdateSize(rec_width / columns - p[0] - p[2], rec_height / rows - p[1] - p[3]);
      cell_width_ = std::max(cell_width_, p[0] + item->GetWidth() + p[2]);
      cell_height_ = std::max(cell_height_, p[1] + item->GetHeight() + p[3]);
    }
  }
  width_ = columns * cell_width_;
  height_ = rows * cell_height_;
}

void DummyMenuFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  // Each item sits at its cell's origin moved in by the left and top padding.
  for (int i = 0; i < GetNumItems(); i++) {
    int column, row;
    GetCell(i, &column, &row);
    GetChild(item_ids_[i])
        ->SetPosition(screen_x + column * cell_width_ + item_padding_[0], screen_y + row * cell_height_ + item_padding_[1],
                      clip_x1, clip_y1, clip_x2, clip_y2);
  }
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void DummyMenuFrame::Render() const {
  // The selection rectangle stays at -1 when the menu has no items.
  int sx1 = -1, sy1 = -1, sx2 = -1, sy2 = -1;
  if (!item_ids_.empty()) {
    ItemPing ping(const_cast<DummyMenuFrame*>(this), selection_, false);
    ping.GetCoords(&sx1, &sy1, &sx2, &sy2);
    sx1 += GetX(), sx2 += GetX(), sy1 += GetY(), sy2 += GetY();
  }
  std::vector<const VellFrame*> visible;
  // Only children overlapping the clip rectangle are handed to the view. The right and bottom clip
  // edges are inclusive.
  for (ListId id = children_.GetFirst(); id != 0; id = children_.GetNext(id)) {
    const VellFrame* child = children_[id];
    if (GetClipX1() < child->GetX() + child->GetWidth() && GetClipY1() < child->GetY() + child->GetHeight() &&
        GetClipX2() >= child->GetX() && GetClipY2() >= child->GetY())
      visible.push_back(child);
  }
  view_->Render(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, sx1, sy1, sx2, sy2, IsInFocus(),
                visible);
}

void DummyMenuFrame::AddItemFrame(VellFrame* frame, int index) {
  ASSERT(index >= 0 && index <= GetNumItems());
  // The selection stays on its item, which moves one place on.
  if (!item_ids_.empty() && index <= selection_) selection_++;
  item_ids_.insert(item_ids_.begin() + index, AddChild(frame));
}

VellFrame* DummyMenuFrame::SetItemFrame(int item, VellFrame* frame) {
  ASSERT(item >= 0 && item < GetNumItems());
  // The frame in the slot is swapped, and the old one is handed back undeleted. ReplaceItemFrame
  // is the form that deletes it.
  VellFrame* old = RemoveChildNoDelete(item_ids_[item]);
  item_ids_[item] = AddChild(frame);
  return old;
}

void DummyMenuFrame::ReplaceItemFrame(int index, VellFrame* frame) { delete SetItemFrame(index, frame); }

VellFrame* DummyMenuFrame::RemoveItemFrame(int index) {
  ASSERT(index >= 0 && index < GetNumItems());
  VellFrame* old = RemoveChildNoDelete(item_ids_[index]);
  item_ids_.erase(item_ids_.begin() + index);
  DirtySize();
  // The selection stays on its item; with the selected item gone, the one after it (or the new last) is selected.
  SetSelection(index < selection_ ? selection_ - 1 : selection_);
  return old;
}

// With no items min gives -1 and max lifts it to 0, so the selection is 0 when the menu is empty.
void DummyMenuFrame::SetSelection(int index) { selection_ = std::max(0, std::min(index, GetNumItems() - 1)); }

// ---------------------------------------------------------------------------------------------------------------
// MenuFrame

VellFrame* MenuFrame::BasicItemBorderFactory::MakeBorder(VellFrame* frame) {
  // Modes 0, 1 and 2 make the recommended width exact, a minimum or a maximum; any other value
  // leaves that axis unbounded. Fixed padding goes outside those wrappers and scaling padding
  // outermost.
  switch (horz_mode_) {
    case 0: frame = new ExactWidthFrame(frame, kRecommended); break;
    case 1: frame = new MinWidthFrame(frame, kRecommended, 0.0f); break;
    case 2: frame = new MaxWidthFrame(frame, kRecommended); break;
    default: break;
  }
  switch (vert_mode_) {
    case 0: frame = new ExactHeightFrame(frame, kRecommended); break;
    case 1: frame = new MinHeightFrame(frame, kRecommended, 0.0f); break;
    case 2: frame = new MaxHeightFrame(frame, kRecommended); break;
    default: break;
  }
  if (padding_ > 0) frame = new PaddedFrame(frame, padding_, padding_, padding_, padding_);
  if (scaling_padding_ > 0)
    frame = new ScalingPaddedFrame(frame, scaling_padding_, scaling_padding_, scaling_padding_, scaling_padding_);
  return frame;
}

MenuFrame::MenuFrame(int items_per_line, bool is_row_major, MenuView* view, int mouse_mode)
    : item_border_factory_(new BasicItemBorderFactory()), mouse_mode_(mouse_mode) {
  // The menu starts with its own BasicItemBorderFactory, which it deletes on replacement and in
  // the destructor.
  SetChild(new DummyMenuFrame(items_per_line, is_row_major, view));
}

MenuFrame::~MenuFrame() {
  // The cells (with the items' frames) go with the child; the items and the factory are the menu's own.
  SetChild(nullptr);
  for (Entry& entry : items_) delete entry.item;
  delete item_border_factory_;
}

template <typename Call>
void MenuFrame::Pass(Call call) {
  // Every item is called first and its action collected. Only then are the actions applied in item
  // order. Handling an action can run Pass again, so the bound checks items_ as well.
  std::vector<int> actions(items_.size(), kMenuNoAction);
  for (size_t i = 0; i < items_.size(); i++) call(items_[i].item, (int)i, &actions[i]);
  // Items may have replaced their frames; the replaced ones go.
  for (Entry& entry : items_)
    if (entry.container->GetChild() != entry.item->GetFrame()) entry.container->SetChild(entry.item->GetFrame());
  for (size_t i = 0; i < actions.size() && i < items_.size(); i++) {
    int item = (int)i;
    switch (actions[i]) {
      case kMenuNoAction: break;
      case kMenuSelect:
      case kMenuSelectAndShow:
      case kMenuSelectAndConfirm:
        // Selecting is only allowed while nothing is confirmed. Ending confirmation is allowed
        // only from the selected item of a confirmed menu.
        ASSERT(!is_confirmed_);
        SetSelection(item);
        if (actions[i] == kMenuSelectAndShow) AddPing(new DummyMenuFrame::ItemPing(Dummy(), GetSelection(), false));
        if (actions[i] == kMenuSelectAndConfirm) SetIsConfirmed(true);
        break;
      case kMenuEndConfirmation:
        ASSERT(is_confirmed_ && GetSelection() == item);
        SetIsConfirmed(false);
        break;
      default: ASSERT(false);
    }
  }
}

void MenuFrame::AddItem(GuiMenuItem* item, int index) {
  ASSERT(index >= 0 && index <= GetNumItems());
  // The item's frame sits in its own container inside the factory's border, so Pass can swap the
  // frame without rebuilding the border.
  auto* container = new EditableSingleParentFrame(item->GetFrame());
  items_.insert(items_.begin() + index, Entry{item, container});
  Dummy()->AddItemFrame(item_border_factory_->MakeBorder(container), index);
}

void MenuFrame::RemoveItem(int index) {
  // The confirmed item may not be removed. The cell's frames go first, then the item.
  ASSERT(!is_confirmed_ || GetSelection() != index);
  bool was_selected = GetSelection() == index;
  delete Dummy()->RemoveItemFrame(index);
  delete items_[index].item;
  items_.erase(items_.begin() + index);
  // Another item is selected now, and is told so.
  if (was_selected && GetNumItems() > 0) SetSelection(GetSelection());
}

void MenuFrame::SetItemBorderFactory(ItemBorderFactory* factory) {
  delete item_border_factory_;
  item_border_factory_ = factory;
  // Each item frame is taken out of its old container and wrapped anew. ReplaceItemFrame deletes
  // the old border along with its empty container.
  for (int i = 0; i < GetNumItems(); i++) {
    Entry& entry = items_[i];
    VellFrame* frame = entry.container->RemoveChildNoDelete();
    entry.container = new EditableSingleParentFrame(frame);
    Dummy()->ReplaceItemFrame(i, factory->MakeBorder(entry.container));
  }
}

void MenuFrame::SetSelection(int index) {
  // After clamping, every item is told whether it is now the selected one.
  ASSERT(!IsConfirmed());
  Dummy()->SetSelection(index);
  int selection = GetSelection();
  Pass([selection](GuiMenuItem* item, int i, int* action) { item->OnSelectionChange(i == selection, action); });
}

void MenuFrame::Select(int index, bool ping) {
  SetSelection(index);
  if (ping) AddPing(new DummyMenuFrame::ItemPing(Dummy(), GetSelection(), false));
}

void MenuFrame::SetIsConfirmed(bool is_confirmed) {
  // Confirming needs an item and the focus frame, which must then actually hold the window's
  // focus. Unconfirming resets the last mouse position to -1.
  if (is_confirmed == is_confirmed_) return;
  if (is_confirmed) {
    ASSERT(GetNumItems() > 0);
    // A confirmed menu keeps the keys, which reach it only through its focus frame.
    ASSERT(GetFocusFrame() != 0);
    GetFocusFrame()->DemandFocus();
    ASSERT(GetWindow()->GetFocusFrame() == GetFocusFrame());
    AddPing(new DummyMenuFrame::ItemPing(Dummy(), GetSelection(), false));
  } else {
    // The next key event takes the current mouse position as its baseline, so a mouse that has not
    // moved does not reselect the item under it.
    last_mouse_x_ = last_mouse_y_ = -1;
  }
  // The flag is set before Pass. An item may end confirmation from OnConfirmChange, as
  // StringSelectMenuItem does, and that action asserts is_confirmed_ is already true.
  is_confirmed_ = is_confirmed;
  int selection = GetSelection();
  Pass([selection, is_confirmed](GuiMenuItem* item, int i, int* action) {
    item->OnConfirmChange(i == selection, is_confirmed, action);
  });
}

void MenuFrame::Think(int dt) {
  SingleParentFrame::Think(dt);
  // The prefix is cleared on the first tick after the timer reaches zero. For example, 300 ms at
  // 16 ms per tick lasts 19 ticks.
  if (typed_prefix_timer_ <= 0)
    typed_prefix_.clear();
  else
    typed_prefix_timer_ -= dt;
  int selection = GetSelection();
  bool confirmed = is_confirmed_;
  Pass([selection, confirmed, dt](GuiMenuItem* item, int i, int* action) {
    item->Think(i == selection, confirmed, dt, action);
  });
}

int MenuFrame::ItemAt(int x, int y) const {
  const DummyMenuFrame* dummy = Dummy();
  // -1 means no item: outside the visible area, cells of zero size, or a cell past the last item.
  if (!IsPointVisible(x, y) || dummy->GetCellWidth() <= 0 || dummy->GetCellHeight() <= 0) return -1;
  // For example, with cells 100x20, a point 250,45 from the menu's corner is column 2, row 2.
  // Row-major with n 3 gives item 8.
  int column = (x - GetX()) / dummy->GetCellWidth(), row = (y - GetY()) / dummy->GetCellHeight();
  int n = dummy->GetItemsPerLine();
  int p = dummy->IsRowMajor() ? column + row * n : row + column * n;
  return p < GetNumItems() ? p : -1;
}

void MenuFrame::Page(bool forward) {
  const DummyMenuFrame* dummy = Dummy();
  // Row-major menus page along y by rows; column-major ones page along x by columns. s and e span
  // the selected cell in menu coordinates, and c1 and c2 the clip in screen coordinates.
  bool along_y = dummy->IsRowMajor();
  int cell = along_y ? dummy->GetCellHeight() : dummy->GetCellWidth();
  if (cell <= 0) return;
  int column, row;
  dummy->GetCell(GetSelection(), &column, &row);
  int s = (along_y ? row : column) * cell, e = s + cell - 1;
  int o = along_y ? GetY() : GetX();
  int c1 = along_y ? GetClipY1() : GetClipX1(), c2 = along_y ? GetClipY2() : GetClipX2();
  int length = c2 - c1;
  int target;
  if (forward)
    target = (o + s >= c1 && o + e < c2) ? c2 - o : std::max(e + 1, s + length);
  else
    target = (o + s > c1 && o + e <= c2) ? c1 - o : std::min(s - 1, e - length);
  int line = target / cell;
  int n = dummy->GetItemsPerLine();
  // The new line along the paging axis; the other coordinate stays.
  Select(along_y ? std::max(line, 0) * n + column : std::max(line, 0) * n + row, true);
}

bool MenuFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  // The child gets the key first unless it is its own focus frame. Then every item sees it, and
  // the key counts as handled if either used it.
  bool handled = GetChild() && !IsFocusFrame(GetChild()) && GetChild()->OnKeyEvent(event, gained_focus);
  int selection = GetSelection();
  bool confirmed = is_confirmed_;
  bool items_handled = false;
  Pass([&](GuiMenuItem* item, int i, int* action) {
    if (item->OnKeyEvent(i == selection, confirmed, event, action)) items_handled = true;
  });
  handled = handled || items_handled;
  // A confirmed menu keeps every key.
  if (is_confirmed_ || handled) return true;

  Input* input = GetInput();
  int mouse_x = input ? input->GetMouseX() : -1, mouse_y = input ? input->GetMouseY() : -1;
  if (last_mouse_x_ == -1 && last_mouse_y_ == -1) {
    last_mouse_x_ = mouse_x;
    last_mouse_y_ = mouse_y;
  }
  int p = ItemAt(mouse_x, mouse_y);
  // In mouse mode 1 the item under the pointer is selected, but only after the pointer moves.
  if (mouse_mode_ == 1 && p >= 0 && (mouse_x != last_mouse_x_ || mouse_y != last_mouse_y_)) {
    last_mouse_x_ = mouse_x;
    last_mouse_y_ = mouse_y;
    Select(p, true);
  }
  if (!IsPressKind(event.type)) return handled;

  const DummyMenuFrame* dummy = Dummy();
  int n = dummy->GetItemsPerLine(), last = GetNumItems() - 1;
  selection = GetSelection();
  int row_step = dummy->IsRowMajor() ? n : 1, column_step = dummy->IsRowMajor() ? 1 : n;
  // move returns false when the old selection is already at the end it moves toward. That leaves
  // the key unhandled, so it can pass on. For example, Up on item 0 is unhandled, while Up on item
  // 1 clamps to 0 and is handled.
  auto move = [&](int step, bool back) {
    Select(selection + step, true);
    return back ? selection != 0 : selection != last;
  };
  if (event.HasKey(kGuiKeyUp))
    handled = move(-row_step, true);
  else if (event.HasKey(kGuiKeyDown))
    handled = move(row_step, false);
  else if (event.HasKey(kGuiKeyRight))
    handled = move(column_step, false);
  else if (event.HasKey(kGuiKeyLeft))
    handled = move(-column_step, true);
  // Paging is handled unless the selection was already at the end it pages toward, like the arrow
  // keys.
  if (!handled && (event.HasKey(kGuiKeyPageUp) || event.HasKey(kGuiKeyPageLeft))) {
    Page(false);
    handled = selection != 0;
  } else if (!handled && (event.HasKey(kGuiKeyPageDown) || event.HasKey(kGuiKeyPageRight))) {
    Page(true);
    handled = selection != last;
  }
  if (!handled && event.HasKey(kGuiKeyConfirm) && GetNumItems() > 0) {
    handled = true;
    SetIsConfirmed(true);
  }
  // A click on a new item, or one that just gave focus, only selects it. A second click on the
  // selected item confirms it. Repeats never count.
  if (!handled && event.HasKey(kGuiKeyPrimaryClick) && event.type != KeyEvent::kRepeat && p >= 0 &&
      mouse_mode_ != 0) {
    handled = true;
    if (p != GetSelection() || gained_focus)
      Select(p, true);
    else
      SetIsConfirmed(true);
  }
  char ch = input && !event.keys.empty() ? input->GetAsciiValue(event.keys.front()) : 0;
  // Printable ASCII extends the prefix, and the first item whose text starts with it is selected,
  // case-sensitively. For example, with items apple, banana and blue, b selects banana and bl
  // selects blue. A longer prefix that matches nothing is kept and the key swallowed; an unmatched
  // single letter is dropped and left unhandled.
  if (!handled && ch >= 32 && ch <= 126) {
    typed_prefix_ += ch;
    int found = -1;
    for (int i = 0; i < GetNumItems() && found < 0; i++)
      if (items_[i].item->GetText().compare(0, typed_prefix_.size(), typed_prefix_) == 0) found = i;
    if (found >= 0) {
      Select(found, true);
      handled = true;
      typed_prefix_timer_ = kTypeAheadMs;
    } else if (typed_prefix_.size() > 1) {
      handled = true;
      typed_prefix_timer_ = kTypeAheadMs;
    } else {
      typed_prefix_.clear();
    }
  }
  return handled;
}
