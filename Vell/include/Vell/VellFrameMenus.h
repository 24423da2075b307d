// VellFrameMenus: menus. A grid of items, one of them selected; the selection moves with the GUI direction and
// page keys, the mouse, or by typing the first letters of an item, and the confirm key or a click confirms the
// selected item, which then has the keys until it ends the confirmation: a key item waits for a key, a string or
// integer item opens a prompt, a selection item steps to its next choice. MenuFrame holds the items and the
// logic; its child DummyMenuFrame lays out one cell per item and draws the selection through a MenuView.
#pragma once

#include <string>
#include <vector>

#include "Vell/FrameStyle.h"
#include "Vell/Input.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellFramePrompts.h"

class TextFrame;

// ---------------------------------------------------------------------------------------------------------------
// View family

class MenuView : public FrameView {
 public:
  // The items' labels.
  virtual const TextStyle& GetTextStyle() = 0;
  // The items' values and their prompts.
  virtual TextPromptView* GetTextPromptView() = 0;
  virtual void GetItemPadding(int rec_width, int rec_height, int* left, int* top, int* right, int* bottom) = 0;
  // Draws the selection (its rectangle is (-1, -1, -1, -1) without items) and the visible items.
  virtual void Render(int x1, int y1, int x2, int y2, int selection_x1, int selection_y1, int selection_x2,
                      int selection_y2, bool is_in_focus, const std::vector<const VellFrame*>& visible_items) = 0;

 protected:
  MenuView() : FrameView(ViewFamily::kMenu) {}
};

// The style's default menu view (null before InitDefaultFrameStyle).
MenuView* GetDefaultMenuView();

// ---------------------------------------------------------------------------------------------------------------
// Items

// What an item asks of its menu after a call.
enum MenuItemAction {
  kMenuNoAction = 0,
  kMenuSelect = 1,            // select this item
  kMenuSelectAndShow = 2,     // select it and bring it into view
  kMenuSelectAndConfirm = 3,  // select it and confirm it
  kMenuEndConfirmation = 4,   // end the confirmation (this item must be the confirmed one)
};

// An item of a menu. Its frame shows it; the item may replace the frame at any time and the menu puts the new
// one in its cell (deleting the old). The menu owns the item and its frames.
class GuiMenuItem {
 public:
  GuiMenuItem(VellFrame* frame, const std::string& text) : frame_(frame), text_(text) {}
  virtual ~GuiMenuItem() = default;
  GuiMenuItem(const GuiMenuItem&) = delete;
  GuiMenuItem& operator=(const GuiMenuItem&) = delete;

  virtual void Think(bool is_selected, bool is_confirmed, int dt, int* action);
  virtual bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action);
  virtual void OnConfirmChange(bool is_selected, bool is_confirmed, int* action);
  virtual void OnSelectionChange(bool is_selected, int* action);

  VellFrame* GetFrame() const { return frame_; }
  // What typing the first letters matches.
  const std::string& GetText() const { return text_; }

 protected:
  VellFrame* frame_;
  std::string text_;
};

// Shows a label and a key's name; confirmed, waits for a key: the cancel key keeps the old one, the clear key
// sets none, any other valid key becomes the item's.
class KeyPromptMenuItem : public GuiMenuItem {
 public:
  KeyPromptMenuItem(const std::string& label, const Key& initial_key, const Key& cancel_key, const Key& clear_key,
                    Key* target, MenuView* view = GetDefaultMenuView());
  bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) override;
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override;
  // Whether a key may be bound; every key here.
  virtual bool IsValidKey(const Key& key) const;
  const Key& GetKey() const { return current_key_; }

 private:
  VellFrame* MakeFrame(bool is_confirmed) const;
  std::string label_;
  Key cancel_key_, clear_key_, current_key_;
  Key* target_;
  MenuView* view_;
};

// Shows a label and a text; confirmed, opens a string prompt: Enter keeps the edited text, Escape drops it.
class StringPromptMenuItem : public GuiMenuItem {
 public:
  StringPromptMenuItem(const std::string& label, const std::string& initial_text, int max_length,
                       std::string* target, MenuView* view = GetDefaultMenuView());
  bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) override;
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override;
  const std::string& GetValue() const { return current_; }
  // The open prompt, null while the item is not confirmed.
  StringPromptFrame* GetPrompt() const { return prompt_; }

 private:
  VellFrame* MakeFrame(bool is_confirmed);
  std::string label_, current_;
  int max_length_;
  std::string* target_;
  StringPromptFrame* prompt_ = nullptr;
  MenuView* view_;
};

// Shows a label and a number; confirmed, opens an integer prompt: Enter keeps the edited value, Escape drops it.
class IntegerPromptMenuItem : public GuiMenuItem {
 public:
  IntegerPromptMenuItem(const std::string& label, int initial_value, int min_value, int max_value, int* target,
                        MenuView* view = GetDefaultMenuView());
  bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) override;
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override;
  int GetValue() const { return current_; }
  IntegerPromptFrame* GetPrompt() const { return prompt_; }

 private:
  VellFrame* MakeFrame(bool is_confirmed);
  std::string label_;
  int current_, min_value_, max_value_;
  int* target_;
  IntegerPromptFrame* prompt_ = nullptr;
  MenuView* view_;
};

