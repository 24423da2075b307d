// The recording format: what is written reads back the same, and damaged, truncated, foreign or hostile files
// are refused with a message instead of reaching the input object.
#include "recording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Vell/System.h"

namespace {

// The version each decode is told to expect. A file from another engine version is refused with
// both versions named, unless an empty expected version is passed.
const std::string kVersion = "9.9.9";

// Sets only the key, amount, time and cursor position; every other field keeps its default.
OsInputEvent Report(int time, int x, int y, Key key = kNoKey, float amount = 0) {
  OsInputEvent report;
  report.key = key;
  report.amount = amount;
  report.time = time;
  report.cursor_x = x;
  report.cursor_y = y;
  return report;
}

// A focused 1024 by 768 window at client position (100, 50); tests change single fields
// afterwards.
WindowStepInput Step(int dt, std::vector<OsInputEvent> reports) {
  WindowStepInput step;
  step.dt = dt;
  step.width = 1024;
  step.height = 768;
  step.is_in_focus = true;
  step.client_x = 100;
  step.client_y = 50;
  step.reports = std::move(reports);
  return step;
}

// Three frames of a watched run: a key press with motion and locks, a joystick axis, a focus change and a reload
// by the file watcher, and a close.
Recording Sample() {
  Recording r;
  r.header.engine_version = kVersion;
  // Includes an argument with a space and an empty one, so the decoded list must keep argument
  // boundaries exactly.
  r.header.script_args = {"/usr/bin/ovrel", "level 1", ""};
  r.header.width = 1024;
  r.header.height = 768;
  // Above INT32_MAX, so the seed only survives if it is kept as an unsigned 32-bit value.
  r.header.random_seed = 4000000000u;
  r.header.watching = true;
  RecordedFrame f1;
  OsInputEvent motion = Report(1000, 600, 400);
  motion.dx = -7;
  motion.dy = 3;
  motion.caps_lock = true;
  OsInputEvent typed = Report(996, 590, 410);
  typed.text = "\xc3\xa9a";  // typed text follows its key
  // The reports keep their order: the key press, then its text, then the motion with caps lock,
  // then a bare position report.
  f1.steps.push_back(Step(16, {Report(995, 590, 410, kKeyA, 1), typed, motion, Report(1003, 600, 400)}));
  f1.steps.back().input_reset = true;
  f1.has_loop_ms = true;
  f1.loop_ms = 17;
  // Doubles compared with == later, so they must come back bit for bit, the negative one included.
  f1.outside_reads = {1765890000.0, 0.012345, -0.5};
  RecordedFrame f2;
  // A joystick axis with a negative amount, inside a step whose window size, position, focus and
  // minimised flags all differ from the defaults.
  WindowStepInput joystick = Step(33, {Report(1010, 600, 400, Key(kJoystickLeft, 1), -0.75f), Report(1036, 600, 400)});
  joystick.num_joysticks = 2;
  joystick.focus_changed = true;
  joystick.is_minimized = true;
  joystick.width = 800;
  joystick.height = 600;
  joystick.client_x = -20;
  f2.steps.push_back(joystick);
  f2.has_loop_ms = true;
  f2.loop_ms = 0;
  f2.watch_reload = true;
  RecordedFrame f3;
  f3.has_loop_ms = true;
  f3.loop_ms = -3;  // a clock that went back is handed on as it was
  f3.closed = true;
  r.frames = {f1, f2, f3};
  r.end = RecordingEnd::kFinished;
  return r;
}

// Header, then each frame, then an end mark. A kCut recording gets no end mark, which is how a run
// killed between frames leaves its file.
std::string Encode(const Recording& r) {
  std::string bytes = EncodeRecordingHeader(r.header);
  for (const RecordedFrame& frame : r.frames) EncodeRecordedFrame(frame, &bytes);
  if (r.end != RecordingEnd::kCut) bytes += EncodeRecordingEnd(r.end);
  return bytes;
}

// Compares field by field, so a failure names the field that differs.
void ExpectSameReport(const OsInputEvent& a, const OsInputEvent& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.amount, b.amount);
  EXPECT_EQ(a.dx, b.dx);
  EXPECT_EQ(a.dy, b.dy);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.cursor_x, b.cursor_x);
  EXPECT_EQ(a.cursor_y, b.cursor_y);
  EXPECT_EQ(a.num_lock, b.num_lock);
  EXPECT_EQ(a.caps_lock, b.caps_lock);
  EXPECT_EQ(a.text, b.text);
}

