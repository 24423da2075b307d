// Text prompts in a real 800 x 600 window (needs DISPLAY). Editing through the prompt's own operations and
// typed text events: geometry, word starts, length and integer limits, refused characters, what gaining the
// focus does; then real typing and keys from xdotool (text and cursor read back, Shift selections, word moves,
// the key pad with NumLock off, deletion, a mouse drag and a double click), the cursor kept in view in a prompt
// longer than its box, the selection's and the cursor's drawing, and the cursor's blinking on the library's
// test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFrames.h"
#include "WidgetWindow.h"
#include "recording.h"

namespace {

using test_frames::Offer;

KeyEvent Typed(const std::string& text) { return KeyEvent::Text(text); }

class Prompts : public widget_test::WidgetWindow {
 protected:
  // A string prompt widget 300 pixels wide, added at the middle of the window and given the focus.
  StringPromptWidget* StringWidget(const std::string& text, int max_length) {
    auto* widget = new StringPromptWidget(text, max_length, 300.0f / 800);
    Add(widget, 0.5f, 0.5f, 0.5f, 0.5f);
    widget->DemandFocus();
    Settle();
    return widget;
  }
};

TEST(PromptWords, WordStartsAndNumbers) {
  // Two two-letter words with one blank between them.
  EXPECT_EQ(PromptNextWordStart("ab cd", 1), 3);  // Control+Right from 0 moves one, then to the next start
  EXPECT_EQ(PromptWordStartBefore("ab cd", 4), 3);
  EXPECT_EQ(PromptWordStartBefore("ab cd", 2), 0);
  EXPECT_EQ(PromptNextWordStart("ab cd", 3), 3);
  EXPECT_EQ(PromptNextWordStart("ab cd", 4), 5);  // past the last word: the end
  EXPECT_EQ(PromptNextWordStart("ab cd", 0), 0);  // a start at 0 stays
  EXPECT_EQ(PromptWordStartBefore("", 3), 0);
  EXPECT_EQ(PromptNextWordStart("", 3), 0);
  for (auto [text, value] : std::vector<std::pair<std::string, int>>{
           {"", 0}, {"-", 0}, {"42", 42}, {"-17", -17}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}})
    EXPECT_EQ(PromptTextToInt(text), value) << text;
}

TEST_F(Prompts, TypedTextGoesInAtTheCursorAndReplacesTheSelection) {
  StringPromptWidget* widget = StringWidget("", 3);
  StringPromptFrame* prompt = widget->GetPrompt();
  EXPECT_TRUE(prompt->OnKeyEvent(Typed("abc"), false));
  EXPECT_EQ(prompt->GetText(), "abc");
  EXPECT_EQ(prompt->GetCursor(), 3);
  // Full: a fourth character is refused, and the key is still the prompt's.
  EXPECT_TRUE(prompt->OnKeyEvent(Typed("d"), false));
  EXPECT_EQ(prompt->GetText(), "abc");
  // With the last two selected a typed letter replaces them.
  prompt->MoveCursor(1, true);
  prompt->MoveCursor(3, false);
  prompt->Dummy()->SetSelection(1, 3);
  prompt->OnKeyEvent(Typed("x"), false);
  EXPECT_EQ(prompt->GetText(), "ax");
  EXPECT_EQ(prompt->GetCursor(), 2);
  // Text longer than the limit is cut at the limit; characters no font here can draw are refused whole.
  prompt->SetText("");
  prompt->OnKeyEvent(Typed("\xc3\xa9t\xe2\x82\xac\x01pqrs"), false);
  EXPECT_EQ(prompt->GetText(), "tpq");
  prompt->SetText("toolong");
  EXPECT_EQ(prompt->GetText(), "too");
  EXPECT_EQ(prompt->GetCursor(), 3);
}

