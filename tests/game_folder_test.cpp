// Game folders through the real executable, with no display: --game runs a game from any working directory on
// the engine's own files where the game has none, --new makes a game that runs at once (or nothing at all), the
// title setting gives each game its own configuration folder, and the reporter is found where an install puts
// it. The install itself, a packaged game and a project on Vell are checked by tests/install/check.sh.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"

namespace {

using namespace engine_test;
namespace fs = std::filesystem;
using host_test::ReadFile;
using host_test::RegexSearch;
using host_test::WriteFile;

// The engine's own files in the build tree; the fallback log line names this folder in
// parentheses, so the first case below expects exactly this path.
const std::string kEngineFiles = ZERBO_BINARY_DIR "/share/zerbo";

// A game folder of its own, away from the run's working directory (which has empty data/ and zerbo/ folders, so
// a run that stayed there would not find a stage).
std::string MakeGame(const std::vector<std::pair<std::string, std::string>>& files) {
  // A fresh temporary folder per game, so no two cases share files; data/ is always made, which is
  // how MakeGame({}) yields a folder that has data/ but no data/stage.lua.
  const std::string dir = host_test::MakeTempDir() + "/game";
  fs::create_directories(dir + "/data");
  for (const auto& [path, text] : files) {
    // Parents are made per file, so nested entries such as "zerbo/wrap.lua" or "data/pallit.ttf"
    // need no separate setup.
    fs::create_directories(fs::path(dir + "/" + path).parent_path());
    // Any .ttf entry becomes a copy of the real kFont and its given text is ignored (the cases
    // pass ""), so the engine still loads a usable font from the game's own file.
    if (path.ends_with(".ttf"))
      fs::copy_file(kFont, dir + "/" + path);
    else
      WriteFile(dir + "/" + path, text);
  }
  return dir;
}

// Every path under dir, at any depth, sorted so that two listings compare equal regardless of the
// order the directory iterator returns them.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The stage of most runs here: shows where it runs, what wrap layer and font it got, then ends.
const char kStage[] = R"(
  local out = io.open("ran-here.txt", "w") out:write("yes") out:close()
  local text = TextFrame_Make("Hello") text:UpdateSize(100, 100)
  print("stage: saved is a " .. type(saved) .. ", text " .. text:GetWidth() .. " wide")
  TriggerExit()
)";

// ---- --game ---------------------------------------------------------------------------------------------------

