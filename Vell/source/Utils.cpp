// Utils: the strict text conversions used by markup and data readers.
#include "Vell/Utils.h"

#include <cstdint>
#include <cstdlib>

#include "Vell/Base.h"

namespace {

// The value of a digit character in bases up to 36, or -1.
int DigitValue(char c) {
  // Letters map to 10 through 35 in either case: 'A' - 55 and 'a' - 87 both give 10.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 55;
  if (c >= 'a' && c <= 'z') return c - 87;
  return -1;
}

}  // namespace

// Accepts only the exact lowercase words. On failure *result is left untouched.
bool ToBool(const std::string& s, bool* result) {
  if (s == "true") {
    *result = true;
    return true;
  }
  if (s == "false") {
    *result = false;
    return true;
  }
  return false;
}

bool ToBool(const std::string& s) {
  bool result = false;
  ASSERT(ToBool(s, &result));
  return result;
}

// Accepts an optional '-' followed by digits of the base. It rejects an empty string, a lone "-",
// "-0…", leading zeros unless allowed, any digit not below the base, and values outside the int
// range. For example, "ff" in base 16 gives 255, and "-2147483648" fits because the negative limit
// is 2^31.
bool ToInt(const std::string& s, int* result, int base, bool allow_leading_zeros) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    i++;
  }
  if (i == s.size()) return false;
  if (s[i] == '0') {
    if (negative) return false;
    if (!allow_leading_zeros && i + 1 < s.size()) return false;
  }
  // One past the largest magnitude, so the negative limit fits.
  const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
  int64_t value = 0;
  for (; i < s.size(); i++) {
    int digit = DigitValue(s[i]);
    if (digit < 0 || digit >= base) return false;
    // value stays within int64 because it is checked against the limit after every digit.
    value = value * base + digit;
    if (value > limit) return false;
  }
  *result = int(negative ? -value : value);
  return true;
}

int ToInt(const std::string& s, int base) {
  int result = 0;
  ASSERT(ToInt(s, &result, base, true));
  return result;
}

// Parses as an int first, then rejects anything outside -32768 to 32767.
bool ToShort(const std::string& s, short* result, int base, bool allow_leading_zeros) {
  int value;
  if (!ToInt(s, &value, base, allow_leading_zeros) || value < -32768 || value > 32767) return false;
  *result = short(value);
  return true;
}

short ToShort(const std::string& s, int base) {
  short result = 0;
  ASSERT(ToShort(s, &result, base, true));
  return result;
}

// Takes either a quoted single character such as 'x' or a decimal number from 0 to 255.
bool ToChar(const std::string& s, char* result, bool allow_leading_zeros) {
  if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {
    *result = s[1];
    return true;
  }
  int value;
  if (!ToInt(s, &value, 10, allow_leading_zeros) || value < 0 || value > 255) return false;
  *result = char(value);
  return true;
}

char ToChar(const std::string& s) {
  char result = 0;
  ASSERT(ToChar(s, &result, true));
  return result;
}

// Accepts an optional '-', then digits with at most one '.', and at least one digit; there is no
// exponent or sign after the start. A leading zero is allowed only directly before '.', so "0.5",
// ".5" and "5." pass and "05" fails. Negative zero such as "-0.0" is rejected.
bool ToDouble(const std::string& s, double* result) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') i++;
  size_t first_digit = i;
  int digits = 0, dots = 0;
  for (; i < s.size(); i++) {
    if (s[i] == '.') {
      if (++dots > 1) return false;
    } else if (s[i] >= '0' && s[i] <= '9') {
      digits++;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // Indexing is in range here because at least one digit follows first_digit.
  if (s[first_digit] == '0' && first_digit + 1 < s.size() && s[first_digit + 1] != '.') return false;
  double value = atof(s.c_str());
  if (value == 0 && s[0] == '-') return false;
  *result = value;
  return true;
}

double ToDouble(const std::string& s) {
  double result = 0;
  ASSERT(ToDouble(s, &result));
  return result;
}

bool ToFloat(const std::string& s, float* result) {
  double value;
  if (!ToDouble(s, &value)) return false;
  *result = float(value);
  return true;
}

float ToFloat(const std::string& s) {
  float result = 0;
  ASSERT(ToFloat(s, &result));
  return result;
}

// Takes at most 8 hex digits in either case, with no prefix.
bool ToPointer(const std::string& s, void** result) {
  if (s.size() > 8) return false;
  uintptr_t value = 0;
  for (char c : s) {
    int digit = DigitValue(c);
    if (digit < 0 || digit >= 16) return false;
    value = value * 16 + uintptr_t(digit);
  }
  *result = reinterpret_cast<void*>(value);
  return true;
}

void* ToPointer(const std::string& s) {
  void* result = nullptr;
  ASSERT(ToPointer(s, &result));
  return result;
}
