// VellFrameDialogs: modal dialogs drawn inside the game window. A title bar, a wrapped message, optionally a
// labelled string or integer prompt, and a row of buttons from Yes, No, Okay and Cancel. A dialog function
// builds the frames, opens a focus layer of its own (nothing underneath receives keys), runs the system's steps
// until a button is clicked, removes the dialog and returns which button it was. Y and N answer Yes and No, the
// confirm key Okay and the cancel key Cancel, wherever the focus is inside the dialog.
#pragma once

#include <string>
#include <vector>

#include "Vell/FrameStyle.h"
#include "Vell/VellFrameButtons.h"
#include "Vell/VellFrameDecorations.h"
#include "Vell/VellFramePrompts.h"

// Result codes.
constexpr int kDialogYes = 0, kDialogNo = 1, kDialogOkay = 2, kDialogCancel = 3;

class DialogView : public FrameView {
 public:
  virtual TextPromptView* GetTextPromptView() = 0;
  virtual InputBoxView* GetInputBoxView() = 0;
  virtual WindowView* GetWindowView() = 0;
  virtual ButtonView* GetButtonView() = 0;
  virtual SliderView* GetSliderView() = 0;
  // The message and the prompt's label.
  virtual const TextStyle& GetTextStyle() = 0;
  virtual const TextStyle& GetButtonTextStyle() = 0;
  // Where the dialog sits in the window, vertically, and how it is justified there.
  virtual float GetVertPosition() = 0;
  // The dialog's size as fractions of the window's width and height.
  virtual float GetRecWidth() = 0;
  virtual float GetRecHeight() = 0;
  virtual float GetTextHorzJustify() = 0;
  virtual float GetButtonsHorzJustify() = 0;
  // Inner margins as fractions of the window's smaller side.
  virtual void GetPadding(float* left, float* top, float* right, float* bottom) = 0;
  // Gaps between the buttons and between the rows, as fractions of the window's height.
  virtual float GetButtonSpacing() = 0;
  virtual float GetRowSpacing() = 0;

 protected:
  DialogView() : FrameView(ViewFamily::kDialog) {}
};

// The style's default dialog view (null before InitDefaultFrameStyle).
DialogView* GetDefaultDialogView();

// The dialog's outer frame, not yet in a window, with its buttons and their result codes in Yes, No, Okay,
// Cancel order. The prompt (or null) is shown after its label.
VellFrame* CreateDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                        FocusFrame* prompt, bool has_yes, bool has_no, bool has_okay, bool has_cancel,
                        DialogView* view, std::vector<ButtonWidget*>* buttons, std::vector<int>* results);
// Steps the system until one of the buttons is clicked and returns its result; of buttons clicked in the same
// step, the first. If the window is closed meanwhile, kDialogCancel.
int RunDialog(const std::vector<ButtonWidget*>& buttons, const std::vector<int>& results);

int MessageDialog(const std::string& title, const std::string& message, bool has_yes, bool has_no, bool has_okay,
                  bool has_cancel, DialogView* view = GetDefaultDialogView());
int YesNoCancelDialog(const std::string& title, const std::string& message, DialogView* view = GetDefaultDialogView());
int YesNoDialog(const std::string& title, const std::string& message, DialogView* view = GetDefaultDialogView());
int OkayCancelDialog(const std::string& title, const std::string& message, DialogView* view = GetDefaultDialogView());
int OkayDialog(const std::string& title, const std::string& message, DialogView* view = GetDefaultDialogView());

// The prompt's value is stored in *value (*text) whichever button ends the dialog.
int IntegerPromptDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                        int initial_value, int min_value, int max_value, int* value, bool has_okay, bool has_cancel,
                        DialogView* view = GetDefaultDialogView());
int IntegerPromptOkayCancelDialog(const std::string& title, const std::string& message,
                                  const std::string& prompt_label, int initial_value, int min_value, int max_value,
                                  int* value, DialogView* view = GetDefaultDialogView());
// Returns the value.
int IntegerPromptOkayDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                            int initial_value, int min_value, int max_value, DialogView* view = GetDefaultDialogView());
int StringPromptDialog(const std::string& title, const std::string& message, const std::string& prompt_label,
                       const std::string& initial_text, int max_length, std::string* text, bool has_okay,
                       bool has_cancel, DialogView* view = GetDefaultDialogView());
int StringPromptOkayCancelDialog(const std::string& title, const std::string& message,
                                 const std::string& prompt_label, const std::string& initial_text, int max_length,
                                 std::string* text, DialogView* view = GetDefaultDialogView());
// Returns the text.
std::string StringPromptOkayDialog(const std::string& title, const std::string& message,
                                   const std::string& prompt_label, const std::string& initial_text, int max_length,
                                   DialogView* view = GetDefaultDialogView());
