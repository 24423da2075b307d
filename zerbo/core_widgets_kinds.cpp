// core_widgets_kinds: each kind of script widget, built from the library's frames with views of its own (so a
// widget's colours are its own), and what it reports to its script.
#include <epoxy/gl.h>

#include <stdexcept>

#include "Vell/DefaultViews.h"
#include "Vell/FrameStyle.h"
#include "Vell/OpenGl.h"
#include "Vell/System.h"
#include "Vell/VellFrameButtons.h"
#include "Vell/VellFrameDecorations.h"
#include "Vell/VellFrameMenus.h"
#include "Vell/VellFramePrompts.h"
#include "Vell/VellFrameScrolling.h"
#include "Vell/VellFrameText.h"
#include "core_widgets.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

// Sliders and prompts take the width they are offered: alone on the screen that would be the window's.
constexpr float kFieldWidth = 0.3f;
// Between the widgets of a row or a column, as a fraction of the window's height.
constexpr float kLayoutSpacing = 0.01f;
// A scrolling text's box: its border, then a margin around the text.
constexpr int kTextBoxInset = 3;
// Inside a window, around its content: a fraction of the window's smaller side.
constexpr float kWindowMargin = 0.012f;

// Label colour of every new button until a SetColors "text" entry replaces it on the button's text
// frame.
const Color kButtonText(0, 0, 0.25f, 1);
// Starting base colour of labels and scrolling texts; SetColors "text" replaces it and their
// Rebuild makes a new frame with it.
const Color kBlack(0, 0, 0, 1);

// Every kind's text, menu and window views take their font from here, so all widgets start in the
// default text style's font.
Font* MainFont() { return GetDefaultTextStyle().font; }

// The colours of a SetColors table that this kind knows, in the table's order.
template <class Apply>
void ForColors(const WidgetColors& colors, Apply apply) {
  // Entries are applied in the table's order, so with a key given twice the later colour wins;
  // each caller's if-chain has no final else, so keys a kind does not know are passed over without
  // an error.
  for (const WidgetColor& c : colors) apply(c.key, c.color);
}

}  // namespace

// ---- Frames of the kinds --------------------------------------------------------------------------------------

// A button that tells its widget about each click: the button goes up with a click in the event that releases
// it.
class ClickButtonFrame : public ButtonFrame {
 public:
  // owner_ is the script widget that each click is reported to.
  ClickButtonFrame(VellFrame* content, ButtonView* view, ScriptWidget* owner) : ButtonFrame(content, view), owner_(owner) {}
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override {
    // Taken before the base class handles the event, so a report needs the button to be down
    // before this event and up after it: one kPressed per release, never on the press or on later
    // events.
    const bool was_down = IsDown();
    const bool handled = ButtonFrame::OnKeyEvent(event, gained_focus);
    // A press carries no value (0) and no text.
    if (was_down && !IsDown() && WasClicked()) owner_->Report({WidgetEvent::kPressed, 0, {}});
    return handled;
  }

 private:
  ScriptWidget* owner_;
};

// A menu item that is only a label: confirming it tells the menu, and the confirmation ends at once.
class LabelMenuItem : public GuiMenuItem {
 public:
  LabelMenuItem(TextFrame* frame, const std::string& text, ScriptMenu* owner) : GuiMenuItem(frame, text), owner_(owner) {}
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override {
    // Only a change that leaves the item both selected and confirmed is reported; deselections and
    // other changes return without touching the action.
    if (!is_selected || !is_confirmed) return;
    owner_->OnConfirmed();
    *action = kMenuEndConfirmation;
  }

 private:
  ScriptMenu* owner_;
};

// A menu whose single click only selects: a double click (or the confirm key) confirms. Without this a click on
// the selected item would confirm it, and the second click of a double click would confirm it again.
class ScriptMenuFrame : public MenuFrame {
 public:
  ScriptMenuFrame(int columns, MenuView* view) : MenuFrame(columns, true, view, 2) {}
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override {
    // Only a primary-click press on a menu that is not confirmed is taken here; other keys, and
    // clicks that land on no item, go to MenuFrame as usual.
    if (event.type == KeyEvent::kPress && event.HasKey(kGuiKeyPrimaryClick) && !IsConfirmed()) {
      const int item = ItemUnderPointer();
      if (item >= 0) {
        // A click on the item already selected is still consumed, so it neither confirms nor
        // reaches MenuFrame.
        if (item != GetSelection()) SetSelection(item);
        return true;
      }
    }
    return MenuFrame::OnKeyEvent(event, gained_focus);
  }

