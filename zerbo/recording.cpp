// recording: encoding and checked decoding of recorded runs.
#include "recording.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "Vell/Base.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

// Every recording starts with these eight bytes, checked before the format number.
constexpr char kMagic[8] = {'Z', 'E', 'R', 'B', 'O', 'R', 'E', 'C'};
// A frame record starts with this tag. kEndTag plus one RecordingEnd byte ends the recording.
constexpr char kFrameTag = 'F';
constexpr char kEndTag = 'Z';

// Flag bits of frames, steps and reports.
constexpr uint64_t kHasLoopMs = 1, kClosed = 2, kCrashed = 4, kHasOutsideReads = 8, kWatchReload = 16;
// Bit of the header's option field.
constexpr uint64_t kHeaderWatching = 1;
constexpr uint64_t kInFocus = 1, kFocusChanged = 2, kMinimized = 4, kInputReset = 8;
constexpr uint64_t kHasKey = 1, kNumLock = 2, kCapsLock = 4, kHasText = 8;

// Limits on what a recording may hold. Live runs stay far inside them; they keep a damaged or hostile file from
// overflowing the input object's sums or making it tick for days.
constexpr int64_t kMaxTime = int64_t(1) << 30;        // report times, ms since start-up (12 days)
constexpr int64_t kMaxCoordinate = int64_t(1) << 24;  // cursor and client positions, pixels
constexpr int64_t kMaxWindowSide = 32768;
constexpr int64_t kMaxStepMs = 86400000;              // one day
constexpr int64_t kMaxJoysticks = 64;
constexpr float kMaxAmount = 1e6f;
constexpr int64_t kMaxMotion = 1 << 16;               // one report's relative mouse motion
constexpr int64_t kMaxTotalMotion = int64_t(1) << 30;  // summed over the recording, per axis
// Ticks replay the report times in 10 ms steps: their span may exceed the steps' summed time only by this.
constexpr int64_t kTimeSlackMs = 600000;
constexpr size_t kMaxString = 1 << 20;
constexpr size_t kMaxArgs = 10000;

// ---- Writing helpers ------------------------------------------------------------------------------------------

void PutVarint(std::string* out, uint64_t value) {
  // Seven bits per byte, least significant first, with the high bit set on every byte but the
  // last. Example: 300 is written as 0xAC 0x02.
  while (value >= 0x80) {
    out->push_back(char(uint8_t(value) | 0x80));
    value >>= 7;
  }
  out->push_back(char(value));
}

// Zigzag mapping: 0, -1, 1, -2 become 0, 1, 2, 3, so small negative numbers stay one byte.
// Example: -3 becomes 5.
void PutSigned(std::string* out, int64_t value) { PutVarint(out, (uint64_t(value) << 1) ^ uint64_t(value >> 63)); }

void PutString(std::string* out, const std::string& text) {
  PutVarint(out, text.size());
  out->append(text);
}

void PutU32(std::string* out, uint32_t value) {
  // Little-endian, matching Reader::U32.
  for (int i = 0; i < 4; ++i) out->push_back(char(uint8_t(value >> (8 * i))));
}

uint32_t Crc(const std::string& bytes, size_t start, size_t length) {
  // zlib's crc32 over bytes [start, start + length) of the string.
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + start), uInt(length)));
}

// A record: its length, its bytes and their CRC.
void PutRecord(std::string* out, const std::string& payload) {
  // The CRC covers only the payload bytes. Reader::Record recomputes it over the same span.
  PutVarint(out, payload.size());
  out->append(payload);
  PutU32(out, Crc(payload, 0, payload.size()));
}

