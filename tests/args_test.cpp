// Flags from the settings file and the command line, and start-up functions by priority.
#include "args.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "debug.h"
#include "host_test_support.h"
#include "os.h"

namespace {

using namespace host_test;
using ::testing::ExitedWithCode;

// It is registered during static initialisation, so gtest owns the environment and sets it up
// before the first test.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineLoggingEnvironment);

// Flags of every type, declared at static initialisation as a module would.
bool gFullscreen = false;
// Each SetBy records where its flag's value came from. The cases below expect -1 before any parse,
// 0 for the default, 1 for the settings file and 2 for the command line.
int gFullscreenSetBy = -1;
int gLevelCount = 0;
int gLevelCountSetBy = -1;
float gGamma = 0;
int gGammaSetBy = -1;
std::string gPlayerName;
int gPlayerNameSetBy = -1;
float gMusicVolume = 0;
int gMusicVolumeSetBy = -1;
// The comma expression registers all five flags before main. The names mix case, underscores and
// hyphens because matching keeps only letters and ignores case, so --fullscreen and --noFullScreen
// both name Full_Screen.
[[maybe_unused]] const bool kDeclared =
    (AddBoolFlag("Full_Screen", &gFullscreen, &gFullscreenSetBy, false, "Open a full-screen window"),
     AddIntFlag("level-count", &gLevelCount, &gLevelCountSetBy, 7, "Levels to play"),
     AddFloatFlag("gamma", &gGamma, &gGammaSetBy, 2.2f, "Display gamma"),
     AddStringFlag("PlayerName", &gPlayerName, &gPlayerNameSetBy, "nobody", "Name on the score board"),
     AddFloatFlag("music_volume", &gMusicVolume, &gMusicVolumeSetBy, 0.75f, "Music volume"), true);

class FlagsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  // The settings file and the argument start belong to the parser globally and outlive the test,
  // so they are reset for the next one.
  void TearDown() override {
    SetFlagSettingsFile("");
    SetFlagArgStart(0);
  }
  void UseSettings(const std::string& text) {
    WriteFile(dir_ + "/settings", text);
    SetFlagSettingsFile(dir_ + "/settings");
  }
  std::string dir_;
};

TEST_F(FlagsTest, CommandLineAndSettingsFile) {
  // Parsing stops at the first argument that is not a flag, so a --noreport after level1 stays in
  // place. The command line wins over the settings file. --AddrLine names addr2line because digits
  // are dropped too.
  struct Case {
    const char* settings;  // null: no settings file
    std::vector<std::string> args;
    std::vector<std::string> remaining;
    bool report, addr2line, fullscreen;
    int fullscreen_set_by;
  } cases[] = {
      {nullptr, {"prog", "--noreport", "level1"}, {"prog", "level1"}, false, false, false, 0},
      {nullptr, {"prog", "level1", "--noreport"}, {"prog", "level1", "--noreport"}, true, false, false, 0},
      {nullptr, {"prog", "--fullscreen", "x", "--"}, {"prog", "x", "--"}, true, false, true, 2},
      {"report=false\n", {"prog", "--report"}, {"prog"}, true, false, false, 0},
      {"report=false\n", {"prog", "--REPORT"}, {"prog"}, true, false, false, 0},
      {"report=false\n", {"prog", "--re_port"}, {"prog"}, true, false, false, 0},
      {"report=false\n", {"prog", "--report=true"}, {"prog"}, true, false, false, 0},
      {"report=false\n", {"prog"}, {"prog"}, false, false, false, 0},
      {nullptr, {"prog", "--addr2line"}, {"prog"}, true, true, false, 0},
      {nullptr, {"prog", "--AddrLine", "a", "b"}, {"prog", "a", "b"}, true, true, false, 0},
      {"# only a comment\n\n   \n", {"prog"}, {"prog"}, true, false, false, 0},
      {"fullscreen  # set here\n", {"prog", "x"}, {"prog", "x"}, true, false, true, 1},
      {"fullscreen\n", {"prog", "--nofullscreen"}, {"prog"}, true, false, false, 2},
      {"NOfullscreen\n", {"prog", "--fullscreen=true"}, {"prog"}, true, false, true, 2},
      {nullptr, {"prog", "--fullscreen=false"}, {"prog"}, true, false, false, 2},
      {nullptr, {"prog", "--fullscreen=true", "--noFullScreen"}, {"prog"}, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "(no settings file)");
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    // Defaults are written again on every parse, so no case inherits flag values from the case
    // before it.
    if (c.settings)
      UseSettings(c.settings);
    else
      SetFlagSettingsFile("");
    ArgList args(c.args);
    ParseFlags(&args.argc, &args.argv);
    EXPECT_EQ(args.Remaining(), c.remaining);
    // Removing the consumed flags keeps argv null-terminated at its new argc.
    EXPECT_EQ(args.argv[args.argc], nullptr);
    EXPECT_EQ(gFlagReport, c.report);
    EXPECT_EQ(gFlagAddr2line, c.addr2line);
    EXPECT_EQ(gFullscreen, c.fullscreen);
    EXPECT_EQ(gFullscreenSetBy, c.fullscreen_set_by);
  }
}

