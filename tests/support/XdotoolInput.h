// XdotoolInput: real input to the library's window through xdotool, for any fixture that steps the window its
// own way (WindowFixture's steps, a bare system's frames). Input is sent once, after the window has the focus:
// only taking the focus is tried again, since the step that sees a focus change drops its input.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Vell/VellWindow.h"
#include "support/ChildProgram.h"
#include "support/HeldKeys.h"

extern char** environ;

namespace test_support {

class XdotoolInput {
 public:
  // step runs one step of the window: its input gathered and its events dispatched.
  explicit XdotoolInput(std::function<void()> step) : step_(std::move(step)) {}

  // The window's title, which the commands addressed to it search for.
  void SetTitle(std::string title) { title_ = std::move(title); }
  // Runs after each focus handshake (a fixture forgets the events it recorded so far).
  void OnFocused(std::function<void()> on_focused) { on_focused_ = std::move(on_focused); }

  // Steps until the condition holds, for at most the timeout; the condition's last value.
  bool StepUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDeadline) {
    return WaitUntil([&] {
      if (condition()) return true;
      step_();
      return condition();
    }, timeout);
  }

  // Gives the window the display's keyboard focus once (again after the window was made anew): xdotool sets it
  // and waits until the X server has it, which has sent the window its focus event by then; the next step takes
  // that event and drops that step's input, so input goes after it. Only focusing is tried again.
  void Focus() {
    if (focused_ && focused_ == GetWindow()->GetOsData() && GetWindow()->IsInFocus()) return;
    ReleaseHeldKeys();  // whatever an earlier test left down
    for (int attempt = 0; attempt < 3; ++attempt) {
      Run({"windowfocus", "--sync", "%1"});
      step_();  // the focus event
      if (StepUntil([] { return GetWindow()->IsInFocus(); }, std::chrono::seconds(10))) break;
    }
    ASSERT_TRUE(GetWindow()->IsInFocus()) << "the window never saw the focus";
    focused_ = GetWindow()->GetOsData();
    if (on_focused_) on_focused_();
  }

  // xdotool on the window, focused first, stepping the window meanwhile. With on_window the commands follow a
  // search for the window and address it ("%1"); mouse buttons go without, to wherever the pointer is, as a real
  // button press does (an addressed one is a synthetic event whose button state the display never hears of).
  void Xdotool(std::vector<std::string> commands, bool on_window = true) {
    Focus();
    if (::testing::Test::HasFatalFailure()) return;
    Run(std::move(commands), on_window);
  }

  // xdotool without focusing first, stepping the window until it ends.
  void Run(std::vector<std::string> commands, bool on_window = true) {
    std::vector<std::string> all{"xdotool"};
    if (on_window) all.insert(all.end(), {"search", "--sync", "--name", title_});
    all.insert(all.end(), commands.begin(), commands.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    const bool ended = StepUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "xdotool did not finish";
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ReleaseHeldKeys();  // what it left down
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
  }

 private:
  std::function<void()> step_;
  std::function<void()> on_focused_;
  std::string title_;
  const OsWindowData* focused_ = nullptr;  // the window that has had the focus handshake
};

}  // namespace test_support
