// Runs the real executable on a fixture runtime folder: each run writes a small folder (scripts and the main
// font) into a temporary directory, starts ovrel there (a ChildProgram), and reads what the scripts and the
// engine logged from its stderr. Also the helpers such runs need: log message lookups, closing a window the way
// a window manager does.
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

#include "host_test_support.h"
#include "support/ChildProgram.h"
#include "support/Fonts.h"

extern char** environ;

namespace engine_test {

namespace fs = std::filesystem;
using host_test::ReadFile;
using host_test::SplitLines;
using host_test::WriteFile;

inline const std::string kEngine = ZERBO_BINARY_DIR "/ovrel";
inline const std::string kFont = test_support::kDejaVuSans;
using test_support::RunProgram;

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
class EngineRun : public test_support::ChildProgram {
 public:
  EngineRun() : ChildProgram(kEngine, "Ovrel Tamsk"), dir_(host_test::MakeTempDir()) {
    fs::create_directories(dir_ + "/data");
    fs::create_directories(dir_ + "/zerbo");
    SetWorkingDirectory(dir_);
    // Crash reports and anything else the engine keeps per user stay beside the run, unless the test chooses.
    SetEnv("XDG_CONFIG_HOME", dir_ + ".config");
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

  // No display of any kind, so that nothing can open a window by accident.
  void NoDisplay() {
    SetEnv("DISPLAY", std::nullopt);
    SetEnv("WAYLAND_DISPLAY", std::nullopt);
    SetEnv("SDL_VIDEODRIVER", std::nullopt);
  }
  // Another copy of the executable (one without the reporter beside it).
  void UseExecutable(const std::string& path) { SetExecutable(path); }
  // Crashes write a dump and start the reporter (by default runs pass --noreport).
  void EnableReport() { report_ = true; }

  void Start(std::vector<std::string> args = {}) {
    const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
    if (!headless && !display_set_) {
      ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    }
    if (!report_) args.insert(args.begin(), "--noreport");
    ChildProgram::Start(args);
  }
  void SetEnv(const std::string& name, std::optional<std::string> value) {
    if (name == "DISPLAY") display_set_ = true;
    ChildProgram::SetEnv(name, std::move(value));
  }

  // Waits until the log holds a message that starts with text.
  bool WaitFor(const std::string& text) {
    return WaitForLog([&](const std::string& log) { return !Messages(log, text).empty(); });
  }

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool report_ = false;
  bool display_set_ = false;
};

}  // namespace engine_test
