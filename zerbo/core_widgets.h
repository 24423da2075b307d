// core_widgets: the frame library's widgets for scripts. Buttons, sliders, string and integer prompts, menus,
// labels, scrolling text and the layouts that arrange them (rows, columns, windows), shown in the engine's frame
// tree between the script layer and the performance bar, so focus, key routing, pings and the default views work
// as they do for C++; and dialogs that do not block, modal through a focus layer of their own.
//
// Scripts learn what happened through callbacks. Frames only note events (a click, a confirmed item); the
// engine calls the scripts after each key event and once the window step's input is handled, before the frame
// is laid out and drawn (RunWidgetEvents), never while a frame is in the middle of handling a key, so a callback
// may hide or destroy any widget, its own included.
//
// Widgets belong to the Lua state that made them: a shown widget is kept by the state until it is hidden, a
// widget inside a layout by the layout; one that nothing keeps is destroyed when collected, and all of them go
// with the state (F12). Families: core_widgets.cpp (the common part, the layer, events, the script functions),
// core_widgets_kinds.cpp (each kind of widget), core_widgets_dialogs.cpp (Dialog_Show).
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

#include "Vell/Color.h"
#include "Vell/VellFrameBase.h"

class DefaultArrowView;
class DefaultButtonView;
class DefaultInputBoxView;
class DefaultMenuView;
class DefaultSliderView;
class DefaultTextPromptView;
class DefaultWindowView;
class FancyTextFrame;
class IntegerPromptFrame;
class SliderFrame;
class StringPromptFrame;
class TextFrame;
class WindowFrame;
class ScriptWidget;
class ScriptLayout;
class ScriptMenuFrame;

// ---- Frames the widgets are built from ------------------------------------------------------------------------

// Shared by the two outermost frames of a widget: a disabled widget is drawn under a grey veil.
void DrawDisabledVeil(const VellFrame* visual);

// The outermost frame of a widget that takes no keys (labels, layouts).
class WidgetFrame : public SingleParentFrame {
 public:
  WidgetFrame(VellFrame* content, const ScriptWidget* owner);
  std::string GetType() const override { return "WidgetFrame"; }
  void Render() const override;

 private:
  const ScriptWidget* owner_;
};

// The outermost frame of a widget that takes keys: its focus frame. While the widget is disabled it answers no
// key, no hot key and no click, and the pointer is never over it.
class WidgetFocusFrame : public FocusFrame {
 public:
  WidgetFocusFrame(VellFrame* content, const ScriptWidget* owner);
  std::string GetType() const override { return "WidgetFocusFrame"; }
  void Render() const override;
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  bool IsFocusMagnet(const KeyEvent& event) const override;
  bool IsPointVisible(int x, int y) const override;

 private:
  const ScriptWidget* owner_;
};

// Offers its content a width that is a fraction of the window's width (or passes the recommended width on when
// none is set) and is at least that wide, the content centred in it.
class WidthFrame : public SingleParentFrame {
 public:
  WidthFrame(VellFrame* content, float width);
  std::string GetType() const override { return "WidthFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  // 0: none.
  void SetWidth(float width);

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float fraction_;
  int x_offset_ = 0;
};

// Exactly a fraction of the window's width and height less an inset on every side (what a decoration around it
// adds); the content gets that size offered and sits at the top-left corner.
class BoxSizeFrame : public SingleParentFrame {
 public:
  BoxSizeFrame(VellFrame* content, float width, float height, int inset);
  std::string GetType() const override { return "BoxSizeFrame"; }
  void SetWidth(float width);

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float width_fraction_, height_fraction_;
  int inset_;
};

// A layout's place for one widget: empty (0 by 0) once the widget has left.
class SlotFrame : public EditableSingleParentFrame {
 public:
  explicit SlotFrame(VellFrame* content) : EditableSingleParentFrame(content) {}
  std::string GetType() const override { return "SlotFrame"; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;
};

// Every shown widget and open dialog, in the engine's root tableau above the script layer and below the
// performance bar. It draws its frames with the GL state they are made for and puts the scripts' state back.
class WidgetLayer : public TableauFrame {
 public:
  WidgetLayer() = default;
  ~WidgetLayer() override;
  std::string GetType() const override { return "WidgetLayer"; }
  void Render() const override;
};

// The layer in the running engine (made when the first Lua state registers the widgets); null without one.
WidgetLayer* GetWidgetLayer();

// ---- Widgets --------------------------------------------------------------------------------------------------

// A colour setting of SetColors: which colour, and its value.
struct WidgetColor {
  std::string key;
  Color color;
};
using WidgetColors = std::vector<WidgetColor>;
// Every key SetColors accepts, of any kind; a widget ignores those that are not its kind's.
const std::vector<std::string>& GetWidgetColorKeys();

// What a widget reports to its script.
struct WidgetEvent {
  enum Kind { kPressed, kMoved, kEdited, kValueChanged, kConfirmed };
  Kind kind;
  int number = 0;
  std::string text;
};

class ScriptWidget {
 public:
  ScriptWidget(const ScriptWidget&) = delete;
  ScriptWidget& operator=(const ScriptWidget&) = delete;
  virtual ~ScriptWidget();

