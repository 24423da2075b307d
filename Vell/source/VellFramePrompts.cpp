// VellFramePrompts: string and integer prompts, their widgets and the default text-prompt view's helpers.
// Depends on the text frames for the text and its measures, on the input object for the key states and the
// mouse, and on the layout and decoration frames for the widgets.
#include "Vell/VellFramePrompts.h"

#include <algorithm>
#include <cstdint>

#include "Vell/Base.h"
#include "Vell/Font.h"
#include "Vell/System.h"
#include "Vell/VellFrameText.h"

namespace {

// A missing input object counts as no key held, so callers need no null check of their own.
bool IsDown(const Input* input, const Key& key) { return input && input->IsKeyDown(key); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Word starts

int PromptWordStartBefore(const std::string& text, int p) {
  // Walks left from p, first clamped to the last index, until the character before p is a space
  // and p itself is not. It returns the start of the word holding p, or 0. With "ab cd" and p=4 it
  // stops at 3, the 'c'.
  int length = (int)text.size();
  p = std::max(0, std::min(p, length - 1));
  while (p > 0 && p < length && !(text[p - 1] == ' ' && text[p] != ' ')) p--;
  return p;
}

// Walks right the same way and stops at the next word start or at the text's length: with "ab cd",
// p=1 gives 3 and p=4 gives 5. A p of 0 or less is returned as 0 without walking.
int PromptNextWordStart(const std::string& text, int p) {
  int length = (int)text.size();
  p = std::max(0, std::min(p, length - 1));
  while (p > 0 && p < length && !(text[p - 1] == ' ' && text[p] != ' ')) p++;
  return p;
}

// Reads an optional leading minus, then digits up to the first other character, so "12a3" gives 12
// and "" or "-" give 0.
int PromptTextToInt(const std::string& text) {
  size_t i = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
    value = value * 10 + (text[i] - '0');
    // A text set from outside may hold more digits than an int: it stops at the int's limit.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  // The cap sits one above INT32_MAX so that "-2147483648" still yields INT32_MIN. For positive
  // text the clamp below brings it back to INT32_MAX.
  if (negative) value = -value;
  return (int)std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
}

// ---------------------------------------------------------------------------------------------------------------
// DummyTextPromptFrame

DummyTextPromptFrame::DummyTextPromptFrame(const std::string& text, TextPromptView* view) : view_(view) {
  // The prompt's text lives in this child text frame, styled by the view. The dummy adds padding,
  // cursor and selection around it.
  SetChild(new TextFrame(text, view->GetTextStyle()));
}

const std::string& DummyTextPromptFrame::GetText() const { return GetTextFrame()->GetText(); }

void DummyTextPromptFrame::RecomputeSize(int rec_width, int rec_height) {
  TextFrame* text = GetTextFrame();
  text->UpdateSize(rec_width, rec_height);
  int bottom;
  // The view chooses the padding for the measured text. The left, top and right values are kept
  // for placing the text and for the pixel math below; the bottom one only counts toward the
  // height.
  view_->GetPadding(rec_width, rec_height, text, &left_padding_, &top_padding_, &right_padding_, &bottom);
  width_ = left_padding_ + text->GetWidth() + right_padding_;
  height_ = top_padding_ + text->GetHeight() + bottom;
}

void DummyTextPromptFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                       int clip_y2) {
  // The text is placed inside the padding, the same offset GetCharBounds adds.
  GetTextFrame()->SetPosition(screen_x + left_padding_, screen_y + top_padding_, clip_x1, clip_y1, clip_x2, clip_y2);
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void DummyTextPromptFrame::Think(int dt) {
  // Counts time since the last cursor move or focus gain, which SetCursor and OnFocusChange reset.
  // Render hands it to the view by pointer.
  blink_timer_ += dt;
  SingleParentFrame::Think(dt);
}

void DummyTextPromptFrame::OnFocusChange() {
  // Gaining focus restarts the blink count. Losing it clears the selection but keeps the cursor.
  if (IsInFocus())
    blink_timer_ = 0;
  else
    selection_start_ = selection_end_ = 0;
}

void DummyTextPromptFrame::Render() const {
  view_->Render(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, cursor_pos_, &blink_timer_,
                selection_start_, selection_end_, IsInFocus(), GetTextFrame());
}

void DummyTextPromptFrame::SetCursor(int pos) {
  // Cursor positions lie between characters, so a text of n characters has n+1 of them, 0 to n.
  cursor_pos_ = std::clamp(pos, 0, (int)GetText().size());
  blink_timer_ = 0;
}

void DummyTextPromptFrame::SetSelection(int a, int b) {
  int length = (int)GetText().size();
  // The ends are ordered and clamped, so start never exceeds end. Equal ends mean no selection.
  selection_start_ = std::clamp(std::min(a, b), 0, length);
  selection_end_ = std::clamp(std::max(a, b), 0, length);
}

void DummyTextPromptFrame::SetText(const std::string& text) {
  // The text frame is only touched when the text differs, but the cursor always goes to the end
  // and the selection is cleared.
  if (text != GetText()) GetTextFrame()->SetText(text);
  SetCursor((int)text.size());
  SetSelection(0, 0);
}

int DummyTextPromptFrame::CharWidth(int i) const {
  const std::string& text = GetText();
  const TextRenderer* renderer = GetTextFrame()->GetRenderer();
  if (!renderer || i < 0 || i >= (int)text.size()) return 0;
  // The renderer is told whether the character is first or last, which it may use for the width.
  // An index outside the text or a missing renderer gives 0.
  return renderer->GetCharWidth(text[i], i == 0, i == (int)text.size() - 1);
}

void DummyTextPromptFrame::GetCharBounds(int i, int* x1, int* x2) const {
  // Sums the widths before i, starting from the left padding. x2 is inclusive, so a 5-wide
  // character at 2 spans 2 to 6.
  int x = left_padding_;
  for (int j = 0; j < i; j++) x += CharWidth(j);
  *x1 = x;
  *x2 = x + CharWidth(i) - 1;
}

void DummyTextPromptFrame::GetCursorBounds(int pos, int* x1, int* x2) const {
  // Unlike GetCharBounds this starts at 0, and the box is as wide as both paddings together. With
  // paddings of 2 and widths of 5, position 1 spans 5 to 8.
  int x = 0;
  for (int j = 0; j < pos; j++) x += CharWidth(j);
  *x1 = x;
  *x2 = x + left_padding_ + right_padding_ - 1;
}

int DummyTextPromptFrame::PixelToChar(int x) const {
  int length = (int)GetText().size();
  if (length == 0) return 0;
  // a is x measured from the last pixel of character 0, and each pass moves past one more
  // character. With a left padding of 2 and widths of 5, x=8 leaves 1; taking away 5 ends the loop
  // and returns 1, the character spanning 7 to 11.
  int a = x - (CharWidth(0) + left_padding_), i = 0;
  while (a > 0) {
    // At the last character, whatever lies further right is that character too.
    if (i + 2 >= length) return length - 1;
    a -= CharWidth(i + 1);
    i++;
  }
  return i;
}

int DummyTextPromptFrame::PixelToCursor(int x) const {
  int length = (int)GetText().size();
  if (length == 0) return 0;
  // The nearer side of each character's middle.
  int a = x - (CharWidth(0) / 2 + left_padding_), i = 0;
  while (a > 0) {
    if (i + 1 == length) return length;
    // Steps from the middle of character i to the middle of character i+1. For equal widths the
    // two rounded halves add up to that width (5 gives 3+2). With a left padding of 2 and widths
    // 5, 5, x=5 returns 1 and x=10 returns 2.
    a -= (CharWidth(i) + 1) / 2 + CharWidth(i + 1) / 2;
    i++;
  }
  return i;
}

// ---------------------------------------------------------------------------------------------------------------
// BaseTextPromptFrame

void BaseTextPromptFrame::CharacterPing::GetCoords(int* x1, int* y1, int* x2, int* y2) const {
  // The index is clamped to 0..n. The rectangle is the union of the cursor box and the characters
  // before and after it, over the dummy's full height, in the dummy's coordinates.
  const DummyTextPromptFrame* dummy = static_cast<BaseTextPromptFrame*>(frame)->Dummy();
  int n = (int)dummy->GetText().size();
  int b = std::clamp(character_index, 0, n);
  dummy->GetCursorBounds(b, x1, x2);
  if (n > 0) {
    int a1, a2, c1, c2;
    dummy->GetCharBounds(std::max(b - 1, 0), &a1, &a2);
    dummy->GetCharBounds(std::min(n - 1, b), &c1, &c2);
    *x1 = std::min({*x1, a1, c1});
    *x2 = std::max({*x2, a2, c2});
  }
  *y1 = 0;
  *y2 = dummy->GetHeight() - 1;
}

BaseTextPromptFrame::BaseTextPromptFrame(const std::string& text, TextPromptView* view) {
  // The dummy child holds the text, cursor and selection; this class adds the anchor and the
  // editing.
  SetChild(new DummyTextPromptFrame(text, view));
}

void BaseTextPromptFrame::SetText(const std::string& text) {
  Dummy()->SetText(text);
  // The dummy's SetText puts the cursor at the end, and the anchor follows it there, so it never
  // points past the new text.
  selection_anchor_ = Dummy()->GetCursor();
}

void BaseTextPromptFrame::MoveCursor(int pos, bool reset_anchor) {
  Dummy()->SetCursor(pos);
  // The dummy clamps pos first, so the anchor takes the clamped value.
  if (reset_anchor) selection_anchor_ = Dummy()->GetCursor();
}

// The selection runs between anchor and cursor in either order. When they are equal it is empty.
void BaseTextPromptFrame::SelectFromAnchor() { Dummy()->SetSelection(selection_anchor_, Dummy()->GetCursor()); }

void BaseTextPromptFrame::PingCursor() {
  // With a selection, the anchor end is pinged first and the cursor last.
  if (GetSelectionStart() != GetSelectionEnd()) AddPing(new CharacterPing(this, selection_anchor_));
  AddPing(new CharacterPing(this, GetCursor()));
}

void BaseTextPromptFrame::DeleteSelection() {
  std::string text = GetText();
  int start = GetSelectionStart(), end = GetSelectionEnd();
  // SetText clears the selection, so its ends are read before the call.
  SetText(text.substr(0, start) + text.substr(end));
  MoveCursor(start, true);
  is_selecting_with_mouse_ = false;
}

void BaseTextPromptFrame::DeleteCharacter(int index) {
  std::string text = GetText();
  // index must lie inside the text; the key handler checks this before calling.
  text.erase(index, 1);
  SetText(text);
  MoveCursor(index, true);
}

void BaseTextPromptFrame::InsertCharacter(char ch) {
  std::string text = GetText();
  int cursor = GetCursor();
  // The character goes in at the cursor, which then moves past it.
  text.insert(text.begin() + cursor, ch);
  SetText(text);
  MoveCursor(cursor + 1, true);
}

void BaseTextPromptFrame::InsertText(const std::string& typed) {
  const TextRenderer* renderer = Dummy()->GetTextFrame()->GetRenderer();
  for (unsigned char byte : typed) {
    // Bytes from 128 up belong to characters no font here can draw: every byte of them is refused.
    if (byte >= 128 || !CanInsert(char(byte), true)) continue;
    char ch = char(byte);
    // A character the font has no glyph for is skipped too. With no renderer there is no such
    // check.
    if (renderer && !renderer->GetBitmap()->HasGlyph(byte)) continue;
    if (GetSelectionStart() != GetSelectionEnd()) {
      // Replaces the selection, unless the character is refused once it is gone: then nothing changes.
      std::string old_text = GetText();
      int old_start = GetSelectionStart(), old_end = GetSelectionEnd();
      int old_cursor = GetCursor(), old_anchor = selection_anchor_;
      DeleteSelection();
      if (CanInsert(ch, false)) {
        InsertCharacter(ch);
        // Reformat runs after each inserted character, so an integer prompt is brought back within
        // its limits as it goes.
        Reformat();
      } else {
        // The dummy's own SetText is used so the anchor stays put. Because it clears the selection
        // and moves the cursor to the end, both are restored after it.
        Dummy()->SetText(old_text);
        Dummy()->SetSelection(old_start, old_end);
        selection_anchor_ = old_anchor;
        MoveCursor(old_cursor, false);
        selection_anchor_ = old_anchor;
      }
    } else if (CanInsert(ch, false)) {
      InsertCharacter(ch);
      Reformat();
    }
  }
  // The cursor is pinged even when every byte was refused.
  PingCursor();
}

void BaseTextPromptFrame::OnFocusChange() {
  // Only gaining focus acts; the mode decides where the cursor lands.
  if (!IsInFocus()) return;
  int length = (int)GetText().size();
  switch (focus_gain_mode_) {
    case kCursorToStart:
    case kCursorToEnd:
      // Anchor and cursor coincide here, so the selection is emptied.
      MoveCursor(focus_gain_mode_ == kCursorToStart ? 0 : length, true);
      SelectFromAnchor();
      PingCursor();
      break;
    case kSelectAll:
      // The anchor stays at 0 with the cursor at the end, so a shift-move shrinks the selection
      // from its end. This mode sends no ping.
      selection_anchor_ = 0;
      MoveCursor(length, false);
      Dummy()->SetSelection(0, length);
      break;
    default: break;
  }
}

bool BaseTextPromptFrame::HandleMouse(const KeyEvent& event) {
  Input* input = GetInput();
  // Without the primary button held, mouse selection ends and the event is left to key handling.
  if (!IsDown(input, kGuiKeyPrimaryClick)) {
    is_selecting_with_mouse_ = false;
    return false;
  }
  DummyTextPromptFrame* dummy = Dummy();
  int mouse_x = input->GetMouseX(), mouse_y = input->GetMouseY();
  int mx = mouse_x - GetX();
  bool over = IsPointVisibleInFocusFrame(mouse_x, mouse_y);
  bool has_click = event.HasKey(kGuiKeyPrimaryClick);
  if (has_click && event.type == KeyEvent::kDoublePress && over) {
    // A double press spans the word under the pointer. In "ab cd", clicking 'b' gives c=1, an
    // anchor of 0 and a cursor of 3, selecting "ab ".
    int c = dummy->PixelToChar(mx);
    selection_anchor_ = PromptWordStartBefore(GetText(), c);
    MoveCursor(PromptNextWordStart(GetText(), c + 1), false);
    SelectFromAnchor();
  } else if (has_click && event.type == KeyEvent::kPress && over) {
    is_selecting_with_mouse_ = true;
    // A single press starts a drag, with the anchor at the cursor position nearest the pointer.
    selection_anchor_ = dummy->PixelToCursor(mx);
  }
  if (!is_selecting_with_mouse_) return false;
  // While the button is held, its repeats move one character past the visible part and the ping scrolls.
  int p = dummy->PixelToCursor(mx);
  // lo and hi are the cursor positions at the visible edges, so a drag outside the visible part
  // holds the cursor at its edge.
  int lo = dummy->PixelToCursor(GetClipX1() - GetX()), hi = dummy->PixelToCursor(GetClipX2() - GetX());
  if (has_click && event.IsPressOrRepeat()) {
    lo = std::max(lo - 1, 0);
    hi = std::min(hi + 1, (int)GetText().size());
  }
  // std::max(lo, hi) keeps the bounds in order, which std::clamp requires.
  MoveCursor(std::clamp(p, lo, std::max(lo, hi)), false);
  SelectFromAnchor();
  // Only events carrying the click ping and count as handled. Other moves with the button held
  // just update the selection.
  if (!has_click) return false;
  PingCursor();
  return true;
}

bool BaseTextPromptFrame::OnKeyEvent(const KeyEvent& event, bool) {
  if (event.type == KeyEvent::kText) {
    InsertText(event.text);
    return true;
  }
  if (HandleMouse(event)) return true;
  if (event.type == KeyEvent::kRelease || event.type == KeyEvent::kNothing) return false;
  Input* input = GetInput();
  // Only the event's first key is looked at. ch is its character, or 0 if it has none.
  Key k = event.keys.empty() ? kNoKey : event.keys.front();
  char ch = input ? input->GetAsciiValue(k) : 0;

  if (k == kKeyBackspace || k == kKeyDelete) {
    // With a selection, either key deletes it. Otherwise Backspace removes the character before
    // the cursor and Delete the one after it; nothing happens at the matching end of the text.
    if (GetSelectionStart() != GetSelectionEnd())
      DeleteSelection();
    else if (k == kKeyBackspace && GetCursor() > 0)
      DeleteCharacter(GetCursor() - 1);
    else if (k == kKeyDelete && GetCursor() < (int)GetText().size())
      DeleteCharacter(GetCursor());
    Reformat();
    PingCursor();
    return true;
  }
  // A key that types a character the prompt takes is the prompt's; the character itself comes with the text
  // event that follows it.
  if (ch != 0 && CanInsert(ch, true)) return true;

  // With Num Lock off, keypad 4, 7, 6 and 1 act as Left, Home, Right and End.
  bool num_lock_off = input && !input->IsNumLockOn();
  auto down = [input](const Key& key) { return IsDown(input, key); };
  int cursor = GetCursor(), length = (int)GetText().size();
  // A move is blocked at the text's ends and while a key for the other direction is held.
  bool can_left = cursor > 0 && !down(kKeyRight) && !down(kKeyEnd) &&
                  !(num_lock_off && (down(kKeyPad6) || down(kKeyPad1)));
  bool can_right = cursor < length && !down(kKeyLeft) && !down(kKeyHome) &&
                   !(num_lock_off && (down(kKeyPad4) || down(kKeyPad7)));
  // Control moves by words. From "ab cd" with the cursor at 5, Left steps to 4 and then to the
  // word start, 3. From 3, Right steps to 4 and then to 5, the end.
  bool by_words = input && input->GetKeyState(kKeyEitherControl)->is_down_this_frame;
  int p = cursor;
  if (k == kKeyLeft || (num_lock_off && k == kKeyPad4)) {
    if (can_left) {
      p--;
      if (by_words) p = PromptWordStartBefore(GetText(), p);
    }
  } else if (k == kKeyHome || (num_lock_off && k == kKeyPad7)) {
    if (can_left) p = 0;
  } else if (k == kKeyRight || (num_lock_off && k == kKeyPad6)) {
    if (can_right) {
      p++;
      if (by_words) p = PromptNextWordStart(GetText(), p);
    }
  } else if (k == kKeyEnd || (num_lock_off && k == kKeyPad1)) {
    if (can_right) p = length;
  } else {
    // Any other key is left to the enclosing frames.
    return false;
  }
  // Without Shift the anchor follows the cursor and the selection empties. With Shift the
  // selection stretches from the anchor.
  MoveCursor(p, !down(kKeyEitherShift));
  is_selecting_with_mouse_ = false;
  SelectFromAnchor();
  PingCursor();
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// String and integer prompts

StringPromptFrame::StringPromptFrame(const std::string& text, int max_length, TextPromptView* view)
    : BaseTextPromptFrame("", view), max_length_(max_length) {
  // The base gets an empty text and the text is set here, so this class's SetText cuts it to
  // max_length.
  SetText(text);
}

bool StringPromptFrame::CanInsert(char ch, bool class_only) const {
  // Only printable ASCII is taken. With class_only the length limit is not checked.
  if (ch < 32 || ch > 126) return false;
  return class_only || (int)GetText().size() < max_length_;
}

void StringPromptFrame::SetText(const std::string& text) {
  // Text past max_length is dropped; a negative max_length leaves nothing.
  BaseTextPromptFrame::SetText(text.substr(0, std::max(max_length_, 0)));
}

IntegerPromptFrame::IntegerPromptFrame(int value, int min_value, int max_value, TextPromptView* view)
    : BaseTextPromptFrame(Format("%d", value), view), min_value_(min_value), max_value_(max_value) {
  // Reformat brings a starting value that prints longer or larger than a limit down to that limit.
  Reformat();
}

bool IntegerPromptFrame::CanInsert(char ch, bool class_only) const {
  // With class_only only the kind of character matters. Otherwise its place matters too: a minus
  // goes only at the front, and a zero never goes before other digits or right after a leading
  // minus. So with "5" and the cursor at 0, '0' is refused.
  if (!class_only) {
    const std::string& text = GetText();
    int cursor = GetCursor();
    if (ch == '-' && cursor > 0) return false;
    if (ch == '0' && ((cursor == 0 && !text.empty()) || (cursor == 1 && text[0] == '-'))) return false;
  }
  // A minus is taken only when negative values are allowed.
  return (ch >= '0' && ch <= '9') || (ch == '-' && min_value_ < 0);
}

void IntegerPromptFrame::Reformat() {
  // Strips zeros after a minus ("-05" becomes "-5", "-0" becomes "-") and all leading zeros but
  // the last ("007" becomes "7").
  std::string t = GetText();
  while (t.compare(0, 2, "-0") == 0) t = "-" + t.substr(2);
  while (t.size() >= 2 && t[0] == '0') t.erase(0, 1);
  // Past a limit: longer than its text, or as long and greater byte by byte.
  std::string limit = Format("%d", !t.empty() && t[0] == '-' ? min_value_ : max_value_);
  // With no leading zeros left, more digits means a larger magnitude, and equal lengths compare
  // digit by digit. With a maximum of 500, "600" and "1000" both become "500"; with a minimum of
  // -20, "-35" becomes "-20".
  if (t.size() > limit.size() || (t.size() == limit.size() && t > limit)) t = limit;
  SetText(t);
}

void IntegerPromptFrame::SetValue(int value) {
  // The value is printed and then limited like typed text.
  SetText(Format("%d", value));
  Reformat();
}

int IntegerPromptFrame::GetValue() const {
  // Reformat keeps shorter texts ("1" with a minimum of 5, or nothing at all): the value is kept in range here.
  return std::max(min_value_, std::min(PromptTextToInt(GetText()), max_value_));
}

// For example, with a minimum of 5, a typed "1" turns into "5" when the focus leaves.
void IntegerPromptFrame::OnFocusChange() {
  BaseTextPromptFrame::OnFocusChange();
  // Typing may pass through values out of range; once the focus goes, the text shows the value.
  if (!IsInFocus() && GetValue() != PromptTextToInt(GetText())) SetValue(GetValue());
}

// ---------------------------------------------------------------------------------------------------------------
// Widgets

StringPromptWidget::StringPromptWidget(const std::string& text, int max_length, float width, TextPromptView* view,
                                       InputBoxView* input_box_view)
    : FocusFrame(nullptr) {
  // The prompt sits in a fixed-width frame, padded by 1 on each side, inside the input box. The
  // prompt and width frames are kept so they can be reached later.
  prompt_frame_ = new StringPromptFrame(text, max_length, view);
  exact_width_frame_ = new ExactWidthFrame(prompt_frame_, width);
  SetChild(new InputBoxFrame(new PaddedFrame(exact_width_frame_, 1, 1, 1, 1), input_box_view));
}

const std::string& StringPromptWidget::GetText() const { return prompt_frame_->GetText(); }

IntegerPromptWidget::IntegerPromptWidget(int value, int min_value, int max_value, float width, TextPromptView* view,
                                         InputBoxView* input_box_view)
    : FocusFrame(nullptr) {
  prompt_frame_ = new IntegerPromptFrame(value, min_value, max_value, view);
  exact_width_frame_ = new ExactWidthFrame(prompt_frame_, width);
  SetChild(new InputBoxFrame(new PaddedFrame(exact_width_frame_, 1, 1, 1, 1), input_box_view));
}

// The value comes from the prompt already clamped to its limits.
int IntegerPromptWidget::GetValue() const { return prompt_frame_->GetValue(); }