TEST_F(Prompts, IntegerPromptsKeepTheirLimits) {
  IntegerPromptFrame prompt(0, -50, 100);
  prompt.SetText("");
  struct Case {
    std::string typed, text;
  };
  for (const Case& c : std::vector<Case>{{"150", "100"}, {"-70", "-50"}, {"42", "42"}, {"-", "-"}, {"x7", "7"}}) {
    prompt.SetText("");
    for (char ch : c.typed) prompt.OnKeyEvent(Typed(std::string(1, ch)), false);
    EXPECT_EQ(prompt.GetText(), c.text) << c.typed;
  }
  // Leading zeros go; an initial value is reformatted too.
  prompt.SetText("007");
  prompt.Reformat();
  EXPECT_EQ(prompt.GetText(), "7");
  prompt.SetText("-05");
  prompt.Reformat();
  EXPECT_EQ(prompt.GetText(), "-5");
  EXPECT_EQ(IntegerPromptFrame(500, 0, 100).GetValue(), 100);
  prompt.SetValue(-3);
  EXPECT_EQ(prompt.GetValue(), -3);
  // With a minimum of 0 there is no minus sign to type; a zero cannot lead.
  IntegerPromptFrame positive(5, 0, 1000);
  positive.SetText("");
  positive.OnKeyEvent(Typed("-0"), false);
  EXPECT_EQ(positive.GetText(), "0");
  positive.OnKeyEvent(Typed("0"), false);
  EXPECT_EQ(positive.GetText(), "0");
  EXPECT_FALSE(positive.CanInsert('-', true));
  EXPECT_TRUE(prompt.CanInsert('-', true));
}

TEST_F(Prompts, AnIntegerPromptsValueNeverLeavesLimitsThatExcludeZero) {
  // The text may stay as typed (shorter than a limit), the value is always within the limits.
  struct Case {
    int min, max;
    std::string typed, text;
    int value;
  };
  for (const Case& c : std::vector<Case>{{5, 9, "", "", 5},
                                         {5, 9, "0", "0", 5},
                                         {5, 9, "1", "1", 5},
                                         {5, 9, "12", "9", 9},
                                         {5, 9, "7", "7", 7},
                                         {-9, -5, "-", "-", -5},
                                         {-9, -5, "-1", "-1", -5},
                                         {-9, -5, "-12", "-9", -9},
                                         {-9, -5, "-6", "-6", -6}}) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " typed \"" << c.typed << "\"");
    IntegerPromptFrame prompt(c.min, c.min, c.max);
    prompt.SetText("");
    for (char ch : c.typed) prompt.OnKeyEvent(Typed(std::string(1, ch)), false);
    EXPECT_EQ(prompt.GetText(), c.text);
    EXPECT_EQ(prompt.GetValue(), c.value);
  }

  // In a widget the text shows the value once the focus goes.
  auto* widget = new IntegerPromptWidget(7, 5, 9, 200.0f / 800);
  auto* other = new IntegerPromptWidget(7, 5, 9, 200.0f / 800);
  Add(widget, 0.5f, 0.3f, 0.5f, 0.5f);
  Add(other, 0.5f, 0.7f, 0.5f, 0.5f);
  widget->DemandFocus();
  Settle();
  widget->GetPrompt()->OnKeyEvent(Typed("1"), false);  // replaces the selected "7"
  EXPECT_EQ(widget->GetPrompt()->GetText(), "1");
  EXPECT_EQ(widget->GetValue(), 5);
  other->DemandFocus();
  Settle();
  EXPECT_EQ(widget->GetPrompt()->GetText(), "5");

  // A menu's integer item keeps what the prompt's value is, not its text.
  auto* menu = new MenuFrame(1, true);
  int level = 0;
  menu->AddItem(new IntegerPromptMenuItem("Level", 7, 5, 9, &level));
  Add(new FocusFrame(menu), 0.5f, 0.5f, 0.5f, 0.5f);
  menu->SetIsConfirmed(true);
  menu->OnKeyEvent(KeyEvent({kKeyBackspace}, KeyEvent::kPress), false);
  menu->OnKeyEvent(KeyEvent({kKeyBackspace}, KeyEvent::kPress), false);
  menu->OnKeyEvent(KeyEvent({kKeyEnter}, KeyEvent::kPress), false);
  EXPECT_FALSE(menu->IsConfirmed());
  EXPECT_EQ(level, 5);
}

