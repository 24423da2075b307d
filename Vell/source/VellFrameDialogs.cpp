// VellFrameDialogs: building, running and removing the modal dialogs. Depends on the system object for the steps
// of the dialog's own loop and on the window for its focus layers.
#include "Vell/VellFrameDialogs.h"

#include "Vell/Base.h"
#include "Vell/System.h"
#include "Vell/VellFrameScrolling.h"
#include "Vell/VellFrameText.h"
#include "Vell/VellWindow.h"

namespace {

// The hot keys of Yes, No, Okay and Cancel, made by the first dialog and kept for the life of the process.
IndexedList<Key>* gDialogHotKeys = nullptr;

// The array is indexed by the result codes, which CreateDialog uses as 0 to 3 in the order Yes,
// No, Okay, Cancel. Each list may hold several keys.
IndexedList<Key>* DialogHotKeys() {
  if (!gDialogHotKeys) {
    gDialogHotKeys = new IndexedList<Key>[4];
    gDialogHotKeys[kDialogYes].Append(Key('y', kDeviceKeyboard));
    gDialogHotKeys[kDialogNo].Append(Key('n', kDeviceKeyboard));
    gDialogHotKeys[kDialogOkay].Append(kGuiKeyConfirm);
    gDialogHotKeys[kDialogCancel].Append(kGuiKeyCancel);
  }
  return gDialogHotKeys;
}

// The labels are in the same order as the codes that index them.
const char* const kButtonLabels[4] = {"Yes", "No", "Okay", "Cancel"};

// Pushes a focus layer, shows the dialog in it, runs it and takes it away again. read_prompt runs while the
// dialog still exists.
template <typename ReadPrompt>
int ShowDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
               FocusFrame* prompt, bool has_yes, bool has_no, bool has_okay, bool has_cancel, DialogView* view,
               ReadPrompt read_prompt) {
  VellWindow* window = GetWindow();
  // The focus layer is pushed before the dialog is added, so its widgets take focus apart from the
  // frames beneath. The layer is popped only after the frame is removed.
  window->PushFocusLayer();
  std::vector<ButtonWidget*> buttons;
  std::vector<int> results;
  VellFrame* dialog =
      CreateDialog(title, message, prompt_label, prompt, has_yes, has_no, has_okay, has_cancel, view, &buttons,
                   &results);
  // The frame is centred horizontally; the view's vertical position v goes into both vertical
  // arguments, as 0.5 does for the horizontal ones.
  float v = view->GetVertPosition();
  ListId id = window->AddFrame(dialog, 0.5f, v, 0.5f, v, 0);
  // RunDialog blocks here, driving the system itself, until a button is clicked or the window
  // closes.
  int code = RunDialog(buttons, results);
  read_prompt();
  window->RemoveFrame(id);
  window->PopFocusLayer();
  return code;
}

}  // namespace

// buttons and results are filled as parallel vectors: results[i] is the code of buttons[i]. For
// example, Okay and Cancel alone give two buttons with results {2, 3}. Both vectors are cleared
// first, so stale entries never mix in.
VellFrame* CreateDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                        FocusFrame* prompt, bool has_yes, bool has_no, bool has_okay, bool has_cancel,
                        DialogView* view, std::vector<ButtonWidget*>* buttons, std::vector<int>* results) {
  IndexedList<Key>* hot_keys = DialogHotKeys();
  buttons->clear();
  results->clear();
  const bool wanted[4] = {has_yes, has_no, has_okay, has_cancel};
  for (int code = 0; code < 4; code++) {
    if (!wanted[code]) continue;
    results->push_back(code);
    ButtonWidget* button = new ButtonWidget(kButtonLabels[code], view->GetButtonTextStyle(), view->GetButtonView());
    // Every hot key in the code's list is added to the button, so either a click or the key
    // presses it.
    for (const Key& key : hot_keys[code]) button->GetButton()->AddHotKey(key);
    buttons->push_back(button);
  }

  // The row has one cell per wanted button, in code order, with the view's spacing between them.
  RowFrame* button_row = new RowFrame((int)buttons->size());
  for (size_t i = 0; i < buttons->size(); i++) button_row->GetTable()->SetCell((int)i, 0, (*buttons)[i]);
  button_row->GetTable()->SetPadding(view->GetButtonSpacing(), 0);

  float text_justify = view->GetTextHorzJustify();
  FancyTextFrame* text = new FancyTextFrame(message, true, text_justify, view->GetTextStyle());
  // The column holds two or three rows: the message, an optional label-and-prompt row, then the
  // buttons. The buttons' row index shifts with the prompt.
  ColFrame* column = new ColFrame(prompt ? 3 : 2);
  TableFrame* table = column->GetTable();
  table->SetCell(0, 0, text, {}, {}, text_justify, 0.5f);
  if (prompt) {
    RowFrame* prompt_row = new RowFrame(2);
    prompt_row->GetTable()->SetCell(0, 0, new TextFrame(prompt_label, view->GetTextStyle()));
    // The prompt takes whatever width the label leaves in its row.
    prompt_row->GetTable()->SetCell(1, 0, prompt, CellSize{CellSize::kRemainder, 0}, {});
    table->SetCell(0, 1, prompt_row, {}, {}, text_justify, 0.5f);
  }
  table->SetCell(0, prompt ? 2 : 1, button_row, {}, {}, view->GetButtonsHorzJustify(), 0.5f);
  table->SetPadding(0, view->GetRowSpacing());

  float left, top, right, bottom;
  view->GetPadding(&left, &top, &right, &bottom);
  // The frames nest from the inside out: scaled padding, then scrolling so that a long message
  // still fits, then the titled window, then RecSizeFrame, which sets the recommended size. The
  // outermost frame is returned.
  VellFrame* padded = new ScalingPaddedFrame(column, left, top, right, bottom);
  VellFrame* scrolling = new ScrollingFrame(padded, view->GetSliderView());
  VellFrame* window = new WindowFrame(scrolling, title, view->GetWindowView());
  return new RecSizeFrame(window, view->GetRecWidth(), view->GetRecHeight());
}