 private:
  // Maps the pointer to an item index through the dummy frame's cell grid, or -1 when there is no
  // input, the cells have no size yet (which also keeps the divisions below from dividing by
  // zero), or the pointer is not visible.
  int ItemUnderPointer() const {
    const Input* input = GetInput();
    const DummyMenuFrame* dummy = Dummy();
    if (input == nullptr || dummy->GetCellWidth() <= 0 || dummy->GetCellHeight() <= 0) return -1;
    const int x = input->GetMouseX(), y = input->GetMouseY();
    if (!IsPointVisible(x, y)) return -1;
    // Example: dummy at (100, 50) with 80 by 20 cells and the pointer at (270, 95) gives column
    // 170/80 = 2 and row 45/20 = 2; with 3 items per line that is item 2 + 2*3 = 8.
    const int column = (x - dummy->GetX()) / dummy->GetCellWidth(), row = (y - dummy->GetY()) / dummy->GetCellHeight();
    const int item = column + row * dummy->GetItemsPerLine();
    // Without the column check a point right of the last column would land on an item of the next
    // row; item 8 above counts only if the menu has more than 8 items.
    return column < dummy->GetItemsPerLine() && item < GetNumItems() ? item : -1;
  }
};

// ---- Button ---------------------------------------------------------------------------------------------------

ScriptButton::ScriptButton(const std::string& label) : view_(new DefaultButtonView) {
  // text_ is kept so SetText, SetTextSize and SetColors reach the label inside the button.
  text_ = new TextFrame(label, TextStyle(kButtonText, kDefaultTextSize, MainFont(), 0));
  auto* width = new WidthFrame(text_, 0);
  auto* button = new ClickButtonFrame(width, view_, this);
  // From the inside out: label, width frame, clicking button, then the focus frame the widget
  // hands to the layer.
  SetFrames(new WidgetFocusFrame(button, this), button, width);
}

ScriptButton::~ScriptButton() { Destroy(); }

// Pointers are nulled after the delete so the widget keeps no pointer to a freed view.
void ScriptButton::ReleaseViews() {
  delete view_;
  view_ = nullptr;
}

void ScriptButton::SetTextSize(float size) {
  // The size is checked before the label changes, so a refused size leaves it as it was.
  CheckTextSize(size);
  text_->SetTextSize(size);
}

// "text" goes to the label frame; the other keys go to this button's own view.
void ScriptButton::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  ForColors(colors, [this](const std::string& key, const Color& color) {
    if (key == "text") text_->SetColor(color);
    else if (key == "face") view_->face = color;
    else if (key == "pressed") view_->pressed_face = color;
    else if (key == "border") view_->border = color;
    else if (key == "highlight") view_->highlight = color;
    else if (key == "shadow") view_->shadow = color;
    else if (key == "focus") view_->focus = color;
  });
}

void ScriptButton::SetText(const std::string& text) {
  CheckAlive("SetText");
  text_->SetText(text);
}

std::string ScriptButton::GetText() const {
  CheckAlive("GetText");
  return text_->GetText();
}

// ---- Slider ---------------------------------------------------------------------------------------------------

ScriptSlider::ScriptSlider(int total, int tab)
    : arrow_view_(new DefaultArrowView), button_view_(new DefaultButtonView),
      view_(new DefaultSliderView(arrow_view_, button_view_)) {
  // reported_ below is read back from this slider after it is built, not taken from the arguments.
  slider_ = new SliderFrame(false, tab, total, 0, view_);
  auto* width = new WidthFrame(slider_, kFieldWidth);
  SetFrames(new WidgetFocusFrame(width, this), slider_, width);
  // Starting reported_ at the current tab means the first Poll reports only a move made after
  // construction.
  reported_ = slider_->GetTabPosition();
}

ScriptSlider::~ScriptSlider() { Destroy(); }

