// The crash path: CHECK, the log sink and history, the debug stack, dumps, and whole crashes of real
// processes (tests/helpers/crash_check and crash_null) with a stand-in reporter first on PATH.
#include "debug.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "args.h"
#include "host_test_support.h"

namespace {

using ::testing::ExitedWithCode;

using namespace host_test;

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineLoggingEnvironment);

std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// Keeps the sink's copy on stderr out of the test output while thousands of lines go through it.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    close(null_fd);
  }
  ~QuietStderr() {
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(LogHistory, KeepsTheLastTenThousandLines) {
  QuietStderr quiet;
  for (int i = 0; i < 10005; i++) EngineLogSink(Format("line %d\n", i));
  const std::deque<std::string>& history = GetLogHistory();
  ASSERT_EQ(history.size(), kLogHistoryLines);
  EXPECT_EQ(history.front(), "line 5\n");
  EXPECT_EQ(history.back(), "line 10004\n");
}

TEST(DebugDump, HoldsEachHistoryLineOnceWithOneNewline) {
  const std::string tmp = MakeTempDir();
  setenv("TMPDIR", tmp.c_str(), 1);
  const char* endings[] = {"", "\n", "\n\n\n"};
  {
    QuietStderr quiet;
    for (size_t i = 0; i < kLogHistoryLines; i++) EngineLogSink(Format("entry %zu%s", i, endings[i % 3]));
  }
  const std::string dump = WriteDebugDump();
  ASSERT_EQ(dump.rfind(tmp + "/dnd", 0), 0u) << dump;
  const std::vector<std::string> lines = SplitLines(ReadFile(dump));
  ASSERT_EQ(lines.size(), kLogHistoryLines);
  for (size_t i = 0; i < kLogHistoryLines; i++) ASSERT_EQ(lines[i], Format("entry %zu", i));
  EXPECT_EQ(ReadFile(dump).back(), '\n');

  // A second dump is a new file, not an overwrite.
  EXPECT_NE(WriteDebugDump(), dump);
}

TEST(DebugDump, UnwritableTemporaryDirectoryGivesNoName) {
  const char* old = getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent/debug_test", 1);
  EXPECT_EQ(WriteDebugDump(), "");
  // The tests after this one in the same process write temporary files too.
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(CheckDeathTest, FailureLogsConditionAndExitsWithOne) {
  EXPECT_EXIT(CHECK(2 + 2 == 5), ExitedWithCode(1), "Error at .*debug_test.cpp:[0-9]+ - 2 \\+ 2 == 5");
  EXPECT_EXIT(
      {
        StackString outer("outer entry");
        StackString inner("inner entry");
        CHECK(0);
      },
      ExitedWithCode(1), "Stack entry:.*inner entry.*Stack entry:.*outer entry.*End of stack");
}

TEST(CheckDeathTest, FatalErrorBecomesACrash) {
  EXPECT_EXIT(FatalError("no more doors"), ExitedWithCode(1),
              "FATAL EXPLOSION OF FAILURE: no more doors.*Error at .*debug.cpp:[0-9]+ - 0");
}

TEST(CheckDeathTest, StackEntriesMustEndInReverseOrder) {
  EXPECT_EXIT(
      {
        auto* first = new StackString("first");
        new StackString("second");
        delete first;
      },
      ExitedWithCode(1), "Error at .*debug.cpp:[0-9]+ - dbgstack.back\\(\\) == this");
}

class FailingPrinter : public StackPrinter {
 public:
  void Print() const override { CHECK(1 == 2); }
};

TEST(CheckDeathTest, FailureWhileCrashingTerminatesAbruptly) {
  EXPECT_EXIT(
      {
        FailingPrinter printer;
        CHECK(0);
      },
      ExitedWithCode(1), "1 == 2.*Error in crash handling somewhere, terminating extremely abruptly");
}

// ---- Whole crashes of helper programs ----

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string err;
};

// Each test gets its own temporary directory (the dump goes there), bin directory (first on PATH, holding
// the stand-in reporter) and working directory (addr2line's transient files go there).
class CrashProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir();
    tmp_ = root_ + "/tmp";
    bin_ = root_ + "/bin";
    work_ = root_ + "/work";
    for (const std::string& dir : {tmp_, bin_, work_}) ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    reporter_args_ = root_ + "/reporter_args";
    // Written whole and renamed, so the test never reads a half-written list.
    std::ofstream script(bin_ + "/reporter");
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << reporter_args_ << ".part'\n"
           << "/bin/mv '" << reporter_args_ << ".part' '" << reporter_args_ << "'\n";
    script.close();
    chmod((bin_ + "/reporter").c_str(), 0755);
    path_ = bin_ + ":" + getenv("PATH");
  }

  ProcessResult Run(const std::string& helper, const std::vector<std::string>& args) {
    const std::string program = std::string(ZERBO_TEST_HELPERS) + "/" + helper;
    const std::string err_file = root_ + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(126);
      setenv("TMPDIR", tmp_.c_str(), 1);
      setenv("PATH", path_.c_str(), 1);
      // The engine's handlers take the crash signals, not AddressSanitizer's.
      setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0", 1);
      const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      close(fd);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProcessResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(err_file);
    return result;
  }

  // The reporter is not waited for by the crashing process; give it time to write.
  std::vector<std::string> WaitForReporterArgs() {
    for (int i = 0; i < 500 && access(reporter_args_.c_str(), F_OK) != 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return SplitLines(ReadFile(reporter_args_));
  }

  static std::vector<std::string> TraceLines(const std::string& err) {
    std::vector<std::string> trace;
    bool in_trace = false;
    for (const std::string& line : SplitLines(err)) {
      if (line.find("End of stack") != std::string::npos) {
        in_trace = true;
      } else if (in_trace && !line.empty()) {
        if (line.find("]   ") == std::string::npos) break;
        trace.push_back(line.substr(line.find("]   ") + 4));
      }
    }
    return trace;
  }

  std::string root_, tmp_, bin_, work_, path_, reporter_args_;
};