// The ASSERTs on sizes stop the comparison before it indexes past the shorter list.
void ExpectSame(const Recording& a, const Recording& b) {
  EXPECT_EQ(a.header.engine_version, b.header.engine_version);
  EXPECT_EQ(a.header.script_args, b.header.script_args);
  EXPECT_EQ(a.header.width, b.header.width);
  EXPECT_EQ(a.header.height, b.header.height);
  EXPECT_EQ(a.header.random_seed, b.header.random_seed);
  EXPECT_EQ(a.header.first_frame, b.header.first_frame);
  EXPECT_EQ(a.header.watching, b.header.watching);
  EXPECT_EQ(a.end, b.end);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const RecordedFrame &fa = a.frames[i], &fb = b.frames[i];
    EXPECT_EQ(fa.has_loop_ms, fb.has_loop_ms);
    EXPECT_EQ(fa.loop_ms, fb.loop_ms);
    EXPECT_EQ(fa.closed, fb.closed);
    EXPECT_EQ(fa.crashed, fb.crashed);
    EXPECT_EQ(fa.watch_reload, fb.watch_reload);
    EXPECT_EQ(fa.outside_reads, fb.outside_reads);
    ASSERT_EQ(fa.steps.size(), fb.steps.size());
    for (size_t j = 0; j < fa.steps.size(); ++j) {
      const WindowStepInput &sa = fa.steps[j], &sb = fb.steps[j];
      EXPECT_EQ(sa.dt, sb.dt);
      EXPECT_EQ(sa.width, sb.width);
      EXPECT_EQ(sa.height, sb.height);
      EXPECT_EQ(sa.is_in_focus, sb.is_in_focus);
      EXPECT_EQ(sa.focus_changed, sb.focus_changed);
      EXPECT_EQ(sa.is_minimized, sb.is_minimized);
      EXPECT_EQ(sa.input_reset, sb.input_reset);
      EXPECT_EQ(sa.client_x, sb.client_x);
      EXPECT_EQ(sa.client_y, sb.client_y);
      EXPECT_EQ(sa.num_joysticks, sb.num_joysticks);
      ASSERT_EQ(sa.reports.size(), sb.reports.size());
      for (size_t k = 0; k < sa.reports.size(); ++k) ExpectSameReport(sa.reports[k], sb.reports[k]);
    }
  }
}

// Gives the decoder's message, or "" when decoding succeeds. A refusal with an empty message also
// fails the test.
std::string DecodeError(const std::string& bytes) {
  Recording r;
  std::string error;
  if (DecodeRecording(bytes, kVersion, &r, &error)) return "";
  EXPECT_FALSE(error.empty());
  return error;
}

// Both a finished recording and a cut one without an end mark decode to the same header and
// frames, and keep their end kind.
TEST(Recording, WhatIsWrittenReadsBackTheSame) {
  for (RecordingEnd end : {RecordingEnd::kFinished, RecordingEnd::kCut}) {
    Recording written = Sample();
    written.end = end;
    Recording read;
    std::string error;
    ASSERT_TRUE(DecodeRecording(Encode(written), kVersion, &read, &error)) << error;
    ExpectSame(written, read);
  }
}

