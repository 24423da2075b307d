// Record and replay on the real executable: a run driven with xdotool replays exactly, a crash leaves a
// recording that crashes the same way, bad recordings and flags are refused before the first frame, and the
// fixed-step, frame-limit and shot flags do what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "Vell/Base.h"
#include "recording.h"
#include "version.h"

namespace {

using namespace engine_test;

// Everything the scripts can see, printed as "seen ..." lines: the elapsed time, the mouse, key states, random
// numbers, the clocks of the os library, the GL counts of GetStats, every UI_Key call and the state string across reloads. The picture follows the input too: a square at
// the mouse, its colour from the keys typed, a bar as wide as the wheel count.
const char kWatchingStage[] = R"lua(
  print(string.format("seen started %d at %s, %s", os.time(), os.date("%H:%M:%S"), os.date("!%Y", 0)))
  local frame, typed, wheel = 0, 0, 0
  local restored = false
  function fuckshit() return string.format("%d %d %d", frame, typed, wheel) end
  function de_fuckshit(s)
    print("seen restored " .. s)
    local f, t, w = s:match("(%d+) (%d+) (%d+)")
    frame, typed, wheel = tonumber(f), tonumber(t), tonumber(w)
    restored = true
  end
  function UI_Loop(ms)
    frame = frame + 1
    local stats = GetStats()
    print(string.format("seen loop %d %d mouse %d %d left %s a %s random %.9f clock %.6f time %d gl %d %d %d", frame,
      ms, GetMouseX(), GetMouseY(), tostring(IsKeyDownFrame("mouse_left")), tostring(WasKeyPressed_Frame("a")),
      math.random(), os.clock(), os.time(), stats.glcalls, stats.drawcalls, stats.channelsplaying))
    if frame == 3 and not restored then print("ready") end
  end
  function UI_Key(name, character, kind)
    print(string.format("seen key %s [%s] %s", name, character, kind))
    if kind == "press" or kind == "press_double" then typed = typed + 1 end
    if name == "mouse_wheel_up" then wheel = wheel + 1 end
    if name == "mouse_wheel_down" then wheel = wheel - 1 end
    if name == "escape" then TriggerExit() end
  end
  function render()
    gl.Disable("TEXTURE_2D")
    gl.Begin("QUADS")
    gl.Color((typed % 4) / 3, 1 - (typed % 3) / 2, 0.5)
    local x, y = GetMouseX(), GetMouseY()
    gl.Vertex(x - 20, y - 20); gl.Vertex(x + 20, y - 20); gl.Vertex(x + 20, y + 20); gl.Vertex(x - 20, y + 20)
    gl.Color(1, 1, 1)
    local w = 10 + 30 * math.abs(wheel)
    gl.Vertex(10, 10); gl.Vertex(10 + w, 10); gl.Vertex(10 + w, 30); gl.Vertex(10, 30)
    gl.End()
    return false
  end
)lua";

std::vector<std::string> Seen(const std::string& log) { return Messages(log, "seen "); }

// The frame count a recording run reported.
int RecordedFrames(const std::string& log) {
  std::vector<std::string> wrote = Messages(log, "record: wrote ");
  return wrote.empty() ? 0 : std::stoi(wrote.back().substr(14));
}

