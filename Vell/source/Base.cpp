// Base: formatting, the log, assertions and the fatal-error path. No locking: used from the main thread.
#include "Vell/Base.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

std::string gLogFileName;
bool gEchoToStderr = true;
LogCallback gLogCallback;
FILE* gLogFile = nullptr;
// Set by the first Log call. After that, LogToFile and LogToFunction assert, so the destinations
// are fixed once the banner is written.
bool gLoggingStarted = false;
// Taken during static initialisation so the banner shows when the process started.
const time_t gProgramStartTime = time(nullptr);

// Empty means the default; kept apart so "is the default installed" needs no function comparison.
LogFormatter gLogFormatter;
FatalErrorHandler gFatalErrorHandler;

// Returns a pointer into path just past its last '/' or '\\', so "src/a/b.cpp" gives "b.cpp". A
// path with no separator comes back whole.
const char* BaseName(const char* path) {
  const char* end = path;
  while (*end) ++end;
  while (end > path && end[-1] != '/' && end[-1] != '\\') --end;
  return end;
}

}  // namespace

// Formats into a 1024-byte stack buffer first and allocates only when vsnprintf reports more. The
// first pass uses a copy because a va_list cannot be walked twice. Example: a 1500-character
// result gets a 1501-byte vector, the extra byte for the terminator. A negative result yields an
// empty string.
std::string FormatV(const char* fmt, va_list args) {
  char buffer[1024];
  va_list copy;
  va_copy(copy, args);
  int needed = vsnprintf(buffer, sizeof(buffer), fmt, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  // needed excludes the terminator, so up to 1023 characters fit the stack buffer.
  if (needed <= (int)sizeof(buffer) - 1) return std::string(buffer, needed);
  std::vector<char> big(needed + 1);
  vsnprintf(big.data(), big.size(), fmt, args);
  return std::string(big.data(), needed);
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string result = FormatV(fmt, args);
  va_end(args);
  return result;
}

void LogToFile(const std::string& file_name, bool echo_to_stderr) {
  ASSERT(gLoggingStarted == false);
  gLogFileName = file_name;
  gEchoToStderr = echo_to_stderr;
}

void LogToFunction(LogCallback callback, bool echo_to_stderr) {
  ASSERT(gLoggingStarted == false);
  gLogCallback = std::move(callback);
  gEchoToStderr = echo_to_stderr;
}

// Installing the default function itself counts as "default" again.
template <typename Hook, typename Fn>
static void InstallHook(Hook& slot, Hook hook, Fn* default_fn, bool only_if_default) {
  // With only_if_default, any hook already in the slot is kept.
  if (only_if_default && slot) return;
  // Non-null only when the std::function holds a plain function pointer of exactly type Fn*, so a
  // lambda wrapping the default is stored as a custom hook.
  Fn* const* target = hook.template target<Fn*>();
  if (target && *target == default_fn) hook = nullptr;
  slot = std::move(hook);
}

void SetLogFormatter(LogFormatter formatter, bool only_if_default) {
  InstallHook(gLogFormatter, std::move(formatter), &DefaultLogFormatter, only_if_default);
}

void SetFatalErrorHandler(FatalErrorHandler handler, bool only_if_default) {
  InstallHook(gFatalErrorHandler, std::move(handler), &DefaultFatalErrorHandler, only_if_default);
}

std::string DefaultLogFormatter(const char* file, int line, const std::string& message) {
  return Format("[%s:%d] %s\n", file, line, message.c_str());
}

void DefaultFatalErrorHandler(const std::string& message) { puts(message.c_str()); }

// The first call opens the file with mode "wt", which truncates it, and writes the start banner
// before any message. The callback never receives the banner. Each message then goes to the file,
// stderr and the callback, in that order.
void Log(const char* file, int line, const std::string& message) {
  if (!gLoggingStarted) {
    if (!gLogFileName.empty()) {
      gLogFile = fopen(gLogFileName.c_str(), "wt");
      ASSERT(gLogFile != 0);
    }
    std::string banner = Format("Program started at: %s", ctime(&gProgramStartTime));
    if (gLogFile) fputs(banner.c_str(), gLogFile);
    if (gEchoToStderr) fputs(banner.c_str(), stderr);
    gLoggingStarted = true;
  }
  const char* base = BaseName(file);
  std::string text = gLogFormatter ? gLogFormatter(base, line, message) : DefaultLogFormatter(base, line, message);
  if (gLogFile) fputs(text.c_str(), gLogFile);
  if (gEchoToStderr) fputs(text.c_str(), stderr);
  if (gLogCallback) gLogCallback(text);
  fflush(gLogFile);  // with no file open this flushes every output stream, as intended
}

// Runs the installed handler or the default, then ends the process with exit(-1), even if the
// handler returns.
void FatalError(const std::string& message) {
  if (gFatalErrorHandler)
    gFatalErrorHandler(message);
  else
    DefaultFatalErrorHandler(message);
  exit(-1);
}

void FatalErrorF(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = FormatV(fmt, args);
  va_end(args);
  FatalError(message);
}

void FailureHook() {}
