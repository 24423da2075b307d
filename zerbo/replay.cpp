// replay: the session behind --record, --replay, --fixed-step, --frames and --shots, and the kept tail of
// frames that the crash path writes.
#include "replay.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "Vell/Base.h"
#include "Vell/OpenGl.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "args.h"
#include "core.h"
#include "core_api.h"
#include "recording.h"
#include "version.h"
#include "watch.h"

// ---- Flags ----------------------------------------------------------------------------------------------------

namespace {

std::string gFlagRecord;
std::string gFlagReplay;
int gFlagFixedStep = 0;
int gFlagFrames = 0;
std::string gFlagShots;
std::string gFlagShotFrames;
// One slot per flag below, in the order they are declared, handed to the flag registration
// together with the flag's own variable.
int gSetBy[6] = {};

// The comma expression runs during static initialization, so all six flags are registered before
// the arguments are parsed; the resulting value itself is never read.
[[maybe_unused]] const bool kFlagsDeclared =
    (AddStringFlag("record", &gFlagRecord, &gSetBy[0], "", "Write a recording of the run to this file"),
     AddStringFlag("replay", &gFlagReplay, &gSetBy[1], "", "Run from a recording instead of the clock and devices"),
     AddIntFlag("fixed-step", &gFlagFixedStep, &gSetBy[2], 0,
                "Give every frame this many milliseconds and do not wait for the clock"),
     AddIntFlag("frames", &gFlagFrames, &gSetBy[3], 0, "Exit after this many frames"),
     AddStringFlag("shots", &gFlagShots, &gSetBy[4], "", "Write the frames of --shot-frames into this directory"),
     AddStringFlag("shot-frames", &gFlagShotFrames, &gSetBy[5], "",
                   "Frame numbers to write as PNG files, separated by commas"),
     true);

// Exit code of a run that could not start for its flags or its recording.
constexpr int kUsageExitCode = 2;

// ---- State ----------------------------------------------------------------------------------------------------

struct TailFrame {
  // A whole frame record as FrameEncoder::Finish wrote it (tag, length, bytes, CRC), so a crash
  // recording can write the tail out without encoding it again.
  std::string bytes;
  // Kept beside the bytes so KeepInTail can take a frame's time off the total without decoding its
  // record.
  int loop_ms = 0;
};

// Hands each window step and each swap to the one global session; it keeps no state of its own.
class SessionTap : public WindowStepTap {
 public:
  void OnWindowStep(WindowStepInput* step) override;
  void OnBeforeSwap() override;
};

// All the state of one run, reset to its defaults at the start of StartReplaySession.
struct Session {
  bool started = false;
  RecordingHeader header;
  int fixed_step = 0;
  int frame_limit = 0;
  std::string shots_dir;
  std::set<int> shot_frames;

  // Replaying.
  bool playing = false;
  std::string replay_path;
  Recording playback;
  // Advanced only in EndReplayFrame, so every hook called during a frame sees the same recorded
  // frame.
  size_t play_index = 0;  // the frame being played
  // Reset to 0 in BeginReplayFrame; outside_index is reset in EndReplayFrame instead, because
  // start-up reads are taken before the first frame begins.
  size_t step_index = 0;  // its next step
  size_t outside_index = 0;  // its next value read from outside
  // Makes Diverged report only the first point where a replay leaves its recording.
  bool told_divergence = false;

  // The frame running.
  int frame_number = 0;
  // True from BeginReplayFrame until EndReplayFrame or the crash path; it decides whether steps
  // are encoded and whether outside reads go into the encoder or wait in pending_outside_reads.
  bool in_frame = false;
  FrameEncoder encoder;
  std::string frame_bytes;  // reused for each finished frame
  std::vector<double> pending_outside_reads;  // read outside a frame (start-up): they go into the next one