TEST(GameFolder, RunsFromAnyWorkingDirectoryOnTheEnginesFilesWhereItHasNone) {
  // The three cases differ in which of the engine's three files (settings, wrap layer, font) the
  // game brings itself; from_engine lists the rest in the order the log line names them, and is
  // empty when the game has all three.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string from_engine;  // what the log line names, or "" for no line
  } cases[] = {
      {"only data/stage.lua", {}, "zerbo/settings, zerbo/wrap.lua, pallit.ttf"},
      {"its own wrap layer and font under data/", {{"data/wrap.lua", kWrap}, {"data/pallit.ttf", ""}},
       "zerbo/settings"},
      {"everything of its own", {{"zerbo/wrap.lua", kWrap}, {"zerbo/settings", "# mine\n"}, {"pallit.ttf", ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto files = c.files;
    // Every case gets the same stage, so only the files around it vary.
    files.push_back({"data/stage.lua", kStage});
    const std::string game = MakeGame(files);
    EngineRun run;
    run.NoDisplay();
    // Relative paths of the other flags still count from where the engine was started.
    run.Start({"--game=" + game, "--headless", "--record=run.rec"});
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    const std::string log = run.Log();
    // The stage opens ran-here.txt by a relative path, so finding it in the game folder shows the
    // working directory moved there.
    EXPECT_EQ(ReadFile(game + "/ran-here.txt"), "yes");
    EXPECT_EQ(Messages(log, "path: " + game).size(), 1u) << log;
    // run.rec sits in the run's own folder, not the game's: the relative --record path was
    // resolved from where the engine started.
    EXPECT_TRUE(fs::exists(run.dir() + "/run.rec")) << log;
    // The engine's wrap layer keeps `saved`; the test's own has none.
    const bool engine_wrap = c.from_engine.find("wrap.lua") != std::string::npos;
    // A width of at least 1 shows a font was loaded, whichever folder it came from; `saved` tells
    // which wrap layer ran.
    EXPECT_TRUE(RegexSearch(log, std::string("stage: saved is a ") + (engine_wrap ? "table" : "nil") +
                                     ", text [1-9][0-9]* wide"))
        << log;
    const std::vector<std::string> lines = Messages(log, "from the engine (");
    if (c.from_engine.empty()) {
      EXPECT_TRUE(lines.empty()) << log;
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{"from the engine (" + kEngineFiles + "): " + c.from_engine}) << log;
    }
    // The test's own wrap layer (kWrap) prints one "wrap_init: " line; the engine's prints none.
    EXPECT_EQ(Messages(log, "wrap_init: ").size(), engine_wrap ? 0u : 1u) << "the game's own wrap layer runs";
  }
}

// What cannot start a game is one line naming the folder and what is wrong, exit code 1, before anything starts.
TEST(GameFolder, MistakesAreOneLineAndExitOneBeforeAnythingStarts) {
  const std::string game = MakeGame({{"data/stage.lua", kStage}});
  // no_stage has an empty data/, which makes it both the "no stage" case and a place for a plain
  // file.
  const std::string no_stage = MakeGame({});
  const std::string file = no_stage + "/data/notes.txt";
  WriteFile(file, "not a game");
  // A settings file that sets game= must be refused even though the folder itself is a valid game.
  const std::string settings_game = MakeGame({{"data/stage.lua", kStage}, {"zerbo/settings", "game=/elsewhere\n"}});
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--game=" + game + "/missing"}, "--game=" + game + "/missing: the folder does not exist"},
      {{"--game=" + no_stage}, "--game=" + no_stage + ": the folder has no data/stage.lua"},
      {{"--game=" + file}, "--game=" + file + ": not a folder"},
      {{"--game"}, "--game: --game takes a folder: --game=DIR"},
      {{"--game="}, "--game=: --game takes a folder: --game=DIR"},
      {{"--no-game=" + game}, "--no-game=" + game + ": --game takes a folder: --game=DIR"},
      {{"--game=" + game, "--Game=" + game}, "--game is given twice"},
      {{"--game=" + game, "--new=" + no_stage + "/new"}, "--game and --new do not go together"},
      {{"--game=" + settings_game},
       settings_game + "/zerbo/settings: \"game\" and \"new\" are for the command line, not the settings file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EngineRun run;
    run.NoDisplay();
    run.Start(c.args);
    EXPECT_EQ(run.Wait(), 1);
    // The whole log is that one line: nothing else printed, so nothing started.
    EXPECT_EQ(run.Log(), "ovrel: " + c.line + "\n");
  }
}

// ---- --new ----------------------------------------------------------------------------------------------------

TEST(NewGame, MakesAGameThatRunsAtOnceAndDrawsItsGreeting) {
  const std::string root = host_test::MakeTempDir();
  const std::string game = root + "/games/my game";  // the parent is made too; the name may hold spaces
  EngineRun make;
  make.NoDisplay();
  make.EnableReport();  // no --noreport: --new takes no other argument
  make.Start({"--new=" + game});
  ASSERT_EQ(make.Wait(), 0) << make.Log();
  // The printed command quotes the path in single quotes, so a name with a space can be pasted
  // into a shell as it stands.
  EXPECT_EQ(make.Log(), "Made a new game in " + game + ". Run it with:\n  " + kEngine + " --game='" + game + "'\n");
  // Exactly these six entries; anything extra or missing fails.
  EXPECT_EQ(Listing(game), (std::vector<std::string>{game + "/.luarc.json", game + "/README.md", game + "/data",
                                                     game + "/data/stage.lua", game + "/zerbo",
                                                     game + "/zerbo/settings"}));
  // The title is the folder's last name component, "my game", not the full path.
  EXPECT_TRUE(RegexSearch(ReadFile(game + "/zerbo/settings"), "^title=my game$"));
  EXPECT_NE(ReadFile(game + "/README.md").find("# my game\n"), std::string::npos);
  std::vector<std::string> stubs;
  // Group 1 holds the single library path; stubs[0] is the whole match.
  ASSERT_TRUE(RegexSearch(ReadFile(game + "/.luarc.json"), "\"workspace.library\": \\[\"([^\"]*)\"\\]", &stubs));
  EXPECT_EQ(stubs[1], ZERBO_BINARY_DIR "/share/doc/zerbo/zerbo.lua");
  EXPECT_TRUE(fs::exists(stubs[1]));
  struct stat info;
  ASSERT_EQ(stat(game.c_str(), &info), 0);
  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 the folder must be 0755, the same as mkdir would give.
  EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask) << "a folder as mkdir makes it, not a private one";

  EngineRun run;
  run.NoDisplay();
  const std::string shots = root + "/shots";
  // Thirty frames headless, with a screenshot taken at frame 20 only.
  run.Start({"--game=" + game, "--headless", "--frames=30", "--shots=" + shots, "--shot-frames=20"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  std::unique_ptr<Image> shot(Image::Load(InputStream(shots + "/frame-000020.png")));
  ASSERT_TRUE(shot) << run.Log();
  // The greeting: white text in the top band, on the dark background; the square is orange.
  const int bytes = shot->GetBpp() / 8;
  int white = 0, other = 0;
  // Rows 10 to 69 across 1024 columns, 61,440 pixels in all: more than 2,000 bright ones and more
  // than 40,000 others means text, not a blank or solid band.
  for (int y = 10; y < 70; y++)
    for (int x = 0; x < 1024; x++) {
      // Rows are stepped by the internal width, which can exceed the visible width.
      const uint8_t* p = shot->GetPixels() + (y * shot->GetInternalWidth() + x) * bytes;
      (p[0] > 200 && p[1] > 200 && p[2] > 200 ? white : other)++;
    }
  EXPECT_GT(white, 2000) << "the greeting is drawn";
  EXPECT_GT(other, 40000) << "as text, not as a filled band";
}

TEST(NewGame, RefusesWithTheReasonAndLeavesNothingBehind) {
  const std::string root = host_test::MakeTempDir();
  fs::create_directories(root + "/full");
  WriteFile(root + "/full/keep.txt", "mine");
  WriteFile(root + "/file", "a file");
  fs::create_directories(root + "/empty");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--new=" + root + "/full"}, "cannot make a new game in " + root + "/full: the folder exists and is not empty"},
      {{"--new=" + root + "/file"}, "cannot make a new game in " + root + "/file: it exists and is not a folder"},
      {{"--new=" + root + "/file/g"}, "cannot make a new game in " + root + "/file/g: Not a directory"},
      {{"--new=/proc/zerbo-new-game"}, "cannot make a new game in /proc/zerbo-new-game: "},
      // The parent folders are made, then the game cannot be: they go again.
      {{"--new=" + root + "/made/for/" + std::string(250, 'g')},
       "cannot make a new game in " + root + "/made/for/" + std::string(250, 'g') + ": File name too long"},
      {{"--new"}, "--new: --new takes a folder: --new=DIR"},
      {{"--nonew=" + root + "/g"}, "--nonew=" + root + "/g: --new takes a folder: --new=DIR"},
      {{"--new=" + root + "/g", "--headless"}, "--new=DIR makes a game folder and takes no other arguments"},
      {{"--new=" + root + "/a#b"}, "cannot make a new game in " + root + "/a#b: its name becomes the game's title in "
                                   "zerbo/settings, which cannot hold \"#\" or begin or end with a space"},
  };
  // Each case must fail with exit 1 and leave the temporary tree exactly as it was, including the
  // parents made for the long name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::vector<std::string> before = Listing(root);
    EngineRun run;
    run.NoDisplay();
    run.EnableReport();
    run.Start(c.args);
    EXPECT_EQ(run.Wait(), 1);
    const std::string out = run.Log();
    // starts_with, not equality, because the system's error text follows some lines (the /proc
    // case gives none of its own); exactly one newline keeps the message to one line.
    EXPECT_TRUE(out.starts_with("ovrel: " + c.line) && out.ends_with("\n") &&
                std::count(out.begin(), out.end(), '\n') == 1)
        << out;
    EXPECT_EQ(Listing(root), before);
  }
  // An existing empty folder is fine.
  EngineRun empty;
  // Run after the failing cases so root still holds only what they left, which is nothing new.
  empty.NoDisplay();
  empty.EnableReport();
  empty.Start({"--new=" + root + "/empty"});
  EXPECT_EQ(empty.Wait(), 0) << empty.Log();
  EXPECT_TRUE(fs::exists(root + "/empty/data/stage.lua"));
}