// Field order must match DecodeStep exactly, since nothing in the bytes names the fields.
void EncodeStep(const WindowStepInput& step, std::string* out) {
  PutSigned(out, step.dt);
  PutVarint(out, (step.is_in_focus ? kInFocus : 0u) | (step.focus_changed ? kFocusChanged : 0) |
                     (step.is_minimized ? kMinimized : 0) | (step.input_reset ? kInputReset : 0));
  PutSigned(out, step.width);
  PutSigned(out, step.height);
  PutSigned(out, step.client_x);
  PutSigned(out, step.client_y);
  PutVarint(out, uint64_t(step.num_joysticks));
  PutVarint(out, step.reports.size());
  // Times and the pointer change little from report to report: each is stored as the change from the one before.
  int64_t time = 0, x = 0, y = 0;
  for (const OsInputEvent& report : step.reports) {
    // A report is either a key report or a motion report. Text is written only for motion reports,
    // so a key report's text is not kept.
    bool has_key = report.key != kNoKey, has_text = !has_key && !report.text.empty();
    PutVarint(out, (has_key ? kHasKey : 0) | (report.num_lock ? kNumLock : 0) | (report.caps_lock ? kCapsLock : 0) |
                       (has_text ? kHasText : 0));
    if (has_key) {
      PutSigned(out, report.key.device);
      PutSigned(out, report.key.index);
      uint32_t bits;
      // The float amount is stored as its raw 32 bits, so it decodes bit for bit.
      memcpy(&bits, &report.amount, sizeof bits);
      PutU32(out, bits);
    } else {
      PutSigned(out, report.dx);
      PutSigned(out, report.dy);
      if (has_text) PutString(out, report.text);
    }
    // Times 100, 105, 103 are written as 100, 5, -2.
    PutSigned(out, report.time - time);
    PutSigned(out, report.cursor_x - x);
    PutSigned(out, report.cursor_y - y);
    time = report.time;
    x = report.cursor_x;
    y = report.cursor_y;
  }
}

// ---- Reading helpers ------------------------------------------------------------------------------------------

// Reads from one record's bytes; the first failure sticks and names what was being read.
class Reader {
 public:
  // bytes_ is a reference. The string must outlive this reader and every reader that Record
  // returns from it.
  Reader(const std::string& bytes, size_t start, size_t end) : bytes_(bytes), at_(start), end_(end) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool AtEnd() const { return at_ == end_; }
  size_t position() const { return at_; }
  // Only the first failure is kept. Later reads return 0, so callers can read a group of fields
  // and test ok() once.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
  }

  uint64_t Varint(const char* what) {
    uint64_t value = 0;
    // At most ten bytes are read. A tenth byte that still has its high bit set is reported as
    // malformed.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= end_) {
        Fail(std::string("ends inside ") + what);
        return 0;
      }
      uint8_t byte = uint8_t(bytes_[at_++]);
      value |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return value;
    }
    Fail(std::string("malformed number in ") + what);
    return 0;
  }

  // A signed value that must lie in [low, high].
  int64_t Signed(const char* what, int64_t low, int64_t high) {
    uint64_t raw = Varint(what);
    // Undoes the zigzag mapping. Example: 5 gives (5 >> 1) ^ -1 = -3.
    int64_t value = int64_t(raw >> 1) ^ -int64_t(raw & 1);
    if (ok() && (value < low || value > high)) Fail(Format("%s out of range (%lld)", what, (long long)value));
    return ok() ? value : 0;
  }

  uint64_t Unsigned(const char* what, uint64_t high) {
    uint64_t value = Varint(what);
    if (ok() && value > high) Fail(Format("%s out of range (%llu)", what, (unsigned long long)value));
    return ok() ? value : 0;
  }

  uint32_t U32(const char* what) {
    // On a shortfall the position jumps to the end, so later reads also fail.
    if (end_ - at_ < 4) {
      Fail(std::string("ends inside ") + what);
      at_ = end_;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes_[at_++])) << (8 * i);
    return value;
  }

  std::string String(const char* what) {
    size_t length = size_t(Unsigned(what, kMaxString));
    if (!ok()) return "";
    // Compares the remaining byte count rather than adding to at_, so a large length cannot move
    // past end_.
    if (end_ - at_ < length) {
      Fail(std::string("ends inside ") + what);
      return "";
    }
    std::string text = bytes_.substr(at_, length);
    at_ += length;
    return text;
  }

  // A record: length, bytes and a matching CRC. Returns a reader over its bytes.
  Reader Record(const char* what) {
    // The length plus four CRC bytes must fit in what is left.
    size_t length = size_t(Unsigned(what, kMaxRecordingBytes));
    if (ok() && end_ - at_ < length + 4) Fail(std::string("truncated in ") + what);
    // On failure, an empty reader at the current position is returned, and any read from it fails.
    if (!ok()) return Reader(bytes_, at_, at_);
    size_t start = at_;
    // The parent reader moves past the payload and its CRC. The returned reader covers only the
    // payload.
    at_ += length;
    uint32_t crc = U32(what);
    // On a mismatch the sub-reader is still returned, but the parent has failed. Callers test the
    // parent's ok() before using the sub-reader.
    if (crc != Crc(bytes_, start, length)) Fail(std::string("damaged ") + what + " (checksum mismatch)");
    return Reader(bytes_, start, start + length);
  }

 private:
  const std::string& bytes_;
  size_t at_;
  size_t end_;
  std::string error_;
};

