// The real executable as a terminal and a service see it, with no X display at all: --help and --version, a
// missing display, headless runs, a start without a sound device, SIGINT and SIGTERM, and a crash that goes
// through the real reporter.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineRun.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"
#include "args.h"

namespace {

using namespace engine_test;
namespace fs = std::filesystem;
using host_test::ReadFile;
using host_test::RegexSearch;
using host_test::SplitLines;
using host_test::WriteFile;

const std::string kReporter = ZERBO_BINARY_DIR "/reporter";

void NoDisplay(EngineRun& run) { run.NoDisplay(); }

bool HasLineWith(const std::string& log, const std::string& text) {
  for (const std::string& line : SplitLines(log))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// ---- --help and --version -------------------------------------------------------------------------------------

TEST(InfoFlags, HelpListsEveryFlagWithTypeDefaultAndHelpAndExitsZero) {
  EngineRun run;
  NoDisplay(run);
  run.Start({"--help"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  const std::string out = run.Log();
  EXPECT_NE(out.find("Usage: ovrel [--FLAG ...]"), std::string::npos) << out;
  // This test links the same engine host as the executable, so its flag table is the executable's.
  const std::vector<FlagDescription> flags = DescribeFlags();
  ASSERT_GE(flags.size(), 6u);
  for (const FlagDescription& flag : flags) {
    EXPECT_TRUE(RegexSearch(out, "^  --" + host_test::EscapeRegex(flag.name) + " +" + flag.type + " +" +
                                     host_test::EscapeRegex(flag.default_value) + " +" +
                                     host_test::EscapeRegex(flag.help) + "$"))
        << flag.name << "\n" << out;
  }
  EXPECT_TRUE(RegexSearch(out, "^  data/ .*zerbo/ .*settings$")) << out;
  EXPECT_FALSE(RegexSearch(out, "^\\[[^]]*:[ 0-9]+\\] ")) << "nothing started, nothing logged\n" << out;
}

TEST(InfoFlags, VersionNamesTheEngineAndEveryLibraryAndExitsZero) {
  EngineRun run;
  NoDisplay(run);
  run.Start({"--version"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  const std::vector<std::string> lines = SplitLines(run.Log());
  const std::vector<std::string> expected = {
      "^Zerbo [0-9]+\\.[0-9]+\\.[0-9]+ \\(Ovrel Tamsk 1\\.1\\)$", "^LuaJIT 2\\.[0-9]", "^SDL 2\\.[0-9]+\\.[0-9]+$",
      "^OpenAL Soft 1\\.[0-9]+\\.[0-9]+$", "^libsndfile 1\\.[0-9]", "^FreeType 2\\.[0-9]+\\.[0-9]+$",
      "^libpng 1\\.6\\.[0-9]+$", "^libjpeg"};
  ASSERT_EQ(lines.size(), expected.size()) << run.Log();
  for (size_t i = 0; i < lines.size(); i++) EXPECT_TRUE(RegexSearch(lines[i], expected[i])) << lines[i];
}

TEST(InfoFlags, UnknownFlagStaysFatalAndPointsAtHelp) {
  EngineRun run;
  NoDisplay(run);
  run.Start({"--bogus"});
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_TRUE(RegexSearch(run.Log(), "\\] Invalid commandline argument bogus\n\n[^\n]*\\(see --help for every flag\\)"))
      << run.Log();
}

// ---- Displays -------------------------------------------------------------------------------------------------

// A display number with no X server behind it.
std::string AbsentDisplay() {
  for (int n = 977;; n++)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
}

TEST(Display, WithoutADisplayStartUpFailsWithTheReason) {
  const std::string absent = AbsentDisplay();
  struct Case {
    std::optional<std::string> display;
    std::string reason;
    size_t tries = 1;  // a display that refuses is tried once more
  } cases[] = {
      {std::nullopt, "cannot open a window: no display (DISPLAY is not set)"},
      {absent, "cannot open a window: cannot connect to display " + absent + " (", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EngineRun run;
    run.Standard("print('stage ran')");
    NoDisplay(run);
    run.SetEnv("DISPLAY", c.display);
    run.Start();
    EXPECT_EQ(run.Wait(), 1);
    const std::string log = run.Log();
    EXPECT_EQ(Messages(log, c.reason).size(), c.tries) << log;
    EXPECT_TRUE(RegexSearch(log, host_test::CheckFailure("core_main.cpp", "window()->Create(width, height, false, gws)")))
        << log;
    EXPECT_TRUE(Messages(log, "stage ran").empty()) << log;
  }
}

// Headless: no X server at all, yet the game draws, and its screenshot holds the picture.
TEST(Display, HeadlessRunsDrawsAndTakesScreenshots) {
  EngineRun run;
  NoDisplay(run);
  run.Standard(R"(
    local frames = 0
    function render()
      gl.ClearColor(0, 0, 1, 1)
      gl.Clear("COLOR_BUFFER_BIT")
      gl.Color(1, 0, 0, 1)
      gl.Begin("QUADS")
      gl.Vertex(100, 100) gl.Vertex(300, 100) gl.Vertex(300, 200) gl.Vertex(100, 200)
      gl.End()
      return false
    end
    function UI_Loop()
      frames = frames + 1
      if frames == 10 then
        print("shot " .. tostring(ScreenshotTo("shot.png")))
        TriggerExit()
      end
    end
  )");
  run.Start({"--headless"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  ASSERT_EQ(CountMessages(run.Log(), "shot true"), 1) << run.Log();
  std::unique_ptr<Image> shot(Image::Load(InputStream(run.dir() + "/shot.png")));
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->GetWidth(), 1024);
  ASSERT_EQ(shot->GetHeight(), 768);
  const int bytes = shot->GetBpp() / 8;
  struct Probe {
    int x, y;
    uint8_t r, g, b;
  } probes[] = {{200, 150, 255, 0, 0}, {50, 50, 0, 0, 255}, {350, 150, 0, 0, 255}, {1000, 700, 0, 0, 255}};
  for (const Probe& p : probes) {
    const uint8_t* pixel = shot->GetPixels() + (p.y * shot->GetInternalWidth() + p.x) * bytes;
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{p.r, p.g, p.b}))
        << p.x << "," << p.y;
  }
}

// A game that draws only 2-D may do without a depth buffer.
TEST(Display, TheDepthBitsFlagSetsTheWindowsDepthBuffer) {
  const struct {
    const char* flag;
    const char* seen;
  } cases[] = {{"--depth-bits=16", "depth: 16 bits or more"}, {"--depth-bits=0", "depth: 0 bits"}};
  for (const auto& c : cases) {
    EngineRun run;
    NoDisplay(run);
    run.Standard(R"(
      function UI_Loop()
        local bits = gl.Get("DEPTH_BITS")
        print(bits >= 16 and "depth: 16 bits or more" or ("depth: " .. bits .. " bits"))
        TriggerExit()
      end
    )");
    run.Start({"--headless", c.flag});
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    EXPECT_EQ(CountMessages(run.Log(), c.seen), 1) << c.flag << "\n" << run.Log();
  }
}

// ---- Sound ----------------------------------------------------------------------------------------------------

// An OpenAL Soft configuration whose only backend is ALSA on a card that does not exist: both libraries then
// have something to complain about.
void NoSoundCard(EngineRun& run) {
  run.Write("alsoft.conf", "drivers = alsa\n[alsa]\ndevice = hw:CARD=NoSuchCard\n");
  run.SetEnv("ALSOFT_CONF", run.dir() + "/alsoft.conf");
  run.SetEnv("ALSOFT_DRIVERS", std::nullopt);
  run.SetEnv("ALSOFT_LOGLEVEL", std::nullopt);
}

TEST(Sound, WithoutADeviceTheStartIsQuietAndSaysSoOnce) {
  const std::string kSilent = "sound: no audio device could be opened; the game runs silent";
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "--audio-debug" : "quiet");
    EngineRun run;
    NoDisplay(run);
    NoSoundCard(run);
    run.Standard("TriggerExit()");
    std::vector<std::string> args = {"--headless"};
    if (debug) args.push_back("--audio-debug");
    run.Start(args);
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    const std::string log = run.Log();
    EXPECT_EQ(CountMessages(log, kSilent), 1) << log;
    // The libraries' own lines: kept out, or shown on request.
    const bool noise = HasLineWith(log, "ALSA lib") || HasLineWith(log, "AL lib");
    EXPECT_EQ(noise, debug) << log;
  }
}

// ---- Signals --------------------------------------------------------------------------------------------------

TEST(Signals, SigintAndSigtermCloseAsTheWindowsCloseButtonDoes) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    EngineRun run;
    NoDisplay(run);
    run.Standard(R"(
      local frames = 0
      function UI_Loop() frames = frames + 1 if frames == 5 then print("running") end end
    )");
    run.Start({"--headless"});
    ASSERT_TRUE(run.WaitFor("running")) << run.Log();
    run.Signal(signal_number);
    EXPECT_EQ(run.WaitStatus(), 0) << run.Log();
    const std::string log = run.Log();
    const std::string name = signal_number == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_EQ(CountMessages(log, name + ": closing"), 1) << log;
    EXPECT_EQ(CountMessages(log, "fuckshit called"), 1) << log;
    EXPECT_EQ(CountMessages(log, "lua closed"), 1) << log;
    EXPECT_EQ(CountMessages(log, "exiting"), 1) << log;
  }
}

// A shut-down that hangs (here the scripts' state never comes back) ends at the second signal.
TEST(Signals, ASecondSignalWhileShuttingDownEndsAtOnce) {
  EngineRun run;
  NoDisplay(run);
  run.Standard(R"(
    local frames = 0
    function UI_Loop() frames = frames + 1 if frames == 5 then print("running") end end
    function fuckshit() print("saving forever") while true do end end
  )");
  run.Start({"--headless"});
  ASSERT_TRUE(run.WaitFor("running")) << run.Log();
  run.Signal(SIGTERM);
  ASSERT_TRUE(run.WaitFor("saving forever")) << run.Log();
  run.Signal(SIGINT);
  EXPECT_EQ(run.WaitStatus(), 128 + SIGINT) << run.Log();
  EXPECT_TRUE(Messages(run.Log(), "exiting").empty()) << run.Log();
}

// ---- Crash reports --------------------------------------------------------------------------------------------

// Waits until a finished report folder (one holding report.txt, renamed from its ".partial" name) is there.
std::string WaitForReport(const std::string& crashes) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(crashes, error))
      if (entry.path().extension() != ".partial" && fs::exists(entry.path() / "report.txt"))
        return entry.path().string();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = host_test::MakeTempDir();
    fs::create_directories(root_ + "/config");
    fs::create_directories(root_ + "/tmp");
    crashes_ = root_ + "/config/Ovrel Tamsk/crashes";
  }
  void Prepare(EngineRun& run) {
    NoDisplay(run);
    run.EnableReport();
    run.SetEnv("XDG_CONFIG_HOME", root_ + "/config");
    run.SetEnv("TMPDIR", root_ + "/tmp");
    run.AddFont();
    fs::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", run.dir() + "/zerbo/wrap.lua");
    run.Write("data/stage.lua",
              "local frames = 0\n"
              "local function explode() error('the bridge collapsed') end\n"
              "function UI_Loop() frames = frames + 1 if frames == 3 then explode() end end\n");
  }
  std::string root_, crashes_;
};