TEST_F(CrashProcessTest, FailedCheckLogsStackAndTraceDumpsHistoryAndStartsReporter) {
  const int kFiller = 10050;
  const ProcessResult result = Run("crash_check", {"check", std::to_string(kFiller)});
  EXPECT_EQ(result.exit_code, 1);

  std::vector<std::string> error;
  ASSERT_TRUE(RegexSearch(result.err, "Error at (.*crash_check\\.cpp):([0-9]+) - doors == 3", &error))
      << result.err.substr(result.err.size() > 3000 ? result.err.size() - 3000 : 0);
  EXPECT_NE(result.err.find("Stack entry:\n\n[debug.cpp:"), std::string::npos);
  const size_t inner = result.err.find("  reading block \"door\"");
  const size_t outer = result.err.find("  loading level 3");
  ASSERT_NE(inner, std::string::npos);
  ASSERT_NE(outer, std::string::npos);
  EXPECT_LT(inner, outer);
  const std::vector<std::string> trace = TraceLines(result.err);
  ASSERT_GE(trace.size(), 3u);
  for (const std::string& line : trace) EXPECT_TRUE(RegexSearch(line, "^[0-9a-f]{16}$")) << line;

  std::vector<std::string> wrote;
  size_t wrote_at = 0;
  ASSERT_TRUE(RegexSearch(result.err, "Wrote debug dump to (.*)\n", &wrote, &wrote_at));
  const std::string dump = wrote[1];
  EXPECT_EQ(dump.rfind(tmp_ + "/dnd", 0), 0u) << dump;

  // The dump holds exactly the last 10000 lines logged before it was written: the tail of the filler and
  // the whole crash report. Every log line also went to stderr, where messages ending in "\n" leave an
  // empty line.
  const std::vector<std::string> dumped = SplitLines(ReadFile(dump));
  ASSERT_EQ(dumped.size(), kLogHistoryLines);
  std::vector<std::string> logged;
  const size_t wrote_line = result.err.rfind('\n', wrote_at);
  for (const std::string& line : SplitLines(result.err.substr(0, wrote_line)))
    if (!line.empty()) logged.push_back(line);
  ASSERT_GT(logged.size(), kLogHistoryLines);
  EXPECT_TRUE(std::equal(dumped.begin(), dumped.end(), logged.end() - kLogHistoryLines));
  EXPECT_NE(dumped.front().find("filler"), std::string::npos);
  EXPECT_NE(dumped[dumped.size() - 2].find("]   "), std::string::npos);  // the last trace line
  EXPECT_TRUE(RegexSearch(dumped.back(), "^\\[debug\\.cpp:[0-9]+\\] $"));  // the empty one
  EXPECT_NE(result.err.find("] reporter\n"), std::string::npos);

  struct stat helper;
  ASSERT_EQ(stat((std::string(ZERBO_TEST_HELPERS) + "/crash_check").c_str(), &helper), 0);
  const std::vector<std::string> expected = {
      "ovrel", dump, "ovrel-1.1-cygwin", error[1], error[2], std::to_string(helper.st_size)};
  EXPECT_EQ(WaitForReporterArgs(), expected);
  // The helper is compiled as this file is, so its __FILE__ has the same form (absolute, or relative to the build
  // folder when ccache rewrites paths under its base_dir).
  std::string expected_file = __FILE__;
  expected_file.replace(expected_file.rfind("debug_test.cpp"), std::string("debug_test.cpp").size(),
                        "helpers/crash_check.cpp");
  EXPECT_EQ(error[1], expected_file);
}

