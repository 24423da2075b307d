// Formatting, the log's hooks and line order, assertions and the fatal-error path.
#include "Vell/Base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> gLines;

// Logging configuration is closed after the first line, so one environment installs the sink for all tests.
class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Each death test starts from a fresh process, where logging has not started yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LogToFunction([](const std::string& line) { gLines.push_back(line); }, false);
  }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

TEST(Format, ShortAndLongTextsAreWhole) {
  EXPECT_EQ(Format("%d-%s", 42, "x"), "42-x");
  for (int length : {1023, 1024, 5000}) {
    std::string long_text(length, 'a');
    EXPECT_EQ(Format("%s!", long_text.c_str()), long_text + "!") << length;
  }
}

TEST(Log, DefaultFormatterCutsPathsAtEitherSeparator) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"plain.cpp", "[plain.cpp:7] hi\n"},
      {"/a/b/unix.cpp", "[unix.cpp:7] hi\n"},
      {"c:\\x\\win.cpp", "[win.cpp:7] hi\n"},
      {"/mixed/dir\\both.cpp", "[both.cpp:7] hi\n"},
      {"c:\\mixed\\dir/last.cpp", "[last.cpp:7] hi\n"},
  };
  for (const Case& c : cases) {
    gLines.clear();
    Log(c.file, 7, "hi");
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], c.expected);
  }
}

TEST(Log, LogfFormatsAndLongMessagesArriveWhole) {
  gLines.clear();
  std::string long_text(3000, 'z');
  LOGF("%s", long_text.c_str());
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_NE(gLines[0].find(long_text + "\n"), std::string::npos);
  EXPECT_EQ(gLines[0].find("[Base_test.cpp:"), 0u);
}

TEST(Log, FormatterHookHonoursOnlyIfDefault) {
  auto mine = [](const char* file, int line, const std::string& message) {
    return Format("mine %s %d %s\n", file, line, message.c_str());
  };
  auto library = [](const char*, int, const std::string&) { return std::string("library\n"); };

  SetLogFormatter(mine, false);
  SetLogFormatter(library, true);  // an application's choice stays
  gLines.clear();
  Log("f.cpp", 1, "m");
  EXPECT_EQ(gLines.back(), "mine f.cpp 1 m\n");

  SetLogFormatter(library, false);  // without the flag it always replaces
  Log("f.cpp", 1, "m");
  EXPECT_EQ(gLines.back(), "library\n");

  // Reinstalling the default makes room for a library default again.
  SetLogFormatter(DefaultLogFormatter, false);
  SetLogFormatter(library, true);
  Log("f.cpp", 1, "m");
  EXPECT_EQ(gLines.back(), "library\n");
  SetLogFormatter(DefaultLogFormatter, false);
}

TEST(LogDeathTest, ConfigurationAfterFirstLineIsRefused) {
  Log("f.cpp", 1, "started");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the default handler prints on stdout
        LogToFile("x.log", true);
      }, ::testing::ExitedWithCode(255),
              "Assertion failed on line #[0-9]+ of file .*Base.cpp:\n\ngLoggingStarted == false.");
}

TEST(LogDeathTest, FirstLineWritesBannerAndFileThenEchoes) {
  // A fresh process: the banner goes to the file and to stderr, never to the callback.
  const std::string path = ::testing::TempDir() + "base_log.txt";
  EXPECT_EXIT(
      {
        std::vector<std::string> seen;
        LogToFile(path, true);
        LogToFunction([&](const std::string& line) { seen.push_back(line); }, true);
        Log("dir/file.cpp", 12, "first");
        exit(seen.size() == 1 && seen[0] == "[file.cpp:12] first\n" ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "Program started at: .*\n\\[file.cpp:12\\] first");
  FILE* file = fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[256] = {};
  std::string contents(buffer, fread(buffer, 1, sizeof(buffer) - 1, file));
  fclose(file);
  EXPECT_EQ(contents.find("Program started at: "), 0u);
  EXPECT_NE(contents.find("\n[file.cpp:12] first\n"), std::string::npos);
}

TEST(LogDeathTest, UnopenableLogFileIsFatal) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        LogToFile("/nonexistent-dir/x/log.txt", false);
        Log("f.cpp", 1, "x");
      },
      ::testing::ExitedWithCode(255), "gLogFile != 0");
}

TEST(FatalDeathTest, DefaultHandlerPrintsToStdoutAndExitsMinusOne) {
  EXPECT_EXIT(
      {
        // Route stdout into stderr so the death test can see it.
        dup2(2, 1);
        FatalErrorF("bad %d", 7);
      },
      ::testing::ExitedWithCode(255), "bad 7");
}

TEST(FatalDeathTest, AssertNamesLineFileAndCondition) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        int value = 1;
        ASSERT(value == 2);
      },
      ::testing::ExitedWithCode(255), "Assertion failed on line #[0-9]+ of file .*Base_test.cpp:\n\nvalue == 2.");
}

TEST(FatalDeathTest, InstalledHandlerRunsThenProcessExits) {
  EXPECT_EXIT(
      {
        SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "handled <%s>\n", message.c_str()); },
                             false);
        SetFatalErrorHandler([](const std::string&) { fprintf(stderr, "library\n"); }, true);
        FatalError("boom");
      },
      ::testing::ExitedWithCode(255), "handled <boom>");
}

}  // namespace
