// core_widgets_dialogs: Dialog_Show, the library's dialogs without their blocking loop. A dialog is built with
// CreateDialog, added to the widget layer on a focus layer of its own (so nothing underneath gets keys) and
// looked at after each key event and window step; the first answer closes it and queues the script's
// on_result(result, value). The game's frames keep running meanwhile.
#include <lua.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "Vell/Base.h"
#include "Vell/VellFrameDialogs.h"
#include "Vell/VellFrameText.h"
#include "Vell/VellWindow.h"
#include "bind.h"
#include "core_widgets.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

// Above every shown widget of the layer (depth 0); a later dialog above an earlier one.
constexpr int kDialogDepth = 1000;

struct DialogKind {
  const char* name;
  bool yes, no, okay, cancel;
  bool escape_cancels;  // Escape answers Cancel though there is no Cancel button
};
// "message" is a notice: Okay, or Escape; "okay" must be acknowledged.
constexpr DialogKind kKinds[] = {
    {"message", false, false, true, false, true},   {"okay", false, false, true, false, false},
    {"okaycancel", false, false, true, true, false}, {"yesno", true, true, false, false, false},
    {"yesnocancel", true, true, false, true, false}, {"string", false, false, true, true, false},
    {"integer", false, false, true, true, false},
};
constexpr char kKindList[] = "\"message\", \"okay\", \"okaycancel\", \"yesno\", \"yesnocancel\", \"string\", \"integer\"";

// ---- State ----------------------------------------------------------------------------------------------------

// The dialog's outermost frame: a focus frame around the library's dialog, offered the keys nothing inside took.
class DialogFrame : public FocusFrame {
 public:
  DialogFrame(VellFrame* dialog, bool escape_cancels) : FocusFrame(dialog), escape_cancels_(escape_cancels) {}
  std::string GetType() const override { return "DialogFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override {
    if (escape_cancels_ && event.type == KeyEvent::kPress && event.HasKey(kGuiKeyCancel)) {
      escaped_ = true;
      return true;
    }
    return FocusFrame::OnKeyEvent(event, gained_focus);
  }
  bool WasEscaped() const { return escaped_; }

 private:
  bool escape_cancels_;
  bool escaped_ = false;
};

struct OpenDialog {
  const DialogKind* kind = nullptr;
  bool told = false;  // where its buttons are went to the log
  ListId id = 0;
  DialogFrame* frame = nullptr;
  std::vector<ButtonWidget*> buttons;
  std::vector<int> results;
  StringPromptWidget* string_prompt = nullptr;
  IntegerPromptWidget* integer_prompt = nullptr;
  int callback_ref = LUA_NOREF;
};
std::vector<OpenDialog> gDialogs;
// Widgets shown while a dialog was open, waiting for the last one to close.
std::vector<ScriptWidget*> gWaiting;

// ---- Helpers --------------------------------------------------------------------------------------------------

const DialogKind& FindKind(const std::string& name) {
  for (const DialogKind& kind : kKinds)
    if (name == kind.name) return kind;
  throw std::invalid_argument("Dialog_Show: there is no dialog kind \"" + name + "\" (" + kKindList + ")");
}

void Open(lua_State* L, const DialogKind& kind, const std::string& text, int callback, FocusFrame* prompt) {
  WidgetLayer* layer = GetWidgetLayer();
  VellWindow* window = layer->GetWindow();
  DialogView* view = GetDefaultDialogView();
  OpenDialog dialog;
  dialog.kind = &kind;
  window->PushFocusLayer();
  VellFrame* frame = CreateDialog(window->GetTitle(), text, prompt ? " " : "", prompt, kind.yes, kind.no, kind.okay,
                                  kind.cancel, view, &dialog.buttons, &dialog.results);
  dialog.frame = new DialogFrame(frame, kind.escape_cancels);
  const float v = view->GetVertPosition();
  dialog.id = layer->AddChild(dialog.frame, 0.5f, v, 0.5f, v, kDialogDepth + int(gDialogs.size()));
  dialog.string_prompt = dynamic_cast<StringPromptWidget*>(prompt);
  dialog.integer_prompt = dynamic_cast<IntegerPromptWidget*>(prompt);
  lua_pushvalue(L, callback);
  dialog.callback_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  gDialogs.push_back(dialog);
}

void RequireLayer() {
  if (GetWidgetLayer() == nullptr || GetWidgetLayer()->GetWindow() == nullptr)
    throw std::runtime_error("Dialog_Show: dialogs need the game's window");
}