// The slider view, which was made with the arrow and button views, is deleted before them.
void ScriptSlider::ReleaseViews() {
  delete view_;
  delete button_view_;
  delete arrow_view_;
  view_ = nullptr;
  button_view_ = nullptr;
  arrow_view_ = nullptr;
}

// The focus mark is the button view's focus colour, so a SetColors "focus" entry changes it.
const Color* ScriptSlider::GetFocusMark() const { return &button_view_->focus; }

void ScriptSlider::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  ForColors(colors, [this](const std::string& key, const Color& color) {
    if (key == "track") view_->track = color;
    else if (key == "tab") view_->tab_face = color;
    else if (key == "border") view_->track_border = view_->tab_border = button_view_->border = color;
    else if (key == "highlight") view_->tab_highlight = button_view_->highlight = color;
    else if (key == "shadow") view_->tab_shadow = button_view_->shadow = color;
    else if (key == "face") button_view_->face = color;
    else if (key == "pressed") button_view_->pressed_face = color;
    else if (key == "arrow") arrow_view_->color = color;
    else if (key == "focus") button_view_->focus = color;
  });
}

// Compares with the last reported position, so several moves between two polls give a single
// kMoved carrying the latest position.
void ScriptSlider::Poll() {
  const int position = slider_->GetTabPosition();
  if (position == reported_) return;
  reported_ = position;
  Report({WidgetEvent::kMoved, position, {}});
}

int ScriptSlider::GetPosition() const {
  CheckAlive("GetPosition");
  return slider_->GetTabPosition();
}

void ScriptSlider::SetPosition(int position) {
  CheckAlive("SetPosition");
  slider_->SetTabPosition(position);
  // Read back from the slider instead of storing the argument, so reported_ matches whatever
  // position the slider keeps and the script's own change is never reported as a move.
  reported_ = slider_->GetTabPosition();
}

// ---- Prompts --------------------------------------------------------------------------------------------------

ScriptPromptBase::ScriptPromptBase()
    : text_view_(new DefaultTextPromptView(MainFont())), box_view_(new DefaultInputBoxView) {}

ScriptPromptBase::~ScriptPromptBase() { Destroy(); }

// As the library's prompt widgets: an input box around one pixel of padding around the prompt, which takes the
// width the box is offered and scrolls inside it.
void ScriptPromptBase::Build(VellFrame* prompt, TextFrame* text) {
  // text_ is the prompt's shown text frame, kept so SetTextSize and SetColors reach it.
  text_ = text;
  // From the inside out: prompt, exact-width frame, one pixel of padding on each side, then the
  // input box drawn with box_view_.
  auto* box = new InputBoxFrame(new PaddedFrame(new ExactWidthFrame(prompt, kRecommended), 1, 1, 1, 1), box_view_);
  auto* width = new WidthFrame(box, kFieldWidth);
  SetFrames(new WidgetFocusFrame(width, this), box, width);
}

void ScriptPromptBase::ReleaseViews() {
  delete text_view_;
  delete box_view_;
  text_view_ = nullptr;
  box_view_ = nullptr;
}

// The size goes to both the text view's style and the text frame already showing.
void ScriptPromptBase::SetTextSize(float size) {
  CheckTextSize(size);
  text_view_->text_style.size = size;
  text_->SetTextSize(size);
}

void ScriptPromptBase::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  ForColors(colors, [this](const std::string& key, const Color& color) {
    // "text" sets both the view's style and the shown frame, like SetTextSize.
    if (key == "text") {
      text_view_->text_style.color = color;
      text_->SetColor(color);
    } else if (key == "background") {
      box_view_->background = color;
    } else if (key == "border") {
      box_view_->border = color;
    } else if (key == "cursor") {
      text_view_->cursor = color;
    } else if (key == "selection") {
      text_view_->selection = color;
    }
  });
}

ScriptStringPrompt::ScriptStringPrompt(const std::string& text, int max_length) {
  // The frame draws with this widget's text view, so its colour and size changes stay with this
  // prompt.
  prompt_ = new StringPromptFrame(text, max_length, GetTextView());
  // The dummy's text frame is what Build stores as text_.
  Build(prompt_, prompt_->Dummy()->GetTextFrame());
  // Taken from the frame, not from the argument, so the first Poll reports only the player's
  // edits.
  reported_ = prompt_->GetText();
}