TEST_F(Prompts, GeometryMapsPixelsToCharactersAndTheCursor) {
  StringPromptWidget* widget = StringWidget("ab cd", 20);
  DummyTextPromptFrame* dummy = widget->GetPrompt()->Dummy();
  int w0 = dummy->CharWidth(0), w1 = dummy->CharWidth(1);
  ASSERT_GT(w0, 0);
  int x1, x2;
  dummy->GetCharBounds(1, &x1, &x2);
  EXPECT_EQ(x1, 1 + w0);  // one pixel of left padding
  EXPECT_EQ(x2, 1 + w0 + w1 - 1);
  dummy->GetCursorBounds(2, &x1, &x2);
  EXPECT_EQ(x1, w0 + w1);
  EXPECT_EQ(dummy->PixelToChar(0), 0);
  EXPECT_EQ(dummy->PixelToChar(1 + w0 + 1), 1);
  EXPECT_EQ(dummy->PixelToChar(1000), 4);
  EXPECT_EQ(dummy->PixelToCursor(1 + w0 / 2 - 1), 0);  // the near side of the middle of the first character
  EXPECT_EQ(dummy->PixelToCursor(1 + w0 / 2 + 2), 1);
  EXPECT_EQ(dummy->PixelToCursor(1000), 5);
  // A one-character text has one character under every pixel right of it.
  widget->GetPrompt()->SetText("a");
  Settle();
  EXPECT_EQ(dummy->PixelToChar(500), 0);
}

TEST_F(Prompts, RealTypingSelectionsWordMovesAndDeletion) {
  StringPromptWidget* widget = StringWidget("", 40);
  StringPromptFrame* prompt = widget->GetPrompt();
  Xdotool({"type", "--delay", "20", "hello big world"});
  ASSERT_TRUE(WaitUntil([&] { return prompt->GetText() == "hello big world"; })) << prompt->GetText();
  EXPECT_EQ(prompt->GetCursor(), 15);
  // Control+Left to the start of "world", Shift+Left selects the blank before it.
  Tap("ctrl+Left", kKeyLeft);
  EXPECT_EQ(prompt->GetCursor(), 10);
  Tap("shift+Left", kKeyLeft);
  EXPECT_EQ(prompt->GetSelectionStart(), 9);
  EXPECT_EQ(prompt->GetSelectionEnd(), 10);
  Tap("shift+ctrl+Left", kKeyLeft);
  EXPECT_EQ(prompt->GetSelectionStart(), 6);
  EXPECT_EQ(prompt->GetSelectionEnd(), 10);
  Tap("BackSpace", kKeyBackspace);
  EXPECT_EQ(prompt->GetText(), "hello world");
  EXPECT_EQ(prompt->GetCursor(), 6);
  Tap("Home", kKeyHome);
  Tap("ctrl+Right", kKeyRight);
  EXPECT_EQ(prompt->GetCursor(), 6);
  Tap("Delete", kKeyDelete);
  EXPECT_EQ(prompt->GetText(), "hello orld");
  Tap("End", kKeyEnd);
  EXPECT_EQ(prompt->GetCursor(), 10);
  // A character no font here can draw is refused.
  log_.events.clear();
  Xdotool({"type", "\xc3\xa9"});
  Settle(10);
  EXPECT_EQ(prompt->GetText(), "hello orld");
}