// What the checks of later frames need from earlier ones.
struct DecodeTotals {
  // has_time stays false until the first report of the recording. first_time is then fixed for the
  // rest of the decode.
  bool has_time = false;
  int64_t first_time = 0, latest_time = 0;
  int64_t step_ms = 0;
  int64_t motion_x = 0, motion_y = 0;
};

// Reports of joysticks that the step does not count are dropped by the input object; their keys must still fit.
bool IsValidReportKey(const Key& key) {
  // Keyboard keys have their own range. Any other device must be a joystick number below
  // kMaxJoysticks with a joystick key index.
  if (key.device == kDeviceKeyboard) return key.index >= 0 && key.index < kNumKeyboardKeys;
  return key.device >= 0 && key.device < kMaxJoysticks && key.index >= 0 && key.index < kNumJoystickKeys;
}

void DecodeStep(Reader& in, DecodeTotals& totals, WindowStepInput* step) {
  // Reads fields in EncodeStep's order.
  step->dt = int(in.Signed("step time", 0, kMaxStepMs));
  // 15 allows only the four step flags.
  uint64_t flags = in.Unsigned("step flags", 15);
  step->is_in_focus = flags & kInFocus;
  step->focus_changed = flags & kFocusChanged;
  step->is_minimized = flags & kMinimized;
  step->input_reset = flags & kInputReset;
  step->width = int(in.Signed("window width", 0, kMaxWindowSide));
  step->height = int(in.Signed("window height", 0, kMaxWindowSide));
  step->client_x = int(in.Signed("window position", -kMaxCoordinate, kMaxCoordinate));
  step->client_y = int(in.Signed("window position", -kMaxCoordinate, kMaxCoordinate));
  step->num_joysticks = int(in.Unsigned("joystick count", kMaxJoysticks));
  // Each report takes at least five bytes, which bounds the count by what is left.
  uint64_t count = in.Unsigned("report count", kMaxRecordingBytes / 5);
  // The encoder never writes a step without reports, so a count of zero is rejected.
  if (in.ok() && count == 0) in.Fail("a step without reports");
  // The step's time is added before its reports are checked, so those reports may use it.
  totals.step_ms += step->dt;
  step->reports.clear();
  // Deltas restart at zero for each step, as in EncodeStep.
  int64_t time = 0, x = 0, y = 0;
  for (uint64_t i = 0; i < count && in.ok(); ++i) {
    OsInputEvent report;
    uint64_t report_flags = in.Unsigned("report flags", 15);
    report.num_lock = report_flags & kNumLock;
    report.caps_lock = report_flags & kCapsLock;
    if (report_flags & kHasKey) {
      int device = int(in.Signed("report device", -1, kMaxJoysticks - 1));
      // The index is first bounded by the keyboard count. IsValidReportKey then applies the
      // device's own range.
      int index = int(in.Signed("report key", 0, kNumKeyboardKeys - 1));
      report.key = Key(index, device);
      uint32_t bits = in.U32("report amount");
      memcpy(&report.amount, &bits, sizeof bits);
      if (in.ok() && !IsValidReportKey(report.key)) in.Fail("a report of an unknown key");
      // Written as a negated <= so that a NaN amount, whose comparisons are all false, also fails.
      if (in.ok() && !(std::fabs(report.amount) <= kMaxAmount)) in.Fail("a report amount out of range");
      if (report_flags & kHasText) in.Fail("typed text in a key report");
    } else {
      // Each delta is bounded per report, and the running totals are checked on every report.
      report.dx = int(in.Signed("mouse motion", -kMaxMotion, kMaxMotion));
      report.dy = int(in.Signed("mouse motion", -kMaxMotion, kMaxMotion));
      totals.motion_x += std::abs(report.dx);
      totals.motion_y += std::abs(report.dy);
      if (totals.motion_x > kMaxTotalMotion || totals.motion_y > kMaxTotalMotion) in.Fail("too much mouse motion");
      if (report_flags & kHasText) {
        report.text = in.String("typed text");
        if (in.ok() && (report.text.empty() || report.text.size() > size_t(kMaxReportText)))
          in.Fail("typed text of a wrong length");
      }
    }
    // Deltas may be up to twice the limit: moving from -kMaxCoordinate to +kMaxCoordinate needs 2
    // * kMaxCoordinate. The sums are then checked against the limit itself.
    time += in.Signed("report time", -2 * kMaxTime, 2 * kMaxTime);
    x += in.Signed("pointer position", -2 * kMaxCoordinate, 2 * kMaxCoordinate);
    y += in.Signed("pointer position", -2 * kMaxCoordinate, 2 * kMaxCoordinate);
    if (!in.ok()) break;
    if (std::abs(time) > kMaxTime) in.Fail("report time out of range");
    if (std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate) in.Fail("pointer position out of range");
    report.time = int(time);
    report.cursor_x = int(x);
    report.cursor_y = int(y);
    if (!totals.has_time) {
      totals.has_time = true;
      totals.first_time = totals.latest_time = time;
    }
    if (time > totals.latest_time) {
      totals.latest_time = time;
      // Example: first report at 1000 ms and steps summing 5000 ms so far. Any report later than
      // 1000 + 5000 + 600000 = 606000 ms fails.
      if (totals.latest_time - totals.first_time > totals.step_ms + kTimeSlackMs)
        in.Fail("report times run ahead of the recorded steps");
    }
    step->reports.push_back(report);
  }
}