TEST_F(CrashProcessTest, NullPointerWriteCrashesWithTraceFromTheFault) {
  const ProcessResult result = Run("crash_null", {});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(RegexSearch(result.err, "Error at .*debug_911_on\\.cpp:[0-9]+ - 0\n+[^\n]*\\] crash signal SIGSEGV \\("))
      << result.err;
  EXPECT_GE(TraceLines(result.err).size(), 2u);
  EXPECT_NE(result.err.find("Wrote debug dump to " + tmp_ + "/dnd"), std::string::npos);
  const std::vector<std::string> args = WaitForReporterArgs();
  ASSERT_EQ(args.size(), 6u);
  EXPECT_NE(args[3].find("debug_911_on.cpp"), std::string::npos);
}

TEST_F(CrashProcessTest, Addr2lineNamesFunctionsAndLines) {
  const ProcessResult check = Run("crash_check", {"--addr2line", "--noreport", "check"});
  EXPECT_EQ(check.exit_code, 1);
  const std::vector<std::string> trace = TraceLines(check.err);
  ASSERT_FALSE(trace.empty()) << check.err;
  std::string joined;
  for (const std::string& line : trace) joined += line + "\n";
  EXPECT_TRUE(RegexSearch(joined, "debug\\.cpp:[0-9]+ - Crash\\(char const\\*, int\\)"))
      << joined;
  EXPECT_TRUE(RegexSearch(joined, "crash_check\\.cpp:[0-9]+.* - .*FailInsideLevelLoader"))
      << joined;
  EXPECT_TRUE(RegexSearch(joined, "crash_check\\.cpp:[0-9]+.* - main\n")) << joined;
  EXPECT_TRUE(ListDirectory(work_).empty());  // the transient files are gone

  // From a signal, the trace starts at the faulting instruction.
  const ProcessResult null = Run("crash_null", {"--addr2line", "--noreport"});
  EXPECT_EQ(null.exit_code, 1);
  const std::vector<std::string> null_trace = TraceLines(null.err);
  ASSERT_FALSE(null_trace.empty()) << null.err;
  EXPECT_TRUE(RegexSearch(null_trace[0], "crash_null\\.cpp:[0-9]+.* - .*WriteThroughNull"))
      << null.err;
}

TEST_F(CrashProcessTest, NoReportWritesNoDumpAndStartsNothing) {
  const ProcessResult result = Run("crash_check", {"--noreport", "check", "20"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(TraceLines(result.err).empty());
  EXPECT_EQ(result.err.find("Wrote debug dump"), std::string::npos);
  EXPECT_EQ(result.err.find("] reporter\n"), std::string::npos);
  EXPECT_TRUE(ListDirectory(tmp_).empty());
  EXPECT_NE(access(reporter_args_.c_str(), F_OK), 0);
}

TEST_F(CrashProcessTest, FatalErrorAbortAndStackOverflowEndTheSameWay) {
  const ProcessResult fatal = Run("crash_check", {"--noreport", "fatal"});
  EXPECT_EQ(fatal.exit_code, 1);
  EXPECT_TRUE(RegexSearch(fatal.err, "FATAL EXPLOSION OF FAILURE: the door has no frame\n"
                                                      ".*Error at .*debug\\.cpp:[0-9]+ - 0"));
  const ProcessResult aborted = Run("crash_check", {"--noreport", "abort"});
  EXPECT_EQ(aborted.exit_code, 1);
  EXPECT_TRUE(
      RegexSearch(aborted.err, "Error at .*debug_911_on\\.cpp:[0-9]+ - 0\n+[^\n]*\\] crash signal SIGABRT \\("));
  EXPECT_NE(aborted.err.find("  reading block \"door\""), std::string::npos);
  // The handler runs on its own stack, so even an exhausted one is reported.
  const ProcessResult overflow = Run("crash_check", {"--noreport", "overflow"});
  EXPECT_EQ(overflow.exit_code, 1);
  EXPECT_TRUE(
      RegexSearch(overflow.err, "Error at .*debug_911_on\\.cpp:[0-9]+ - 0\n+[^\n]*\\] crash signal SIGSEGV \\("));
  EXPECT_FALSE(TraceLines(overflow.err).empty());
}

TEST_F(CrashProcessTest, MissingReporterIsACrashInsideCrashHandling) {
  path_ = root_ + "/empty";
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  const ProcessResult result = Run("crash_check", {"check"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(RegexSearch(result.err, "Wrote debug dump.*\n\n.*\\] reporter\n"));
  EXPECT_NE(result.err.find("Error in crash handling somewhere, terminating extremely abruptly"),
            std::string::npos)
      << result.err;
}

TEST_F(CrashProcessTest, MissingAddr2lineOnlyShortensTheTrace) {
  path_ = bin_;  // the reporter but no addr2line
  const ProcessResult result = Run("crash_check", {"--addr2line", "check"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Couldn't call addr2line"), std::string::npos);
  EXPECT_TRUE(TraceLines(result.err).empty());
  EXPECT_EQ(WaitForReporterArgs().size(), 6u);
}

}  // namespace