TEST_F(Prompts, TheMouseSelectsByDraggingAndWordsByDoubleClicking) {
  StringPromptWidget* widget = StringWidget("one two three", 40);
  StringPromptFrame* prompt = widget->GetPrompt();
  DummyTextPromptFrame* dummy = prompt->Dummy();
  int y = dummy->GetY() + dummy->GetHeight() / 2;
  auto char_x = [&](int i) {
    int x1, x2;
    dummy->GetCharBounds(i, &x1, &x2);
    return dummy->GetX() + (x1 + x2) / 2;
  };
  // Pressed before the middle of "t" of "two", dragged past the middle of "o": "tw" selected.
  int left_of_t = dummy->GetX() + [&] { int a, b; dummy->GetCharBounds(4, &a, &b); return a; }();
  MouseDown(left_of_t + 1, y);
  MoveMouse(char_x(5) + 3, y);
  EXPECT_TRUE(WaitUntil([&] { return prompt->GetSelectionEnd() == 6; })) << prompt->GetSelectionEnd();
  MouseUp();
  EXPECT_EQ(prompt->GetSelectionStart(), 4);
  EXPECT_EQ(prompt->GetSelectionEnd(), 6);
  Tap("Delete", kKeyDelete);
  EXPECT_EQ(prompt->GetText(), "one o three");
  // A double click on "three" selects it (to the end: no blank follows). The drag's press must be older than a
  // double press first, or the first click would already be one. The two clicks go in one xdotool command with no
  // pause between them: a pause of its own (click's --delay) can outlast the double-press time when xdotool is
  // scheduled late on a loaded machine, and the pair would rightly be two single clicks. Pressed and released in
  // one frame or several, the engine must see the double press.
  MoveMouse(char_x(8), y);
  ASSERT_TRUE(WaitUntil([] { return GetInput()->GetKeyState(kKeyLeftMouseButton)->double_press_timer <= 0; }));
  log_.events.clear();
  Xdotool({"mousedown", "1", "mouseup", "1", "mousedown", "1", "mouseup", "1"}, false);
  EXPECT_TRUE(WaitUntil([&] { return log_.Has(kKeyLeftMouseButton, KeyEvent::kDoublePress); }))
      << "the second click was no double press";
  EXPECT_TRUE(WaitUntil([&] { return prompt->GetSelectionStart() == 6 && prompt->GetSelectionEnd() == 11; }))
      << prompt->GetSelectionStart() << " " << prompt->GetSelectionEnd();
}

TEST_F(Prompts, RealTypingIntoAnIntegerPromptIsClamped) {
  auto* widget = new IntegerPromptWidget(7, -50, 100, 200.0f / 800);
  Add(widget, 0.5f, 0.5f, 0.5f, 0.5f);
  widget->DemandFocus();
  Settle();
  // Gaining the focus selected everything, so the first digit replaces it.
  Xdotool({"type", "--delay", "20", "150"});
  EXPECT_TRUE(WaitUntil([&] { return widget->GetValue() == 100; })) << widget->GetPrompt()->GetText();
  Tap("BackSpace", kKeyBackspace);
  Tap("BackSpace", kKeyBackspace);
  Tap("BackSpace", kKeyBackspace);
  Xdotool({"type", "--delay", "20", "--", "-70"});
  EXPECT_TRUE(WaitUntil([&] { return widget->GetValue() == -50; })) << widget->GetPrompt()->GetText();
}

TEST_F(Prompts, GainingTheFocusKeepsOrMovesTheCursorOrSelectsAll) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const int n = (int)text.size();
  StringPromptWidget* other = StringWidget("", 10);
  auto* widget = new StringPromptWidget(text, 100, 100.0f / 800);
  Add(widget, 0.5f, 0.8f, 0.5f, 0.5f);
  StringPromptFrame* prompt = widget->GetPrompt();
  const DummyTextPromptFrame* dummy = prompt->Dummy();
  // Whether the text's first and last pixels are in the 100-pixel box.
  auto start_shown = [&] { return dummy->GetX() >= prompt->GetClipX1(); };
  auto end_shown = [&] { return dummy->GetX() + dummy->GetWidth() - 1 <= prompt->GetClipX2(); };
  struct Case {
    BaseTextPromptFrame::FocusGainMode mode;
    int cursor;
    bool all_selected, start_shown, end_shown;
  };
  // The view starts at the text's start; only the last case scrolls it away.
  const Case cases[] = {
      {BaseTextPromptFrame::kKeepCursor, 4, false, true, false},
      {BaseTextPromptFrame::kCursorToStart, 0, false, true, false},
      {BaseTextPromptFrame::kSelectAll, n, true, true, false},     // no ping: the view stays
      {BaseTextPromptFrame::kCursorToEnd, n, false, false, true},  // pinged into view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    other->DemandFocus();
    prompt->MoveCursor(4, true);
    prompt->SetFocusGainMode(c.mode);
    Settle();
    ASSERT_TRUE(start_shown());
    widget->DemandFocus();
    Settle();
    EXPECT_EQ(prompt->GetCursor(), c.cursor);
    EXPECT_EQ(prompt->GetSelectionStart(), c.all_selected ? 0 : prompt->GetSelectionEnd());
    EXPECT_EQ(prompt->GetSelectionEnd(), c.all_selected ? n : prompt->GetSelectionStart());
    EXPECT_EQ(start_shown(), c.start_shown);
    EXPECT_EQ(end_shown(), c.end_shown);
  }
}