void ScriptStringPrompt::Poll() {
  if (prompt_->GetText() == reported_) return;
  reported_ = prompt_->GetText();
  // An edit carries the whole new text and a value of 0.
  Report({WidgetEvent::kEdited, 0, reported_});
}

std::string ScriptStringPrompt::GetText() const {
  CheckAlive("GetText");
  return prompt_->GetText();
}

void ScriptStringPrompt::SetText(const std::string& text) {
  CheckAlive("SetText");
  prompt_->SetText(text);
  // Read back so a script's own SetText is not reported as an edit on the next Poll.
  reported_ = prompt_->GetText();
}

ScriptIntegerPrompt::ScriptIntegerPrompt(int value, int min_value, int max_value) {
  // The limits go to the frame; reported_ below is the value the frame holds after construction.
  prompt_ = new IntegerPromptFrame(value, min_value, max_value, GetTextView());
  Build(prompt_, prompt_->Dummy()->GetTextFrame());
  reported_ = prompt_->GetValue();
}

void ScriptIntegerPrompt::Poll() {
  if (prompt_->GetValue() == reported_) return;
  reported_ = prompt_->GetValue();
  // A change carries the new value and no text.
  Report({WidgetEvent::kValueChanged, reported_, {}});
}

int ScriptIntegerPrompt::GetValue() const {
  CheckAlive("GetValue");
  return prompt_->GetValue();
}

void ScriptIntegerPrompt::SetValue(int value) {
  CheckAlive("SetValue");
  prompt_->SetValue(value);
  // Read back from the frame so the script's own SetValue is not reported back as a change.
  reported_ = prompt_->GetValue();
}

// ---- Menu -----------------------------------------------------------------------------------------------------

ScriptMenu::ScriptMenu(const std::vector<std::string>& items, int columns)
    : items_(items), view_(new DefaultMenuView(MainFont())) {
  // items_ keeps the labels in the same order as the menu items, which OnConfirmed indexes by the
  // menu's selection.
  menu_ = new ScriptMenuFrame(columns, view_);
  for (const std::string& item : items_) {
    texts_.push_back(new TextFrame(item, view_->text_style));
    // Each item gets a text frame of its own; texts_ keeps them so size and colour changes reach
    // every label.
    menu_->AddItem(new LabelMenuItem(texts_.back(), item, this));
  }
  auto* width = new WidthFrame(menu_, 0);
  SetFrames(new WidgetFocusFrame(width, this), menu_, width);
}

ScriptMenu::~ScriptMenu() { Destroy(); }

void ScriptMenu::ReleaseViews() {
  // Only the list of label pointers is cleared here.
  texts_.clear();
  // The menu view made a text-prompt view of its own, which the style would otherwise keep until it ends.
  delete view_->GetTextPromptView();
  delete view_;
  view_ = nullptr;
}

// A menu of a set width stretches its cells across it; the labels stay at their cells' left.
void ScriptMenu::SetWidth(float fraction) {
  ScriptWidget::SetWidth(fraction);
  // Applied after the base width so the cells are stretched across the width just set.
  menu_->SetItemBorderFactory(new MenuFrame::BasicItemBorderFactory(0, 0, 1, -1));
}

void ScriptMenu::SetTextSize(float size) {
  CheckTextSize(size);
  // The size goes to the view's style and to each existing label.
  view_->text_style.size = size;
  for (TextFrame* text : texts_) text->SetTextSize(size);
}

void ScriptMenu::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  ForColors(colors, [this](const std::string& key, const Color& color) {
    if (key == "text") {
      view_->text_style.color = color;
      for (TextFrame* text : texts_) text->SetColor(color);
    } else if (key == "selection") {
      view_->selection = color;
    } else if (key == "selection_unfocused") {
      view_->unfocused_selection = color;
    }
  });
}

int ScriptMenu::GetSelection() const {
  CheckAlive("GetSelection");
  // Scripts count from 1: the menu's selection 0 is returned as 1.
  return menu_->GetSelection() + 1;
}