int RunDialog(const std::vector<ButtonWidget*>& buttons, const std::vector<int>& results) {
  for (;;) {
    // Each pass runs one system step, then checks the buttons in order. If two were clicked in the
    // same step, the earlier button's code wins.
    GetSystem()->Think();
    for (size_t i = 0; i < buttons.size(); i++)
      if (buttons[i]->GetButton()->WasClicked()) return results[i];
    // A closed window never clicks anything: without this the program could not end.
    if (!GetWindow()->IsCreated()) return kDialogCancel;
  }
}

int MessageDialog(const std::string& title, const std::string& message, bool has_yes, bool has_no, bool has_okay,
                  bool has_cancel, DialogView* view) {
  // A message dialog has no prompt, so the label is empty and there is nothing to read back.
  return ShowDialog(title, message, "", nullptr, has_yes, has_no, has_okay, has_cancel, view, [] {});
}

int YesNoCancelDialog(const std::string& title, const std::string& message, DialogView* view) {
  // The YesNo and OkayCancel helpers below only pick which of the four buttons appear.
  return MessageDialog(title, message, true, true, false, true, view);
}

int YesNoDialog(const std::string& title, const std::string& message, DialogView* view) {
  return MessageDialog(title, message, true, true, false, false, view);
}

int OkayCancelDialog(const std::string& title, const std::string& message, DialogView* view) {
  return MessageDialog(title, message, false, false, true, true, view);
}

int OkayDialog(const std::string& title, const std::string& message, DialogView* view) {
  return MessageDialog(title, message, false, false, true, false, view);
}

int IntegerPromptDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                        int initial_value, int min_value, int max_value, int* value, bool has_okay, bool has_cancel,
                        DialogView* view) {
  // The prompt widget becomes part of the dialog's frames. The lambda reads it by reference before
  // the dialog is removed. read_prompt runs whatever button ends the dialog, so *value is written
  // on Cancel too.
  auto* prompt = new IntegerPromptWidget(initial_value, min_value, max_value, kRecommended,
                                         view->GetTextPromptView(), view->GetInputBoxView());
  // A space is appended to the label to separate it from the input box.
  return ShowDialog(title, message, prompt_label + " ", prompt, false, false, has_okay, has_cancel, view,
                    [&] { *value = prompt->GetValue(); });
}

int IntegerPromptOkayCancelDialog(const std::string& title, const std::string& message,
                                  const std::string& prompt_label, int initial_value, int min_value, int max_value,
                                  int* value, DialogView* view) {
  return IntegerPromptDialog(title, message, prompt_label, initial_value, min_value, max_value, value, true, true,
                             view);
}

int IntegerPromptOkayDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                            int initial_value, int min_value, int max_value, DialogView* view) {
  // With only Okay the result code carries nothing, so it is dropped and the read value returned.
  int value = initial_value;
  IntegerPromptDialog(title, message, prompt_label, initial_value, min_value, max_value, &value, true, false, view);
  return value;
}

int StringPromptDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                       const std::string& initial_text, int max_length, std::string* text, bool has_okay,
                       bool has_cancel, DialogView* view) {
  // As with the integer prompt, *text is written from the prompt whichever button closes the
  // dialog.
  auto* prompt = new StringPromptWidget(initial_text, max_length, kRecommended, view->GetTextPromptView(),
                                        view->GetInputBoxView());
  return ShowDialog(title, message, prompt_label + " ", prompt, false, false, has_okay, has_cancel, view,
                    [&] { *text = prompt->GetText(); });
}

int StringPromptOkayCancelDialog(const std::string& title, const std::string& message,
                                 const std::string& prompt_label, const std::string& initial_text, int max_length,
                                 std::string* text, DialogView* view) {
  return StringPromptDialog(title, message, prompt_label, initial_text, max_length, text, true, true, view);
}

std::string StringPromptOkayDialog(const std::string& title, const std::string& message,
                                   const std::string& prompt_label, const std::string& initial_text, int max_length,
                                   DialogView* view) {
  // The text starts as initial_text and is then overwritten by whatever the prompt holds when the
  // dialog ends.
  std::string text = initial_text;
  StringPromptDialog(title, message, prompt_label, initial_text, max_length, &text, true, false, view);
  return text;
}