  // The kept tail and the file being recorded.
  std::deque<TailFrame> tail;
  // The sum of TailCost over the frames in tail.
  size_t tail_bytes = 0;
  // The sum of the kept frames' loop_ms, with negative values counted as 0.
  int64_t tail_ms = 0;
  // Number of the frame at tail.front(); it becomes first_frame in the header of a crash
  // recording.
  int first_tail_frame = 1;
  FILE* record_file = nullptr;
  std::string record_path;
  // Set by the crash path: the frame it interrupted, as a crashed frame record.
  bool crash_closed = false;
  // Left empty when the crash came outside a frame, so WriteCrashRecording then adds nothing
  // between the tail and the end mark.
  std::string interrupted;

  VellWindow* window = nullptr;
  SessionTap tap;
};

Session gSession;

// Arguments handed to the scripts in a replay: the recorded ones, alive for the whole run.
std::vector<std::string> gReplayArgStorage;
// Pointers into gReplayArgStorage's strings, ending in nullptr as argv does; they stay valid only
// while that storage is not changed.
std::vector<char*> gReplayArgs;

// ---- Helpers --------------------------------------------------------------------------------------------------

[[noreturn]] void FailStart(const std::string& message) {
  LOGF("%s\n", message.c_str());
  exit(kUsageExitCode);
}

// Example: "3,10,10" gives {3, 10}. An empty item (from a leading or doubled comma), a non-digit,
// more than 9 digits (which keeps atoi within int) or 0 fails; an empty text fails because the set
// stays empty.
bool ParseFrameList(const std::string& text, std::set<int>* frames) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty() || item.size() > 9 || item.find_first_not_of("0123456789") != std::string::npos) return false;
    int frame = atoi(item.c_str());
    if (frame < 1) return false;
    frames->insert(frame);
  }
  return !frames->empty();
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  // The size is checked before any read, so a file over kMaxRecordingBytes is refused without the
  // buffer being allocated.
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  if (size > kMaxRecordingBytes) {
    *error = "the file is too large to be a recording";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = strerror(errno);
    return false;
  }
  bytes->resize(size_t(size));
  in.read(bytes->data(), std::streamsize(size));
  // Catches a file that gives fewer bytes than its size said, for instance one that shrank since
  // file_size.
  if (size_t(in.gcount()) != size_t(size)) {
    *error = "could not be read";
    return false;
  }
  return true;
}

// Null when not replaying or when the recording is played out; each caller treats null as the
// recording having nothing for this point.
const RecordedFrame* PlayingFrame() {
  Session& s = gSession;
  if (!s.playing || s.play_index >= s.playback.frames.size()) return nullptr;
  return &s.playback.frames[s.play_index];
}

// A replay that does not follow its recording is still played to its end, with one line saying where it left.
void Diverged(const char* what) {
  Session& s = gSession;
  if (s.told_divergence) return;
  s.told_divergence = true;
  LOGF("replay: frame %d differs from the recording: %s\n", s.frame_number, what);
}

void WriteRecordBytes(const std::string& bytes) {
  Session& s = gSession;
  // A no-op when not recording or after an earlier write failed. Each write is flushed, so a
  // killed process leaves whole frame records that the reader accepts as a cut recording; on
  // failure the file is closed and the run goes on unrecorded.
  if (!s.record_file) return;
  if (fwrite(bytes.data(), 1, bytes.size(), s.record_file) != bytes.size() || fflush(s.record_file) != 0) {
    LOGF("record: writing %s failed (%s); recording stops\n", s.record_path.c_str(), strerror(errno));
    fclose(s.record_file);
    s.record_file = nullptr;
  }
}

// The memory a kept frame takes, its bookkeeping included, so that the bound holds for tiny frames too.
size_t TailCost(const TailFrame& frame) { return sizeof(TailFrame) + frame.bytes.capacity(); }

