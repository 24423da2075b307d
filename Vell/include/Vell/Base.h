// Base: formatting, the log, assertions and the fatal-error path.
// Everything here works before any window, clock or system object exists; how a line looks, where it goes
// and what a fatal error shows are hooks that higher layers install.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#if defined(__GNUC__)
#define VELL_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define VELL_PRINTF(fmt_index, first_arg)
#endif

// printf-style formatting into a string of any length.
std::string Format(const char* fmt, ...) VELL_PRINTF(1, 2);
std::string FormatV(const char* fmt, va_list args);

using LogCallback = std::function<void(const std::string& line)>;
using LogFormatter = std::function<std::string(const char* file, int line, const std::string& message)>;
using FatalErrorHandler = std::function<void(const std::string& message)>;

// Configuration; only allowed before the first line is logged.
void LogToFile(const std::string& file_name, bool echo_to_stderr);
void LogToFunction(LogCallback callback, bool echo_to_stderr);

// Hooks. With only_if_default set, an earlier non-default choice is kept.
void SetLogFormatter(LogFormatter formatter, bool only_if_default);
void SetFatalErrorHandler(FatalErrorHandler handler, bool only_if_default);

std::string DefaultLogFormatter(const char* file, int line, const std::string& message);
void DefaultFatalErrorHandler(const std::string& message);

// Logs one message; file is the caller's source path, unshortened.
void Log(const char* file, int line, const std::string& message);

[[noreturn]] void FatalError(const std::string& message);
[[noreturn]] void FatalErrorF(const char* fmt, ...) VELL_PRINTF(1, 2);

// Called by the engine's failure checks right before they abort; a place for a breakpoint.
void FailureHook();

#define LOGF(...) ::Log(__FILE__, __LINE__, ::Format(__VA_ARGS__))

// Active in every build.
#define ASSERT(condition)                                                                          \
  do {                                                                                             \
    if (!(condition))                                                                              \
      ::FatalError(::Format("Assertion failed on line #%d of file %s:\n\n%s.", __LINE__, __FILE__, \
                            #condition));                                                          \
  } while (0)
