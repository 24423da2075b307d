// recording: the file format of a recorded run, with its writer and a reader that checks everything it reads.
//
// A recording holds what the scripts saw of the outside world: a header (engine version, the arguments handed
// to the scripts, the window size, the random seed), then one record per frame with every window step the
// frame consumed (its input reports, focus, size, client position, joystick count) and the elapsed
// milliseconds handed to UI_Loop and the values the scripts read from outside the run (the clocks of the os library),
// then an end mark. Each frame record carries its length and a CRC-32, and
// encodes its values relative to its own start only, so frames can be dropped from the front of a kept tail.
//
// Layout (integers are LEB128 varints, signed ones zigzag-coded; u32 is little-endian):
//   "ZERBOREC" u32:format  varint:length header-bytes u32:crc   (header: ... [options], absent in older files)
//   { 'F' varint:length frame-bytes u32:crc }...    (frame: flags [elapsed] steps [outside reads as doubles])
//   'Z' u8:end-kind
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Vell/Input.h"

constexpr uint32_t kRecordingFormat = 1;

struct RecordingHeader {
  std::string engine_version;
  std::vector<std::string> script_args;  // argv as the scripts receive it after "cygwin", argv[0] first
  int width = 0, height = 0;             // the size handed to EngineMain
  uint32_t random_seed = 0;              // math.random's seed at start-up
  int first_frame = 1;                   // above 1 when only the tail of a longer run was kept
  bool watching = false;                 // script errors halted on the error screen (--watch)
};

struct RecordedFrame {
  std::vector<WindowStepInput> steps;
  bool has_loop_ms = false;  // false only in a frame that crashed before UI_Loop
  int loop_ms = 0;
  bool closed = false;   // the window was closed from outside during the frame
  bool crashed = false;  // the run crashed in this frame; it is the last one
  bool watch_reload = false;  // the file watcher reloaded the scripts in this frame
  // Values the scripts read from outside the run during the frame, in order (what os.time, os.clock and os.date
  // without a time returned; see TakeRecordedValue). The first frame also holds those of start-up.
  std::vector<double> outside_reads;
};

enum class RecordingEnd : uint8_t { kFinished = 0, kCrashed = 1, kCut = 2 };

struct Recording {
  RecordingHeader header;
  std::vector<RecordedFrame> frames;
  // kCut: the file stops at a frame boundary without an end mark (the process was killed); the whole frames
  // are still good.
  RecordingEnd end = RecordingEnd::kCut;
};

// ---- Writing ----------------------------------------------------------------------------------------------------

// The magic, the format and the header record.
std::string EncodeRecordingHeader(const RecordingHeader& header);
// One frame record, appended to out.
void EncodeRecordedFrame(const RecordedFrame& frame, std::string* out);

// Builds a frame record while the frame runs: each step is encoded as the window consumes it, without a copy.
class FrameEncoder {
 public:
  void Begin();
  void AddStep(const WindowStepInput& step);
  void SetLoopMs(int ms);
  void SetClosed() { closed_ = true; }
  void SetCrashed() { crashed_ = true; }
  void SetWatchReload() { watch_reload_ = true; }
  void AddOutsideRead(double value);
  size_t num_steps() const { return num_steps_; }
  int loop_ms() const { return loop_ms_; }
  // Appends the frame record (tag, length, bytes, CRC) to out.
  void Finish(std::string* out) const;

 private:
  std::string steps_;
  size_t num_steps_ = 0;
  bool has_loop_ms_ = false;
  int loop_ms_ = 0;
  bool closed_ = false;
  bool crashed_ = false;
  bool watch_reload_ = false;
  std::string outside_reads_;
  size_t num_outside_reads_ = 0;
};
// The end mark.
std::string EncodeRecordingEnd(RecordingEnd end);

// ---- Reading ----------------------------------------------------------------------------------------------------

// Files above this size are refused before they are read.
constexpr size_t kMaxRecordingBytes = size_t(1) << 30;

// Reads a whole recording. On failure returns false and says in error what is wrong, in words for a person
// ("truncated in frame 12", "made by engine version 0.1.0; this is 0.2.0"). Every value that reaches the input
// object is checked here, so a replay of anything this accepts cannot fail an assertion there. An empty
// engine_version accepts a recording of any version (for tools that only read).
bool DecodeRecording(const std::string& bytes, const std::string& engine_version, Recording* recording,
                     std::string* error);