  // The Lua-side class: "Button_Make", "Slider_Make", ...
  virtual const char* GetClassName() const = 0;

  bool IsDestroyed() const { return outer_ == nullptr; }
  // Throws std::runtime_error naming the method for a destroyed widget.
  void CheckAlive(const char* method) const;
  // Frees the frames and views. A layout's widgets become loose widgets again (their own scripts may keep
  // them). A second call does nothing.
  void Destroy();

  // Placement: centred at fractions of the window. Shown while a dialog is open, a widget waits for the last
  // dialog to close (it would otherwise join the dialog's modal focus layer).
  void Show(float fx, float fy);
  void Hide();
  bool IsShown() const { return shown_id_ != 0 || waiting_to_show_; }
  ScriptLayout* GetLayout() const { return layout_; }
  // Gives the keyboard focus to the widget (a layout: its first widget that takes keys).
  void Focus();
  // What is drawn, in window pixels, after a layout pass; false when the widget is not in the window.
  bool GetRect(int* x, int* y, int* width, int* height) const;
  void SetEnabled(bool enabled);
  // Enabled, and so is every layout around it: it takes keys and clicks.
  bool IsEnabled() const;
  // Not disabled itself (a disabled layout veils its widgets once).
  bool IsEnabledHere() const { return enabled_; }
  // A fraction of the window's width (0 to 1, above 0): the widget's width, where its kind has one to set.
  virtual void SetWidth(float fraction);
  // A fraction of the window's height: the size of every text of the widget (a layout's widgets included).
  virtual void SetTextSize(float size) = 0;
  virtual void SetColors(const WidgetColors& colors) = 0;

  // The first focus frame of the widget, or null.
  virtual FocusFrame* GetFocusTarget() const;
  // The colour of a mark drawn around the widget while it has the focus, for kinds whose view draws none.
  virtual const Color* GetFocusMark() const { return nullptr; }
  // Notes changes that frames do not report themselves (a slider moved, a prompt edited).
  virtual void Poll() {}
  // Hands an event to the engine's queue; RunWidgetEvents calls the script.
  void Report(WidgetEvent event);

  const VellFrame* GetVisual() const { return visual_; }
  VellFrame* GetOuter() const { return outer_; }
  // A shown widget waiting for the dialogs to close.
  void ShowWaiting();

 protected:
  ScriptWidget();
  // Called once by the kind's constructor: the outermost frame (owned here until the widget is placed), the
  // frame GetRect reports, and the width frame SetWidth sets (or null).
  void SetFrames(VellFrame* outer, const VellFrame* visual, WidthFrame* width);
  // After the frames are gone: the kind frees its views.
  virtual void ReleaseViews() {}
  // Checks the widget and a size for SetTextSize; throws.
  void CheckTextSize(float size) const;
  // The frame GetRect reports, when the kind builds it anew.
  void SetVisual(const VellFrame* visual);
  // A layout lets its widgets go before its own frames are deleted.
  virtual void ReleaseChildren() {}
  WidthFrame* width_frame_ = nullptr;

 private:
  friend class ScriptLayout;
  void Detach();

