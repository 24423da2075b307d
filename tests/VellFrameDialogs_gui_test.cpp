// Dialogs in a real 800 x 600 window (needs DISPLAY). A dialog runs its own loop of system steps, so the tests
// act from inside it: a key listener, called on every 10 ms tick of the input step, starts xdotool (without
// waiting for it) once the dialog is up. Each kind is answered by keys and by the mouse; prompt dialogs return
// what was typed, also when cancelled.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WidgetWindow.h"

namespace {

// Runs actions from inside a dialog's loop, in order, each once, when its condition holds.
class Driver : public KeyListener {
 public:
  explicit Driver(std::string title) : title_(std::move(title)) { StartListening(); }
  ~Driver() override {
    StopListening();
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
  }
  Driver& When(std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(ready), std::move(act)});
    return *this;
  }
  // An action run on every tick, after the steps.
  void Repeat(std::function<void()> act) { repeats_.push_back(std::move(act)); }
  void OnKeyEvent(const KeyEvent&) override {
    if (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
    for (auto& act : repeats_) act();
  }
  // xdotool on the window (keys, typing, pointer moves), not waited for.
  void OnWindow(std::vector<std::string> commands) {
    std::vector<std::string> args{"xdotool", "search", "--sync", "--name", title_};
    args.insert(args.end(), commands.begin(), commands.end());
    Spawn(args);
  }
  // A real button press wherever the pointer is.
  void Click() { Spawn({"xdotool", "click", "1"}); }
  bool Done() const { return next_ == steps_.size(); }

 private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) == 0) children_.push_back(pid);
  }
  std::string title_;
  std::vector<Step> steps_;
  std::vector<std::function<void()>> repeats_;
  size_t next_ = 0;
  std::vector<pid_t> children_;
};

// The dialog is up: its layer has the focus.
bool DialogIsUp() { return GetWindow()->GetNumFocusLayers() == 2 && GetWindow()->GetCurrentFocus() != nullptr; }

// A button of the open dialog by its label, found in the focus ring of the dialog's layer.
ButtonWidget* DialogButton(const std::string& label) {
  FocusFrame* start = GetWindow()->GetCurrentFocus();
  if (!start) return nullptr;
  FocusFrame* f = start;
  do {
    if (auto* button = dynamic_cast<ButtonWidget*>(f))
      if (button->GetText()->GetText() == label) return button;
    f = f->GetNextFocus();
  } while (f != start);
  return nullptr;
}

class Dialogs : public widget_test::WidgetWindow {
 protected:
  void SetUp() override {
    WidgetWindow::SetUp();
    Focus();
    // A dialog that is never answered would run for ever.
    alarm(60);
  }
  void TearDown() override {
    alarm(0);
    WidgetWindow::TearDown();
  }
  // Steers the pointer to the middle of the dialog's button with the label once the dialog is up, and clicks
  // once the input object sees the pointer there.
  void ClickButton(Driver* driver, const std::string& label) {
    struct State {
      bool moved = false, clicked = false;
    };
    auto state = std::make_shared<State>();
    driver->Repeat([driver, label, state] {
      ButtonWidget* b = DialogIsUp() ? DialogButton(label) : nullptr;
      if (!b || b->GetWidth() <= 0 || state->clicked) return;
      const int x = b->GetX() + b->GetWidth() / 2, y = b->GetY() + b->GetHeight() / 2;
      if (!state->moved) {
        state->moved = true;
        driver->OnWindow({"mousemove", "--window", "%1", std::to_string(x), std::to_string(y)});
      } else if (GetInput()->GetMouseX() == x && GetInput()->GetMouseY() == y) {
        state->clicked = true;
        driver->Click();
      }
    });
  }
};