// Takes the dialog on top away; the widgets waiting for the last dialog appear.
void CloseTop(bool delete_frames) {
  OpenDialog dialog = gDialogs.back();
  gDialogs.pop_back();
  if (delete_frames) {
    WidgetLayer* layer = GetWidgetLayer();
    VellWindow* window = layer->GetWindow();
    layer->RemoveChild(dialog.id);
    window->PopFocusLayer();
  }
  if (!gDialogs.empty()) return;
  std::vector<ScriptWidget*> waiting;
  waiting.swap(gWaiting);
  for (ScriptWidget* widget : waiting) widget->ShowWaiting();
}

// ---- Script functions -----------------------------------------------------------------------------------------

void ShowDialog(lua_State* L, const std::string& kind_name, const std::string& text, bind::Function on_result) {
  const DialogKind& kind = FindKind(kind_name);
  if (kind_name == "string")
    throw std::invalid_argument("Dialog_Show: a \"string\" dialog takes a default text and a maximum length: "
                                "Dialog_Show(\"string\", text, default, max_length, on_result)");
  if (kind_name == "integer")
    throw std::invalid_argument("Dialog_Show: an \"integer\" dialog takes a default value and its limits: "
                                "Dialog_Show(\"integer\", text, default, min, max, on_result)");
  RequireLayer();
  Open(L, kind, text, on_result.index, nullptr);
}

void ShowStringDialog(lua_State* L, const std::string& kind_name, const std::string& text,
                      const std::string& initial, int max_length, bind::Function on_result) {
  const DialogKind& kind = FindKind(kind_name);
  if (kind_name != "string")
    throw std::invalid_argument("Dialog_Show: only a \"string\" dialog takes a default text and a maximum length");
  if (max_length < 0) throw std::invalid_argument("Dialog_Show: the maximum length must not be negative");
  RequireLayer();
  DialogView* view = GetDefaultDialogView();
  Open(L, kind, text, on_result.index,
       new StringPromptWidget(initial, max_length, kRecommended, view->GetTextPromptView(), view->GetInputBoxView()));
}

void ShowIntegerDialog(lua_State* L, const std::string& kind_name, const std::string& text, int value, int min_value,
                       int max_value, bind::Function on_result) {
  const DialogKind& kind = FindKind(kind_name);
  if (kind_name != "integer")
    throw std::invalid_argument("Dialog_Show: only an \"integer\" dialog takes a default value and limits");
  if (min_value > max_value) throw std::invalid_argument("Dialog_Show: the minimum is above the maximum");
  RequireLayer();
  DialogView* view = GetDefaultDialogView();
  Open(L, kind, text, on_result.index,
       new IntegerPromptWidget(value, min_value, max_value, kRecommended, view->GetTextPromptView(),
                               view->GetInputBoxView()));
}

}  // namespace

// ---- Engine side ----------------------------------------------------------------------------------------------

bool TakeDialogAnswer(DialogAnswer* answer) {
  if (gDialogs.empty()) return false;
  // Only the dialog on top gets keys and clicks.
  OpenDialog& dialog = gDialogs.back();
  // Once laid out, where its buttons are: what drives a game from outside (a test, a recording) clicks there.
  if (!dialog.told && dialog.frame->GetWidth() > 0) {
    std::string buttons;
    for (const ButtonWidget* button : dialog.buttons)
      buttons += Format("; %s %d %d %d %d", button->GetText()->GetText().c_str(), button->GetX(), button->GetY(),
                        button->GetWidth(), button->GetHeight());
    LOGF("dialog: %s open%s\n", dialog.kind->name, buttons.c_str());
    dialog.told = true;
  }
  int result = -1;
  for (size_t i = 0; i < dialog.buttons.size() && result < 0; ++i)
    if (dialog.buttons[i]->GetButton()->WasClicked()) result = dialog.results[i];
  if (result < 0 && dialog.frame->WasEscaped()) result = kDialogCancel;
  if (result < 0) return false;
  *answer = DialogAnswer();
  answer->callback_ref = dialog.callback_ref;
  answer->result = result;
  if (dialog.string_prompt) {
    answer->has_text = true;
    answer->text = dialog.string_prompt->GetText();
  } else if (dialog.integer_prompt) {
    answer->has_number = true;
    answer->number = dialog.integer_prompt->GetValue();
  }
  CloseTop(true);
  return true;
}

void CloseAllScriptDialogs() {
  while (!gDialogs.empty()) CloseTop(true);
}

void DropScriptDialogs() {
  gDialogs.clear();
  gWaiting.clear();
}

bool IsScriptDialogOpen() { return !gDialogs.empty(); }

int GetNumScriptDialogs() { return int(gDialogs.size()); }

void WaitForDialogs(ScriptWidget* widget) { gWaiting.push_back(widget); }

void StopWaitingForDialogs(ScriptWidget* widget) { std::erase(gWaiting, widget); }

void RegisterDialogApi(lua_State* L) {
  bind::Def<&ShowDialog, &ShowStringDialog, &ShowIntegerDialog>(L, "Dialog_Show");
}
