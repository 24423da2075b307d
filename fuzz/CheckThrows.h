// For fuzz targets of engine code whose malformed input ends in a failed check: the check throws instead of
// running the crash path, so the target sees the refusal and goes on with the next input.
#pragma once

#include <string>
#include <vector>

#include "debug.h"

struct CheckFailure {};

[[noreturn]] void Crash(const char*, int) { throw CheckFailure(); }
[[noreturn]] void CheckFailed(const char*, int, const char*, const std::vector<std::string>&) { throw CheckFailure(); }