// ---- Titles ---------------------------------------------------------------------------------------------------

TEST(Title, EachTitleKeepsItsFilesInItsOwnConfigurationFolder) {
  const std::string config = host_test::MakeTempDir();
  // The stage writes the configuration directory's own path into a file inside it, so the file's
  // content shows where the engine pointed the game.
  const char kSaves[] = R"(
    MakeConfigDirectory()
    local out = io.open(GetConfigDirectory() .. "scores.txt", "w") out:write(GetConfigDirectory()) out:close()
    TriggerExit()
  )";
  const struct {
    std::string settings;
    std::string folder;
  } cases[] = {{"title=Alpha\n", "Alpha"}, {"  title=Beta Game  # trimmed\n", "Beta Game"}, {"", "Ovrel Tamsk"}};
  // The second case shows surrounding spaces and the # comment are stripped; the third, an empty
  // settings file, falls back to the default title "Ovrel Tamsk".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string game = MakeGame({{"data/stage.lua", kSaves}, {"zerbo/settings", c.settings}});
    EngineRun run;
    run.NoDisplay();
    run.SetEnv("XDG_CONFIG_HOME", config);
    run.Start({"--game=" + game, "--headless"});
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    // GetConfigDirectory ends with "/", so the file holds its own folder path: XDG_CONFIG_HOME,
    // then the title, then a slash.
    EXPECT_EQ(ReadFile(config + "/" + c.folder + "/scores.txt"), config + "/" + c.folder + "/");
  }
}

