// The executable's path and size, XDG configuration and desktop directories, temporary files, and starting
// programs without a shell.
#include "os.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "host_test_support.h"

namespace {

using namespace host_test;
using ::testing::ExitedWithCode;

// The logging environment is registered during static initialisation, so it is set up before any
// test in this binary runs; gtest takes ownership of the object.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineLoggingEnvironment);

// Gives true only when stat succeeds and the path is a directory, so a missing path and a regular
// file both give false.
bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The cases trace the lookup order. A link that exists is followed to its target. Without one,
// argv0 is used when that file exists, and otherwise argv0 with ".exe" appended, even when neither
// file exists, as the last case shows.
TEST(ExecutablePath, SearchOrder) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/game", "binary");
  WriteFile(dir + "/prog.exe", "binary");
  // The link points at "game" while argv0 names "prog", so the first case can pass only by
  // following the link.
  ASSERT_EQ(symlink((dir + "/game").c_str(), (dir + "/link").c_str()), 0);
  struct Case {
    std::string link, argv0, expected;
  } cases[] = {
      {dir + "/link", dir + "/prog", dir + "/game"},  // the link's target, not the link
      {dir + "/nolink", dir + "/game", dir + "/game"},
      {dir + "/nolink", dir + "/prog", dir + "/prog.exe"},
      {dir + "/nolink", dir + "/nothing", dir + "/nothing.exe"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindExecutablePath(c.link, c.argv0), c.expected) << c.link << " " << c.argv0;
}

// argv[0] names no file here, and the expected path is realpath of /proc/self/exe, so detection
// has to reach the running binary with its links resolved. The size is checked against stat of
// that same file.
TEST(ExecutablePath, DetectionFindsThisProgramAndItsSize) {
  ArgList args({"not-a-path"});
  DetectExecutablePath(&args.argc, &args.argv);
  char self[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
  EXPECT_EQ(GetExecutablePath(), self);
  struct stat info;
  ASSERT_EQ(stat(self, &info), 0);
  EXPECT_EQ(GetExecutableSize(), info.st_size);
}

// Each call runs in a child process that must exit with code 1 and a check message from os.cpp. An
// empty argument list fails the argc check, and asking for the size without a detected path fails
// the check on the stored name.
TEST(ExecutablePathDeathTest, NeedsArgumentsAndADetectedPath) {
  EXPECT_EXIT(
      {
        ArgList args({});
        DetectExecutablePath(&args.argc, &args.argv);
      },
      ExitedWithCode(1), CheckFailure("os.cpp", "*argc >= 1"));
  EXPECT_EXIT(GetExecutableSize(), ExitedWithCode(1), CheckFailure("os.cpp", "loc_exename.size()"));
}

// Tests change the environment; each test case runs in its own process.
class XdgTest : public ::testing::Test {
 protected:
  // HOME points at a fresh, empty directory and both XDG variables are cleared, so each test
  // starts from the fallback paths.
  void SetUp() override {
    home_ = MakeTempDir();
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DESKTOP_DIR");
  }
  std::string home_;
};

// Only an absolute XDG_CONFIG_HOME is used. Unset, empty and relative values all fall back to
// HOME/.config, and every expected result ends in '/'.
TEST_F(XdgTest, ConfigDirectoryFollowsXdgConfigHome) {
  struct Case {
    const char* config_home;  // null: unset
    std::string expected;
  } cases[] = {
      {nullptr, home_ + "/.config/Ovrel Tamsk/"},
      {"", home_ + "/.config/Ovrel Tamsk/"},
      {"relative/dir", home_ + "/.config/Ovrel Tamsk/"},  // XDG ignores relative paths
      {"/srv/conf", "/srv/conf/Ovrel Tamsk/"},
  };
  for (const Case& c : cases) {
    if (c.config_home)
      setenv("XDG_CONFIG_HOME", c.config_home, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    // The trace prints "(unset)" for the null case because streaming a null char pointer is
    // undefined.
    EXPECT_EQ(GetConfigDirectory(), c.expected) << (c.config_home ? c.config_home : "(unset)");
  }
  // The delimiter is the same '/' that ends the expected configuration paths.
  EXPECT_EQ(GetDirectoryDelimiter(), "/");
}

// When user-dirs.dirs holds a valid entry, it wins over XDG_DESKTOP_DIR. Commented lines and other
// keys are ignored, and the last of two entries wins. A trailing slash is dropped from both
// sources. Relative values and "$HOMEWORK" fall back to HOME/Desktop, and escaped quotes come back
// unescaped.
TEST_F(XdgTest, DesktopDirectoryFromUserDirs) {
  const std::string config = home_ + "/conf";
  // The directory must exist for WriteFile to put user-dirs.dirs in it, and XDG_CONFIG_HOME points
  // the lookup there.
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  struct Case {
    const char* user_dirs;  // null: no file
    const char* environment;
    std::string expected;
  } cases[] = {
      {nullptr, nullptr, home_ + "/Desktop"},
      {nullptr, "/env/desk/", "/env/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/env/desk", home_ + "/Schreibtisch"},
      {"# XDG_DESKTOP_DIR=\"/commented\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", nullptr, home_ + "/Desktop"},
      {"  XDG_DESKTOP_DIR=\"/data/my desk/\"\n", nullptr, "/data/my desk"},
      {"XDG_DESKTOP_DIR=\"/first\"\nXDG_DESKTOP_DIR=\"/second\"\n", nullptr, "/second"},
      {"XDG_DESKTOP_DIR=\"relative\"\n", nullptr, home_ + "/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEWORK\"\n", nullptr, home_ + "/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"\n", nullptr, home_ + "/with \"quote\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_dirs ? c.user_dirs : "(no file)");
    // The cases share one directory, so a null case has to remove the file an earlier case wrote.
    if (c.user_dirs)
      WriteFile(config + "/user-dirs.dirs", c.user_dirs);
    else
      unlink((config + "/user-dirs.dirs").c_str());
    if (c.environment)
      setenv("XDG_DESKTOP_DIR", c.environment, 1);
    else
      unsetenv("XDG_DESKTOP_DIR");
    EXPECT_EQ(GetDesktopDirectory(), c.expected);
  }
}

TEST_F(XdgTest, MakeConfigDirectoryCreatesEveryLevelAndRepeatsSilently) {
  const std::string config_home = home_ + "/deep/er/config";
  setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
  // A single call creates all of deep/er/config plus the application directory below it.
  MakeConfigDirectory();
  EXPECT_TRUE(IsDirectory(config_home + "/Ovrel Tamsk"));
  // A file placed in the directory must survive the second call, so repeating the call neither
  // fails nor clears the directory.
  WriteFile(GetConfigDirectory() + "keep", "saved");
  MakeConfigDirectory();
  EXPECT_EQ(ReadFile(GetConfigDirectory() + "keep"), "saved");

  // A file in the way only means the directory is not there afterwards.
  setenv("XDG_CONFIG_HOME", (GetConfigDirectory() + "keep").c_str(), 1);
  // XDG_CONFIG_HOME now names a regular file, so nothing can be created below it. The call returns
  // without stopping the test, and the directory stays absent.
  MakeConfigDirectory();
  EXPECT_FALSE(IsDirectory(GetConfigDirectory()));
}

TEST(TempFiles, NewEmptyDndFilesInTmpdir) {
  const std::string dir = MakeTempDir();
  setenv("TMPDIR", dir.c_str(), 1);
  // Each call creates the file, not just a name, which is why stat below finds it with size zero.
  const std::string first = MakeTempFileName();
  const std::string second = MakeTempFileName();
  // rfind from position 0 tests a prefix: it gives 0 only when the name starts with dir + "/dnd".
  EXPECT_EQ(first.rfind(dir + "/dnd", 0), 0u) << first;
  EXPECT_NE(first, second);
  struct stat info;
  ASSERT_EQ(stat(first.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);

  // When TMPDIR cannot hold a file, the result is an empty string.
  setenv("TMPDIR", "/nonexistent/os_test", 1);
  EXPECT_EQ(MakeTempFileName(), "");
  unsetenv("TMPDIR");
  // With TMPDIR unset, the temporary directory falls back to /tmp.
  EXPECT_EQ(GetTempDirectory(), "/tmp");
}

TEST(Programs, ArgumentsArriveUntouchedWithoutAShell) {
  const std::string dir = MakeTempDir();
  const std::string out = dir + "/out.txt";
  // Spaces, quotes, "$HOME", a command separator and an empty argument all reach printf as
  // written, with no expansion. Each is printed followed by "|", so the empty argument shows as
  // "||".
  EXPECT_EQ(RunProgramToFile("printf", {"%s|", "a b", "\"q\"", "$HOME", "; rm -rf x", ""}, out), 0);
  EXPECT_EQ(ReadFile(out), "a b|\"q\"|$HOME|; rm -rf x||");
  // The program's own exit code is returned, and the output it wrote before exiting stays in the
  // file.
  EXPECT_EQ(RunProgramToFile("sh", {"-c", "echo partial; exit 3"}, out), 3);
  EXPECT_EQ(ReadFile(out), "partial\n");
  // -1 is returned both for a program that cannot be started and for an output file that cannot be
  // opened.
  EXPECT_EQ(RunProgramToFile("no-such-program-anywhere", {}, out), -1);
  EXPECT_EQ(RunProgramToFile("true", {}, dir + "/missing/out.txt"), -1);

  // A failed start gives a nonzero result. A successful start gives 0 without waiting for the
  // program, which is why the marker is polled below.
  EXPECT_NE(StartProgram("no-such-program-anywhere", {}), 0);
  const std::string marker = dir + "/started";
  EXPECT_EQ(StartProgram("touch", {marker}), 0);
  // Polls up to 500 times at 10 ms each, about five seconds, for touch to create the marker.
  for (int i = 0; i < 500 && access(marker.c_str(), F_OK) != 0; i++) usleep(10000);
  EXPECT_EQ(access(marker.c_str(), F_OK), 0);
}

}  // namespace