bool DecodeFrame(Reader& in, DecodeTotals& totals, RecordedFrame* frame) {
  // 31 allows only the five frame flags.
  uint64_t flags = in.Unsigned("frame flags", 31);
  frame->has_loop_ms = flags & kHasLoopMs;
  frame->closed = flags & kClosed;
  frame->crashed = flags & kCrashed;
  frame->watch_reload = flags & kWatchReload;
  if (frame->has_loop_ms) frame->loop_ms = int(in.Signed("elapsed time", INT32_MIN, INT32_MAX));
  // A step takes at least eleven bytes.
  uint64_t count = in.Unsigned("step count", kMaxRecordingBytes / 11);
  for (uint64_t i = 0; i < count && in.ok(); ++i) {
    frame->steps.emplace_back();
    DecodeStep(in, totals, &frame->steps.back());
  }
  // FrameEncoder sets this flag exactly when at least one outside read was added.
  if (flags & kHasOutsideReads) {
    uint64_t reads = in.Unsigned("outside read count", kMaxRecordingBytes / 8);
    for (uint64_t i = 0; i < reads && in.ok(); ++i) {
      uint64_t bits = in.U32("an outside read");
      // Low half first, then high half, matching AddOutsideRead.
      bits |= uint64_t(in.U32("an outside read")) << 32;
      double value;
      memcpy(&value, &bits, sizeof value);
      // Infinities and NaN are rejected.
      if (in.ok() && !std::isfinite(value)) in.Fail("an outside read that is not a number");
      frame->outside_reads.push_back(value);
    }
  }
  // A frame must use up its record exactly.
  if (in.ok() && !in.AtEnd()) in.Fail("unexpected bytes at the end of a frame");
  return in.ok();
}

}  // namespace

// ---- Writing ----------------------------------------------------------------------------------------------------