TEST(Title, ATitleThatCannotNameAFolderIsRefusedWithTheReason) {
  const struct {
    std::string settings;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"title=a/b\n", {},
       "title \"a/b\" refused: a title cannot hold \"/\" (it names the game's configuration folder)"},
      {"title=\n", {}, "title \"\" refused: a title cannot be empty"},
      {"title=.\n", {}, "title \".\" refused: a title cannot be \".\" or \"..\" (it names the game's configuration "
                        "folder)"},
      {"title=Fine\n", {"--title=.."}, "title \"..\" refused: a title cannot be \".\" or \"..\" (it names the game's "
                                       "configuration folder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EngineRun run;
    run.NoDisplay();
    run.Standard(kStage);
    run.Write("zerbo/settings", c.settings);
    // In the last case the command-line --title wins over title=Fine in the settings, and it is
    // the "..", not Fine, that is refused.
    run.Start(c.args);
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.Log(), "ovrel: " + c.line + "\n");
    // The refusal comes before the stage runs, so it never wrote its file.
    EXPECT_FALSE(fs::exists(run.dir() + "/ran-here.txt"));
  }
}

// ---- The reporter where an install puts it --------------------------------------------------------------------

TEST(InstalledLayout, TheReporterInLibexecWritesIntoTheGamesOwnFolder) {
  // A fake install prefix: the engine under bin/ and the reporter under libexec/zerbo/, apart from
  // the build tree.
  const std::string prefix = host_test::MakeTempDir();
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/libexec/zerbo");
  fs::copy_file(kEngine, prefix + "/bin/ovrel");
  fs::copy_file(ZERBO_BINARY_DIR "/reporter", prefix + "/libexec/zerbo/reporter");
  const std::string config = host_test::MakeTempDir();
  EngineRun run;
  run.NoDisplay();
  run.UseExecutable(prefix + "/bin/ovrel");
  run.EnableReport();
  run.SetEnv("XDG_CONFIG_HOME", config);
  // TMPDIR points at a fresh folder so the reporter's temporary files stay out of shared space.
  run.SetEnv("TMPDIR", host_test::MakeTempDir());
  run.AddFont();
  fs::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", run.dir() + "/zerbo/wrap.lua");
  run.Write("zerbo/settings", "title=Crashing Game\n");
  // The stage's loop raises an error on its first call, so the run crashes and the reporter is
  // started.
  run.Write("data/stage.lua", "function UI_Loop() error('the bridge collapsed') end");
  run.Start({"--headless"});
  EXPECT_EQ(run.Wait(), 1);
  // The log names the reporter by its libexec path once, showing it was found beside the installed
  // engine.
  EXPECT_EQ(Messages(run.Log(), prefix + "/libexec/zerbo/reporter").size(), 1u) << run.Log();
  const std::string crashes = config + "/Crashing Game/crashes";
  std::string report;
  // The reporter runs on its own, so the crashes folder is polled every 20 ms until a report is
  // read or kTimeout passes.
  for (auto deadline = std::chrono::steady_clock::now() + kTimeout;
       report.empty() && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    if (!fs::exists(crashes)) continue;
    // Entries ending in .partial are skipped; only a finished entry's report.txt is read.
    for (const auto& entry : fs::directory_iterator(crashes))
      if (entry.path().extension() != ".partial") report = ReadFile(entry.path().string() + "/report.txt");
  }
  // The report names the game's title from its settings and ends with the error text from the
  // stage.
  EXPECT_TRUE(RegexSearch(report, "^Crashing Game stopped: .*the bridge collapsed$")) << report << run.Log();
}

}  // namespace