TEST(Recording, TypedTextHasALimit) {
  // Text of exactly kMaxReportText bytes decodes, and one byte more is refused.
  for (size_t length : {size_t(kMaxReportText), size_t(kMaxReportText + 1)}) {
    Recording written = Sample();
    written.frames[0].steps[0].reports[1].text = std::string(length, 'x');
    EXPECT_EQ(DecodeError(Encode(written)).empty(), length <= size_t(kMaxReportText)) << length;
  }
}

// The crashed frame has one step and no loop time. It decodes only as the last frame of a
// recording marked kCrashed: a kFinished mark, or another frame after it, is refused.
TEST(Recording, ACrashedFrameMayStopBeforeUiLoopAndEndsTheRecording) {
  Recording written = Sample();
  written.frames.pop_back();
  RecordedFrame crashed;
  crashed.steps.push_back(Step(16, {Report(1050, 1, 2)}));
  crashed.crashed = true;
  written.frames.push_back(crashed);
  written.end = RecordingEnd::kCrashed;
  // A nonzero first frame must also be carried through the header.
  written.header.first_frame = 120;
  Recording read;
  std::string error;
  ASSERT_TRUE(DecodeRecording(Encode(written), kVersion, &read, &error)) << error;
  ExpectSame(written, read);

  written.end = RecordingEnd::kFinished;
  EXPECT_NE(DecodeError(Encode(written)), "");
  written.end = RecordingEnd::kCrashed;
  written.frames.push_back(Sample().frames[0]);
  EXPECT_NE(DecodeError(Encode(written)), "");
}

// Building the frame step by step must give the same bytes as encoding the whole frame. The step
// and the closed and watch-reload flags added after the first Begin must leave no trace once Begin
// is called again.
TEST(Recording, TheFrameEncoderWritesWhatTheFrameEncodingWrites) {
  RecordedFrame frame = Sample().frames[0];
  std::string whole;
  EncodeRecordedFrame(frame, &whole);
  FrameEncoder encoder;
  encoder.Begin();
  encoder.AddStep(Step(1, {Report(1, 1, 1)}));
  encoder.SetClosed();
  encoder.SetWatchReload();
  encoder.Begin();  // a new frame forgets the last one
  for (const WindowStepInput& step : frame.steps) encoder.AddStep(step);
  encoder.SetLoopMs(frame.loop_ms);
  for (double value : frame.outside_reads) encoder.AddOutsideRead(value);
  std::string incremental;
  encoder.Finish(&incremental);
  EXPECT_EQ(incremental, whole);
}

// Every truncation of a recording is refused except at a frame boundary, which a killed run leaves.
TEST(Recording, TruncationIsRefusedExceptBetweenWholeFrames) {
  Recording r = Sample();
  std::string bytes = Encode(r);
  std::vector<size_t> boundaries;
  std::string prefix = EncodeRecordingHeader(r.header);
  // Accepted cut points are right after the header (no frames) and after each whole frame. The
  // loop stops before the full length, so the end mark itself is never cut into.
  boundaries.push_back(prefix.size());
  for (const RecordedFrame& frame : r.frames) {
    EncodeRecordedFrame(frame, &prefix);
    boundaries.push_back(prefix.size());
  }
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::string error = DecodeError(bytes.substr(0, length));
    bool boundary = std::find(boundaries.begin(), boundaries.end(), length) != boundaries.end();
    EXPECT_EQ(error.empty(), boundary) << "cut at " << length << ": " << error;
  }
  Recording cut;
  std::string error;
  // boundaries[2] is the end of the second frame, so the cut keeps two frames and reads as kCut.
  ASSERT_TRUE(DecodeRecording(bytes.substr(0, boundaries[2]), kVersion, &cut, &error));
  EXPECT_EQ(cut.frames.size(), 2u);
  EXPECT_EQ(cut.end, RecordingEnd::kCut);
}

