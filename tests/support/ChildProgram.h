// ChildProgram: a program the tests run as a real process (the game executable, the widget gallery, a script):
// started with its own arguments, environment and working directory, its standard output and error in a log
// file, waited for with deadlines, and driven with real input through xdotool. Also RunProgram for programs run
// to their end, and WaitUntil for polling a condition with a deadline.
//
// Input is sent once. Only taking the focus is repeated: the first input gives the program's window the focus
// and waits until the program logs that it has it ("window: focus changed, in focus", which the library's window
// logs in the frame that sees the change, the frame that drops its input), trying the focus again when the line
// does not come.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

using namespace std::chrono_literals;

// How long a test waits for a condition before it fails. Generous: the sanitizer builds on a loaded machine run
// some programs ten times slower.
constexpr std::chrono::milliseconds kDeadline = 60s;

// Polls the condition until it holds or the timeout passes; the condition's last value. A condition that runs
// a program asks for a longer poll.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDeadline,
               std::chrono::milliseconds poll = 5ms);

// Changes to the environment of a program: name to value, or to nullopt to remove the variable.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Runs a program (found on PATH) to its end: its exit code, or -1 when it could not start, died of a signal or
// was still running after the timeout (then it is killed and the test fails). Its standard output, and error
// with errors_too, go to *output when given.
int RunProgram(std::vector<std::string> args, std::string* output = nullptr, const EnvChanges& env = {},
               std::chrono::milliseconds timeout = kDeadline, bool errors_too = false);

// The lines of a text.
std::vector<std::string> Lines(const std::string& text);

class ChildProgram {
 public:
  // The program and the name of its window (for input; empty when it has none).
  ChildProgram(std::string executable, std::string window_title);
  ~ChildProgram();  // kills the program if it still runs
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Before Start.
  void SetEnv(const std::string& name, std::optional<std::string> value) { env_[name] = std::move(value); }
  void SetWorkingDirectory(std::string dir) { working_directory_ = std::move(dir); }
  void SetExecutable(std::string executable) { executable_ = std::move(executable); }
  // The window's title, by which input finds it (a game's title setting names its window).
  void SetWindowTitle(std::string title) { window_title_ = std::move(title); }

  // Starts the program with the arguments (after its name); a failure to start fails the test.
  void Start(const std::vector<std::string>& args = {});

  // Everything it wrote so far.
  std::string Log() const;
  const std::string& log_path() const { return log_path_; }
  // Waits until the log satisfies the condition; false on the timeout, or when the program ended without it.
  bool WaitForLog(const std::function<bool(const std::string& log)>& condition,
                  std::chrono::milliseconds timeout = kDeadline);
  // Waits until a line of the log contains the text (count times, or more).
  bool WaitForLine(const std::string& text, int count = 1, std::chrono::milliseconds timeout = kDeadline);
  // How many lines of the log contain the text.
  int CountLines(const std::string& text) const;

  // Whether it has ended (reaping it when it has).
  bool HasExited();
  // Its exit code once it ends; -1 on the timeout or when a signal ended it.
  int Wait(std::chrono::milliseconds timeout = kDeadline);
  // How it ended: the exit code, or 128 + the signal that ended it; -1 on the timeout.
  int WaitStatus(std::chrono::milliseconds timeout = kDeadline);
  void Signal(int signal_number);
  pid_t pid() const { return pid_; }

  // xdotool commands after a search for the program's window, so that "%1" names it; the window gets the focus
  // first (see above). A command line that ends the program may leave xdotool nothing to send the rest to:
  // may_fail then. Keys that a failed command line left down are released.
  void Xdotool(const std::vector<std::string>& commands, bool may_fail = false);
  // xdotool commands that address no window (mouse buttons go wherever the pointer is, as real buttons do);
  // the window still gets the focus first.
  void XdotoolAnywhere(const std::vector<std::string>& commands);
  // Gives the window the focus and waits for the program's focus line; done once, by the first input.
  void Focus();
  // The program's top-level window.
  unsigned long FindWindow();
  // Sends the key (an xdotool key name) once and waits for the program to end; its exit code, -1 when it did
  // not end. The key's release may find no window left, which is not a failure.
  int Quit(const std::string& key = "Escape", std::chrono::milliseconds timeout = kDeadline);

 private:
  std::vector<std::string> Search() const;

  std::string executable_;
  std::string window_title_;
  std::string working_directory_;
  std::string log_path_;
  EnvChanges env_;
  bool focused_ = false;
  pid_t pid_ = 0;
  int status_ = 0;
};

}  // namespace test_support
