// System: the global system object, its clock, frame pacing and fps ring, and the library's log formatter and
// fatal-error handler.
#include "Vell/System.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/Sound.h"
#include "Vell/VellWindow.h"

namespace {

// The one System instance: Init creates it and ShutDown deletes and clears it. The free accessors
// and the log and fatal-error handlers below check it for null, so they also work before Init and
// after ShutDown.
System* gSystem = nullptr;

// Millisecond clock truncated to 32 bits. All frame timing compares these values only through
// Diff, so a wrap does not disturb pacing.
int Now() { return (int)(uint32_t)OsGetTime(); }
// Absolute times are 32-bit and may wrap; differences are taken modulo 2^32.
int Diff(int a, int b) { return (int)((uint32_t)a - (uint32_t)b); }

}  // namespace

// last_frame_time_ starts at the construction time, so the first Think measures its elapsed time
// from here.
System::System()
    : window_(new VellWindow),
      start_time_(Now()),
      last_frame_time_(start_time_),
      start_time_micro_(OsGetTimeMicro()) {
  // After the window: the manager opens the audio device and may come up disabled.
  sound_manager_ = new SoundManager;
  SetSoundManager(sound_manager_);
}

// Teardown runs in reverse order of setup: sound and window first, then style and fonts. The Os
// layer goes last, mirroring OsInit being the first step of Init.
System::~System() {
  delete sound_manager_;
  sound_manager_ = nullptr;
  delete window_;
  // The style's views go before the font library they may draw with.
  ClearFrameStyle();
  ShutDownFontLibrary();
  OsShutDown();
}

// Does nothing when a system already exists. OsInit must run before the constructor, which reads
// the Os clock. The static flag registers ShutDown with atexit only once per process, even across
// several Init and ShutDown cycles.
void System::Init() {
  if (gSystem) return;
  OsInit();
  gSystem = new System;
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(ShutDown);
  }
  InitKeys();
  // The engine builds the style again once its font is loaded.
  InitDefaultFrameStyle(nullptr);
  SetLogFormatter(SystemLogFormatter, true);
  SetFatalErrorHandler(SystemFatalErrorHandler, true);
}

// Does nothing when there is no system, so an explicit call followed by the atexit call deletes
// the system only once.
void System::ShutDown() {
  if (!gSystem) return;
  System* system = gSystem;
  delete system;
  gSystem = nullptr;
}

// Runs one frame and returns the milliseconds since the previous one. With vsync it first sleeps
// until the previous frame time plus the last swap duration plus one refresh period. For example,
// at 60 Hz with a 2 ms swap, the target is the last frame time plus 18 ms.
int System::Think() {
  bool vsync = window_->IsVSyncRequested();
  // The refresh rate is queried again whenever the countdown runs out, then after each further
  // 1000 ms of elapsed time.
  if (refresh_check_countdown_ <= 0 && vsync) {
    refresh_rate_ = OsGetRefreshRate();
    refresh_check_countdown_ = 1000;
  }
  int now = Now();
  if (vsync) {
    int target = last_frame_time_ + last_swap_duration_;
    // A refresh rate of 0 adds no period, which also avoids dividing by zero.
    if (refresh_rate_ != 0) target += 1000 / refresh_rate_;
    // The signed difference stays correct across a wrap of the 32-bit clock.
    while (Diff(now, target) < 0) {
      OsSleep(Diff(target, now));
      now = Now();
    }
  }
  int elapsed = Diff(now, last_frame_time_);
  last_frame_time_ = now;
  refresh_check_countdown_ -= elapsed;

  // Samples are at least 50 ms apart; fps averages from the oldest sample kept.
  int i = fps_ring_index_;
  // The ring is empty only when the index is 0 and the ring has never filled. Otherwise the sample
  // is skipped if the previous slot is less than 50 ms old.
  bool skip = (i != 0 || fps_ring_full_) &&
              Diff(now, fps_sample_times_[(i + kFpsSamples - 1) % kFpsSamples] + 50) < 0;
  if (!skip) {
    fps_sample_times_[i] = now;
    fps_sample_frame_counts_[i] = frame_count_;
    // Once full, the slot after i holds the oldest sample; before that it is slot 0. The two slots
    // are equal only for the very first sample, which leaves fps_ unchanged.
    int oldest = fps_ring_full_ ? (i + 1) % kFpsSamples : 0;
    if (oldest != i) {
      // For example, frame counts 120 and 60 taken 1000 ms apart give 60 fps.
      fps_ = float(fps_sample_frame_counts_[i] - fps_sample_frame_counts_[oldest]) * 1000.0f /
             float(Diff(fps_sample_times_[i], fps_sample_times_[oldest]));
    }
    fps_ring_index_ = (i + 1) % kFpsSamples;
    if (fps_ring_index_ == 0) fps_ring_full_ = true;
  }

  OsPumpMessages();
  sound_manager_->Update();
  // The window's frame returns its swap time, which the next call adds to its vsync target.
  last_swap_duration_ = window_->Think(elapsed);
  frame_count_++;
  return elapsed;
}