// LuaJIT alone would let a runaway script take all the machine's memory; the engine stops it at its limit,
// through the crash path, saying why.
TEST_F(CrashReport, AScriptThatAllocatesWithoutEndStopsAtItsMemoryLimit) {
  EngineRun run;
  Prepare(run);
  run.Write("data/stage.lua",
            "local hoard = {}\n"
            "function UI_Loop() for i = 1, 64 do hoard[#hoard + 1] = string.rep('x', 65536) .. #hoard end end\n");
  run.Start({"--headless", "--script-memory=48"});
  EXPECT_EQ(run.Wait(), 1) << run.Log();
  const std::string folder = WaitForReport(crashes_);
  ASSERT_FALSE(folder.empty()) << run.Log();
  const std::string report = ReadFile(folder + "/report.txt");
  EXPECT_TRUE(RegexSearch(report, "^Ovrel Tamsk stopped: .*not enough memory \\(the scripts reached their limit of "
                                  "48 MB, --script-memory\\)$"))
      << report;
}

TEST_F(CrashReport, AScriptErrorLeavesAReportFolderWithTheDumpAndTheError) {
  EngineRun run;
  Prepare(run);
  run.Start({"--headless"});
  EXPECT_EQ(run.Wait(), 1);
  const std::string folder = WaitForReport(crashes_);
  ASSERT_FALSE(folder.empty()) << run.Log();
  std::vector<std::string> wrote;
  ASSERT_TRUE(RegexSearch(run.Log(), "Wrote debug dump to ([^\n]*)\n", &wrote)) << run.Log();
  EXPECT_EQ(ReadFile(folder + "/debug-dump.txt"), ReadFile(wrote[1]));
  EXPECT_TRUE(RegexSearch(run.Log(), "\\] " + host_test::EscapeRegex(kReporter) + "\n")) << "found beside ovrel";

  const std::string report = ReadFile(folder + "/report.txt");
  EXPECT_TRUE(RegexSearch(report, "^Ovrel Tamsk stopped: .*stage\\.lua:2: the bridge collapsed$")) << report;
  EXPECT_TRUE(RegexSearch(report, "^game: +ovrel$")) << report;
  EXPECT_TRUE(RegexSearch(report, "^build: +ovrel-1\\.1-cygwin$")) << report;
  EXPECT_TRUE(RegexSearch(report, "^failed at: +.*core\\.cpp:[0-9]+$")) << report;
  EXPECT_TRUE(RegexSearch(report, "^executable size: +[0-9]+ bytes$")) << report;
  // The crash path keeps the last seconds of input beside the dump; the report holds a copy.
  EXPECT_TRUE(RegexSearch(report, "^input recording: +copied as input\\.rec")) << report;
  EXPECT_EQ(ReadFile(folder + "/input.rec"), ReadFile(wrote[1] + ".rec"));
  EXPECT_FALSE(ReadFile(folder + "/input.rec").empty());
  // Beside the dump, the recording of what the player did is as private as the dump.
  EXPECT_EQ(fs::status(wrote[1] + ".rec").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The Lua traceback names the function and its line; the native trace has its addresses.
  EXPECT_TRUE(RegexSearch(report, "stage\\.lua:2: in function 'explode'")) << report;
  EXPECT_TRUE(RegexSearch(report, "Native stack trace:\n  [0-9a-f]{16}\n")) << report;
  EXPECT_TRUE(RegexSearch(report, "^  LuaJIT 2\\.")) << report;
  // The reporter prints the folder once it is complete; it outlives the engine, so the line may come later.
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!HasLineWith(run.Log(), "Crash report: ") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(HasLineWith(run.Log(), "Crash report: " + folder)) << run.Log();
  // No display, no box: a box's text would also have gone to the output.
  EXPECT_FALSE(HasLineWith(run.Log(), "The game stopped because of an error")) << run.Log();
}

// The reporter on its own: a dump with a recording beside it, a dump with a link where the recording would be
// (someone else's doing: what it points at must not travel in the report), a crash signal's dump, and no dump.
TEST_F(CrashReport, ReporterCopiesTheRecordingAndCopesWithoutADump) {
  const std::string dump_text = "[  1f   0.010s   debug.cpp:  12] FATAL EXPLOSION OF FAILURE: texture atlas full\n"
                                "[  1f   0.010s   debug.cpp:  99] Error at /src/debug.cpp:99 - 0\n"
                                "[  1f   0.010s   debug.cpp:  80] End of stack\n"
                                "[  1f   0.010s   debug.cpp:  81]   00000000004011aa\n"
                                "[  1f   0.010s   debug.cpp:  82] \n";
  const std::string dump = root_ + "/tmp/dndTEST01";
  WriteFile(dump, dump_text);
  WriteFile(dump + ".rec", "recorded input");
  const std::string linked = root_ + "/tmp/dndTEST02";
  WriteFile(linked, dump_text);
  WriteFile(root_ + "/secret", "the player's secret");
  fs::create_symlink(root_ + "/secret", linked + ".rec");
  // A crash signal: the line after the failed check names it.
  const std::string signalled = root_ + "/tmp/dndTEST04";
  WriteFile(signalled, "[  5f   1.000s debug_911_on.cpp:  31] Error at /src/debug.cpp:99 - 0\n"
                       "[  5f   1.000s debug_911_on.cpp:  31] crash signal SIGSEGV (Segmentation fault)\n"
                       "[  5f   1.000s  debug.cpp: 176] End of stack\n");
  struct Case {
    std::string dump;
    std::string reason;
    bool has_dump;
    bool recording;
    std::string recording_note;
  } cases[] = {
      {dump, "texture atlas full", true, true, "copied as input.rec"},
      {linked, "texture atlas full", true, false, "none (" + linked + ".rec: a link, not taken)"},
      {signalled, "crash signal SIGSEGV (Segmentation fault)", true, false, "none ("},
      {root_ + "/tmp/dndGONE", "unknown (no debug dump to read it from)", false, false, "none ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dump);
    fs::remove_all(crashes_);
    std::string out;
    const std::string env = "XDG_CONFIG_HOME=" + root_ + "/config";
    EXPECT_EQ(RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", env, kReporter, "ovrel", c.dump,
                          "ovrel-1.1-cygwin", "/src/debug.cpp", "99", "4096"},
                         &out),
              0);
    const std::string folder = WaitForReport(crashes_);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(out, "Ovrel Tamsk stopped. Crash report: " + folder + "\n");
    const std::string report = ReadFile(folder + "/report.txt");
    EXPECT_TRUE(RegexSearch(report, "^Ovrel Tamsk stopped: " + host_test::EscapeRegex(c.reason) + "$")) << report;
    EXPECT_TRUE(RegexSearch(report, "^failed at: +/src/debug\\.cpp:99$")) << report;
    EXPECT_TRUE(RegexSearch(report, "^input recording: +" + host_test::EscapeRegex(c.recording_note))) << report;
    EXPECT_EQ(fs::exists(folder + "/debug-dump.txt"), c.has_dump);
    EXPECT_EQ(fs::exists(folder + "/input.rec") ? ReadFile(folder + "/input.rec") : "",
              c.recording ? "recorded input" : "");
    EXPECT_EQ(report.find("the player's secret"), std::string::npos) << report;
    if (c.has_dump && c.dump != signalled) {
      EXPECT_TRUE(RegexSearch(report, "^  00000000004011aa$")) << report;
    }
  }
}

