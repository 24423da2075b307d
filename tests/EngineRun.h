// Runs the real executable on a fixture runtime folder: each run writes a small folder (scripts and the main
// font) into a temporary directory, starts ovrel there, and reads what the scripts and the engine logged from
// its stderr. Also the helpers such runs need: log message lookups, running a program, closing a window the
// way a window manager does.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HeldKeys.h"
#include "host_test_support.h"

extern char** environ;

namespace engine_test {

namespace fs = std::filesystem;
using host_test::ReadFile;
using host_test::SplitLines;
using host_test::WriteFile;

inline const std::string kEngine = ZERBO_BINARY_DIR "/ovrel";
inline const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr auto kTimeout = std::chrono::seconds(30);

// A generic_wrap that passes errors through unchanged, a state pair that logs, and defaults for everything
// else; stage scripts override what a test needs.
inline const char kWrap[] = R"(
function generic_wrap(f, ...) return f(...) end
function wrap_init(...) print("wrap_init: " .. table.concat({...}, " ")) end
function UI_Loop(ms) end
function render() return false end
function gcstep() end
function UI_Key(name, character, kind) end
function fuckshit() print("fuckshit called") return nil end
function de_fuckshit(s) print("de_fuckshit: " .. s) end
)";

// The log messages that start with prefix (the engine puts frame, time, file and line before each).
inline std::vector<std::string> Messages(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : SplitLines(log)) {
    size_t at = l.find("] " + prefix);
    if (at != std::string::npos) out.push_back(l.substr(at + 2));
  }
  return out;
}

// How many log messages are exactly text.
inline int CountMessages(const std::string& log, const std::string& text) {
  int n = 0;
  for (const std::string& message : Messages(log, text))
    if (message == text) ++n;
  return n;
}

// Sends WM_DELETE_WINDOW, as a window manager's close button does. Xlib is loaded at run time and its event
// laid out here, so the test needs neither X headers (their macros clash with GoogleTest) nor an X link.
struct XClientMessage {
  int type;
  unsigned long serial;
  int send_event;
  void* display;
  unsigned long window;
  unsigned long message_type;
  int format;
  long data[5];
};
union XEventStorage {
  XClientMessage client;
  long pad[24];
};
constexpr int kClientMessage = 33;

inline bool CloseWindowLikeWindowManager(unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return false;
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
  auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, XEventStorage*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  void* display = open(nullptr);
  if (!display) return false;
  XEventStorage event{};
  event.client.type = kClientMessage;
  event.client.window = window;
  event.client.message_type = intern(display, "WM_PROTOCOLS", 0);
  event.client.format = 32;
  event.client.data[0] = long(intern(display, "WM_DELETE_WINDOW", 0));
  int ok = send(display, window, 0, 0, &event);
  flush(display);
  close(display);
  return ok != 0;
}

