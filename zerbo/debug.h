// debug: the engine's failure path. A failed CHECK (or a fatal error, or a crash signal) logs what failed,
// the debug stack and a native stack trace, writes the recent log to a dump file, starts the crash reporter
// and ends the process with exit code 1.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "Vell/Base.h"

// Active in every build. Never returns when the condition is false.
#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      LOGF("Error at %s:%d - %s\n", __FILE__, __LINE__, #condition);          \
      ::FailureHook();                                                        \
      ::Crash(__FILE__, __LINE__);                                            \
    }                                                                         \
  } while (0)

// Prints the debug stack and native trace, reports, and terminates with exit code 1.
[[noreturn]] void Crash(const char* file, int line);

// A failed check whose "Error at" line is followed by more lines (a Lua error message, a name), then Crash.
[[noreturn]] void CheckFailed(const char* file, int line, const char* text,
                              const std::vector<std::string>& extra_lines = {});
// The unconditional failure "0" with extra lines.
#define CHECK_FAILED(...) ::CheckFailed(__FILE__, __LINE__, "0", {__VA_ARGS__})

constexpr size_t kLogHistoryLines = 10000;

// The log callback: every line goes to stderr (the debugger output) and into the log history.
void EngineLogSink(const std::string& line);
// The fatal-error handler: logs the message and fails CHECK, so a fatal error is a crash with a trace.
[[noreturn]] void EngineFatalHandler(const std::string& message);
// Installs both into the library's logging; first thing in EngineMain, before anything logs.
void InstallEngineLogging();

// The last kLogHistoryLines lines the sink received, oldest first.
const std::deque<std::string>& GetLogHistory();
// Writes the log history into a new "dnd" file in the temporary directory, one line per entry; returns its
// name, or empty when it could not be written.
std::string WriteDebugDump();

// The crash flags.
extern bool gFlagReport;     // "report": write a dump and start the reporter
extern bool gFlagAddr2line;  // "addr2line": resolve trace addresses to functions and lines

// The context of the crash signal (a ucontext_t*), where the native trace then starts.
void SetCrashContext(void* context);

// A debug-stack entry: printed, innermost first, when the engine crashes while it lives. Entries must be
// destroyed in reverse order of creation, which scoped objects do by themselves.
class StackPrinter {
 public:
  StackPrinter();
  StackPrinter(const StackPrinter&) = delete;
  StackPrinter& operator=(const StackPrinter&) = delete;
  virtual ~StackPrinter();
  virtual void Print() const = 0;
};

class StackString : public StackPrinter {
 public:
  explicit StackString(const std::string& text) : text_(text) {}
  void Print() const override;

 private:
  std::string text_;
};