// When the configuration folder cannot take the report, it goes to a folder of the user's own in the temporary
// folder; one that is a link, or that others may write to, is not used.
TEST_F(CrashReport, ReporterFallsBackToAPrivateTemporaryFolderOnly) {
  const std::string dump = root_ + "/tmp/dndTEST03";
  WriteFile(dump, "[  1f   0.010s   debug.cpp:  99] Error at /src/debug.cpp:99 - 0\n");
  WriteFile(root_ + "/not-a-folder", "");
  const std::string fallback = root_ + "/tmp/ovrel-crashes";
  const std::string elsewhere = root_ + "/elsewhere";
  enum Kind { kFresh, kLink, kOpenToOthers };
  for (Kind kind : {kFresh, kLink, kOpenToOthers}) {
    SCOPED_TRACE(kind);
    fs::remove_all(fallback);
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    if (kind == kLink) fs::create_directory_symlink(elsewhere, fallback);
    if (kind == kOpenToOthers) {
      fs::create_directories(fallback);
      fs::permissions(fallback, fs::perms::all);
    }
    std::string out;
    EXPECT_EQ(RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME=" + root_ + "/not-a-folder",
                          "TMPDIR=" + root_ + "/tmp", kReporter, "ovrel", dump, "ovrel-1.1-cygwin", "/src/debug.cpp",
                          "99", "4096"},
                         &out),
              0);
    if (kind == kFresh) {
      const std::string folder = WaitForReport(fallback);
      ASSERT_FALSE(folder.empty()) << out;
      EXPECT_EQ(out, "Ovrel Tamsk stopped. Crash report: " + folder + "\n");
    } else {
      EXPECT_EQ(out, "Ovrel Tamsk stopped; no crash report could be written (debug dump: " + dump + ")\n");
      EXPECT_TRUE(fs::is_empty(elsewhere));
      if (kind == kOpenToOthers) {
        EXPECT_TRUE(fs::is_empty(fallback));
      }
    }
  }
}

// Without a reporter beside the executable or on PATH, the crash inside crash handling ends it as before.
TEST_F(CrashReport, WithoutAReporterTheCrashEndsInsideCrashHandling) {
  EngineRun run;
  Prepare(run);
  run.SetEnv("PATH", "/usr/bin:/bin");
  run.UseExecutable(EngineWithoutReporter());
  run.Start({"--headless"});
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_TRUE(RegexSearch(run.Log(), "Wrote debug dump to ")) << run.Log();
  EXPECT_TRUE(RegexSearch(run.Log(), "\\] reporter\n")) << run.Log();
  EXPECT_TRUE(HasLineWith(run.Log(), "Error in crash handling somewhere, terminating extremely abruptly")) << run.Log();
  EXPECT_FALSE(fs::exists(crashes_));
}

}  // namespace