inline int RunProgram(std::vector<std::string> args, std::string* output = nullptr) {
  std::string out_file;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    out_file = host_test::MakeTempDir() + "/out";
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  // Bounded: "xdotool search --sync" waits for ever for a window that never comes.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << args[0] << " did not finish within a minute";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (output) *output = ReadFile(out_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}


// A copy of the executable with nothing beside it: no crash reporter (nor on a PATH without the build folder), for
// runs whose crash must end the old way, without a report or a box on the display, and none of the engine's own
// files (share/zerbo) for a game folder that lacks them.
inline std::string EngineWithoutReporter() {
  static const std::string copy = [] {
    const std::string path = host_test::MakeTempDir() + "/ovrel";
    std::filesystem::copy_file(kEngine, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }();
  return copy;
}

// One run of the engine in its own runtime folder.
class EngineRun {
 public:
  EngineRun() : dir_(host_test::MakeTempDir()) {
    fs::create_directories(dir_ + "/data");
    fs::create_directories(dir_ + "/zerbo");
  }
  ~EngineRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // path relative to the runtime folder.
  void Write(const std::string& path, const std::string& text) { WriteFile(dir_ + "/" + path, text); }
  void AddFont(const std::string& path = "pallit.ttf") { fs::copy_file(kFont, dir_ + "/" + path); }
  // The usual folder: the font, the test wrap layer in zerbo/ and the given stage in data/.
  void Standard(const std::string& stage) {
    AddFont();
    Write("zerbo/wrap.lua", kWrap);
    Write("data/stage.lua", stage);
  }

  // The environment of the run: value set, or (nullopt) removed; the rest is the test's own.
  void SetEnv(const std::string& name, std::optional<std::string> value) { env_[name] = std::move(value); }
  // No display of any kind, so that nothing can open a window by accident.
  void NoDisplay() {
    SetEnv("DISPLAY", std::nullopt);
    SetEnv("WAYLAND_DISPLAY", std::nullopt);
    SetEnv("SDL_VIDEODRIVER", std::nullopt);
  }
  // Another copy of the executable (one without the reporter beside it).
  void UseExecutable(const std::string& path) { executable_ = path; }
  // Crashes write a dump and start the reporter (by default runs pass --noreport).
  void EnableReport() { report_ = true; }
  // The window's title, by which Xdotool finds it: the game's title setting, "Ovrel Tamsk" without one.
  void SetWindowTitle(const std::string& title) { window_title_ = title; }

  void Start(std::vector<std::string> args = {}) {
    const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
    if (!headless && !env_.count("DISPLAY")) {
      ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    }
    args.insert(args.begin(), executable_);
    if (!report_) args.insert(args.begin() + 1, "--noreport");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (env_.count(entry.substr(0, entry.find('=')))) continue;
      environment.push_back(entry);
    }
    // Crash reports and anything else the engine keeps per user stay beside the run, unless the test chose.
    if (!env_.count("XDG_CONFIG_HOME")) environment.push_back("XDG_CONFIG_HOME=" + dir_ + ".config");
    for (const auto& [name, value] : env_)
      if (value) environment.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, executable_.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  std::string Log() const { return ReadFile(log_path()); }

  // Waits until the log holds a line ending with text.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Messages(Log(), text).empty()) return true;
      if (HasExited()) return !Messages(Log(), text).empty();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Waits until the whole log so far meets the condition; false at the deadline or when the run ended without.
  bool WaitForLog(const std::function<bool(const std::string& log)>& condition,
                  std::chrono::milliseconds timeout = kTimeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition(Log())) return true;
      if (HasExited()) return condition(Log());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The exit code, or -1 for a timeout or a signal.
  int Wait(std::chrono::seconds timeout = kTimeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!HasExited()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // xdotool after a search for the engine's window, so "%1" names it. The first call focuses the window and
  // waits until the engine logs that it saw the focus change: the frame that sees it drops its input, and input
  // sent after that line counts. A key that closes the window may leave xdotool nothing to send its release to:
  // then its failure is expected.
  void Xdotool(std::vector<std::string> args, bool may_fail = false) {
    std::vector<std::string> all{"xdotool", "search", "--sync", "--all", "--pid", std::to_string(pid_),
                                 "--name", window_title_};
    if (!focused_) {
      host_test::ReleaseHeldKeys();  // whatever an earlier test left down
      std::vector<std::string> focus = all;
      focus.insert(focus.end(), {"windowfocus", "--sync", "%1"});
      // The search finds the window as soon as it exists; focusing it fails (BadMatch) until it is mapped, which
      // a slow start (the sanitizer build) can leave for a while. Taking the focus is the one thing retried.
      auto deadline = std::chrono::steady_clock::now() + kTimeout;
      int focused = RunProgram(focus);
      while (focused != 0 && std::chrono::steady_clock::now() < deadline && !HasExited()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        focused = RunProgram(focus);
      }
      ASSERT_EQ(focused, 0) << "xdotool could not focus the window";
      ASSERT_TRUE(WaitFor("window: focus changed, in focus")) << Log();
      focused_ = true;
    }
    all.insert(all.end(), args.begin(), args.end());
    int result = RunProgram(all);
    if (result != 0) host_test::ReleaseHeldKeys();  // what the failed command line left down
    if (!may_fail) {
      ASSERT_EQ(result, 0) << "xdotool failed";
    }
  }

  // Sends a signal to the running engine.
  void Signal(int signal_number) {
    ASSERT_GT(pid_, 0);
    ASSERT_EQ(kill(pid_, signal_number), 0);
  }

  // How the run ended: the exit code, or 128 + the signal that ended it; -1 on a timeout.
  int WaitStatus() {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!HasExited()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  unsigned long FindWindow() {
    std::string out;
    EXPECT_EQ(RunProgram({"xdotool", "search", "--sync", "--pid", std::to_string(pid_)}, &out), 0);
    return std::stoul(SplitLines(out).at(0));
  }

  const std::string& dir() const { return dir_; }

 private:
  std::string log_path() const { return dir_ + ".log"; }
  bool HasExited() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = 0;
      return true;
    }
    return false;
  }

  std::string dir_;
  std::string executable_ = kEngine;
  std::map<std::string, std::optional<std::string>> env_;
  std::string window_title_ = "Ovrel Tamsk";
  bool report_ = false;
  bool focused_ = false;
  pid_t pid_ = 0;
  int status_ = 0;
};

}  // namespace engine_test