  VellFrame* outer_ = nullptr;
  const VellFrame* visual_ = nullptr;
  FocusFrame* focus_ = nullptr;
  bool enabled_ = true;
  ListId shown_id_ = 0;
  bool waiting_to_show_ = false;
  float show_x_ = 0.5f, show_y_ = 0.5f;
  ScriptLayout* layout_ = nullptr;
  SlotFrame* slot_ = nullptr;
};

// Button_Make(label, on_press): on_press(button) once per click (mouse, Enter while focused).
class ScriptButton : public ScriptWidget {
 public:
  explicit ScriptButton(const std::string& label);
  ~ScriptButton() override;
  const char* GetClassName() const override { return "Button_Make"; }
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;
  void SetText(const std::string& text);
  std::string GetText() const;

 protected:
  void ReleaseViews() override;

 private:
  TextFrame* text_;
  DefaultButtonView* view_;
};

// Slider_Make(total, tab, on_change): a horizontal slider; positions 0 to total - tab; on_change(slider,
// position) when the user moves it.
class ScriptSlider : public ScriptWidget {
 public:
  ScriptSlider(int total, int tab);
  ~ScriptSlider() override;
  const char* GetClassName() const override { return "Slider_Make"; }
  void SetTextSize(float size) override { CheckTextSize(size); }
  const Color* GetFocusMark() const override;
  void SetColors(const WidgetColors& colors) override;
  void Poll() override;
  int GetPosition() const;
  void SetPosition(int position);

 protected:
  void ReleaseViews() override;

 private:
  SliderFrame* slider_;
  DefaultArrowView* arrow_view_;
  DefaultButtonView* button_view_;
  DefaultSliderView* view_;
  int reported_;
};

// The prompts' common part: the input box, the text style and the views.
class ScriptPromptBase : public ScriptWidget {
 public:
  ~ScriptPromptBase() override;
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;

 protected:
  ScriptPromptBase();
  // The prompt frame, made with GetTextView().
  void Build(VellFrame* prompt, TextFrame* text);
  DefaultTextPromptView* GetTextView() const { return text_view_; }
  void ReleaseViews() override;

 private:
  TextFrame* text_ = nullptr;
  DefaultTextPromptView* text_view_;
  DefaultInputBoxView* box_view_;
};

// StringPrompt_Make(text, max_length, on_change): on_change(prompt, text) after each edit.
class ScriptStringPrompt : public ScriptPromptBase {
 public:
  ScriptStringPrompt(const std::string& text, int max_length);
  const char* GetClassName() const override { return "StringPrompt_Make"; }
  void Poll() override;
  std::string GetText() const;
  void SetText(const std::string& text);

 private:
  StringPromptFrame* prompt_;
  std::string reported_;
};

// IntegerPrompt_Make(value, min, max, on_change): on_change(prompt, value) when the value changes.
class ScriptIntegerPrompt : public ScriptPromptBase {
 public:
  ScriptIntegerPrompt(int value, int min_value, int max_value);
  const char* GetClassName() const override { return "IntegerPrompt_Make"; }
  void Poll() override;
  int GetValue() const;
  void SetValue(int value);

 private:
  IntegerPromptFrame* prompt_;
  int reported_;
};

// Menu_Make(items, columns, on_confirm): on_confirm(menu, index, item) when an item is confirmed (Enter, a
// double click). Indices count from 1.
class ScriptMenu : public ScriptWidget {
 public:
  ScriptMenu(const std::vector<std::string>& items, int columns);
  ~ScriptMenu() override;
  const char* GetClassName() const override { return "Menu_Make"; }
  void SetWidth(float fraction) override;
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;
  // 1 to the number of items.
  int GetSelection() const;
  void SetSelection(int index);
  int GetNumItems() const { return int(items_.size()); }
  // Called by an item as it is confirmed.
  void OnConfirmed();

 protected:
  void ReleaseViews() override;

 private:
  ScriptMenuFrame* menu_;
  std::vector<std::string> items_;
  std::vector<TextFrame*> texts_;
  DefaultMenuView* view_;
};

// Label_Make(markup): marked-up text, wrapped only where the room offered is too narrow.
class ScriptLabel : public ScriptWidget {
 public:
  explicit ScriptLabel(const std::string& markup);
  const char* GetClassName() const override { return "Label_Make"; }
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;
  void SetText(const std::string& markup);
  std::string GetText() const;