// Shows a label and one of its choices; confirming steps to the next choice (and ends the confirmation).
class StringSelectMenuItem : public GuiMenuItem {
 public:
  StringSelectMenuItem(const std::string& label, const std::vector<std::string>& choices, int initial_index,
                       int* target, MenuView* view = GetDefaultMenuView());
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override;
  int GetIndex() const { return index_; }

 private:
  std::vector<std::string> choices_;
  TextFrame* value_frame_;
  int index_;
  int* target_;
};

// ---------------------------------------------------------------------------------------------------------------
// Frames

// Lays out one cell per item in a grid and draws the selection.
class DummyMenuFrame : public MultiParentFrame {
 public:
  // Asks to show an item's cell.
  class ItemPing : public Ping {
   public:
    ItemPing(DummyMenuFrame* menu, int item_index, bool center_it) : Ping(menu, center_it), item(item_index) {}
    void GetCoords(int* x1, int* y1, int* x2, int* y2) const override;
    int item;
  };

  // items_per_line: columns of a row-major menu, rows of a column-major one.
  DummyMenuFrame(int items_per_line, bool is_row_major, MenuView* view);
  std::string GetType() const override { return "DummyMenuFrame"; }
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

  // Adding and removing keep the selection on its item.
  void AddItemFrame(VellFrame* frame, int index);
  // Returns the old frame.
  VellFrame* SetItemFrame(int index, VellFrame* frame);
  // Deletes the old frame.
  void ReplaceItemFrame(int index, VellFrame* frame);
  VellFrame* RemoveItemFrame(int index);
  VellFrame* GetItemFrame(int index) const { return GetChild(item_ids_[index]); }
  // Clamped to the items.
  void SetSelection(int index);
  int GetSelection() const { return selection_; }
  int GetNumItems() const { return (int)item_ids_.size(); }
  int GetItemsPerLine() const { return items_per_line_; }
  bool IsRowMajor() const { return is_row_major_; }
  int GetCellWidth() const { return cell_width_; }
  int GetCellHeight() const { return cell_height_; }
  // The item's column and row.
  void GetCell(int item, int* column, int* row) const;
  int GetNumColumns() const;
  int GetNumRows() const;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  std::vector<ListId> item_ids_;
  int items_per_line_;
  bool is_row_major_;
  int selection_ = 0;
  int item_padding_[4] = {0, 0, 0, 0};
  int cell_width_ = 0, cell_height_ = 0;
  MenuView* view_;
};

class MenuFrame : public SingleParentFrame {
 public:
  // Makes the frame each item's cell shows.
  class ItemBorderFactory {
   public:
    virtual ~ItemBorderFactory() = default;
    virtual VellFrame* MakeBorder(VellFrame* container) = 0;
  };
  // Width and height modes: 0 exactly, 1 at least, 2 at most as large as the cell offers; anything else leaves
  // the item its own size. Then a fixed padding and a padding as a fraction of the window's smaller side.
  class BasicItemBorderFactory : public ItemBorderFactory {
   public:
    BasicItemBorderFactory(int padding = 0, float scaling_padding = 0, int horz_mode = -1, int vert_mode = -1)
        : padding_(padding), scaling_padding_(scaling_padding), horz_mode_(horz_mode), vert_mode_(vert_mode) {}
    VellFrame* MakeBorder(VellFrame* container) override;

   private:
    int padding_;
    float scaling_padding_;
    int horz_mode_, vert_mode_;
  };

  // Mouse modes: 0 ignores the mouse; 1 selects the item under the pointer when it moves, and clicks work;
  // anything else: clicks only.
  MenuFrame(int items_per_line, bool is_row_major, MenuView* view = GetDefaultMenuView(), int mouse_mode = 1);
  ~MenuFrame() override;
  std::string GetType() const override { return "MenuFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;

  // The menu takes the item. The selection stays on its item, confirmed or not.
  void AddItem(GuiMenuItem* item, int index);
  void AddItem(GuiMenuItem* item) { AddItem(item, GetNumItems()); }
  // Not the confirmed item. The selection stays on its item; removing the selected one selects the next.
  void RemoveItem(int index);
  // The menu takes the factory and gives every item a new cell.
  void SetItemBorderFactory(ItemBorderFactory* factory);
  void SetSelection(int index);
  // Confirming takes the focus for the menu's focus frame: the menu must have items and be inside a focus frame
  // in a window (otherwise a fatal assertion).
  void SetIsConfirmed(bool is_confirmed);
  bool IsConfirmed() const { return is_confirmed_; }
  int GetSelection() const { return Dummy()->GetSelection(); }
  int GetNumItems() const { return (int)items_.size(); }
  GuiMenuItem* GetItem(int index) const { return items_[index].item; }
  const std::string& GetTypedPrefix() const { return typed_prefix_; }
  DummyMenuFrame* Dummy() const { return static_cast<DummyMenuFrame*>(GetChild()); }

 private:
  struct Entry {
    GuiMenuItem* item;
    EditableSingleParentFrame* container;
  };
  // Calls every item, then re-seats replaced frames and applies the actions in item order.
  template <typename Call>
  void Pass(Call call);
  void Select(int index, bool ping);
  void Page(bool forward);
  // The item under the pointer, or -1.
  int ItemAt(int x, int y) const;

  ItemBorderFactory* item_border_factory_;
  std::vector<Entry> items_;
  int mouse_mode_;
  bool is_confirmed_ = false;
  int last_mouse_x_ = -1, last_mouse_y_ = -1;
  std::string typed_prefix_;
  int typed_prefix_timer_ = 0;
};