TEST_F(FlagsTest, TypedValuesAndDefaultsOnEveryParse) {
  UseSettings("level_count=12\ngamma=1.5\n");
  // Only the first '=' splits name from value. The settings file sets gamma and level_count, and
  // the command line overrides level_count alone.
  ArgList first({"prog", "--playername=Ann Lee=the first", "--LEVELCOUNT=3", "rest"});
  ParseFlags(&first.argc, &first.argv);
  EXPECT_EQ(first.Remaining(), std::vector<std::string>({"prog", "rest"}));
  EXPECT_EQ(gPlayerName, "Ann Lee=the first");  // split at the first "="
  EXPECT_EQ(gPlayerNameSetBy, 2);
  EXPECT_EQ(gLevelCount, 3);
  EXPECT_EQ(gLevelCountSetBy, 2);
  EXPECT_FLOAT_EQ(gGamma, 1.5f);
  EXPECT_EQ(gGammaSetBy, 1);

  // A missing file is no error. This second parse restores every default with a set-by of 0, and
  // an empty value after '=' gives an empty string.
  SetFlagSettingsFile(dir_ + "/missing");  // skipped silently
  ArgList second({"prog", "--playername="});
  ParseFlags(&second.argc, &second.argv);
  EXPECT_EQ(gPlayerName, "");
  EXPECT_EQ(gLevelCount, 7);
  EXPECT_EQ(gLevelCountSetBy, 0);
  EXPECT_FLOAT_EQ(gGamma, 2.2f);
  EXPECT_EQ(gGammaSetBy, 0);
}

TEST_F(FlagsTest, ArgStartAndPostParseFunctions) {
  // The functions stay registered for every later parse of this program, so what they write must outlive the
  // test.
  auto calls_kept = std::make_shared<std::vector<int>>();
  // Results are read through the shared vector that the lambdas keep alive.
  std::vector<int>& calls = *calls_kept;
  AddPostParseFunction([calls_kept] { calls_kept->push_back(gLevelCount); });
  AddPostParseFunction([calls_kept] { calls_kept->push_back(-1); });
  // With a start of 1, the first argument after the program name is passed over and kept, so only
  // --levelcount=2 is parsed. The post-parse functions then run in registration order and see 2.
  SetFlagArgStart(1);
  ArgList args({"prog", "--levelcount=1", "--levelcount=2", "map"});
  ParseFlags(&args.argc, &args.argv);
  EXPECT_EQ(args.Remaining(), std::vector<std::string>({"prog", "--levelcount=1", "map"}));
  EXPECT_EQ(gLevelCount, 2);
  EXPECT_EQ(calls, std::vector<int>({2, -1}));
}

TEST_F(FlagsTest, ALaterDeclarationReplacesTheFlag) {
  // Every later parse writes the flag's default through these.
  static int replacement = 0;
  static int set_by = 0;
  AddIntFlag("GAMMA", &replacement, &set_by, 5, "Replaces the float flag");
  ArgList args({"prog", "--gamma=9"});
  ParseFlags(&args.argc, &args.argv);
  EXPECT_EQ(replacement, 9);
  EXPECT_EQ(set_by, 2);
}

TEST_F(FlagsTest, MalformedAssignmentsStopTheEngine) {
  // The bool check accepts either no value or exactly 'true' or 'false' after '='.
  const std::string kBoolValueFailure =
      CheckFailure("args.cpp", "!eq || string(eq) == \"true\" || string(eq) == \"false\"");
  // A 'no' prefix is only for bool flags without a value, and other flags need '=value'. An
  // unknown name, including the empty name left by '--no' and '--', stops the engine.
  struct Case {
    const char* settings;  // null: the assignment comes from the command line
    const char* assignment;
    std::string message;
  } cases[] = {
      {nullptr, "--bogus",
       "Invalid commandline argument bogus\n.*\\(see --help for every flag\\)\n.*" + CheckFailure("args.cpp", "0")},
      {nullptr, "--nobogus=3", "Invalid commandline argument bogus=3\n"},
      {nullptr, "--no", "Invalid commandline argument \n"},
      {nullptr, "--", "Invalid commandline argument \n"},
      {nullptr, "--report=yes", kBoolValueFailure},
      {nullptr, "--noreport=false", CheckFailure("args.cpp", "!eq || !isBoolNo")},
      {nullptr, "--levelcount", CheckFailure("args.cpp", "!isBoolNo && eq")},
      {nullptr, "--nolevelcount=3", CheckFailure("args.cpp", "!isBoolNo && eq")},
      {nullptr, "--playername", CheckFailure("args.cpp", "!isBoolNo && eq")},
      {nullptr, "--gamma", CheckFailure("args.cpp", "!isBoolNo && eq")},
      {"report = false\n", nullptr, kBoolValueFailure},
      // Names keep only their letters, so this names the int flag, without a value.
      {"level count 3\n", nullptr, CheckFailure("args.cpp", "!isBoolNo && eq")},
      {"report=true\nbogus # a comment\n", nullptr, "Invalid commandline argument bogus\n"},
  };
  // Each assignment runs in a death-test child process, so the exit and any flag it set stay out
  // of this process.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment ? c.assignment : c.settings);
    // 'noreport' comes first in the settings so that reporting is already off when the bad line
    // fails.
    if (c.settings) UseSettings(std::string("noreport\n") + c.settings);
    // "--noreport" first keeps the crash from writing a dump.
    EXPECT_EXIT(
        {
          ArgList args({"prog", "--noreport", c.assignment ? c.assignment : "--noreport"});
          ParseFlags(&args.argc, &args.argv);
        },
        ExitedWithCode(1), c.message);
  }
}