TEST_F(Prompts, TheKeyPadMovesTheCursorWithNumLockOff) {
  StringPromptWidget* widget = StringWidget("abc def", 40);
  StringPromptFrame* prompt = widget->GetPrompt();
  Focus();
  ASSERT_FALSE(GetInput()->IsNumLockOn()) << "NumLock is on: the key pad types digits";
  struct Step {
    const char* name;
    Key key;
    int cursor;
  };
  // (Shift would turn the key pad's keys into digits, as NumLock does.)
  for (const Step& step : {Step{"KP_Home", kKeyPad7, 0}, Step{"KP_Right", kKeyPad6, 1}, Step{"KP_End", kKeyPad1, 7},
                           Step{"KP_Left", kKeyPad4, 6}, Step{"ctrl+KP_Left", kKeyPad4, 4}}) {
    SCOPED_TRACE(step.name);
    Tap(step.name, step.key);
    EXPECT_EQ(prompt->GetCursor(), step.cursor);
  }
  // Moves without Shift select nothing, and no digit was typed.
  EXPECT_EQ(prompt->GetSelectionStart(), prompt->GetSelectionEnd());
  EXPECT_EQ(prompt->GetText(), "abc def");
}

TEST_F(Prompts, TheCursorStaysInViewInAPromptLongerThanItsBox) {
  auto* widget = new StringPromptWidget("", 100, 100.0f / 800);
  Add(widget, 0.5f, 0.5f, 0.5f, 0.5f);
  widget->DemandFocus();
  Settle();
  StringPromptFrame* prompt = widget->GetPrompt();
  const DummyTextPromptFrame* dummy = prompt->Dummy();
  ASSERT_EQ(prompt->GetClipX2() - prompt->GetClipX1() + 1, 100);
  auto cursor_shown = [&] {
    int x1, x2;
    dummy->GetCursorBounds(prompt->GetCursor(), &x1, &x2);
    return dummy->GetX() + x1 >= prompt->GetClipX1() && dummy->GetX() + x2 <= prompt->GetClipX2();
  };
  const std::string text = "the quick brown fox jumps over the lazy dog";
  Xdotool({"type", "--delay", "20", text});
  ASSERT_TRUE(WaitUntil([&] { return prompt->GetText() == text; })) << prompt->GetText();
  Settle();
  EXPECT_LT(dummy->GetX(), prompt->GetClipX1());  // scrolled
  EXPECT_TRUE(cursor_shown());
  Tap("Home", kKeyHome);
  EXPECT_TRUE(WaitUntil([&] { return dummy->GetX() == prompt->GetClipX1(); }));
  EXPECT_TRUE(cursor_shown());
  Tap("ctrl+Right", kKeyRight);
  Tap("ctrl+Right", kKeyRight);
  Tap("ctrl+Right", kKeyRight);
  EXPECT_EQ(prompt->GetCursor(), 16);  // "fox"
  Settle();
  EXPECT_TRUE(cursor_shown());

  // A drag held past the right edge selects on: each repeat of the click moves the cursor one character past
  // what shows, and the field scrolls after it, up to the end.
  int y = dummy->GetY() + dummy->GetHeight() / 2;
  MouseDown(prompt->GetClipX1() + 50, y);
  int anchor = prompt->GetSelectionAnchor();
  MoveMouse(prompt->GetClipX2() + 30, y);
  EXPECT_TRUE(WaitUntil([&] { return prompt->GetCursor() == (int)text.size() && cursor_shown(); }, 15000))
      << prompt->GetCursor();
  EXPECT_EQ(prompt->GetSelectionStart(), anchor);
  EXPECT_EQ(prompt->GetSelectionEnd(), (int)text.size());
  EXPECT_EQ(dummy->GetX() + dummy->GetWidth() - 1, prompt->GetClipX2());  // the end of the field in view
  MouseUp();
}

