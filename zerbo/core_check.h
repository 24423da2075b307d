// core_check: a stand-in for the crash module's CHECK, used by the Lua host until that module is wired in.
// It logs the same lines ("Error at %s:%d - %s\n", then any extra lines such as a Lua error message) and ends
// the process through the library's FatalError instead of Crash.
#pragma once

#include <string>
#include <vector>

[[noreturn]] void HostCheckFailed(const char* file, int line, const char* text,
                                  const std::vector<std::string>& extra_lines = {});

#define HOST_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) HostCheckFailed(__FILE__, __LINE__, #condition); \
  } while (0)

// An unconditional failure with the text "0" followed by extra log lines.
#define HOST_FAIL(...) HostCheckFailed(__FILE__, __LINE__, "0", {__VA_ARGS__})
