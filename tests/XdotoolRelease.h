// Puts the X server's keyboard and buttons back after an xdotool command line that failed part way.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// xdotool sends a key to a window through XTEST only while that window has the focus; when the key closes the
// window, its release goes out as an event to a window that is gone, fails, and the X server keeps the key down
// for every later window on the display (SDL then reports it held on focus, and its next press as a repeat).
// Releasing what the command line pressed through XTEST, with no window named, puts the server's keyboard back.
inline void ReleaseOnDisplay(const std::vector<std::string>& args) {
  static const std::vector<std::string> kCommands{"key",      "keydown",   "keyup",     "click",  "mousedown",
                                                  "mouseup",  "mousemove", "sleep",     "type",   "search",
                                                  "windowfocus", "windowactivate", "windowsize", "windowmove"};
  auto is_command = [&](const std::string& arg) {
    return std::find(kCommands.begin(), kCommands.end(), arg) != kCommands.end();
  };
  std::vector<std::string> release{"xdotool"};
  std::vector<std::string> buttons;
  std::string command;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (is_command(arg)) {
      command = arg;
    } else if (arg.rfind("--", 0) == 0) {
      if (arg == "--window" || arg == "--delay" || arg == "--repeat") ++i;  // options with a value
    } else if (command == "key" || command == "keydown") {
      release.insert(release.end(), {"keyup", arg});
    } else if (command == "click" || command == "mousedown") {
      buttons.insert(buttons.end(), {"mouseup", arg});
    }
  }
  release.insert(release.end(), buttons.begin(), buttons.end());
  if (release.size() <= 1) return;
  std::vector<char*> argv;
  for (std::string& part : release) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
