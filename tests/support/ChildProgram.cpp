// ChildProgram: see ChildProgram.h.
#include "ChildProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "HeldKeys.h"

extern char** environ;

namespace test_support {

namespace {

// mkdtemp fills in the trailing XXXXXX in place, so each call makes a fresh directory and each log
// or output file gets a directory of its own.
std::string MakeTempDir() {
  std::string pattern = ::testing::TempDir() + "child_XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary directory";
  return pattern;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process's environment with the changes applied.
std::vector<std::string> Environment(const EnvChanges& changes) {
  // A changed name drops every inherited entry with that name, and only names with a value come
  // back; for example {"HOME": nullopt, "LANG": "C"} removes HOME and replaces LANG with LANG=C.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!changes.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) environment.push_back(name + "=" + *value);
  return environment;
}

// The pointers point into the strings, so the strings must outlive the result and must not be
// resized; the final nullptr ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Whether the last focus change the log shows left the window in focus.
bool LastFocusChangeIsIn(const std::string& log) {
  const std::string change = "window: focus changed, ";
  const size_t at = log.rfind(change);
  // The last focus line decides, because rfind finds it; "in focus" is exactly 8 characters, so a
  // later line whose wording differs after the prefix makes this false.
  return at != std::string::npos && log.compare(at + change.size(), 8, "in focus") == 0;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll) {
  // Once the deadline passes, the condition is checked one more time, so a condition that became
  // true during the last sleep still counts.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(poll);
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int RunProgram(std::vector<std::string> args, std::string* output, const EnvChanges& env,
               std::chrono::milliseconds timeout, bool errors_too) {
  std::string out_file;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    out_file = MakeTempDir() + "/out";
    // Standard output goes to a temporary file, which is read back after the program ends; with
    // errors_too, fd 2 becomes a copy of fd 1 and shares the same open file.
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors_too) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> environment = Environment(env);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid;
  // posix_spawnp searches PATH for argv[0], unlike Start, which runs executable_ as a path.
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot run " << args[0] << ": " << strerror(error);
    return -1;
  }
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
  if (!ended) {
    // SIGKILL and then a blocking waitpid reap the killed child; output is still read afterwards.
    // The message divides by 1000, so 1500 ms prints "1 s".
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << args[0] << " did not finish within " << timeout.count() / 1000 << " s";
  }
  if (output) *output = ReadWholeFile(out_file);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log path is fixed at construction, so Log can be read before Start and after the program has
// ended.
ChildProgram::ChildProgram(std::string executable, std::string window_title)
    : executable_(std::move(executable)), window_title_(std::move(window_title)), log_path_(MakeTempDir() + "/log") {}

ChildProgram::~ChildProgram() {
  // pid_ is 0 before Start and -1 once HasExited has reaped the child; only a live child is
  // killed.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProgram::Start(const std::vector<std::string>& args) {
  // A second Start fails even after the first program exited, because pid_ is then -1, not 0.
  ASSERT_EQ(pid_, 0) << "started twice";
  std::vector<std::string> all{executable_};
  all.insert(all.end(), args.begin(), args.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_directory_.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory_.c_str());
  // The log is opened as fd 2 and duplicated onto fd 1, so stdout and stderr share one file offset
  // and land in the order they were written.
  posix_spawn_file_actions_addopen(&actions, 2, log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  std::vector<char*> argv = Pointers(all);
  std::vector<std::string> environment = Environment(env_);
  std::vector<char*> envp = Pointers(environment);
  const int error = posix_spawn(&pid_, executable_.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn leaves pid_ unspecified on failure; resetting it keeps the destructor from killing
  // an arbitrary process.
  if (error != 0) pid_ = 0;
  ASSERT_EQ(error, 0) << "cannot start " << executable_ << ": " << strerror(error);
}

std::string ChildProgram::Log() const { return ReadWholeFile(log_path_); }

bool ChildProgram::WaitForLog(const std::function<bool(const std::string&)>& condition,
                              std::chrono::milliseconds timeout) {
  // The wait stops early once the program has exited, then the condition is judged once more on
  // the final log, so lines written just before the exit still count.
  WaitUntil([&] { return condition(Log()) || HasExited(); }, timeout, 20ms);
  return condition(Log());
}

int ChildProgram::CountLines(const std::string& text) const {
  int n = 0;
  // Each line counts at most once, however often the text appears in it.
  for (const std::string& line : Lines(Log())) n += line.find(text) != std::string::npos;
  return n;
}

bool ChildProgram::WaitForLine(const std::string& text, int count, std::chrono::milliseconds timeout) {
  WaitUntil([&] { return CountLines(text) >= count || HasExited(); }, timeout, 20ms);
  return CountLines(text) >= count;
}

bool ChildProgram::HasExited() {
  if (pid_ <= 0) return true;
  // After a reap, pid_ becomes -1 so waitpid is never called on a recycled id; status_ keeps the
  // result for Wait and WaitStatus.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) {
    pid_ = -1;
    return true;
  }
  return false;
}

int ChildProgram::Wait(std::chrono::milliseconds timeout) {
  // pid_ == 0 means Start never ran: HasExited is true at once, but there is no status to report.
  if (!WaitUntil([&] { return HasExited(); }, timeout) || pid_ == 0) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int ChildProgram::WaitStatus(std::chrono::milliseconds timeout) {
  if (!WaitUntil([&] { return HasExited(); }, timeout) || pid_ == 0) return -1;
  // A program killed by SIGKILL (9) reports 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

void ChildProgram::Signal(int signal_number) {
  ASSERT_GT(pid_, 0) << "not running";
  ASSERT_EQ(kill(pid_, signal_number), 0);
}

std::vector<std::string> ChildProgram::Search() const {
  // --sync waits until a window matches, and --all requires the pid and the name to match, so "%1"
  // in the commands that follow names the first match.
  std::vector<std::string> args{"xdotool", "search", "--sync", "--all", "--pid", std::to_string(pid_)};
  if (!window_title_.empty()) args.insert(args.end(), {"--name", window_title_});
  return args;
}

void ChildProgram::Focus() {
  if (focused_) return;
  ASSERT_GT(pid_, 0) << "not running";
  ReleaseHeldKeys();  // whatever an earlier test left down
  // The window may have the focus already (the server gives it to the window under the pointer).
  for (int attempt = 0; attempt < 3 && !LastFocusChangeIsIn(Log()); ++attempt) {
    std::vector<std::string> focus = Search();
    focus.insert(focus.end(), {"windowfocus", "--sync", "%1"});
    // The search finds the window as soon as it exists; focusing it fails (BadMatch) until it is mapped, which a
    // slow start (the sanitizer build) can leave for a while. Taking the focus is the one thing retried.
    const bool focused = WaitUntil([&] { return RunProgram(focus) == 0 || HasExited(); }, kDeadline, 50ms);
    ASSERT_TRUE(focused && !HasExited()) << "xdotool could not focus the window\n" << Log();
    // The result is ignored: the loop condition checks the log again.
    WaitForLog(LastFocusChangeIsIn, 10s);
  }
  ASSERT_TRUE(LastFocusChangeIsIn(Log())) << "the program never logged that its window has the focus\n" << Log();
  focused_ = true;
}

void ChildProgram::Xdotool(const std::vector<std::string>& commands, bool may_fail) {
  Focus();
  // ASSERT failures inside Focus return only from Focus, so this check is what stops input after a
  // failed focus.
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<std::string> args = Search();
  args.insert(args.end(), commands.begin(), commands.end());
  const int result = RunProgram(args);
  if (result != 0) ReleaseHeldKeys();  // what the failed command line left down
  if (!may_fail) {
    EXPECT_EQ(result, 0) << "xdotool failed";
  }
}

void ChildProgram::XdotoolAnywhere(const std::vector<std::string>& commands) {
  Focus();
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<std::string> args{"xdotool"};
  args.insert(args.end(), commands.begin(), commands.end());
  EXPECT_EQ(RunProgram(args), 0) << "xdotool failed";
}

unsigned long ChildProgram::FindWindow() {
  std::string out;
  EXPECT_EQ(RunProgram(Search(), &out), 0) << "no window";
  const std::vector<std::string> lines = Lines(out);
  // The first output line is a decimal window id; 0 when the search printed nothing.
  return lines.empty() ? 0 : std::stoul(lines[0]);
}

int ChildProgram::Quit(const std::string& key, std::chrono::milliseconds timeout) {
  // may_fail, because the key press can close the window before xdotool sends the release.
  Xdotool({"key", key}, true);
  return Wait(timeout);
}

}  // namespace test_support
