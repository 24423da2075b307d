// util: the engine's string formatter and small conversion helpers offered to game code.
#pragma once

#include <cstdarg>
#include <string>

#include "Vell/Base.h"

// printf-style formatting of any length. Shares one buffer among callers and refuses (through CHECK) a call
// made while another is in progress; it detects concurrent use but does not lock.
std::string StringPrintf(const char* format, ...) VELL_PRINTF(1, 2);
std::string StringPrintfV(const char* format, va_list args);

// a mod b in 0 .. b-1, also for negative a.
int PositiveModulo(int a, int b);
// t * b + (1 - t) * a.
float LinearBlend(float a, float b, float t);

// The float's four bytes in memory order as eight lower-case hex digits, and back.
std::string rawstrFromFloat(float value);
float FloatFromRawstr(const std::string& x);

// The Roman numeral of rid + 1, for rid from 0 to 38.
std::string RomanNumeral(int rid);
// Two decimals at most, shortened to about four characters; whole numbers get "," between thousands.
std::string ShortNumberText(float value);
