// The script watcher on real folders: every way an editor saves gives one batch naming the script, a burst of
// saves gives one, folders made later are watched, a file still being written holds the batch back (but not for
// ever), pictures are told apart from scripts, and a watcher that cannot get inotify says why.
#include "watch.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "support/editor_saves.h"

namespace {

namespace fs = std::filesystem;
using editor_saves::Save;
using editor_saves::SaveFile;
using editor_saves::WriteText;

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new host_test::EngineLoggingEnvironment);

// A game folder with data/stage.lua and zerbo/wrap.lua, the working directory while it lives (the watcher names
// files relative to it).
class GameFolder {
 public:
  GameFolder() : dir_(host_test::MakeTempDir()), old_(fs::current_path()) {
    fs::create_directories(dir_ + "/data");
    fs::create_directories(dir_ + "/zerbo");
    WriteText(dir_ + "/data/stage.lua", "-- stage\n");
    WriteText(dir_ + "/zerbo/wrap.lua", "-- wrap\n");
    fs::current_path(dir_);
  }
  ~GameFolder() { fs::current_path(old_); }

 private:
  std::string dir_;
  fs::path old_;
};

// Polls the way the engine does, at times the test chooses: the batches that came due, in order.
class Poller {
 public:
  explicit Poller(ScriptWatcher& watcher) : watcher_(watcher) {}
  // Polls at now; returns whether a batch came due.
  bool At(int64_t now) {
    WatchBatch batch;
    if (!watcher_.Poll(now, &batch)) return false;
    batches.push_back(batch);
    return true;
  }
  // Takes what happened at now, then polls once it has been quiet long enough.
  bool Settled(int64_t now) { return At(now) || At(now + kWatchQuietMs); }
  std::vector<WatchBatch> batches;

 private:
  ScriptWatcher& watcher_;
};

// However the folders are written to, a save reloads within two seconds.
static_assert(kWatchQuietMs < kWatchMaxWaitMs && kWatchMaxWaitMs < 2000);

TEST(ScriptWatcher, EveryWayOfSavingGivesOneBatchNamingTheScript) {
  for (const auto& c : editor_saves::kSaveCases) {
    SCOPED_TRACE(c.name);
    GameFolder folder;
    ScriptWatcher watcher({"data", "zerbo"});
    ASSERT_TRUE(watcher.IsWatching());
    Poller poll(watcher);
    SaveFile("data/stage.lua", "-- saved\n", c.how);
    EXPECT_FALSE(poll.At(1000));
    EXPECT_FALSE(poll.At(1000 + kWatchQuietMs - 1));
    EXPECT_TRUE(poll.At(1000 + kWatchQuietMs));
    EXPECT_FALSE(poll.At(10000));
    ASSERT_EQ(poll.batches.size(), 1u);
    EXPECT_EQ(poll.batches[0].scripts, std::vector<std::string>{"data/stage.lua"});
    // The temporary and backup files were gone by then.
    EXPECT_TRUE(poll.batches[0].others.empty()) << poll.batches[0].others.front();
  }
}

TEST(ScriptWatcher, ABurstOfSavesIsOneBatchAndALaterSaveAnother) {
  GameFolder folder;
  ScriptWatcher watcher({"data", "zerbo"});
  Poller poll(watcher);
  // Ten saves 50 ms apart, of two files, then quiet.
  int64_t now = 1000;
  for (int i = 0; i < 10; ++i, now += 50) {
    SaveFile(i % 2 ? "zerbo/wrap.lua" : "data/stage.lua", "-- save " + std::to_string(i) + "\n", Save::kInPlace);
    EXPECT_FALSE(poll.At(now));
  }
  EXPECT_TRUE(poll.At(now + kWatchQuietMs));
  ASSERT_EQ(poll.batches.size(), 1u);
  EXPECT_EQ(poll.batches[0].scripts, (std::vector<std::string>{"data/stage.lua", "zerbo/wrap.lua"}));
  SaveFile("data/stage.lua", "-- once more\n", Save::kRenameOver);
  EXPECT_TRUE(poll.Settled(now + 5000));
  EXPECT_EQ(poll.batches.size(), 2u);
}

TEST(ScriptWatcher, SavesThatNeverPauseStillReloadAfterTheLongestWait) {
  GameFolder folder;
  ScriptWatcher watcher({"data"});
  Poller poll(watcher);
  int64_t now = 1000;
  for (; now < 1000 + kWatchMaxWaitMs; now += kWatchQuietMs / 2) {
    SaveFile("data/stage.lua", "-- again\n", Save::kInPlace);
    EXPECT_FALSE(poll.At(now));
  }
  EXPECT_TRUE(poll.At(now));
}

