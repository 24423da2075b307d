// The developer's loop on the real executable, headless: --watch reloads once per save however the editor saves,
// keeping the state; script errors halt the game on the error screen until a save mends them; a folder that
// cannot be watched is told and the game runs on; a watched session replays exactly; and without --watch a
// script error still ends through the crash path, its "file:line:" lines on stderr.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "support/editor_saves.h"
#include "support/watched_game.h"

namespace {

using namespace engine_test;
using namespace watched_game;
using editor_saves::Save;
using editor_saves::SaveFile;
using editor_saves::WriteText;
namespace fs = std::filesystem;

// Every change the watcher had seen before it is taken once it tells of a later one: a marker file written now.
void WaitUntilTheWatcherCaughtUp(EngineRun& run) {
  WriteText(run.dir() + "/data/marker.txt", "x");
  ASSERT_TRUE(run.WaitFor("watch: data/marker.txt changed")) << run.Log();
}

std::string NextCount(int count) { return "count " + std::to_string((count / 10 + 2) * 10); }

TEST(Watch, EachWayOfSavingReloadsOnceKeepingTheState) {
  for (const auto& c : editor_saves::kSaveCases) {
    SCOPED_TRACE(c.name);
    EngineRun run;
    Prepare(run, Stage("v1"));
    run.Start({"--headless", "--watch"});
    ASSERT_TRUE(run.WaitFor("count 10")) << run.Log();
    SaveFile(run.dir() + "/data/stage.lua", Stage("v2"), c.how);
    // The two seconds are the watcher's own bound (its tests check it on a clock of their own); a loaded machine
    // may take longer to run the frames.
    ASSERT_TRUE(run.WaitFor("stage loaded v2")) << run.Log();
    WaitUntilTheWatcherCaughtUp(run);
    const std::string log = run.Log();
    EXPECT_EQ(CountMessages(log, "stage loaded v2"), 1) << log;
    EXPECT_EQ(CountMessages(log, "watch: data/stage.lua changed; reloading"), 1) << log;
    // What v1 saved, v2 restored, and counts on from.
    const std::vector<int> saved = Numbers(log, "saving count "), restored = Numbers(log, "restored count ");
    ASSERT_EQ(restored.size(), 1u) << log;
    EXPECT_EQ(saved, restored) << log;
    EXPECT_GE(restored[0], 10);
    EXPECT_TRUE(run.WaitFor(NextCount(restored[0]))) << run.Log();
  }
}

TEST(Watch, TenSavesInQuickSuccessionGiveOneOrTwoReloads) {
  EngineRun run;
  Prepare(run, Stage("v1"));
  run.Start({"--headless", "--watch"});
  ASSERT_TRUE(run.WaitFor("count 10")) << run.Log();
  for (int i = 2; i <= 11; ++i) SaveFile(run.dir() + "/data/stage.lua", Stage("v" + std::to_string(i)), Save::kInPlace);
  ASSERT_TRUE(run.WaitFor("stage loaded v11")) << run.Log();
  WaitUntilTheWatcherCaughtUp(run);
  const std::string log = run.Log();
  const int reloads = CountMessages(log, "watch: data/stage.lua changed; reloading");
  EXPECT_GE(reloads, 1) << log;
  EXPECT_LE(reloads, 2) << log;
  EXPECT_EQ(Numbers(log, "restored count ").size(), size_t(reloads)) << log;
}

struct ErrorCase {
  const char* name;
  std::string broken;    // the stage as saved with the fault
  const char* fault;     // a text on the faulty line
  const char* message;   // what the error says after "data/stage.lua:LINE: "
};

// Each fault, saved while the game runs, halts it without ending it: logged once with its file and line, on
// stderr for editors, and nothing of the scripts runs until the mended stage is saved, which goes on from the
// state saved before the error. Watching comes from the settings file here.
TEST(Watch, AScriptErrorHaltsTheGameUntilASaveMendsIt) {
  const ErrorCase cases[] = {
      {"a syntax error", Stage("v2", "x = = 1\n"), "x = = 1", "unexpected symbol near '='"},
      {"an error in UI_Loop", Stage("v2", "function UI_Loop(ms) error('UI_Loop broke') end\n"), "UI_Loop broke",
       "UI_Loop broke"},
      {"an error in render", Stage("v2", "function render() gl.Begin('QUADS') error('render broke') end\n"),
       "render broke", "render broke"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun run;
    Prepare(run, Stage("v1"));
    run.Write("zerbo/settings", "# the developer's loop\nwatch\n");
    run.Start({"--headless"});
    ASSERT_TRUE(run.WaitFor("count 10")) << run.Log();
    SaveFile(run.dir() + "/data/stage.lua", c.broken, Save::kInPlace);
    ASSERT_TRUE(run.WaitFor("scripts halted: fix the script and save, F12 to retry, Escape to quit")) << run.Log();
    const std::string located = "data/stage.lua:" + std::to_string(LineOf(c.broken, c.fault)) + ": " + c.message;
    std::string log = run.Log();
    EXPECT_EQ(LoggedLinesWith(log, located), 1) << located << "\n" << log;
    EXPECT_TRUE(HasLineStartingWith(log, located)) << located << "\n" << log;

    SaveFile(run.dir() + "/data/stage.lua", Stage("v3"), Save::kInPlace);
    ASSERT_TRUE(run.WaitFor("stage loaded v3")) << run.Log();
    const std::vector<int> restored = Numbers(run.Log(), "restored count ");
    ASSERT_FALSE(restored.empty());
    ASSERT_TRUE(run.WaitFor(NextCount(restored.back()))) << run.Log();
    log = run.Log();
    // v3 starts from what the last save before it kept: v1's before the reload, or v2's at its error.
    const size_t halted = log.find("scripts halted");
    const std::vector<int> saved_before = Numbers(log.substr(0, halted), "saving count ");
    ASSERT_FALSE(saved_before.empty()) << log;
    EXPECT_EQ(restored.back(), saved_before.back()) << log;
    EXPECT_GE(restored.back(), 10);
    // Nothing counted while halted.
    const std::string while_halted = log.substr(halted, log.find("stage loaded v3") - halted);
    EXPECT_TRUE(Messages(while_halted, "count ").empty()) << while_halted;
  }
}

// A new game's settings offer the loop on a line of its own: without its "#" the game is watched.
TEST(Watch, ANewGamesSettingsHaveACommentedWatchLine) {
  const std::string game = host_test::MakeTempDir() + "/mine";
  EngineRun make;
  make.NoDisplay();
  make.EnableReport();  // --new takes no other argument
  make.Start({"--new=" + game});
  ASSERT_EQ(make.Wait(), 0) << make.Log();
  std::string settings = host_test::ReadFile(game + "/zerbo/settings");
  const size_t line = settings.find("\n# watch\n");
  ASSERT_NE(line, std::string::npos) << settings;
  WriteText(game + "/zerbo/settings", settings.replace(line, 9, "\nwatch\n"));
  EngineRun run;
  run.NoDisplay();
  run.Start({"--headless", "--game=" + game});
  EXPECT_TRUE(run.WaitFor("watch: watching data/ and zerbo/")) << run.Log();
}

TEST(Watch, DeletingTheStageShowsTheMissingFileAndMakingItAgainResumes) {
  EngineRun run;
  Prepare(run, Stage("v1"));
  run.Start({"--headless", "--watch"});
  ASSERT_TRUE(run.WaitFor("count 10")) << run.Log();
  fs::remove(run.dir() + "/data/stage.lua");
  ASSERT_TRUE(run.WaitFor("scripts halted")) << run.Log();
  EXPECT_GE(LoggedLinesWith(run.Log(), "cannot open data/stage.lua"), 1) << run.Log();
  WriteText(run.dir() + "/data/stage.lua", Stage("v2"));
  ASSERT_TRUE(run.WaitFor("stage loaded v2")) << run.Log();
  const std::vector<int> restored = Numbers(run.Log(), "restored count ");
  ASSERT_EQ(restored.size(), 1u) << run.Log();
  EXPECT_GE(restored[0], 10);
  // And the game ends as ever.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_EQ(CountMessages(run.Log(), "exiting"), 1) << run.Log();
}

// The limits of inotify, lowered in a user namespace of the run's own: none at all, or one folder only.
TEST(Watch, FoldersThatCannotBeWatchedAreToldAndTheGameRuns) {
  const struct {
    const char* limit;
    std::vector<std::string> told;
  } cases[] = {
      {"max_inotify_instances", {"watch: cannot watch the scripts: Too many open files",
                                 "watch: nothing is watched; the game runs without reloading on a save"}},
      {"max_inotify_watches", {"watch: zerbo/ and folders after it are not watched: the limit of inotify watches",
                               "watch: watching data/ and zerbo/ (1 folder)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EngineRun run;
    Prepare(run, Stage("v1"));
    const std::string wrapper = run.dir() + "/limited.sh";
    const int allowed = std::string(c.limit) == "max_inotify_watches" ? 1 : 0;
    WriteText(wrapper, "#!/bin/sh\nexec unshare --user --map-root-user sh -c 'echo " + std::to_string(allowed) +
                           " > /proc/sys/user/" + c.limit + " && exec \"$0\" \"$@\"' " + kEngine + " \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    run.UseExecutable(wrapper);
    run.Start({"--headless", "--watch"});
    ASSERT_TRUE(run.WaitFor("count 20")) << run.Log();
    for (const std::string& line : c.told) EXPECT_EQ(Messages(run.Log(), line).size(), 1u) << line << "\n" << run.Log();
  }
}

// A watched session with two reloads from saves, one of them out of the error screen, replays line for line
// without watching: the recording says where the watcher reloaded.
TEST(Watch, AWatchedSessionReplaysExactly) {
  const std::string stage = R"(
    print("stage loaded")
    local loaded_at
    function restored(s)
      s.reloads = (s.reloads or 0) + 1
      print("restored count " .. s.count .. ", reload " .. s.reloads)
    end
    function UI_Loop(ms)
      saved.count = (saved.count or 0) + 1
      loaded_at = loaded_at or saved.count
      print("seen " .. saved.count .. " " .. ms .. " " .. math.random(1000))
      if saved.count == loaded_at + 20 then
        if saved.reloads == 1 then error("planned failure") end
        if saved.reloads == 2 then TriggerExit() end
      end
    end
  )";
  const std::string recording = host_test::MakeTempDir() + "/watched.rec";
  EngineRun record;
  Prepare(record, stage);
  record.Start({"--headless", "--watch", "--record=" + recording});
  ASSERT_TRUE(record.WaitFor("seen 5")) << record.Log();
  SaveFile(record.dir() + "/data/stage.lua", stage, Save::kRenameOver);
  ASSERT_TRUE(record.WaitFor("scripts halted")) << record.Log();
  SaveFile(record.dir() + "/data/stage.lua", stage, Save::kInPlace);
  ASSERT_EQ(record.Wait(), 0) << record.Log();
  const std::string recorded = record.Log();
  ASSERT_EQ(Messages(recorded, "restored count ").size(), 2u) << recorded;

  EngineRun replay;
  Prepare(replay, stage);
  replay.Start({"--headless", "--replay=" + recording});
  ASSERT_EQ(replay.Wait(), 0) << replay.Log();
  const std::string replayed = replay.Log();
  for (const char* kind : {"seen ", "restored count ", "stage loaded", "scripts halted"})
    EXPECT_EQ(Messages(replayed, kind), Messages(recorded, kind)) << kind << "\n" << replayed;
  EXPECT_TRUE(Messages(replayed, "replay: frame").empty()) << replayed;  // nothing diverged
  EXPECT_TRUE(Messages(replayed, "watch: data/stage.lua changed").empty()) << replayed;
}

// Without --watch nothing changes: the crash path, exit 1. The error's "file:line:" lines reach stderr first.
TEST(Watch, WithoutWatchAScriptErrorEndsThroughTheCrashPathWithItsLocationsOnStderr) {
  EngineRun run;
  const std::string stage =
      "local function explode() error('out of rope') end\n"
      "function UI_Loop() saved.count = (saved.count or 0) + 1 if saved.count == 5 then explode() end end\n";
  Prepare(run, stage);
  run.Start({"--headless"});
  EXPECT_EQ(run.Wait(), 1);
  const std::string log = run.Log();
  EXPECT_TRUE(host_test::RegexSearch(
      log, "\ndata/stage.lua:1: out of rope\ndata/stage.lua:1: explode\ndata/stage.lua:2: function <data/stage.lua:2>\n"
           "[^\n]*\n\\[[^\n]*\\] Crash\n"))
      << log;
  EXPECT_EQ(LoggedLinesWith(log, "Error at"), 1) << log;
  EXPECT_TRUE(Messages(log, "scripts halted").empty()) << log;
}

}  // namespace