void KeepInTail(const std::string& bytes, int loop_ms) {
  Session& s = gSession;
  s.tail.push_back({bytes, loop_ms});
  s.tail_bytes += TailCost(s.tail.back());
  s.tail_ms += std::max(loop_ms, 0);
  // At least one frame is kept. The front frame is dropped while memory is over kTailBytes or the
  // rest alone still reaches kTailMs; with 16 ms frames, frame 3751 brings the total to 60016 ms,
  // and dropping the front leaves 3750 frames and exactly 60000 ms.
  while (s.tail.size() > 1 &&
         (s.tail_bytes > kTailBytes || s.tail_ms - std::max(s.tail.front().loop_ms, 0) >= kTailMs)) {
    s.tail_bytes -= TailCost(s.tail.front());
    s.tail_ms -= std::max(s.tail.front().loop_ms, 0);
    s.tail.pop_front();
    s.first_tail_frame++;
  }
}

// os.clock(): processor seconds.
int RecordedOsClock(lua_State* L) {
  // Upvalue 1 is the original os.clock, captured by RegisterRecordedClocks.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_call(L, 0, 1);
  double live = lua_tonumber(L, -1);
  lua_pushnumber(L, TakeRecordedValue(live));
  return 1;
}

// os.time([table]): with a table it only converts, which needs no recording.
int RecordedOsTime(lua_State* L) {
  int n = lua_gettop(L);
  // A nil first argument counts as no table, so os.time(nil) is recorded like os.time().
  bool converts = n > 0 && !lua_isnil(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  // Puts the original function below all n arguments so lua_call passes every one of them.
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  // A conversion's results are returned exactly as the original gave them, unrecorded.
  if (converts) return lua_gettop(L);
  double live = lua_tonumber(L, -1);
  lua_settop(L, 0);
  lua_pushnumber(L, TakeRecordedValue(live));
  return 1;
}

// os.date([format [, time]]): without a time it formats the recorded os.time().
int RecordedOsDate(lua_State* L) {
  // Without a time, the current time is taken through TakeRecordedValue and passed as the second
  // argument, so os.date in a replay formats the recorded moment; the format stays at index 1.
  if (lua_isnoneornil(L, 2)) {
    lua_settop(L, 1);
    lua_pushnumber(L, TakeRecordedValue(double(time(nullptr))));
  }
  int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

// The back buffer, where the frame about to be shown is, as an RGBA PNG.
bool WriteShot(const std::string& path, int width, int height) {
  // Totals taken before the read, so the differences handed on below count only the calls
  // ReadFrameBeforeSwap made.
  const int64_t calls = GetGlCallTotal(), draws = GetGlDrawTotal();
  std::vector<unsigned char> pixels;
  ReadFrameBeforeSwap(width, height, &pixels);
  // The scripts' GetStats counts the frame's GL calls: a replay that takes shots must read as the run did.
  LeaveOutOfGlStatsFrame(GetGlCallTotal() - calls, GetGlDrawTotal() - draws);

  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  // GL's rows run bottom up: a negative stride writes them top down.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), -width * 4, nullptr) != 0;
}

}  // namespace

// In a replay, the next recorded value of this frame replaces the live one, or the live one is
// kept once they diverge. Whichever is returned is also recorded, so recording a replay reproduces
// the recording's values; outside a frame the value waits for the next frame.
double TakeRecordedValue(double live) {
  Session& s = gSession;
  double value = live;
  if (const RecordedFrame* frame = PlayingFrame()) {
    if (s.outside_index < frame->outside_reads.size())
      value = frame->outside_reads[s.outside_index++];
    else
      Diverged("a value read from outside that the recording does not have");
  }
  if (s.in_frame)
    s.encoder.AddOutsideRead(value);
  else
    s.pending_outside_reads.push_back(value);
  return value;
}

// ---- Script clocks --------------------------------------------------------------------------------------------

void RegisterRecordedClocks(lua_State* L) {
  lua_getglobal(L, LUA_OSLIBNAME);
  // Without an os table, the scripts' clocks are left unwrapped.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const std::pair<const char*, lua_CFunction> wrappers[] = {
      {"clock", &RecordedOsClock}, {"time", &RecordedOsTime}, {"date", &RecordedOsDate}};
  for (const auto& [name, wrapper] : wrappers) {
    // Each original function becomes the single upvalue of its wrapper, which then takes its place
    // in the os table.
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

// ---- The window step tap --------------------------------------------------------------------------------------

void SessionTap::OnWindowStep(WindowStepInput* step) {
  Session& s = gSession;
  if (s.playing) {
    const RecordedFrame* frame = PlayingFrame();
    // Recorded steps replace the live ones in order. Once they run out in a frame whose recorded
    // window was closed, the window is destroyed and the step is not encoded.
    if (frame && s.step_index < frame->steps.size()) {
      *step = frame->steps[s.step_index++];
    } else if (frame && frame->closed) {
      // The recorded run's window was closed here, before this step.
      s.encoder.SetClosed();
      s.window->Destroy();
      return;
    } else {
      Diverged("a window step that the recording does not have");
    }
  }
  if (s.in_frame) s.encoder.AddStep(*step);
}

void SessionTap::OnBeforeSwap() {
  Session& s = gSession;
  // A shot is taken only for the listed frames, and each one is erased once taken, so
  // EndReplaySession can name the frames that were never reached.
  if (!s.in_frame || !s.shot_frames.count(s.frame_number)) return;
  std::string path = Format("%s/frame-%06d.png", s.shots_dir.c_str(), s.frame_number);
  if (WriteShot(path, s.window->GetWidth(), s.window->GetHeight()))
    LOGF("shots: frame %d to %s\n", s.frame_number, path.c_str());
  else
    LOGF("shots: frame %d could not be written to %s\n", s.frame_number, path.c_str());
  s.shot_frames.erase(s.frame_number);
}

// ---- Session --------------------------------------------------------------------------------------------------

void StartReplaySession(int* argc, char*** argv, int width, int height) {
  Session& s = gSession;
  s = Session();
  if (gFlagFixedStep < 0) FailStart(Format("--fixed-step=%d: the step must be 0 (off) or more milliseconds", gFlagFixedStep));
  if (gFlagFrames < 0) FailStart(Format("--frames=%d: the frame count must be 0 (no limit) or more", gFlagFrames));
  // Both flags are needed or neither.
  if (gFlagShots.empty() != gFlagShotFrames.empty())
    FailStart("--shots=DIR and --shot-frames=F1,F2,... go together");
  if (!gFlagShotFrames.empty() && !ParseFrameList(gFlagShotFrames, &s.shot_frames))
    FailStart("--shot-frames=" + gFlagShotFrames + ": expected frame numbers from 1, separated by commas");
  s.fixed_step = gFlagFixedStep;
  s.frame_limit = gFlagFrames;
  s.shots_dir = gFlagShots;
  if (!s.shots_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(s.shots_dir, ec);
    // The directory is checked instead of ec, so one that already exists passes.
    if (!std::filesystem::is_directory(s.shots_dir)) FailStart("--shots=" + s.shots_dir + ": cannot make the directory");
  }

  // The header of this run; a replay overwrites its seed, arguments and watching with the recorded
  // ones, so recording a replay writes the same header.
  RecordingHeader& header = s.header;
  header.engine_version = kEngineVersion;
  header.width = width;
  header.height = height;
  header.random_seed = GetScriptRandomStartSeed();
  header.watching = IsWatchRequested();
  for (int i = 0; i < *argc; ++i) header.script_args.push_back((*argv)[i]);

  if (!gFlagReplay.empty()) {
    s.replay_path = gFlagReplay;
    std::string bytes, error;
    if (!ReadWholeFile(s.replay_path, &bytes, &error) ||
        !DecodeRecording(bytes, kEngineVersion, &s.playback, &error))
      FailStart("replay: cannot replay " + s.replay_path + ": " + error);
    const RecordingHeader& recorded = s.playback.header;
    // A replay needs the window size it was recorded with.
    if (recorded.width != width || recorded.height != height)
      FailStart(Format("replay: cannot replay %s: recorded with a %dx%d window; this game opens %dx%d",
                       s.replay_path.c_str(), recorded.width, recorded.height, width, height));
    s.playing = true;
    if (s.fixed_step) LOGF("replay: --fixed-step is ignored; the recorded elapsed times are used\n");
    if (*argc > 1) LOGF("replay: the command line's script arguments are ignored; the recorded ones are used\n");
    LOGF("replay: %s, %zu frames%s\n", s.replay_path.c_str(), s.playback.frames.size(),
         s.playback.end == RecordingEnd::kCrashed ? ", ending in a crash" : "");
    if (recorded.first_frame > 1)
      LOGF("replay: the recording keeps only the end of its run, from frame %d; the game starts fresh\n",
           recorded.first_frame);
    SeedScriptRandom(recorded.random_seed);
    header.random_seed = recorded.random_seed;
    header.script_args = recorded.script_args;
    header.watching = recorded.watching;
    // The recorded arguments are copied into storage that lasts the whole run, since the scripts'
    // argv points into it.
    gReplayArgStorage = recorded.script_args;
    gReplayArgs.clear();
    for (std::string& arg : gReplayArgStorage) gReplayArgs.push_back(arg.data());
    gReplayArgs.push_back(nullptr);
    *argc = int(gReplayArgStorage.size());
    *argv = gReplayArgs.data();
  }

  if (!gFlagRecord.empty()) {
    s.record_path = gFlagRecord;
    // Opened after any replay has loaded, so --record with --replay records the replayed run; the
    // header is written at once.
    s.record_file = fopen(s.record_path.c_str(), "wb");
    if (!s.record_file) FailStart("record: cannot write " + s.record_path + ": " + strerror(errno));
    WriteRecordBytes(EncodeRecordingHeader(header));
    LOGF("record: writing %s\n", s.record_path.c_str());
  }
  s.started = true;
}

void AttachReplaySession(VellWindow* window) {
  Session& s = gSession;
  s.window = window;
  window->SetStepTap(&s.tap);
  // Nothing to wait for: the clock is the recording's or the fixed step's.
  if (s.playing || s.fixed_step > 0) window->SetVSync(false);
}

void BeginReplayFrame() {
  Session& s = gSession;
  // The first call makes frame 1, matching the numbers --shot-frames and --frames use.
  s.frame_number++;
  s.in_frame = true;
  s.encoder.Begin();
  // Reads taken during start-up go into the first frame, as the recording format expects.
  for (double value : s.pending_outside_reads) s.encoder.AddOutsideRead(value);
  s.pending_outside_reads.clear();
  s.step_index = 0;
}

// The recorded elapsed time wins, then the fixed step, then the measured time; when a replayed
// frame has no loop_ms, the measured time is used and the divergence is reported.
int ReplayLoopElapsed(int measured_ms) {
  Session& s = gSession;
  int elapsed = measured_ms;
  if (s.playing) {
    const RecordedFrame* frame = PlayingFrame();
    if (frame && frame->has_loop_ms)
      elapsed = frame->loop_ms;
    else
      Diverged("UI_Loop runs where the recorded run had crashed");
  } else if (s.fixed_step > 0) {
    elapsed = s.fixed_step;
  }
  s.encoder.SetLoopMs(elapsed);
  return elapsed;
}

bool EndReplayFrame() {
  Session& s = gSession;
  bool stop = false;
  // A window that is gone without an exit request was closed from outside during the frame.
  if (s.window && !s.window->IsCreated() && !IsExitRequested()) s.encoder.SetClosed();
  s.frame_bytes.clear();
  s.encoder.Finish(&s.frame_bytes);
  s.in_frame = false;
  // The tail is kept whether or not a file is being recorded, so every crash can write one.
  KeepInTail(s.frame_bytes, s.encoder.loop_ms());
  WriteRecordBytes(s.frame_bytes);

  if (const RecordedFrame* frame = PlayingFrame()) {
    if (s.step_index < frame->steps.size()) Diverged("the recording has window steps that this frame did not take");
    if (s.outside_index < frame->outside_reads.size()) Diverged("the recording has values read from outside that this frame did not read");
    // Reset here rather than in BeginReplayFrame, because start-up reads belong to the first
    // frame.
    s.outside_index = 0;
    if (frame->crashed)
      LOGF("replay: the recorded run crashed in frame %d; this replay did not\n", s.frame_number);
    s.play_index++;
  }
  // Checked after play_index moves on, so the run stops right after the last recorded frame.
  if (IsReplayPlayedOut()) {
    LOGF("replay: finished after %d frames\n", s.frame_number);
    stop = true;
  }
  if (s.frame_limit > 0 && s.frame_number >= s.frame_limit) {
    LOGF("frames: stopping after frame %d\n", s.frame_number);
    stop = true;
  }
  return stop;
}

void EndReplaySession() {
  Session& s = gSession;
  if (!s.started) return;
  if (s.record_file) {
    // WriteRecordBytes may close the file itself on failure, hence the check before fclose.
    WriteRecordBytes(EncodeRecordingEnd(RecordingEnd::kFinished));
    if (s.record_file) fclose(s.record_file);
    s.record_file = nullptr;
    LOGF("record: wrote %d frames to %s\n", s.frame_number, s.record_path.c_str());
  }
  for (int frame : s.shot_frames) LOGF("shots: the run ended before frame %d\n", frame);
  if (s.window) s.window->SetStepTap(nullptr);
  s.window = nullptr;
  s.started = false;
}

bool IsReplayPlayedOut() { return gSession.playing && gSession.play_index >= gSession.playback.frames.size(); }

bool IsReplaying() { return gSession.playing; }

bool SessionHaltsOnScriptErrors() { return gSession.header.watching; }

// In a replay the live answer is ignored; past the end of the recording this gives false.
bool TakeWatchReload(bool live) {
  Session& s = gSession;
  bool reload = live;
  if (s.playing) {
    const RecordedFrame* frame = PlayingFrame();
    reload = frame && frame->watch_reload;
  }
  if (reload && s.in_frame) s.encoder.SetWatchReload();
  return reload;
}

WindowStepTap& GetReplayStepTap() { return gSession.tap; }

void EndRecordingOnCrash() {
  Session& s = gSession;
  // crash_closed lets this run only once, even when WriteCrashRecording also calls it.
  if (!s.started || s.crash_closed) return;
  s.crash_closed = true;
  // The interrupted frame is finished as crashed and kept in interrupted for the crash recording
  // as well.
  if (s.in_frame) {
    s.encoder.SetCrashed();
    s.encoder.Finish(&s.interrupted);
    s.in_frame = false;
  }
  if (s.record_file) {
    WriteRecordBytes(s.interrupted + EncodeRecordingEnd(RecordingEnd::kCrashed));
    if (s.record_file) fclose(s.record_file);
    s.record_file = nullptr;
  }
}

bool WriteCrashRecording(const std::string& path) {
  Session& s = gSession;
  if (!s.started) return false;
  EndRecordingOnCrash();
  RecordingHeader header = s.header;
  // The crash recording starts with the oldest kept frame, so a reader knows how much of the run
  // is missing.
  header.first_frame = s.first_tail_frame;
  // Beside the dump, in a folder others can write to: a new file that only we can read (it holds what the player
  // typed), never one that someone put there first, nor what a link there points at.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    return false;
  }
  bool ok = true;
  // After the first failed write, ok stays false and later writes are skipped.
  auto put = [&](const std::string& bytes) {
    ok = ok && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
  put(EncodeRecordingHeader(header));
  for (const TailFrame& frame : s.tail) put(frame.bytes);
  put(s.interrupted);
  put(EncodeRecordingEnd(RecordingEnd::kCrashed));
  // The FILE owns fd after fdopen; a failing fclose also counts as failure, since buffered bytes
  // are written then.
  return fclose(file) == 0 && ok;
}