TEST_F(Prompts, TheSelectionIsDrawnBehindTheTextWhileInFocus) {
  StringPromptWidget* other = StringWidget("", 10);
  StringPromptWidget* widget = StringWidget("abcdef", 20);
  StringPromptFrame* prompt = widget->GetPrompt();
  const DummyTextPromptFrame* dummy = prompt->Dummy();
  prompt->MoveCursor(2, true);
  prompt->MoveCursor(4, false);
  prompt->Dummy()->SetSelection(2, 4);
  // The characters' left edges; the top row of the prompt has no ink.
  int left = dummy->GetTextFrame()->GetX(), top = dummy->GetY();
  int from = left + dummy->CharWidth(0) + dummy->CharWidth(1), to = from + dummy->CharWidth(2) + dummy->CharWidth(3);
  const auto& view = *static_cast<DefaultTextPromptView*>(GetDefaultTextPromptView());
  auto selected_in_row = [&](int x1, int x2) {
    int count = 0;
    for (int x = x1; x <= x2; x++) count += Is(x, top, view.selection);
    return count;
  };
  Draw(widget);
  EXPECT_EQ(selected_in_row(from, to - 1), to - from);
  EXPECT_EQ(selected_in_row(widget->GetX(), from - 1), 0);
  EXPECT_EQ(selected_in_row(to, widget->GetX() + widget->GetWidth() - 1), 0);
  // The text is drawn over it.
  int ink = 0;
  for (int y = top; y < top + dummy->GetHeight(); y++)
    for (int x = from; x < to; x++) ink += At(x, y).r < 100;
  EXPECT_GT(ink, 10);
  // Out of focus the selection goes, and with it its colour.
  other->DemandFocus();
  Settle();
  Draw(widget);
  EXPECT_EQ(selected_in_row(widget->GetX(), widget->GetX() + widget->GetWidth() - 1), 0);
}

// Keeps a copy of every window step while recording; while playing, replaces each live step with the next kept
// one until none is left.
class StepTape : public WindowStepTap {
 public:
  void OnWindowStep(WindowStepInput* step) override {
    if (!playing) {
      steps.push_back(*step);
    } else if (next < steps.size()) {
      *step = steps[next++];
    }
  }
  bool Done() const { return playing && next == steps.size(); }
  std::vector<WindowStepInput> steps;
  size_t next = 0;
  bool playing = false;
};