TEST_F(Dialogs, EachKindAnswersByItsKeys) {
  struct Case {
    const char* name;
    std::function<int()> run;
    const char* key;
    int result;
  };
  const Case cases[] = {
      {"okay, confirm", [] { return OkayDialog("Note", "Done."); }, "Return", kDialogOkay},
      {"okay-cancel, cancel", [] { return OkayCancelDialog("Go on?", "Really?"); }, "Escape", kDialogCancel},
      {"okay-cancel, confirm", [] { return OkayCancelDialog("Go on?", "Really?"); }, "KP_Enter", kDialogOkay},
      {"yes-no, y", [] { return YesNoDialog("Save?", "Save the game?"); }, "y", kDialogYes},
      {"yes-no, n", [] { return YesNoDialog("Save?", "Save the game?"); }, "n", kDialogNo},
      {"yes-no-cancel, cancel", [] { return YesNoCancelDialog("Quit?", "Save first?"); }, "Escape", kDialogCancel},
      {"all four, n", [] { return MessageDialog("All", "Four buttons", true, true, true, true); }, "n", kDialogNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver(title_);
    driver.When(DialogIsUp, [&driver, &c] { driver.OnWindow({"key", c.key}); });
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(GetWindow()->GetNumFocusLayers(), 1);  // the dialog took its layer away again
  }
}

TEST_F(Dialogs, EachKindAnswersByTheMouse) {
  struct Case {
    std::function<int()> run;
    const char* button;
    int result;
  };
  const Case cases[] = {
      {[] { return OkayDialog("Note", "Done."); }, "Okay", kDialogOkay},
      {[] { return OkayCancelDialog("Go on?", "Really?"); }, "Cancel", kDialogCancel},
      {[] { return YesNoDialog("Save?", "Save the game?"); }, "No", kDialogNo},
      {[] { return YesNoCancelDialog("Quit?", "Save first?"); }, "Yes", kDialogYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    fprintf(stderr, "clicking %s\n", c.button);  // the trace is lost if the alarm ends the run
    Driver driver(title_);
    ClickButton(&driver, c.button);
    EXPECT_EQ(c.run(), c.result);
  }
}

TEST_F(Dialogs, PromptDialogsGiveWhatWasTypedWhicheverButtonEndsThem) {
  auto typed = [](const std::string& text) {
    return [text] {
      FocusFrame* focus = GetWindow()->GetCurrentFocus();
      if (auto* s = dynamic_cast<StringPromptWidget*>(focus)) return s->GetText() == text;
      if (auto* i = dynamic_cast<IntegerPromptWidget*>(focus)) return i->GetPrompt()->GetText() == text;
      return false;
    };
  };
  {
    Driver driver(title_);
    driver.When(DialogIsUp, [&] { driver.OnWindow({"type", "--delay", "20", "hello"}); })
        .When(typed("hello"), [&] { driver.OnWindow({"key", "Return"}); });
    EXPECT_EQ(StringPromptOkayDialog("Name", "Your name?", "Name:", "nobody", 20), "hello");
  }
  {
    Driver driver(title_);
    driver.When(DialogIsUp, [&] { driver.OnWindow({"type", "--delay", "20", "abc"}); })
        .When(typed("abc"), [&] { driver.OnWindow({"key", "Escape"}); });
    std::string text;
    EXPECT_EQ(StringPromptOkayCancelDialog("Name", "Your name?", "Name:", "", 20, &text), kDialogCancel);
    EXPECT_EQ(text, "abc");
  }
  {
    Driver driver(title_);
    driver.When(DialogIsUp, [&] { driver.OnWindow({"type", "--delay", "20", "250"}); })
        .When(typed("100"), [&] { driver.OnWindow({"key", "Return"}); });
    EXPECT_EQ(IntegerPromptOkayDialog("Volume", "How loud?", "Volume:", 50, 0, 100), 100);
  }
  {
    Driver driver(title_);
    driver.When(DialogIsUp, [&] { driver.OnWindow({"type", "--delay", "20", "42"}); })
        .When(typed("42"), [&] { driver.OnWindow({"key", "Escape"}); });
    int value = 0;
    EXPECT_EQ(IntegerPromptOkayCancelDialog("Level", "Which level?", "Level:", 1, 1, 99, &value), kDialogCancel);
    EXPECT_EQ(value, 42);
  }
}

TEST_F(Dialogs, OfTwoButtonsClickedInOneStepTheFirstWins) {
  GetWindow()->PushFocusLayer();
  std::vector<ButtonWidget*> buttons;
  std::vector<int> results;
  VellFrame* dialog =
      CreateDialog("Both", "Two clicks", "", nullptr, true, true, false, false, GetDefaultDialogView(), &buttons,
                   &results);
  ASSERT_EQ(results, (std::vector<int>{kDialogYes, kDialogNo}));
  ListId id = GetWindow()->AddFrame(dialog, 0.5f, 0.4f, 0.5f, 0.4f, 0);
  Driver driver(title_);
  driver.When([] { return true; }, [&] {
    for (ButtonWidget* b : {buttons[1], buttons[0]}) {
      b->GetButton()->SetIsDown(ButtonFrame::kDown);
      b->GetButton()->SetIsDown(ButtonFrame::kUpWithClick);
    }
  });
  EXPECT_EQ(RunDialog(buttons, results), kDialogYes);
  GetWindow()->RemoveFrame(id);
  GetWindow()->PopFocusLayer();
}

TEST_F(Dialogs, ADialogSitsWhereItsViewSaysAndScrollsALongMessage) {
  GetWindow()->PushFocusLayer();
  std::vector<ButtonWidget*> buttons;
  std::vector<int> results;
  std::string message;
  for (int i = 0; i < 40; i++) message += "A long message needs more room than the dialog has. ";
  VellFrame* dialog = CreateDialog("Long", message, "", nullptr, false, false, true, true, GetDefaultDialogView(),
                                   &buttons, &results);
  ListId id = GetWindow()->AddFrame(dialog, 0.5f, 0.4f, 0.5f, 0.4f, 0);
  Settle();
  // At most 0.7 x 800 wide, and as high as 0.6 x 600 since the message needs more; at 0.4 of the height.
  EXPECT_LE(dialog->GetWidth(), 560);
  EXPECT_GT(dialog->GetWidth(), 500);
  EXPECT_EQ(dialog->GetHeight(), 360);
  EXPECT_EQ(dialog->GetY(), (int)(600 * 0.4f - 360 * 0.4f));
  ButtonWidget* okay = buttons[0];
  ButtonWidget* cancel = buttons[1];
  EXPECT_EQ(okay->GetText()->GetText(), "Okay");
  EXPECT_EQ(okay->GetText()->GetStyle().color, Color(0, 0, 0.25f, 1));
  // The button row lies below the visible part, until the focus moves along it (as Tab does) and scrolls it in.
  int bottom = dialog->GetY() + dialog->GetHeight();
  EXPECT_EQ(GetWindow()->GetCurrentFocus(), okay);
  EXPECT_GT(cancel->GetY(), bottom);
  GetWindow()->SetCurrentFocus(cancel, true);
  Settle();
  EXPECT_LT(cancel->GetY() + cancel->GetHeight(), bottom);
  EXPECT_EQ(cancel->GetY(), okay->GetY());
  GetWindow()->RemoveFrame(id);
  GetWindow()->PopFocusLayer();
}

TEST_F(Dialogs, ClosingTheWindowEndsADialog) {
  Driver driver(title_);
  driver.When(DialogIsUp, [] { GetWindow()->Destroy(); });
  EXPECT_EQ(OkayDialog("Note", "The window goes away."), kDialogCancel);
  EXPECT_EQ(GetWindow()->GetNumFocusLayers(), 1);
}

}  // namespace