void ScriptMenu::SetSelection(int index) {
  CheckAlive("SetSelection");
  // For a menu of 3 items, 1 to 3 are accepted; 0 or 4 throws out_of_range naming the range.
  if (index < 1 || index > GetNumItems())
    throw std::out_of_range("Menu_Make:SetSelection: item " + std::to_string(index) + " is not from 1 to " +
                            std::to_string(GetNumItems()));
  menu_->SetSelection(index - 1);
}

void ScriptMenu::OnConfirmed() {
  const int index = menu_->GetSelection();
  // Reports the 1-based index with the label it was built with; confirming the second item of
  // {"a", "b"} reports 2 and "b".
  Report({WidgetEvent::kConfirmed, index + 1, items_[size_t(index)]});
}

// ---- Label ----------------------------------------------------------------------------------------------------

ScriptLabel::ScriptLabel(const std::string& markup) : markup_(markup), color_(kBlack), size_(kDefaultTextSize) {
  // The holder lets Rebuild swap in a new text frame without rebuilding the frames around it.
  text_ = new FancyTextFrame(markup_, TextStyle(color_, size_, MainFont(), 0));
  holder_ = new EditableSingleParentFrame(text_);
  auto* width = new WidthFrame(holder_, 0);
  SetFrames(new WidgetFrame(width, this), text_, width);
}

// A marked-up frame keeps the style it was made with: another base colour or size is another frame.
void ScriptLabel::Rebuild() {
  // Built from the current markup_, color_ and size_, so a rebuild keeps the text last set.
  text_ = new FancyTextFrame(markup_, TextStyle(color_, size_, MainFont(), 0));
  holder_->SetChild(text_);
  // The widget's visual frame is moved to the new text frame.
  SetVisual(text_);
}

void ScriptLabel::SetTextSize(float size) {
  CheckTextSize(size);
  size_ = size;
  Rebuild();
}

void ScriptLabel::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  bool changed = false;
  // changed makes one Rebuild after the whole table, however many "text" entries it has; a table
  // without "text" leaves the frame as it is.
  ForColors(colors, [&](const std::string& key, const Color& color) {
    if (key == "text") {
      color_ = color;
      changed = true;
    }
  });
  if (changed) Rebuild();
}

void ScriptLabel::SetText(const std::string& markup) {
  CheckAlive("SetText");
  // markup_ is stored as well, so a later Rebuild uses the new text and GetText returns the markup
  // rather than what is shown.
  markup_ = markup;
  text_->SetText(markup);
}

std::string ScriptLabel::GetText() const {
  CheckAlive("GetText");
  return markup_;
}

// ---- Scrolling text -------------------------------------------------------------------------------------------

ScriptScrollingText::ScriptScrollingText(const std::string& markup, float width, float height)
    : markup_(markup), color_(kBlack), size_(kDefaultTextSize), box_view_(new DefaultInputBoxView),
      arrow_view_(new DefaultArrowView), button_view_(new DefaultButtonView),
      slider_view_(new DefaultSliderView(arrow_view_, button_view_)) {
  text_ = new FancyTextFrame(markup_, true, 0.0f, TextStyle(color_, size_, MainFont(), 0));
  holder_ = new EditableSingleParentFrame(text_);
  // The scrolling frame holds the holder, so Rebuild's new text frame appears inside the same
  // scroll area.
  auto* scroller = new UnfocusableScrollingFrame(holder_, slider_view_);
  // The input box pads by one pixel; two more keep the text off its border.
  box_ = new BoxSizeFrame(new PaddedFrame(scroller, 2, 2, 2, 2), width, height, kTextBoxInset);
  auto* box = new InputBoxFrame(box_, box_view_);
  SetFrames(new WidgetFocusFrame(box, this), box, nullptr);
}

ScriptScrollingText::~ScriptScrollingText() { Destroy(); }

// The slider view is deleted before the arrow and button views it was made with, and the box view
// last.
void ScriptScrollingText::ReleaseViews() {
  delete slider_view_;
  delete button_view_;
  delete arrow_view_;
  delete box_view_;
  slider_view_ = nullptr;
  button_view_ = nullptr;
  arrow_view_ = nullptr;
  box_view_ = nullptr;
}