TEST_F(Prompts, TypingRecordedThroughTheRecordingFormatReplaysTheSame) {
  StringPromptWidget* widget = StringWidget("", 40);
  StringPromptFrame* prompt = widget->GetPrompt();
  StepTape tape;
  GetWindow()->SetStepTap(&tape);
  Xdotool({"type", "--delay", "20", "Hi there"});
  ASSERT_TRUE(WaitUntil([&] { return prompt->GetText() == "Hi there"; })) << prompt->GetText();
  Tap("BackSpace", kKeyBackspace);
  Tap("Left", kKeyLeft);
  Xdotool({"type", "!"});
  ASSERT_TRUE(WaitUntil([&] { return prompt->GetText() == "Hi the!r"; })) << prompt->GetText();
  GetWindow()->SetStepTap(nullptr);
  const int cursor = prompt->GetCursor();

  // Through the file format and back.
  Recording recording;
  recording.header.width = WindowWidth();
  recording.header.height = WindowHeight();
  RecordedFrame frame;
  frame.steps = tape.steps;
  frame.has_loop_ms = true;
  recording.frames.push_back(frame);
  recording.end = RecordingEnd::kFinished;
  std::string bytes = EncodeRecordingHeader(recording.header);
  EncodeRecordedFrame(recording.frames[0], &bytes);
  bytes += EncodeRecordingEnd(recording.end);
  Recording read;
  std::string error;
  ASSERT_TRUE(DecodeRecording(bytes, "", &read, &error)) << error;
  ASSERT_EQ(read.frames.size(), 1u);
  int texts = 0;
  for (const WindowStepInput& step : read.frames[0].steps)
    for (const OsInputEvent& report : step.reports) texts += !report.text.empty();
  EXPECT_GE(texts, 1) << "no typed text in the recording";

  // The same steps played into an emptied prompt type the same text, with no device input.
  prompt->SetText("");
  Settle();
  tape.steps = read.frames[0].steps;
  tape.playing = true;
  GetWindow()->SetStepTap(&tape);
  ASSERT_TRUE(WaitUntil([&] { return tape.Done(); }, 30000));
  Settle();
  GetWindow()->SetStepTap(nullptr);
  EXPECT_EQ(prompt->GetText(), "Hi the!r");
  EXPECT_EQ(prompt->GetCursor(), cursor);
}

// The cursor blinks on the system's clock, here the test clock that only moves when told.
class BlinkingPrompt : public Prompts {
 protected:
  void SetUp() override {
    clock_.now_ms = 1000;
    OsSetTestHooks(&clock_);
    Prompts::SetUp();
  }
  void TearDown() override {
    Prompts::TearDown();
    OsSetTestHooks(nullptr);
  }
  // Moves the clock and takes one step.
  void Advance(int ms) {
    clock_.now_ms += ms;
    Step();
  }
  OsTestHooks clock_;
};

TEST_F(BlinkingPrompt, TheCursorShowsFadesHidesAndReturns) {
  EXPECT_EQ(DefaultTextPromptView::CursorAlpha(0), 1.0f);
  EXPECT_EQ(DefaultTextPromptView::CursorAlpha(400), 1.0f);
  EXPECT_FLOAT_EQ(DefaultTextPromptView::CursorAlpha(450), 0.5f);
  EXPECT_EQ(DefaultTextPromptView::CursorAlpha(500), 0.0f);
  EXPECT_EQ(DefaultTextPromptView::CursorAlpha(900), 0.0f);
  EXPECT_FLOAT_EQ(DefaultTextPromptView::CursorAlpha(950), 0.5f);

  StringPromptWidget* widget = StringWidget("", 10);
  DummyTextPromptFrame* dummy = widget->GetPrompt()->Dummy();
  widget->GetPrompt()->MoveCursor(0, true);  // any move restarts the blink
  EXPECT_EQ(dummy->GetBlinkTimer(), 0);
  // The cursor bar is drawn in blue where the text begins; its strongest blue tells how visible it is.
  auto cursor_blue = [&] {
    Draw(widget);
    int best = 0;
    for (int y = dummy->GetY(); y < dummy->GetY() + dummy->GetHeight(); y++)
      for (int x = dummy->GetX(); x < dummy->GetX() + 6; x++) best = std::max(best, 255 - At(x, y).r);
    return best;
  };
  int shown = cursor_blue();
  EXPECT_GT(shown, 150);
  Advance(300);
  EXPECT_EQ(dummy->GetBlinkTimer(), 300);
  EXPECT_NEAR(cursor_blue(), shown, 2);
  Advance(150);  // 450: half way out
  int half = cursor_blue();
  EXPECT_LT(half, shown - 40);
  EXPECT_GT(half, 40);
  Advance(250);  // 700: hidden
  EXPECT_EQ(dummy->GetBlinkTimer(), 700);
  EXPECT_LT(cursor_blue(), 5);
  Advance(250);  // 950: half way back
  EXPECT_NEAR(cursor_blue(), half, 20);
  Advance(100);  // 1050: a new period
  EXPECT_NEAR(cursor_blue(), shown, 2);
  EXPECT_LT(dummy->GetBlinkTimer(), 1000);
}

}  // namespace