TEST(Recording, DamagedFilesAreRefusedWithAMessage) {
  const std::string good = Encode(Sample());
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::string flipped = good;
  // One bit changes 12 bytes from the end, inside the last frame; only the checksum can catch it.
  flipped[good.size() - 12] ^= 0x10;  // inside the last frame
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  std::string format = good;
  // Byte 8 is taken to hold the format number; setting it to 2 must be reported as "recording
  // format 2".
  format[8] = 2;
  // A single byte after an otherwise valid end mark.
  std::string trailing = good + "x";
  Recording other_version = Sample();
  other_version.header.engine_version = "1.0";
  const Case cases[] = {
      {"empty", "", "not a recording"},
      {"random bytes", "\x13\x88\xfe\x01 definitely not a recording", "not a recording"},
      {"another file's magic", bad_magic, "not a recording"},
      {"another format", format, "recording format 2"},
      {"another engine version", Encode(other_version), "made by engine version 1.0; this is 9.9.9"},
      {"a flipped bit", flipped, "checksum"},
      {"bytes after the end mark", trailing, "after the end mark"},
  };
  // Each message only has to contain the expected part. The decode is repeated in the stream so
  // the full message shows on failure.
  for (const Case& c : cases) EXPECT_NE(DecodeError(c.bytes).find(c.message), std::string::npos) << c.name << ": " << DecodeError(c.bytes);

  // Tools that only read pass no version and read any.
  Recording read;
  std::string error;
  // An empty expected version accepts any version and returns the one stored in the file.
  EXPECT_TRUE(DecodeRecording(Encode(other_version), "", &read, &error)) << error;
  EXPECT_EQ(read.header.engine_version, "1.0");
}

// Values that the checksum accepts but that the input object must never see.
TEST(Recording, ValuesOutsideWhatALiveRunMakesAreRefused) {
  struct Case {
    const char* name;
    void (*change)(Recording&);
  };
  // Every change is encoded afresh, so the checksum is valid and only the value checks can refuse
  // the file: keys outside the tables, non-finite amounts and reads, empty steps, negative or huge
  // sizes and times, report times near the end of int or far past the steps, huge motion, and a
  // zero header width.
  const Case cases[] = {
      {"a derived key", [](Recording& r) { r.frames[0].steps[0].reports[0].key = Key(3, kDeviceDerived); }},
      {"a keyboard index past the table", [](Recording& r) { r.frames[0].steps[0].reports[0].key = Key(kNumKeyboardKeys, -1); }},
      {"a joystick index past the table", [](Recording& r) { r.frames[0].steps[0].reports[0].key = Key(kNumJoystickKeys, 0); }},
      {"a key index below 0", [](Recording& r) { r.frames[0].steps[0].reports[0].key = Key(-1, -1); }},
      {"an amount that is not a number", [](Recording& r) { r.frames[0].steps[0].reports[0].amount = NAN; }},
      {"an infinite amount", [](Recording& r) { r.frames[0].steps[0].reports[0].amount = INFINITY; }},
      {"a step without reports", [](Recording& r) { r.frames[0].steps[0].reports.clear(); }},
      {"a negative step time", [](Recording& r) { r.frames[0].steps[0].dt = -1; }},
      {"a huge window", [](Recording& r) { r.frames[0].steps[0].width = 100000; }},
      {"a report time near the end of int", [](Recording& r) { r.frames[0].steps[0].reports[0].time = INT32_MAX - 5; }},
      {"report times far ahead of the steps",
       [](Recording& r) { r.frames[1].steps[0].reports[1].time = 1000 + 49 + 600001; }},
      {"a huge mouse motion", [](Recording& r) { r.frames[0].steps[0].reports[1].dx = 1 << 20; }},
      {"a zero window width in the header", [](Recording& r) { r.header.width = 0; }},
      {"an outside read that is not a number", [](Recording& r) { r.frames[1].outside_reads = {1, NAN}; }},
  };
  for (const Case& c : cases) {
    Recording r = Sample();
    c.change(r);
    EXPECT_NE(DecodeError(Encode(r)), "") << c.name;
  }
}