int System::GetTime() const { return Diff(Now(), start_time_); }
int64_t System::GetTimeMicro() const { return OsGetTimeMicro() - start_time_micro_; }
void System::Sleep(int milliseconds) { OsSleep(milliseconds); }

void System::ShowMessageBox(const std::string& title, const std::string& message) { OsMessageBox(title, message); }

void System::ShowMessageBoxF(const std::string& title, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = FormatV(fmt, args);
  va_end(args);
  ShowMessageBox(title, message);
}

// A name passes when it is longer than an extension and ends with '.' followed by that extension,
// compared case-sensitively. For example, "a.png" passes for "png", and "apng" does not. An empty
// extension list passes every name.
std::vector<std::string> System::ListFiles(const std::string& directory,
                                           const std::vector<std::string>& extensions) {
  std::vector<std::string> result;
  for (const std::string& name : OsListFiles(directory)) {
    bool pass = extensions.empty();
    for (const std::string& ext : extensions) {
      size_t n = ext.size();
      if (name.size() > n && name[name.size() - n - 1] == '.' && name.compare(name.size() - n, n, ext) == 0) {
        pass = true;
        break;
      }
    }
    if (pass) result.push_back(name);
  }
  return result;
}

std::vector<std::string> System::ListSubdirectories(const std::string& directory) {
  return OsListSubdirectories(directory);
}

// Keeps only modes at least as wide and at least as tall as the minimums, both bounds inclusive.
std::vector<std::pair<int, int>> System::GetFullScreenModes(int min_width, int min_height) {
  std::vector<std::pair<int, int>> result;
  for (const auto& mode : OsGetFullScreenModes())
    if (mode.first >= min_width && mode.second >= min_height) result.push_back(mode);
  return result;
}

System* GetSystem() { return gSystem; }
VellWindow* GetWindow() { return gSystem ? gSystem->GetWindow() : nullptr; }
// Returns null before Init and after ShutDown.
Input* GetInput() { return gSystem ? gSystem->GetWindow()->GetInput() : nullptr; }

// Keeps the text after the last '/' or '\\', so "src/ui/Frame.cpp" prints as "Frame.cpp". Once a
// system exists, each line is prefixed with the frame count and the seconds since start.
std::string SystemLogFormatter(const char* file, int line, const std::string& message) {
  const char* base = file;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  if (!gSystem) return Format("[(sys uninit)  %10s:%4d] %s\n", base, line, message.c_str());
  float seconds = gSystem->GetTime() / 1000.0f;
  return Format("[%3df %7.3fs %10s:%4d] %s\n", gSystem->GetFrameCount(), (double)seconds, base, line,
                message.c_str());
}

// Uses the system's message box when one exists, and otherwise the Os box directly.
void SystemFatalErrorHandler(const std::string& message) {
  if (gSystem)
    gSystem->ShowMessageBox("Fatal Error", message);
  else
    OsMessageBox("Fatal Error", message);
}
