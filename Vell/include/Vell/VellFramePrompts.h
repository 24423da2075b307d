// VellFramePrompts: one-line editable text fields. A string prompt takes printable characters up to a maximum
// length; an integer prompt takes a decimal number kept between a minimum and a maximum. Editing: typing,
// Backspace, Delete, the cursor keys (Shift selects, Control moves by words), Home and End, and the mouse (click
// places the cursor, drag selects, double click selects a word). Each comes bare and as a widget: a focus frame
// holding an input box of fixed width that scrolls the prompt to keep the cursor in view.
//
// Typed characters come from the platform's text input (KeyEvent::kText events), so a keyboard layout types
// what its keys show. Characters the prompt's font has no glyph for (everything outside printable ASCII) are
// refused, and text longer than a prompt allows is cut at its limit.
#pragma once

#include <string>

#include "Vell/FrameStyle.h"
#include "Vell/Input.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellFrameDecorations.h"
#include "Vell/VellFrameText.h"

// ---------------------------------------------------------------------------------------------------------------
// View family

class TextPromptView : public FrameView {
 public:
  virtual const TextStyle& GetTextStyle() = 0;
  virtual void GetPadding(int rec_width, int rec_height, const TextFrame* text, int* left, int* top, int* right,
                          int* bottom) = 0;
  // Draws the prompt; the view may change the blink timer. Selected characters are [selection_start,
  // selection_end).
  virtual void Render(int x1, int y1, int x2, int y2, int cursor, int* blink_timer, int selection_start,
                      int selection_end, bool is_in_focus, const TextFrame* text) = 0;

 protected:
  TextPromptView() : FrameView(ViewFamily::kTextPrompt) {}
};

// The style's default text-prompt view (null before InitDefaultFrameStyle).
TextPromptView* GetDefaultTextPromptView();

// ---------------------------------------------------------------------------------------------------------------
// Prompts

// The drawn part of a prompt: the text, the cursor, the selection and the blink timer.
class DummyTextPromptFrame : public SingleParentFrame {
 public:
  DummyTextPromptFrame(const std::string& text, TextPromptView* view);
  std::string GetType() const override { return "DummyTextPromptFrame"; }
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void Think(int dt) override;
  void OnFocusChange() override;

  // Puts the cursor after the text and clears the selection.
  void SetText(const std::string& text);
  const std::string& GetText() const;
  // Clamped to the text; restarts the blink.
  void SetCursor(int pos);
  void SetSelection(int a, int b);
  int GetCursor() const { return cursor_pos_; }
  int GetSelectionStart() const { return selection_start_; }
  int GetSelectionEnd() const { return selection_end_; }
  int GetBlinkTimer() const { return blink_timer_; }
  TextFrame* GetTextFrame() const { return static_cast<TextFrame*>(GetChild()); }

  // Geometry, x relative to the frame's left edge.
  int CharWidth(int i) const;
  void GetCharBounds(int i, int* x1, int* x2) const;
  void GetCursorBounds(int pos, int* x1, int* x2) const;
  int PixelToChar(int x) const;
  int PixelToCursor(int x) const;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  int cursor_pos_ = 0;
  mutable int blink_timer_ = 0;  // the view keeps it within a period while drawing
  int selection_start_ = 0, selection_end_ = 0;
  int left_padding_ = 0, top_padding_ = 0, right_padding_ = 0;
  TextPromptView* view_;
};

// Word starts: before p (Control+Left) and the next one from p (Control+Right).
int PromptWordStartBefore(const std::string& text, int p);
int PromptNextWordStart(const std::string& text, int p);

class BaseTextPromptFrame : public SingleParentFrame {
 public:
  // What gaining the focus does.
  enum FocusGainMode { kKeepCursor = 0, kCursorToStart = 1, kCursorToEnd = 2, kSelectAll = 3 };

  // Asks to show a character and the cursor before it.
  class CharacterPing : public Ping {
   public:
    CharacterPing(BaseTextPromptFrame* prompt, int index) : Ping(prompt, false), character_index(index) {}
    void GetCoords(int* x1, int* y1, int* x2, int* y2) const override;
    int character_index;
  };

