// util: the engine's string formatter and small conversion helpers.
#include "util.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "debug.h"

namespace {

// Function-local so that formatting during static initialisation finds it constructed.
struct FormatterState {
  // Starts at two bytes and grows to the longest text formatted so far. It never shrinks, so later
  // texts of that length format in one pass.
  std::vector<char> buf = std::vector<char>(2, 0);
  std::atomic<bool> inthread{false};
};

FormatterState& GetFormatterState() {
  static FormatterState state;
  return state;
}

}  // namespace

std::string StringPrintfV(const char* format, va_list args) {
  FormatterState& state = GetFormatterState();
  std::vector<char>& buf = state.buf;
  std::atomic<bool>& inthread = state.inthread;
  // inthread marks a call in progress, so a second call made before this one clears the mark stops
  // the program here.
  CHECK(!inthread);
  inthread = true;

  bool noresize = false;
  int done;
  // The buffer's last byte is always kept spare, and vsnprintf returns the full length even when
  // it cuts the text, so one retry at done + 2 always fits. For "abc" on the fresh buffer, the
  // first call with room 1 returns 3, the buffer becomes 5 bytes, and the second call gets room 4
  // for "abc" and its terminator.
  for (;;) {
    va_list copy;
    // A va_list that vsnprintf has used cannot be used again, so each attempt formats from its own
    // copy.
    va_copy(copy, args);
    done = vsnprintf(buf.data(), buf.size() - 1, format, copy);
    va_end(copy);
    if (done < 0) {
      // An encoding error does not go away with a bigger buffer.
      inthread = false;
      return std::string();
    }
    if (done < (int)buf.size() - 1) break;
    CHECK(noresize == false);
    noresize = true;
    buf.resize(done + 2);
  }
  if (noresize) CHECK(buf[buf.size() - 2] == 0);
  CHECK(done < (int)buf.size());

  std::string result(buf.data(), done);
  CHECK(inthread);
  inthread = false;
  return result;
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = StringPrintfV(format, args);
  va_end(args);
  return result;
}

// Example: -7 % 3 is -1 in C++, so PositiveModulo(-7, 3) returns 2.
int PositiveModulo(int a, int b) {
  int m = a % b;
  return m < 0 ? m + b : m;
}

// t = 0 gives a, t = 1 gives b, and t outside 0..1 extrapolates.
float LinearBlend(float a, float b, float t) { return t * b + (1 - t) * a; }

std::string rawstrFromFloat(float value) {
  // The text is only portable between IEEE single-precision little-endian machines.
  float j = 12.0f;
  CHECK(reinterpret_cast<unsigned char*>(&j)[3] == 65);
  unsigned char bytes[4];
  // Example on such a machine: 1.0f gives "0000803f".
  memcpy(bytes, &value, 4);
  std::string beef;
  for (unsigned char b : bytes) beef += StringPrintf("%02x", b);
  CHECK(beef.size() == 8);
  return beef;
}

float FloatFromRawstr(const std::string& x) {
  CHECK(x.size() == 8);
  unsigned char bytes[4];
  for (int i = 0; i < 4; i++) {
    unsigned int raw = 0;
    const std::string pair = x.substr(i * 2, 2);
    CHECK(sscanf(pair.c_str(), "%2x", &raw) == 1);
    const int v = (int)raw;
    CHECK(v >= 0 && v < 256);
    bytes[i] = (unsigned char)v;
  }
  float rv;
  memcpy(&rv, bytes, 4);
  // Encoding the float again must give back the same text, so only the lower-case text
  // rawstrFromFloat writes is accepted. "0000803F" parses to 1.0f yet fails here.
  CHECK(rawstrFromFloat(rv) == x);
  return rv;
}

std::string RomanNumeral(int rid) {
  // After the shift, rid -1 also passes and gives an empty string. Example: rid 13 becomes 14,
  // then "X" and "IV", giving "XIV".
  rid++;
  CHECK(rid >= 0);
  CHECK(rid < 40);
  std::string out;
  for (; rid >= 10; rid -= 10) out += "X";
  if (rid == 9) {
    out += "IX";
    rid = 0;
  }
  if (rid >= 5) {
    out += "V";
    rid -= 5;
  }
  if (rid == 4) {
    out += "IV";
    rid = 0;
  }
  for (; rid > 0; rid--) out += "I";
  return out;
}

std::string ShortNumberText(float value) {
  std::string text = StringPrintf("%.2f", value);
  while (text.size() >= 5 && text.back() != '.') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.find('.') != std::string::npos) return text;

  // Thousands separators go between digits only, never after a sign.
  std::string grouped;
  int digits_after = 0;
  // digits_after counts the digits already placed to the right of i. A comma goes before a digit
  // that has a multiple of three digits after it, and a non-digit resets the count, so -1234567
  // gives "-1,234,567".
  for (size_t i = text.size(); i-- > 0;) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (digit && digits_after > 0 && digits_after % 3 == 0) grouped.insert(grouped.begin(), ',');
    grouped.insert(grouped.begin(), text[i]);
    digits_after = digit ? digits_after + 1 : 0;
  }
  return grouped;
}