std::string EncodeRecordingHeader(const RecordingHeader& header) {
  // Field order must match the header reads in DecodeRecording.
  std::string payload;
  PutString(&payload, header.engine_version);
  PutVarint(&payload, header.script_args.size());
  for (const std::string& arg : header.script_args) PutString(&payload, arg);
  PutSigned(&payload, header.width);
  PutSigned(&payload, header.height);
  PutVarint(&payload, header.random_seed);
  PutSigned(&payload, header.first_frame);
  PutVarint(&payload, header.watching ? kHeaderWatching : 0);
  // Layout: the magic bytes, the format number, then the header payload as a CRC record.
  std::string out(kMagic, sizeof kMagic);
  PutU32(&out, kRecordingFormat);
  PutRecord(&out, payload);
  return out;
}

// Goes through FrameEncoder, so a frame built whole and one built step by step produce the same
// bytes.
void EncodeRecordedFrame(const RecordedFrame& frame, std::string* out) {
  FrameEncoder encoder;
  encoder.Begin();
  for (const WindowStepInput& step : frame.steps) encoder.AddStep(step);
  if (frame.has_loop_ms) encoder.SetLoopMs(frame.loop_ms);
  if (frame.closed) encoder.SetClosed();
  if (frame.crashed) encoder.SetCrashed();
  if (frame.watch_reload) encoder.SetWatchReload();
  for (double value : frame.outside_reads) encoder.AddOutsideRead(value);
  encoder.Finish(out);
}

// Clears all state of the previous frame. Call it before adding anything to a new frame.
void FrameEncoder::Begin() {
  steps_.clear();
  num_steps_ = 0;
  num_outside_reads_ = 0;
  has_loop_ms_ = closed_ = crashed_ = watch_reload_ = false;
  loop_ms_ = 0;
  outside_reads_.clear();
}

void FrameEncoder::AddOutsideRead(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  // Low half first, then high half.
  PutU32(&outside_reads_, uint32_t(bits));
  PutU32(&outside_reads_, uint32_t(bits >> 32));
  num_outside_reads_++;
}

void FrameEncoder::AddStep(const WindowStepInput& step) {
  // Steps are encoded at once, so the encoder never keeps the step objects.
  EncodeStep(step, &steps_);
  num_steps_++;
}

void FrameEncoder::SetLoopMs(int ms) {
  has_loop_ms_ = true;
  loop_ms_ = ms;
}

// Finish leaves the state as it is. The next frame needs Begin before its steps are added.
void FrameEncoder::Finish(std::string* out) const {
  // Flags, elapsed time and step count come first but are known last: the payload is put together here.
  std::string head;
  PutVarint(&head, (has_loop_ms_ ? kHasLoopMs : 0) | (closed_ ? kClosed : 0) | (crashed_ ? kCrashed : 0) |
                       (num_outside_reads_ ? kHasOutsideReads : 0) | (watch_reload_ ? kWatchReload : 0));
  if (has_loop_ms_) PutSigned(&head, loop_ms_);
  PutVarint(&head, num_steps_);
  std::string tail;
  if (num_outside_reads_) {
    PutVarint(&tail, num_outside_reads_);
    tail += outside_reads_;
  }
  // zlib CRCs chain, so the CRC of head, then steps_, then tail equals the CRC of all three
  // joined. Reader::Record's single CRC over the payload therefore matches.
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(head.data()), uInt(head.size())));
  crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(steps_.data()), uInt(steps_.size())));
  crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), uInt(tail.size())));
  // A tag, then the same length, payload and CRC layout that PutRecord writes, so Reader::Record
  // can read it.
  out->push_back(kFrameTag);
  PutVarint(out, head.size() + steps_.size() + tail.size());
  out->append(head);
  out->append(steps_);
  out->append(tail);
  PutU32(out, crc);
}

// DecodeRecording reads the second byte as a varint. The two agree for RecordingEnd values below
// 128.
std::string EncodeRecordingEnd(RecordingEnd end) { return std::string{kEndTag, char(end)}; }

// ---- Reading ----------------------------------------------------------------------------------------------------