void ScriptScrollingText::Rebuild() {
  text_ = new FancyTextFrame(markup_, true, 0.0f, TextStyle(color_, size_, MainFont(), 0));
  // Only the holder's child changes; the scroller and box around it stay.
  holder_->SetChild(text_);
}

void ScriptScrollingText::SetWidth(float fraction) {
  ScriptWidget::SetWidth(fraction);
  // Both the base widget and the box take the width.
  box_->SetWidth(fraction);
}

void ScriptScrollingText::SetTextSize(float size) {
  CheckTextSize(size);
  size_ = size;
  Rebuild();
}

void ScriptScrollingText::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  bool changed = false;
  ForColors(colors, [&](const std::string& key, const Color& color) {
    if (key == "text") {
      color_ = color;
      changed = true;
    } else if (key == "background") {
      box_view_->background = color;
    } else if (key == "border") {
      box_view_->border = color;
      // "border" colours the box and the scroll bar's track, tab and buttons alike.
      slider_view_->track_border = slider_view_->tab_border = button_view_->border = color;
    } else if (key == "track") {
      slider_view_->track = color;
    } else if (key == "tab") {
      slider_view_->tab_face = color;
    } else if (key == "face") {
      button_view_->face = color;
    } else if (key == "arrow") {
      arrow_view_->color = color;
    }
  });
  // As in the label, one Rebuild after the table and only if "text" was in it.
  if (changed) Rebuild();
}

void ScriptScrollingText::SetText(const std::string& markup) {
  CheckAlive("SetText");
  markup_ = markup;
  // markup_ is stored so GetText and later rebuilds use the new text.
  text_->SetText(markup);
}

std::string ScriptScrollingText::GetText() const {
  CheckAlive("GetText");
  return markup_;
}

// ---- Rows, columns and windows --------------------------------------------------------------------------------

ScriptRow::ScriptRow(const std::vector<ScriptWidget*>& widgets) {
  auto* row = new RowFrame(int(widgets.size()));
  // Each widget becomes the cell at column i of the single row, in the order given.
  for (size_t i = 0; i < widgets.size(); ++i) row->GetTable()->SetCell(int(i), 0, Adopt(widgets[i]));
  // Only the horizontal spacing is set: a row's widgets are kept apart side by side.
  row->GetTable()->SetPadding(kLayoutSpacing, 0);
  auto* width = new WidthFrame(row, 0);
  SetFrames(new WidgetFrame(width, this), row, width);
}

ScriptColumn::ScriptColumn(const std::vector<ScriptWidget*>& widgets) {
  auto* column = new ColFrame(int(widgets.size()));
  // Each widget becomes the cell at row i of the single column, and the spacing below is vertical
  // only.
  for (size_t i = 0; i < widgets.size(); ++i) column->GetTable()->SetCell(0, int(i), Adopt(widgets[i]));
  column->GetTable()->SetPadding(0, kLayoutSpacing);
  auto* width = new WidthFrame(column, 0);
  SetFrames(new WidgetFrame(width, this), column, width);
}

ScriptWindow::ScriptWindow(const std::string& title, ScriptWidget* content) : view_(new DefaultWindowView(MainFont())) {
  auto* width = new WidthFrame(Adopt(content), 0);
  // The margin is the same on all four sides.
  auto* margin = new ScalingPaddedFrame(width, kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
  window_ = new WindowFrame(margin, title, view_);
  SetFrames(new WidgetFrame(window_, this), window_, width);
}

ScriptWindow::~ScriptWindow() { Destroy(); }

void ScriptWindow::ReleaseViews() {
  delete view_;
  view_ = nullptr;
}

void ScriptWindow::SetTextSize(float size) {
  // The layout's text size is set first, then the window's title is given the same size.
  ScriptLayout::SetTextSize(size);
  window_->GetTitle()->SetTextSize(size);
}

void ScriptWindow::SetColors(const WidgetColors& colors) {
  // The whole table goes to ScriptLayout::SetColors first; the keys below are the ones for the
  // title and window view.
  ScriptLayout::SetColors(colors);
  ForColors(colors, [this](const std::string& key, const Color& color) {
    if (key == "title") window_->GetTitle()->SetColor(color);
    else if (key == "interior") view_->interior = color;
    else if (key == "light") view_->light = color;
    else if (key == "dark") view_->dark = color;
  });
}