TEST(ScriptWatcher, AFileStillBeingWrittenHoldsTheBatchUntilItIsClosedOrTheLongestWait) {
  GameFolder folder;
  ScriptWatcher watcher({"data"});
  Poller poll(watcher);
  {
    std::ofstream out("data/stage.lua", std::ios::trunc);
    out << "-- half" << std::flush;
    EXPECT_FALSE(poll.At(1000));
    EXPECT_FALSE(poll.At(1000 + kWatchQuietMs));  // still open
    out << " and the rest\n" << std::flush;
  }
  // Closed, and quiet since: due before the longest wait.
  EXPECT_FALSE(poll.At(1100 + kWatchQuietMs));
  EXPECT_TRUE(poll.At(1100 + 2 * kWatchQuietMs));
  static_assert(1100 + 2 * kWatchQuietMs < 1000 + kWatchMaxWaitMs);

  std::ofstream left_open("data/stage.lua", std::ios::trunc);
  left_open << "-- never closed" << std::flush;
  EXPECT_FALSE(poll.At(5000));
  EXPECT_FALSE(poll.At(5000 + kWatchMaxWaitMs - 1));
  EXPECT_TRUE(poll.At(5000 + kWatchMaxWaitMs));
}

TEST(ScriptWatcher, FoldersMadeOrMovedInLaterAreWatchedWithTheScriptsInThem) {
  GameFolder folder;
  ScriptWatcher watcher({"data", "zerbo"});
  Poller poll(watcher);
  // Made with a script in it before the watcher heard of the folder.
  fs::create_directories("data/levels/deep");
  WriteText("data/levels/deep/one.lua", "-- one\n");
  ASSERT_TRUE(poll.Settled(5000));
  EXPECT_EQ(poll.batches.back().scripts, std::vector<std::string>{"data/levels/deep/one.lua"});
  // Now watched itself.
  WriteText("data/levels/deep/two.lua", "-- two\n");
  ASSERT_TRUE(poll.Settled(10000));
  EXPECT_EQ(poll.batches.back().scripts, std::vector<std::string>{"data/levels/deep/two.lua"});
  // Moved in from outside the game, scripts and all.
  const std::string outside = host_test::MakeTempDir();
  fs::create_directories(outside + "/ui");
  WriteText(outside + "/ui/menu.lua", "-- menu\n");
  fs::rename(outside + "/ui", "zerbo/ui");
  ASSERT_TRUE(poll.Settled(15000));
  EXPECT_EQ(poll.batches.back().scripts, std::vector<std::string>{"zerbo/ui/menu.lua"});
  WriteText("zerbo/ui/menu.lua", "-- menu, changed\n");
  ASSERT_TRUE(poll.Settled(20000));
  EXPECT_EQ(poll.batches.back().scripts, std::vector<std::string>{"zerbo/ui/menu.lua"});
  // Moved out again: its files are no longer the game's.
  fs::rename("zerbo/ui", outside + "/ui");
  poll.Settled(25000);
  const size_t batches = poll.batches.size();
  WriteText(outside + "/ui/menu.lua", "-- elsewhere\n");
  EXPECT_FALSE(poll.Settled(30000));
  EXPECT_EQ(poll.batches.size(), batches);
}

TEST(ScriptWatcher, PicturesAndSoundsAreOtherChangesAndScratchFilesNone) {
  GameFolder folder;
  ScriptWatcher watcher({"data"});
  Poller poll(watcher);
  WriteText("data/ball.png", "png");
  WriteText("data/.#stage.lua", "lock");
  WriteText("data/#stage.lua#", "autosave");
  WriteText("data/.stage.lua.swp", "swap");
  ASSERT_TRUE(poll.Settled(1000));
  EXPECT_TRUE(poll.batches.back().scripts.empty());
  EXPECT_EQ(poll.batches.back().others, std::vector<std::string>{"data/ball.png"});
}

TEST(ScriptWatcher, ScratchFileNames) {
  for (const char* name : {".#stage.lua", "#stage.lua#", "stage.lua~", ".stage.lua.swp", "stage.lua.swx", "4913",
                           "stage.lua.kate-swp", "stage.lua___jb_tmp___", ".goutputstream-ABC123", "x.tmp"})
    EXPECT_TRUE(IsEditorScratchFile(name)) << name;
  for (const char* name : {"stage.lua", "level4913.lua", "ball.png", "README.md", "2.lua"})
    EXPECT_FALSE(IsEditorScratchFile(name)) << name;
}

TEST(ScriptWatcher, WithoutInotifyItSaysWhyAndWatchesNothing) {
  GameFolder folder;
  // No file descriptor left to give: inotify_init fails as it does when the instance limit is reached.
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  rlimit none = old_limit;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const size_t lines = GetLogHistory().size();
  ScriptWatcher watcher({"data", "zerbo"});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old_limit), 0);
  EXPECT_FALSE(watcher.IsWatching());
  ASSERT_GT(GetLogHistory().size(), lines);
  EXPECT_NE(GetLogHistory().back().find("watch: cannot watch the scripts: Too many open files (the limit of "
                                        "inotify instances, fs.inotify.max_user_instances, or of open files)"),
            std::string::npos)
      << GetLogHistory().back();
  WatchBatch batch;
  EXPECT_FALSE(watcher.Poll(100000, &batch));
}

TEST(ScriptWatcher, MissingFoldersAreSkipped) {
  GameFolder folder;
  fs::remove_all("zerbo");
  ScriptWatcher watcher({"data", "zerbo"});
  EXPECT_TRUE(watcher.IsWatching());
  EXPECT_EQ(watcher.GetNumFolders(), 1);
  ScriptWatcher none({"nowhere"});
  EXPECT_FALSE(none.IsWatching());
}

}  // namespace