TEST(Replay, ARunDrivenWithXdotoolReplaysExactlyTwice) {
  std::string recording = host_test::MakeTempDir() + "/run.rec";
  EngineRun record;
  record.Standard(kWatchingStage);
  record.Start({"--record=" + recording, "level", "two words"});
  ASSERT_TRUE(record.WaitFor("ready")) << record.Log();
  // Input spread over frames (the pauses between its parts are pacing, not waiting for anything), then F12; the
  // rest goes once the reloaded scripts have their state back, and Escape once they have seen it.
  record.Xdotool({"mousemove", "--window", "%1", "200", "150", "sleep", "0.1", "key", "a", "sleep", "0.1",
                  "keydown", "shift", "key", "b", "keyup", "shift", "click", "1", "sleep", "0.1",
                  "mousemove", "--window", "%1", "500", "400", "click", "4", "click", "4", "click", "5",
                  "sleep", "0.1", "key", "F12"});
  ASSERT_TRUE(record.WaitFor("seen restored ")) << record.Log();
  record.Xdotool({"mousedown", "3", "mousemove", "--window", "%1", "600", "300", "mouseup", "3", "key", "a", "a"});
  auto third_a = [](const std::string& log) { return Messages(log, "seen key a [a] press").size() >= 3; };
  ASSERT_TRUE(record.WaitForLog(third_a)) << record.Log();
  record.Quit("Escape");  // the key's release may find the window gone
  ASSERT_EQ(record.Wait(), 0) << record.Log();
  const std::string recorded_log = record.Log();
  const std::vector<std::string> recorded = Seen(recorded_log);
  const int frames = RecordedFrames(recorded_log);
  ASSERT_GT(frames, 10) << recorded_log;
  // The run saw what xdotool did, and the reload carried the state.
  auto saw = [&](const std::string& line) { return std::find(recorded.begin(), recorded.end(), line) != recorded.end(); };
  EXPECT_TRUE(saw("seen key a [a] press")) << recorded_log;
  EXPECT_TRUE(saw("seen key b [B] press")) << recorded_log;
  EXPECT_TRUE(saw("seen key mouse_left [] press")) << recorded_log;
  EXPECT_TRUE(saw("seen key mouse_wheel_up [] press")) << recorded_log;
  EXPECT_TRUE(saw("seen key mouse_right [] release")) << recorded_log;
  EXPECT_EQ(Messages(recorded_log, "seen restored ").size(), 1u) << recorded_log;
  EXPECT_EQ(Messages(recorded_log, "wrap_init: cygwin ").at(0).substr(std::string("wrap_init: cygwin ").size()),
            kEngine + " level two words");

  const std::string shot_frames = Format("%d,%d,%d", frames / 3, 2 * frames / 3, frames);
  std::vector<std::string> shots;
  for (int replay = 0; replay < 2; ++replay) {
    EngineRun run;
    run.Standard(kWatchingStage);
    shots.push_back(host_test::MakeTempDir());
    // Arguments on the command line are not the recorded ones: the recorded ones win.
    run.Start({"--replay=" + recording, "--shots=" + shots.back(), "--shot-frames=" + shot_frames, "other"});
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    const std::string log = run.Log();
    EXPECT_EQ(Seen(log), recorded) << log;
    EXPECT_EQ(Messages(log, "wrap_init: "), Messages(recorded_log, "wrap_init: "));
    EXPECT_EQ(Messages(log, "replay: finished after " + std::to_string(frames) + " frames").size(), 1u) << log;
    EXPECT_TRUE(Messages(log, "replay: frame").empty()) << log;  // nothing diverged
  }
  for (int frame : {frames / 3, 2 * frames / 3, frames}) {
    std::string name = Format("/frame-%06d.png", frame);
    std::string first = ReadFile(shots[0] + name);
    EXPECT_GT(first.size(), 1000u) << name;
    EXPECT_EQ(first, ReadFile(shots[1] + name)) << name;
  }
}

// A window closed from outside ends the recorded run; its replay closes at the same frame and shuts down alike.
TEST(Replay, AWindowClosedFromOutsideIsReplayedAsAClose) {
  const char stage[] = R"(
    local frame = 0
    function UI_Loop(ms)
      frame = frame + 1
      print("seen loop " .. frame)
      if frame == 3 then print("ready") end
    end
    function fuckshit() print("seen saved at " .. frame) return tostring(frame) end
  )";
  std::string recording = host_test::MakeTempDir() + "/closed.rec";
  EngineRun record;
  record.Standard(stage);
  record.Start({"--record=" + recording});
  ASSERT_TRUE(record.WaitFor("ready")) << record.Log();
  ASSERT_TRUE(CloseWindowLikeWindowManager(record.FindWindow()));
  ASSERT_EQ(record.Wait(), 0) << record.Log();
  const std::vector<std::string> recorded = Seen(record.Log());
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back().rfind("seen saved at ", 0), 0u) << record.Log();

  EngineRun replay;
  replay.Standard(stage);
  replay.Start({"--replay=" + recording});
  ASSERT_EQ(replay.Wait(), 0) << replay.Log();
  EXPECT_EQ(Seen(replay.Log()), recorded) << replay.Log();
  EXPECT_TRUE(Messages(replay.Log(), "replay: frame").empty()) << replay.Log();
}

