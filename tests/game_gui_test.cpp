// The shipped game (game/) played end to end: the real executable on a copy of the runtime folder, driven with
// xdotool, its configuration directory and sound device chosen per test; and once in this process with a
// virtual joystick. What the game does is read from the lines it prints ("game: launch from x 300").
#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EngineRun.h"
#include "LuaRun.h"
#include "SoundTestSupport.h"
#include "Vell/Input.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "core.h"
#include "host_test_support.h"
#include "support/HeldKeys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine_test::Messages;
using host_test::ReadFile;
using host_test::WriteFile;

const std::string kGame = ZERBO_SOURCE_DIR "/game";

// A run of the shipped game in a copy of its folder, with a configuration directory of its own and no sound
// device unless a test gives one.
class GameRun : public engine_test::EngineRun {
 public:
  GameRun() : config_(host_test::MakeTempDir()) {
    fs::copy(kGame, dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetEnv("XDG_CONFIG_HOME", config_);
    SetWindowTitle("glowbreak");  // the game's title setting
  }
  void NoSoundDevice() { SetEnv("ALSOFT_DRIVERS", "nosuchbackend"); }
  // OpenAL Soft's wave backend writes the device's real-time mix to mix_path.
  void SoundDevice(const std::string& mix_path) {
    std::string conf = config_ + "/alsoft.conf";
    WriteFile(conf, "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nsample-type=int16\n[wave]\nfile=" +
                        mix_path + "\n");
    SetEnv("ALSOFT_CONF", conf);
  }
  std::string ScoresPath() const { return config_ + "/glowbreak/glowbreak-scores.txt"; }
  // The one message starting with prefix, or "" (and a failure) when there is not exactly one.
  std::string Only(const std::string& prefix) {
    std::vector<std::string> found = Messages(Log(), prefix);
    EXPECT_EQ(found.size(), 1u) << prefix << "\n" << Log();
    return found.size() == 1 ? found[0] : "";
  }
  // Waits until the log holds count lines starting with line.
  bool WaitForLines(const std::string& line, size_t count) {
    return WaitForLog([&](const std::string& log) { return Messages(log, line).size() >= count; });
  }
  // Presses a key (an xdotool key name) once, after the window has the focus, and waits until the log holds
  // count lines starting with line. False when they do not come.
  bool Press(const std::string& key, const std::string& line, size_t count = 1) {
    Xdotool({"key", key});
    return WaitForLines(line, count);
  }
  // Presses Escape once and waits for the game to end; its exit code, -1 when it does not end. A game that
  // ignores the key is then asked to stop by signal, so the log tells an ignored key (it stops) from a stuck
  // engine (it does not).
  int Quit() {
    int code = ChildProgram::Quit("Escape");
    if (code != -1) return code;
    Signal(SIGTERM);
    ADD_FAILURE() << "Escape did not end the game; after SIGTERM it "
                  << (Wait(std::chrono::seconds(30)) == -1 ? "still runs" : "ended");
    return -1;
  }

 private:
  std::string config_;
};

// A high-score file as the game writes it, made by the game's own module in a bare Lua state.
void WriteScoresWithTheGamesModule(const std::string& path, const std::string& entries) {
  fs::create_directories(fs::path(path).parent_path());
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string dir = fs::path(path).parent_path().string() + "/";
  EXPECT_EQ(lua_test::Run(L, "function GetConfigDirectory() return '" + dir + "' end "
                             "function MakeConfigDirectory() end function print() end "
                             "local scores = dofile('" + kGame + "/data/scores.lua') "
                             "return scores.save({" + entries + "})"),
            "true");
  lua_close(L);
}

// ---- Playing ----------------------------------------------------------------------------------------------------

// Keyboard and mouse through the whole loop: title, play, launch where the mouse put the paddle, pause (the
// settings keys still reach the game past the pause window's menu, whose Enter resumes), the question before
// leaving, back to the title and out.
TEST(Game, KeyboardAndMouseFromTitleToQuit) {
  GameRun run;
  run.NoSoundDevice();
  run.Start();
  ASSERT_TRUE(run.WaitFor("game: title")) << run.Log();
  ASSERT_TRUE(run.Press("Return", "game: new game")) << run.Log();
  // The paddle follows the mouse when the game's frame sees it moved, and the pointer may already rest where an
  // earlier run left it: it goes elsewhere first. The click launches from where the paddle was in the frame
  // before its own, so the three are paced a second apart, frames enough for the slowest build.
  run.Xdotool({"mousemove", "--window", "%1", "700", "400", "sleep", "1", "mousemove", "--window", "%1", "300",
               "400", "sleep", "1", "click", "1"});
  ASSERT_TRUE(run.WaitFor("game: launch from x")) << run.Log();
  EXPECT_EQ(run.Only("game: launch from x"), "game: launch from x 300");
  const std::pair<const char*, const char*> steps[] = {
      {"Return", "game: paused"},  {"minus", "sound: volume 4/8"},      {"m", "sound: music off"},
      {"g", "game: glow off"},     {"p", "game: performance bar on"}, {"Return", "game: resumed"},
  };
  for (const auto& [key, line] : steps) {
    ASSERT_TRUE(run.Press(key, line)) << key << "\n" << run.Log();
    EXPECT_EQ(run.Only(line), line);
  }
  ASSERT_TRUE(run.Press("Escape", "game: asking to quit")) << run.Log();
  ASSERT_TRUE(run.Press("y", "game: title", 2)) << run.Log();
  EXPECT_EQ(run.Quit(), 0) << run.Log();
  EXPECT_EQ(run.Only("game: quit"), "game: quit");
  EXPECT_EQ(Messages(run.Log(), "Sound is unavailable").size(), 1u) << run.Log();  // and it played on
}

// F12 in the middle of play: the new scripts continue the same game, every value of it (the digest covers the
// whole game table: ball, bricks, particles, timers).
TEST(Game, F12KeepsTheWholeGame) {
  GameRun run;
  run.NoSoundDevice();
  run.Start();
  ASSERT_TRUE(run.WaitFor("game: title")) << run.Log();
  ASSERT_TRUE(run.Press("Return", "game: new game")) << run.Log();
  ASSERT_TRUE(run.Press("space", "game: launch")) << run.Log();
  ASSERT_TRUE(run.Press("minus", "sound: volume 4/8")) << run.Log();
  ASSERT_TRUE(run.Press("F12", "game: reloaded")) << run.Log();
  std::string saving = run.Only("game: saving play,");
  std::string reloaded = run.Only("game: reloaded play,");
  ASSERT_FALSE(saving.empty());
  EXPECT_EQ(reloaded.substr(reloaded.find("play,")), saving.substr(saving.find("play,")));
  EXPECT_NE(saving.find("balls 1,"), std::string::npos) << saving;
  // Play goes on from there: the settings came across too.
  ASSERT_TRUE(run.Press("minus", "sound: volume 3/8")) << run.Log();
  // The reloaded scripts started on the title before they took the game back: this is the third title.
  ASSERT_TRUE(run.Press("Escape", "game: asking to quit")) << run.Log();
  ASSERT_TRUE(run.Press("y", "game: title", 3)) << run.Log();
  EXPECT_EQ(run.Quit(), 0) << run.Log();
}

// The pause window: Tab goes from its menu to each volume slider and the arrows move them; F12 brings the window
// back with the levels where they were; Escape asks before leaving, "No" plays on, F12 in the middle of the
// question asks it again, "Yes" goes to the title.
TEST(Game, PauseWindowSlidersAndTheQuestionBeforeLeaving) {
  GameRun run;
  run.NoSoundDevice();
  run.Start();
  ASSERT_TRUE(run.WaitFor("game: title")) << run.Log();
  ASSERT_TRUE(run.Press("Return", "game: new game")) << run.Log();
  ASSERT_TRUE(run.Press("Return", "game: paused")) << run.Log();
  const std::pair<const char*, const char*> steps[] = {
      {"Tab", ""}, {"Left", "sound: music level 7/8"}, {"Tab", ""}, {"Left", "sound: effects level 7/8"},
  };
  for (const auto& [key, line] : steps) {
    if (*line == '\0') {
      run.Xdotool({"key", key});
      continue;
    }
    ASSERT_TRUE(run.Press(key, line)) << key << "\n" << run.Log();
  }
  ASSERT_TRUE(run.Press("F12", "game: reloaded paused,")) << run.Log();
  run.Xdotool({"key", "Tab"});  // the new window's menu has the focus again
  ASSERT_TRUE(run.Press("Left", "sound: music level 6/8")) << run.Log();
  ASSERT_TRUE(run.Press("Escape", "game: asking to quit")) << run.Log();
  ASSERT_TRUE(run.WaitFor("dialog: yesno open")) << run.Log();
  ASSERT_TRUE(run.Press("n", "game: playing on")) << run.Log();
  ASSERT_TRUE(run.Press("Escape", "game: asking to quit", 2)) << run.Log();
  ASSERT_TRUE(run.WaitForLines("dialog: yesno open", 2)) << run.Log();  // the question is up
  ASSERT_TRUE(run.Press("F12", "game: reloaded paused,", 2)) << run.Log();
  ASSERT_TRUE(run.WaitForLines("dialog: yesno open", 3)) << run.Log();  // and asked again
  ASSERT_TRUE(run.Press("y", "game: title", 4)) << run.Log();
  EXPECT_EQ(run.Quit(), 0) << run.Log();
  // The reloaded window started from the level set before the reload.
  EXPECT_EQ(Messages(run.Log(), "sound: music level").size(), 2u) << run.Log();
}

// The recorded play session (tests/golden/glowbreak.rec, made by tests/golden/record-glowbreak.sh) replayed
// headless, without a display: the same game to the point, told by its lines in order (the pause window, the
// name typed into its prompt, the question answered by a click and by a key); its high score lands in the
// configuration directory and the next start reads it back.
TEST(Game, RecordedSessionReplaysHeadlessAndItsHighScoreIsReadBack) {
  GameRun run;
  run.NoSoundDevice();
  run.SetEnv("DISPLAY", std::nullopt);
  run.Start({"--headless", "--replay=" ZERBO_SOURCE_DIR "/tests/golden/glowbreak.rec"});
  // Every frame of the session is drawn: slow under the sanitizers on a shared machine.
  EXPECT_EQ(run.Wait(std::chrono::seconds(300)), 0) << run.Log();
  std::vector<std::string> lines;
  for (const std::string& line : Messages(run.Log(), "game: "))
    if (!line.starts_with("game: saving")) lines.push_back(line);
  const std::vector<std::string> expected = {
      "game: title", "game: new game", "game: level 1", "game: paused", "game: resumed",
      "game: launch from x 512", "game: score 10", "game: life lost, 2 left", "game: launch from x 100",
      "game: score 20", "game: life lost, 1 left", "game: launch from x 100", "game: score 30",
      "game: life lost, 0 left", "game: over, score 30, level 1", "game: high score, rank 1",
      "game: high score 30 saved for ZERBO", "game: restart", "game: new game", "game: level 1",
      "game: launch from x 512", "game: asking to quit", "game: playing on", "game: asking to quit", "game: title",
      "game: quit"};
  EXPECT_EQ(lines, expected) << run.Log();
  // The pause window's sliders, moved by keys, and the dialog's answer by a click, replay too.
  EXPECT_EQ(Messages(run.Log(), "sound: music level"), std::vector<std::string>{"sound: music level 7/8"});
  EXPECT_EQ(Messages(run.Log(), "sound: effects level"), std::vector<std::string>{"sound: effects level 7/8"});
  std::string table = ReadFile(run.ScoresPath());
  EXPECT_NE(table.find("\n30 1 ZERBO\n"), std::string::npos) << table;

  GameRun next;
  fs::create_directories(fs::path(next.ScoresPath()).parent_path());
  fs::copy_file(run.ScoresPath(), next.ScoresPath());
  next.NoSoundDevice();
  next.Start();
  ASSERT_TRUE(next.WaitFor("game: title")) << next.Log();
  EXPECT_EQ(next.Only("scores: "), "scores: read 1 entries from " + next.ScoresPath());
  EXPECT_EQ(next.Quit(), 0) << next.Log();
}

// ---- High scores ------------------------------------------------------------------------------------------------

// The table comes from the configuration directory at start-up; a damaged file is ignored with a message and
// the game starts with an empty table.
TEST(Game, HighScoreFileReadAtStartAndDamagedFilesIgnored) {
  for (const char* what : {"good", "cut short", "random bytes"}) {
    SCOPED_TRACE(what);
    GameRun run;
    run.NoSoundDevice();
    WriteScoresWithTheGamesModule(run.ScoresPath(), "{score = 700, level = 2, name = 'ANNA'}, "
                                                    "{score = 50, level = 1, name = 'BO'}");
    std::string good = ReadFile(run.ScoresPath());
    if (std::string(what) == "cut short") WriteFile(run.ScoresPath(), good.substr(0, good.size() - 5));
    if (std::string(what) == "random bytes") {
      std::mt19937 random(3);
      std::string bytes(300, '\0');
      for (char& c : bytes) c = char(random() & 0xFF);
      WriteFile(run.ScoresPath(), bytes);
    }
    run.Start();
    ASSERT_TRUE(run.WaitFor("game: title")) << run.Log();
    if (std::string(what) == "good") {
      EXPECT_EQ(run.Only("scores: "), "scores: read 2 entries from " + run.ScoresPath());
    } else {
      EXPECT_EQ(run.Only("scores: ").rfind("scores: ignoring the damaged high-score file " + run.ScoresPath(), 0),
                0u);
    }
    EXPECT_EQ(run.Quit(), 0) << run.Log();
  }
}

// ---- Without a sound device, without shaders ----------------------------------------------------------------------

// Plays a little and quits; the game must not care what it runs on.
void PlayBriefly(GameRun& run) {
  ASSERT_TRUE(run.WaitFor("game: title")) << run.Log();
  ASSERT_TRUE(run.Press("Return", "game: new game")) << run.Log();
  ASSERT_TRUE(run.Press("space", "game: launch from x")) << run.Log();
  ASSERT_TRUE(run.Press("Escape", "game: asking to quit")) << run.Log();
  ASSERT_TRUE(run.Press("y", "game: title", 2)) << run.Log();
  EXPECT_EQ(run.Quit(), 0) << run.Log();
  EXPECT_TRUE(Messages(run.Log(), "glow: GL error").empty()) << run.Log();
}

TEST(Game, RunsWithoutShaders) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> arguments;
    std::string glow;
  } cases[] = {
      {{}, {}, "glow: shader glow through a framebuffer"},
      {{}, {"noshaders"}, "glow: plain drawing (turned off by the noshaders argument)"},
      {{{"MESA_GL_VERSION_OVERRIDE", "1.4"}}, {}, "glow: plain drawing (OpenGL 1.4 Mesa"},
      {{{"MESA_GL_VERSION_OVERRIDE", "2.1"}, {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object"}},
       {},
       "glow: plain drawing (OpenGL 2.1 Mesa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glow);
    GameRun run;
    run.NoSoundDevice();
    for (const auto& [name, value] : c.environment) run.SetEnv(name, value);
    run.Start(c.arguments);
    ASSERT_TRUE(run.WaitFor("glow: ")) << run.Log();
    EXPECT_EQ(run.Only("glow: ").rfind(c.glow, 0), 0u) << run.Only("glow: ");
    PlayBriefly(run);
  }
}

// With a device the music plays from the title screen; the music key stops it. The device writes its mix in
// real time, so the file's length tells where the mix was when the game printed a line.
TEST(Game, MusicPlaysAndStopsOnItsKey) {
  GameRun run;
  std::string mix_path = host_test::MakeTempDir() + "/mix.wav";
  run.SoundDevice(mix_path);
  run.Start();
  auto mix_bytes = [&] { return fs::exists(mix_path) ? fs::file_size(mix_path) : 0; };
  ASSERT_TRUE(run.WaitFor("game: title")) << run.Log();
  uintmax_t title_at = mix_bytes();  // the music started just before
  auto wait_for_bytes = [&](uintmax_t bytes) { return test_support::WaitUntil([&] { return mix_bytes() >= bytes; }); };
  constexpr uintmax_t kSecond = 44100 * 2 * 2;  // 16-bit stereo
  ASSERT_TRUE(wait_for_bytes(title_at + 2 * kSecond));
  ASSERT_TRUE(run.Press("m", "sound: music off")) << run.Log();
  uintmax_t off_at = mix_bytes();
  ASSERT_TRUE(wait_for_bytes(off_at + 2 * kSecond));
  EXPECT_EQ(run.Quit(), 0) << run.Log();
  EXPECT_TRUE(Messages(run.Log(), "Sound is unavailable").empty()) << run.Log();

  sound_test::Mix mix = sound_test::ReadMix(mix_path);
  ASSERT_GT(mix.rate, 0);
  // The mean level of an interval, which must hold half a second of the mix at least: a check on less (or on
  // nothing) would pass whatever was heard.
  auto rms = [&](double from_s, double to_s) {
    double sum = 0;
    int blocks = 0;
    for (int b = int(from_s * 100); b < int(to_s * 100) && b < mix.Blocks(); ++b, ++blocks) sum += mix.BlockRms(b);
    EXPECT_GE(blocks, 50) << "an interval of the mix too short to judge: " << from_s << " to " << to_s << " s of "
                          << mix.Blocks() / 100.0 << " s";
    return blocks ? sum / blocks : std::nan("");
  };
  // Where the key was in the mix, by the share of the file written then.
  double seconds = double(mix.left.size()) / mix.rate;
  double title_s = seconds * double(title_at) / double(fs::file_size(mix_path));
  double off_s = seconds * double(off_at) / double(fs::file_size(mix_path));
  EXPECT_GT(rms(title_s + 0.3, off_s - 0.3), 0.02) << "no music before the key";
  EXPECT_LT(rms(off_s + 0.3, seconds - 0.1), sound_test::kSilence) << "music after the key";
}

// ---- A joystick -------------------------------------------------------------------------------------------------

// The engine in this process on a copy of the folder, with a virtual joystick: its button starts the game and
// pauses it, the stick and the hat steer the paddle.
TEST(Game, JoystickStartsSteersAndPauses) {
  ASSERT_NE(getenv("DISPLAY"), nullptr);
  std::string dir = host_test::MakeTempDir() + "/game";
  fs::copy(kGame, dir, fs::copy_options::recursive);
  std::string config = host_test::MakeTempDir();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "nosuchbackend", 1);
  fs::current_path(dir);

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();

  static char name[] = "ovrel", noreport[] = "--noreport";
  static char* argv[] = {name, noreport, nullptr};
  EngineStartUp("Ovrel Tamsk", "pallit.ttf", 1024, 768, 2, argv);
  auto game = [&](const std::string& expression) {
    return lua_test::Run(GetLuaState(), "local G = package.loaded.game.state() return " + expression);
  };
  // Frames until the condition holds (a deadline, not a count).
  auto frames_until = [&](const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) RunEngineFrame();
    return condition();
  };
  auto set = [&](const std::function<void()>& change) {
    SDL_LockJoysticks();
    change();
    SDL_UnlockJoysticks();
  };
  // Foreground devices report only while the window has the focus.
  test_support::ReleaseHeldKeys();  // a key left down by an earlier test would arrive in the middle of this one
  std::string pid = std::to_string(getpid());
  const char* focus[] = {"xdotool", "search", "--sync", "--pid", pid.c_str(), "--name", "glowbreak",
                         "windowfocus", "--sync", "%1", nullptr};
  pid_t xdotool;
  ASSERT_EQ(posix_spawnp(&xdotool, "xdotool", nullptr, nullptr, const_cast<char**>(focus), environ), 0);
  bool focused = false;
  frames_until([&] { return focused = focused || waitpid(xdotool, nullptr, WNOHANG) == xdotool; });
  if (!focused) {
    kill(xdotool, SIGKILL);
    waitpid(xdotool, nullptr, 0);
  }
  ASSERT_TRUE(focused) << "xdotool could not focus the window";
  ASSERT_TRUE(frames_until([&] { return GetWindow()->IsInFocus(); }));
  ASSERT_EQ(GetInput()->GetNumJoysticks(), 1);

  EXPECT_EQ(game("G.mode"), "title");
  set([&] { SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED); });
  EXPECT_TRUE(frames_until([&] { return game("G.mode") == "play"; }));
  set([&] { SDL_JoystickSetVirtualButton(stick, 0, SDL_RELEASED); });

  set([&] { SDL_JoystickSetVirtualAxis(stick, 0, -32768); });
  EXPECT_TRUE(frames_until([&] { return game("G.paddle.x < 200") == "true"; })) << game("G.paddle.x");
  set([&] { SDL_JoystickSetVirtualAxis(stick, 0, 0); });
  set([&] { SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT); });
  EXPECT_TRUE(frames_until([&] { return game("G.paddle.x > 800") == "true"; })) << game("G.paddle.x");
  set([&] { SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED); });

  set([&] { SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED); });
  EXPECT_TRUE(frames_until([&] { return game("G.mode") == "paused"; }));
  set([&] { SDL_JoystickSetVirtualButton(stick, 1, SDL_RELEASED); });

  EngineShutDown();
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
}

}  // namespace