bool DecodeRecording(const std::string& bytes, const std::string& engine_version, Recording* recording,
                     std::string* error) {
  *recording = Recording();
  // Checked first, so all later length bounds can rely on kMaxRecordingBytes.
  if (bytes.size() > kMaxRecordingBytes) {
    *error = "the file is too large to be a recording";
    return false;
  }
  if (bytes.size() < sizeof kMagic || memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    *error = "not a recording (no recording header)";
    return false;
  }
  Reader in(bytes, sizeof kMagic, bytes.size());
  // The format number sits between the magic bytes and the header record, outside the CRC.
  uint32_t format = in.U32("the header");
  if (in.ok() && format != kRecordingFormat) {
    *error = Format("recording format %u; this engine reads format %u", format, kRecordingFormat);
    return false;
  }
  Reader header = in.Record("the header");
  RecordingHeader& h = recording->header;
  h.engine_version = header.String("the engine version");
  // An empty engine_version accepts a recording from any version.
  if (header.ok() && !engine_version.empty() && h.engine_version != engine_version) {
    *error = "made by engine version " + h.engine_version + "; this is " + engine_version;
    return false;
  }
  uint64_t args = header.Unsigned("the argument count", kMaxArgs);
  for (uint64_t i = 0; i < args && header.ok(); ++i) h.script_args.push_back(header.String("an argument"));
  h.width = int(header.Signed("the window width", 1, kMaxWindowSide));
  h.height = int(header.Signed("the window height", 1, kMaxWindowSide));
  h.random_seed = uint32_t(header.Unsigned("the random seed", UINT32_MAX));
  h.first_frame = int(header.Signed("the first frame number", 1, INT32_MAX));
  // Recordings made before the options were written end here.
  if (header.ok() && !header.AtEnd()) h.watching = header.Unsigned("the run's options", kHeaderWatching) & kHeaderWatching;
  if (header.ok() && !header.AtEnd()) header.Fail("unexpected bytes in the header");
  // A failure in the outer reader is reported before one inside the header.
  if (!in.ok() || !header.ok()) {
    *error = !in.ok() ? in.error() : header.error();
    *error = "bad header: " + *error;
    return false;
  }

  // One set of totals is shared by all frames, so the time and motion limits apply to the whole
  // recording.
  DecodeTotals totals;
  while (true) {
    // Frame numbers in messages count from 1.
    size_t frame_number = recording->frames.size() + 1;
    if (in.AtEnd()) {
      // Killed between two frames: what was flushed is whole.
      recording->end = RecordingEnd::kCut;
      break;
    }
    uint64_t tag = in.Unsigned("a record tag", 255);
    if (tag == uint64_t(kEndTag)) {
      // kCrashed is the largest RecordingEnd value accepted.
      uint64_t kind = in.Unsigned("the end mark", uint64_t(RecordingEnd::kCrashed));
      if (in.ok() && !in.AtEnd()) in.Fail("unexpected bytes after the end mark");
      // A crash between frames (at shut-down) has no crashed frame; a crashed frame has a crashed end.
      bool crashed = !recording->frames.empty() && recording->frames.back().crashed;
      if (in.ok() && crashed && kind != uint64_t(RecordingEnd::kCrashed)) in.Fail("an end mark that does not fit");
      if (!in.ok()) {
        *error = "damaged end: " + in.error();
        return false;
      }
      recording->end = RecordingEnd(kind);
      break;
    }
    if (tag != uint64_t(kFrameTag)) {
      *error = Format("damaged at frame %zu (unknown record)", frame_number);
      return false;
    }
    // A crashed frame must be the last frame.
    if (recording->frames.size() && recording->frames.back().crashed) {
      *error = Format("damaged at frame %zu (a frame after the crash)", frame_number);
      return false;
    }
    Reader frame_bytes = in.Record("a frame");
    RecordedFrame frame;
    // If in has failed, the record's length or CRC was bad. Otherwise frame_bytes names the error
    // found in the frame's content.
    if (!in.ok() || !DecodeFrame(frame_bytes, totals, &frame)) {
      *error = Format("frame %zu: %s", frame_number, (!in.ok() ? in.error() : frame_bytes.error()).c_str());
      return false;
    }
    recording->frames.push_back(std::move(frame));
  }
  return true;
}
