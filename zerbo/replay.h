// replay: recorded and replayed runs, fixed-step and frame-limited runs, and shots of chosen frames.
//
// Flags:
//   --record=FILE         write a recording of the run (flushed every frame)
//   --replay=FILE         run from a recording: its elapsed times and input replace the clock and the devices,
//                         and the run ends with exit code 0 where the recording ends
//   --fixed-step=MS       every UI_Loop gets MS and frames are not paced: the run goes as fast as it can
//   --frames=N            end the run (exit code 0) after N frames
//   --shots=DIR --shot-frames=F1,F2,...   write those frames as DIR/frame-NNNNNN.png
//
// Whatever the flags, the session keeps the last 60 seconds of frames (at most kTailBytes of memory); the crash
// path writes them beside the debug dump, so every crash can be replayed.
//
// The main loop calls the hooks in this order each frame: BeginReplayFrame, the system's Think (the window's
// steps pass the session's tap, which also takes the frame's shot just before it is shown), ReplayLoopElapsed for
// UI_Loop, EndReplayFrame.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>

class VellWindow;

// The kept tail of a run: at most this much time and this much memory.
constexpr int kTailMs = 60000;
constexpr size_t kTailBytes = size_t(8) << 20;

// After flag parsing, before the window opens: checks the flags, loads a recording to replay and opens the
// recording to write. A bad flag or a recording that cannot be replayed exits with code 2, before any frame.
// A replay seeds math.random as the recorded run was and hands the scripts the recorded arguments (argc and argv
// are replaced).
void StartReplaySession(int* argc, char*** argv, int width, int height);
// Once the window is open: the session taps its steps; replays and fixed-step runs switch pacing off.
void AttachReplaySession(VellWindow* window);

// A value the scripts get from outside the run (a clock, a device's state): the live one is recorded; in a replay
// the recorded one comes back instead. Every script function whose result is not decided by the run itself goes
// through this, so that a replay stays exact.
double TakeRecordedValue(double live);
// Replaces os.clock, os.time and os.date (without a time) by versions whose values are recorded and replayed.
void RegisterRecordedClocks(lua_State* L);

void BeginReplayFrame();
// The elapsed milliseconds UI_Loop gets this frame, given the measured ones.
int ReplayLoopElapsed(int measured_ms);
// True when the run should end now: the recording is played out, or the frame limit is reached.
bool EndReplayFrame();
// A replay whose recording has no frame left (or none at all: its run ended during start-up).
bool IsReplayPlayedOut();
bool IsReplaying();

// Whether script errors halt on the error screen in this session: in a replay as in the recorded run, otherwise
// as --watch asks.
bool SessionHaltsOnScriptErrors();
// Whether the file watcher reloads the scripts this frame, given its live answer: recorded, and in a replay the
// recorded answer instead (no watcher runs then).
bool TakeWatchReload(bool live);
// At shut-down: writes the end mark and closes the recording.
void EndReplaySession();

// The session's tap, which the window calls for each step (exposed for the recording benchmark).
class WindowStepTap;
WindowStepTap& GetReplayStepTap();

// Crash path, always: ends the file being recorded with the interrupted frame and a crash end mark.
void EndRecordingOnCrash();
// Crash path, beside the debug dump: writes the kept frames, the interrupted frame and a crash end mark to path.
// False when nothing could be written (no session yet, something already at path, or a file error).
bool WriteCrashRecording(const std::string& path);