// The preview sets what a parse would set, consumes nothing and passes over what the parse would stop at.
TEST_F(FlagsTest, PreviewAppliesWhatItCanAndConsumesNothing) {
  // An unknown name sits between two good lines; the preview skips it and still applies
  // playername.
  UseSettings("levelcount=4\nbogus\nplayername=ann\n");
  ArgList args({"prog", "--noreport", "--fullscreen", "--report=yes", "--gamma", "--level_count=9", "level1"});
  // argc and argv are passed by value, so nothing can be removed: the count stays 7 and
  // --fullscreen keeps its place.
  PreviewFlags(args.argc, args.argv);
  EXPECT_TRUE(gFullscreen);
  EXPECT_EQ(gFullscreenSetBy, 2);
  EXPECT_EQ(gLevelCount, 9);
  EXPECT_EQ(gPlayerName, "ann");
  EXPECT_FLOAT_EQ(gGamma, 2.2f);  // no value: skipped, the default stays
  EXPECT_FALSE(gFlagReport);       // "yes" is no bool: skipped, "--noreport" stands
  EXPECT_EQ(args.argc, 7);
  EXPECT_EQ(args.Remaining()[2], "--fullscreen");
}

TEST(FlagTable, DescribesEveryFlagWithTypeDefaultAndHelp) {
  std::map<std::string, FlagDescription> table;
  // The table is keyed by declared name so the cases can look flags up in any order, the engine's
  // own report and addr2line among them. String defaults come back in quotes.
  for (const FlagDescription& d : DescribeFlags()) table[d.name] = d;
  struct Case {
    const char* name;
    const char* type;
    const char* default_value;
    const char* help;
  } cases[] = {
      {"Full_Screen", "bool", "false", "Open a full-screen window"},
      {"level-count", "int", "7", "Levels to play"},
      {"music_volume", "float", "0.75", "Music volume"},
      {"PlayerName", "string", "\"nobody\"", "Name on the score board"},
      {"report", "bool", "true", "Attempt to report errors"},
      {"addr2line", "bool", "false", "Call addr2line for stack traces"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(table.count(c.name), 1u) << c.name;
    const FlagDescription& d = table[c.name];
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.default_value, c.default_value);
    EXPECT_EQ(d.help, c.help);
  }
}

// Initters run by priority and, within one priority, in registration order, which puts late 1
// before late 2.
TEST(EngineInitters, RunByPriorityThenRegistrationOrder) {
  std::vector<std::string> order;
  std::string path_seen_before_parsing;
  int argc_seen_after_parsing = 0;
  AddEngineInitter([&](int*, char***) { order.push_back("late 1"); }, 50);
  AddEngineInitter(
      [&](int*, char***) {
        order.push_back("early");
        // At -50 this runs after the path detection that the test expects at -100, so the path is
        // already set.
        path_seen_before_parsing = GetExecutablePath();
      },
      -50);
  AddEngineInitter(
      [&](int* argc, char***) {
        order.push_back("late 2");
        // At 50 this sees argc after parsing has removed --noreport, giving 2.
        argc_seen_after_parsing = *argc;
      },
      50);
  AddEngineInitter([&](int*, char***) { order.push_back("with the parser"); }, 0);

  ArgList args({"prog", "--noreport", "level1"});
  RunEngineInitters(&args.argc, &args.argv);
  EXPECT_EQ(order, std::vector<std::string>({"early", "with the parser", "late 1", "late 2"}));
  EXPECT_FALSE(path_seen_before_parsing.empty());  // the path detection ran at -100
  EXPECT_EQ(argc_seen_after_parsing, 2);
  EXPECT_EQ(args.Remaining(), std::vector<std::string>({"prog", "level1"}));
}

TEST(EngineInittersDeathTest, EmptyFunctionIsAFatalError) {
  // The null initter is registered only inside the death-test child, so later tests in this
  // process never run it.
  EXPECT_EXIT(
      {
        AddEngineInitter(nullptr, 10);
        ArgList args({"prog", "--noreport"});
        RunEngineInitters(&args.argc, &args.argv);
      },
      ExitedWithCode(1), "FATAL EXPLOSION OF FAILURE: call to empty boost::function");
}

}  // namespace
