// System: the one global object of the library. It owns the window object, keeps the program clock, paces
// frames, measures frames per second and offers a few operating-system conveniences.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Vell/Base.h"

class SoundManager;
class VellWindow;
class Input;

class System {
 public:
  // Creates the global system object; ShutDown destroys it and may be called any number of times.
  static void Init();
  static void ShutDown();

  // One frame: pacing, fps sampling, the message pump, sound, then the window's step. Returns the milliseconds
  // since the previous call.
  int Think();

  // Milliseconds since the system object was created.
  int GetTime() const;
  int64_t GetTimeMicro() const;
  int GetFrameCount() const { return frame_count_; }
  float GetFps() const { return fps_; }
  int GetRefreshRate() const { return refresh_rate_; }
  VellWindow* GetWindow() const { return window_; }

  void Sleep(int milliseconds);
  void ShowMessageBox(const std::string& title, const std::string& message);
  void ShowMessageBoxF(const std::string& title, const char* fmt, ...) VELL_PRINTF(3, 4);

  // Plain, non-hidden files of the directory; with extensions given, only names ending in "." + one of them
  // (case-sensitive).
  std::vector<std::string> ListFiles(const std::string& directory, const std::vector<std::string>& extensions);
  std::vector<std::string> ListSubdirectories(const std::string& directory);
  std::vector<std::pair<int, int>> GetFullScreenModes(int min_width, int min_height);

 private:
  static constexpr int kFpsSamples = 20;

  System();
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  VellWindow* window_;
  // Created after the window, updated in Think, destroyed first.
  SoundManager* sound_manager_ = nullptr;
  int frame_count_ = 0;
  int refresh_check_countdown_ = 0;
  int refresh_rate_ = 0;
  int last_swap_duration_ = 0;
  int start_time_;
  int last_frame_time_;
  int64_t start_time_micro_;
  float fps_ = 0;
  bool fps_ring_full_ = false;
  int fps_ring_index_ = 0;
  int fps_sample_frame_counts_[kFpsSamples] = {};
  int fps_sample_times_[kFpsSamples] = {};
};

// Null before Init and after ShutDown.
System* GetSystem();
VellWindow* GetWindow();
Input* GetInput();

std::string SystemLogFormatter(const char* file, int line, const std::string& message);
void SystemFatalErrorHandler(const std::string& message);