  BaseTextPromptFrame(const std::string& text, TextPromptView* view);
  std::string GetType() const override { return "BaseTextPromptFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void OnFocusChange() override;

  // With class_only, whether the character may ever be typed; otherwise whether it may be typed here and now.
  virtual bool CanInsert(char ch, bool class_only) const = 0;
  // Brings the text into the prompt's canonical form after each edit.
  virtual void Reformat() = 0;

  const std::string& GetText() const { return Dummy()->GetText(); }
  // The cursor ends after the text, nothing selected.
  virtual void SetText(const std::string& text);
  void MoveCursor(int pos, bool reset_anchor);
  int GetCursor() const { return Dummy()->GetCursor(); }
  int GetSelectionStart() const { return Dummy()->GetSelectionStart(); }
  int GetSelectionEnd() const { return Dummy()->GetSelectionEnd(); }
  int GetSelectionAnchor() const { return selection_anchor_; }
  void SetFocusGainMode(FocusGainMode mode) { focus_gain_mode_ = mode; }
  DummyTextPromptFrame* Dummy() const { return static_cast<DummyTextPromptFrame*>(GetChild()); }

 private:
  bool HandleMouse(const KeyEvent& event);
  // Typed text: each character the prompt accepts goes in at the cursor, in place of a selection.
  void InsertText(const std::string& text);
  void DeleteSelection();
  void DeleteCharacter(int index);
  void InsertCharacter(char ch);
  void SelectFromAnchor();
  void PingCursor();

  int focus_gain_mode_ = kSelectAll;
  bool is_selecting_with_mouse_ = false;
  int selection_anchor_ = -1;
};

class StringPromptFrame : public BaseTextPromptFrame {
 public:
  StringPromptFrame(const std::string& text, int max_length, TextPromptView* view = GetDefaultTextPromptView());
  std::string GetType() const override { return "StringPromptFrame"; }
  bool CanInsert(char ch, bool class_only) const override;
  void Reformat() override {}
  // Cut to the maximum length first.
  void SetText(const std::string& text) override;
  int GetMaxLength() const { return max_length_; }

 private:
  int max_length_;
};

class IntegerPromptFrame : public BaseTextPromptFrame {
 public:
  IntegerPromptFrame(int value, int min_value, int max_value, TextPromptView* view = GetDefaultTextPromptView());
  std::string GetType() const override { return "IntegerPromptFrame"; }
  bool CanInsert(char ch, bool class_only) const override;
  void Reformat() override;
  void OnFocusChange() override;
  void SetValue(int value);
  // The text as a decimal number (0 for an empty text or a lone minus sign), brought within the limits. The text
  // itself may be out of range (empty, or "1" with a minimum of 5) while the prompt has the focus; losing the
  // focus sets it to the value.
  int GetValue() const;

 private:
  int min_value_, max_value_;
};

// The text of a prompt as a decimal number: an optional minus sign and the digits after it; 0 for none.
int PromptTextToInt(const std::string& text);

// A focus frame around an input box of fixed width around a prompt. The width is a fraction of the window's
// width, or kRecommended to take what the parent offers.
class StringPromptWidget : public FocusFrame {
 public:
  StringPromptWidget(const std::string& text, int max_length, float width,
                     TextPromptView* view = GetDefaultTextPromptView(),
                     InputBoxView* input_box_view = GetDefaultInputBoxView());
  std::string GetType() const override { return "StringPromptWidget"; }
  StringPromptFrame* GetPrompt() const { return prompt_frame_; }
  const std::string& GetText() const;

 private:
  ExactWidthFrame* exact_width_frame_;
  StringPromptFrame* prompt_frame_;
};

class IntegerPromptWidget : public FocusFrame {
 public:
  IntegerPromptWidget(int value, int min_value, int max_value, float width,
                      TextPromptView* view = GetDefaultTextPromptView(),
                      InputBoxView* input_box_view = GetDefaultInputBoxView());
  std::string GetType() const override { return "IntegerPromptWidget"; }
  IntegerPromptFrame* GetPrompt() const { return prompt_frame_; }
  int GetValue() const;

 private:
  ExactWidthFrame* exact_width_frame_;
  IntegerPromptFrame* prompt_frame_;
};