TEST(Replay, ACrashLeavesARecordingBesideTheDumpThatCrashesTheSameWay) {
  const char stage[] = R"(
    local frame = 0
    function UI_Loop(ms)
      frame = frame + 1
      if frame == 3 then print("ready") end
    end
    function UI_Key(name, character, kind)
      if name == "b" and kind == "press" then error("the b key broke frame " .. frame) end
    end
  )";
  std::string recording = host_test::MakeTempDir() + "/crash.rec";
  EngineRun run;
  run.Standard(stage);
  // The report flag writes the dump; with no reporter program the crash path then ends abruptly, after both
  // files are written.
  run.UseExecutable(EngineWithoutReporter());
  run.Start({"--report", "--record=" + recording});
  ASSERT_TRUE(run.WaitFor("ready")) << run.Log();
  run.Xdotool({"key", "a", "key", "b"}, true);  // the crash may end the run before b's release
  EXPECT_EQ(run.Wait(), 1);
  const std::string log = run.Log();
  std::vector<std::string> crash;
  ASSERT_TRUE(host_test::RegexSearch(log, "the b key broke frame ([0-9]+)", &crash)) << log;
  std::vector<std::string> wrote;
  ASSERT_TRUE(host_test::RegexSearch(log, "Wrote debug dump to (.*)\n", &wrote)) << log;
  const std::string kept = wrote[1] + ".rec";
  EXPECT_EQ(Messages(log, "Wrote input recording to " + kept).size(), 1u) << log;

  // Both the kept tail and the recorded file replay into the same crash, at the same frame.
  for (const std::string& file : {kept, recording}) {
    EngineRun replay;
    replay.Standard(stage);
    replay.Start({"--replay=" + file});
    EXPECT_EQ(replay.Wait(), 1) << file;
    std::string replay_log = replay.Log();
    EXPECT_NE(replay_log.find("the b key broke frame " + crash[1]), std::string::npos) << replay_log;
    EXPECT_NE(replay_log.find("ending in a crash"), std::string::npos) << replay_log;
  }
  unlink(wrote[1].c_str());
  unlink(kept.c_str());
}

// A run that crashes during start-up records no frame: its replay crashes the same way, and with the fault
// mended it ends after start-up instead of running on live input.
TEST(Replay, AStartUpCrashRecordsNoFrameAndItsReplayEndsWhereTheRunDid) {
  const char broken[] = "error('stage broke at start-up')";
  std::string recording = host_test::MakeTempDir() + "/startup.rec";
  EngineRun record;
  record.Standard(broken);
  record.Start({"--record=" + recording});
  EXPECT_EQ(record.Wait(), 1);

  EngineRun again;
  again.Standard(broken);
  again.Start({"--replay=" + recording});
  EXPECT_EQ(again.Wait(), 1);
  EXPECT_NE(again.Log().find("stage broke at start-up"), std::string::npos) << again.Log();

  EngineRun mended;
  mended.Standard("function UI_Loop(ms) print('a frame ran') end");
  mended.Start({"--replay=" + recording});
  EXPECT_EQ(mended.Wait(), 0) << mended.Log();
  EXPECT_TRUE(Messages(mended.Log(), "a frame ran").empty()) << mended.Log();
  EXPECT_EQ(Messages(mended.Log(), "exiting").size(), 1u) << mended.Log();
}

TEST(Replay, BadRecordingsAndFlagsExitWith2BeforeTheFirstFrame) {
  // A good recording to damage: a few fixed-step frames.
  std::string dir = host_test::MakeTempDir();
  EngineRun make;
  make.Standard("function UI_Loop(ms) print('loop ' .. ms) end");
  make.Start({"--record=" + dir + "/good.rec", "--fixed-step=20", "--frames=5"});
  ASSERT_EQ(make.Wait(), 0) << make.Log();
  EXPECT_EQ(Messages(make.Log(), "loop 20").size(), 5u) << make.Log();
  const std::string good = ReadFile(dir + "/good.rec");
  Recording parsed;
  std::string error;
  ASSERT_TRUE(DecodeRecording(good, kEngineVersion, &parsed, &error)) << error;
  parsed.header.engine_version = "7.1.0";
  std::string other_version = EncodeRecordingHeader(parsed.header);
  for (const RecordedFrame& frame : parsed.frames) EncodeRecordedFrame(frame, &other_version);
  other_version += EncodeRecordingEnd(parsed.end);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"truncated", {}, good.substr(0, good.size() - 7), "frame 5: truncated"},
      {"random bytes", {}, "\x7f\x45\x4c\x46 not a recording at all", "not a recording"},
      {"another version", {}, other_version, std::string("made by engine version 7.1.0; this is ") + kEngineVersion},
      {"missing file", {}, "", "cannot replay"},
      {"shots without frames", {"--shots=" + dir}, good, "--shots=DIR and --shot-frames=F1,F2,... go together"},
      {"bad frame list", {"--shots=" + dir, "--shot-frames=3,x"}, good, "expected frame numbers from 1"},
      {"negative step", {"--fixed-step=-5"}, good, "the step must be 0 (off) or more"},
  };
  for (const Case& c : cases) {
    std::string path = dir + "/case.rec";
    unlink(path.c_str());
    if (!c.file.empty()) WriteFile(path, c.file);
    EngineRun run;
    run.Standard("function UI_Loop(ms) print('a frame ran') end");
    std::vector<std::string> args = c.args;
    args.push_back("--replay=" + path);
    run.Start(args);
    EXPECT_EQ(run.Wait(), 2) << c.name;
    const std::string log = run.Log();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
    EXPECT_TRUE(Messages(log, "a frame ran").empty()) << c.name;
    EXPECT_TRUE(Messages(log, "Error at").empty()) << c.name;
  }
}

}  // namespace