// Mutations of a good file: each is refused or read, and never read past its end (the sanitizer run shows it).
TEST(Recording, RandomDamageNeverReadsPastTheEnd) {
  const std::string good = Encode(Sample());
  // A fixed seed, so every run tries the same 3000 mutations.
  std::mt19937 random(17);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = good;
    int changes = 1 + int(random() % 4);
    // One to four bytes get random values, and about one file in three is then cut at a random
    // length. The decode result is ignored: only a read past the end would count as a failure.
    for (int c = 0; c < changes; ++c) bytes[random() % bytes.size()] = char(random());
    if (random() % 3 == 0) bytes.resize(random() % bytes.size());
    Recording r;
    std::string error;
    DecodeRecording(bytes, kVersion, &r, &error);
  }
}

// Anything the reader accepts goes into the input object exactly as a replay hands it over (ApplyStep), without
// an assertion: random keys of every device and index, amounts, motion, times and joystick counts.
TEST(Recording, WhatTheReaderAcceptsTheInputObjectTakes) {
  // Provides the input object that GetInput returns; ShutDown at the end releases it.
  System::Init();
  std::mt19937 random(5);
  // Gives a value in [low, high] inclusive. For example, pick(0, 2) takes random() % 3 and gives
  // 0, 1 or 2.
  auto pick = [&](int low, int high) { return low + int(random() % uint32_t(high - low + 1)); };
  int applied = 0;
  for (int run = 0; run < 60; ++run) {
    Recording r;
    r.header.engine_version = kVersion;
    r.header.width = 1024;
    r.header.height = 768;
    // Time starts at 1000 and rises by 0 to 8 per report across the whole run, so report times
    // never go back.
    int time = 1000;
    for (int f = 0; f < 8; ++f) {
      RecordedFrame frame;
      frame.has_loop_ms = true;
      frame.loop_ms = pick(0, 40);
      // Zero to two steps per frame, so some frames carry no step at all.
      for (int s = pick(0, 2); s > 0; --s) {
        WindowStepInput step = Step(50, {});
        step.num_joysticks = pick(0, 6);
        step.input_reset = pick(0, 9) == 0;
        step.is_in_focus = pick(0, 5) != 0;
        // At least one report per step, because a step without reports is refused.
        for (int n = pick(1, 6); n > 0; --n) {
          time += pick(0, 8);
          OsInputEvent report = Report(time, pick(-3000, 3000), pick(-3000, 3000));
          switch (pick(0, 3)) {
            // Keyboard keys use kDeviceKeyboard; joystick keys take their second argument from 0
            // to 63.
            case 0: report.key = Key(pick(0, kNumKeyboardKeys - 1), kDeviceKeyboard); break;
            case 1: report.key = Key(pick(0, kNumJoystickKeys - 1), pick(0, 63)); break;
            // The default branch takes picks 2 and 3, so about half the reports are motion without
            // a key.
            default: report.dx = pick(-500, 500), report.dy = pick(-500, 500); break;
          }
          // Only reports with a key get an amount, from -2 to 2 in steps of 0.01.
          if (report.key != kNoKey) report.amount = float(pick(-200, 200)) / 100;
          report.num_lock = pick(0, 1);
          step.reports.push_back(report);
        }
        frame.steps.push_back(step);
      }
      r.frames.push_back(frame);
    }
    Recording read;
    std::string error;
    // Every generated recording must decode, so the generator stays inside what the reader
    // accepts.
    ASSERT_TRUE(DecodeRecording(Encode(r), kVersion, &read, &error)) << error;
    for (const RecordedFrame& frame : read.frames)
      for (const WindowStepInput& step : frame.steps) {
        // Each decoded step goes in exactly as a replay passes it, so an assertion inside
        // ApplyStep would end the test.
        GetInput()->ApplyStep(step);
        applied++;
      }
  }
  // 60 runs of 8 frames averaging one step each give about 480 steps, so more than 300 shows that
  // most steps reached ApplyStep.
  EXPECT_GT(applied, 300);
  System::ShutDown();
}

}  // namespace