 private:
  void Rebuild();
  EditableSingleParentFrame* holder_;
  FancyTextFrame* text_;
  std::string markup_;
  Color color_;
  float size_;
};

// ScrollingText_Make(markup, width, height): marked-up text in a box of that size (fractions of the window),
// with a scroll bar when it is longer.
class ScriptScrollingText : public ScriptWidget {
 public:
  ScriptScrollingText(const std::string& markup, float width, float height);
  ~ScriptScrollingText() override;
  const char* GetClassName() const override { return "ScrollingText_Make"; }
  void SetWidth(float fraction) override;
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;
  void SetText(const std::string& markup);
  std::string GetText() const;

 protected:
  void ReleaseViews() override;

 private:
  void Rebuild();
  EditableSingleParentFrame* holder_;
  FancyTextFrame* text_;
  BoxSizeFrame* box_;
  std::string markup_;
  Color color_;
  float size_;
  DefaultInputBoxView* box_view_;
  DefaultArrowView* arrow_view_;
  DefaultButtonView* button_view_;
  DefaultSliderView* slider_view_;
};

// Rows, columns and windows: they own a place for each of their widgets.
class ScriptLayout : public ScriptWidget {
 public:
  ~ScriptLayout() override;
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;
  FocusFrame* GetFocusTarget() const override;
  const std::vector<ScriptWidget*>& GetChildren() const { return children_; }
  // A widget that is destroyed leaves its place empty.
  void Forget(ScriptWidget* child);

 protected:
  ScriptLayout() = default;
  // Takes the widget's outer frame into a new slot and returns the slot.
  SlotFrame* Adopt(ScriptWidget* child);
  void ReleaseChildren() override;

 private:
  std::vector<ScriptWidget*> children_;
};

// Row_Make(w1, w2, ...) and Column_Make(w1, w2, ...).
class ScriptRow : public ScriptLayout {
 public:
  explicit ScriptRow(const std::vector<ScriptWidget*>& widgets);
  const char* GetClassName() const override { return "Row_Make"; }
};

class ScriptColumn : public ScriptLayout {
 public:
  explicit ScriptColumn(const std::vector<ScriptWidget*>& widgets);
  const char* GetClassName() const override { return "Column_Make"; }
};

// Window_Make(title, content): the decoration window with a title bar around one widget.
class ScriptWindow : public ScriptLayout {
 public:
  ScriptWindow(const std::string& title, ScriptWidget* content);
  ~ScriptWindow() override;
  const char* GetClassName() const override { return "Window_Make"; }
  void SetTextSize(float size) override;
  void SetColors(const WidgetColors& colors) override;

 protected:
  void ReleaseViews() override;

 private:
  WindowFrame* window_;
  DefaultWindowView* view_;
};

// ---- Engine side ----------------------------------------------------------------------------------------------

// Notes what the widgets did since the last call and calls the scripts' callbacks, through generic_wrap, on the
// engine's Lua state; a callback's error takes the script error path. The key listener calls it after each key
// event has reached the frames, the window once the step's input is handled.
void RunWidgetEvents();
// A script dialog is open: the game's own key handler gets no keys.
bool IsScriptDialogOpen();
// After a Lua state has closed (its widgets went with it): closes its dialogs and drops its pending events.
void ReleaseScriptWidgets();
// Widgets alive (not destroyed) and dialogs open, for GetStats.
int GetNumScriptWidgets();
int GetNumScriptDialogs();

// Registers the widget classes and Dialog_Show; in a running engine also makes the widget layer.
void RegisterWidgetApi(lua_State* L);

// ---- Dialogs (core_widgets_dialogs.cpp) -----------------------------------------------------------------------

// Dialog_Show(kind, text, on_result), Dialog_Show("string", text, default, max_length, on_result) and
// Dialog_Show("integer", text, default, min, max, on_result).
void RegisterDialogApi(lua_State* L);
// Called by RunWidgetEvents: the answered dialog on top, closed; false when none was answered. The callback
// (a registry reference) and its arguments are left in the out values.
struct DialogAnswer {
  int callback_ref = LUA_NOREF;
  int result = 0;
  bool has_number = false, has_text = false;
  int number = 0;
  std::string text;
};
bool TakeDialogAnswer(DialogAnswer* answer);
// Closes every dialog, the last opened first.
void CloseAllScriptDialogs();
// Forgets the dialogs without touching their frames, which the widget layer is deleting with itself.
void DropScriptDialogs();
// Widgets waiting to be shown until the last dialog closes.
void WaitForDialogs(ScriptWidget* widget);
void StopWaitingForDialogs(ScriptWidget* widget);
