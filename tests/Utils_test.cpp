// Strict text conversions: accepted and refused texts, limits, untouched outputs and the value forms' assertions.
#include "Vell/Utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

namespace {

// One row of the shared table for ToInt and ToShort. The value field is only compared when ok is
// true, so refused rows leave it at 0.
struct IntCase {
  const char* text;
  int base;
  bool leading_zeros;
  bool ok;
  int value;
};

// The cases show the rules. Leading zeros are refused unless leading_zeros is set, and a minus
// zero ("-0", "-05") is refused even then. Values just past the 32-bit range are refused rather
// than wrapped. Digits must belong to the base, in either case for letters. Only a minus sign is
// allowed, and whitespace, fractions, empty text and a lone "-" all fail.
TEST(ToInt, AcceptsAndRefusesByTheRules) {
  const IntCase cases[] = {
      {"012", 10, false, false, 0},
      {"012", 10, true, true, 12},
      {"0", 10, false, true, 0},
      {"-0", 10, true, false, 0},
      {"-05", 10, true, false, 0},
      {"2147483647", 10, false, true, 2147483647},
      {"2147483648", 10, false, false, 0},
      {"-2147483648", 10, false, true, INT32_MIN},
      {"-2147483649", 10, false, false, 0},
      {"99999999999999999999", 10, false, false, 0},
      {"ff", 16, false, true, 255},
      {"FF", 16, false, true, 255},
      {"-7fffffff", 16, false, true, -0x7fffffff},
      {"g", 16, false, false, 0},
      {"z", 36, false, true, 35},
      {"12", 2, false, false, 0},
      {"101", 2, false, true, 5},
      {"", 10, true, false, 0},
      {"-", 10, true, false, 0},
      {"+1", 10, true, false, 0},
      {" 1", 10, true, false, 0},
      {"1 ", 10, true, false, 0},
      {"1.5", 10, true, false, 0},
  };
  for (const IntCase& c : cases) {
    // -77 matches no expected value, so the second check proves a refused conversion leaves the
    // output untouched.
    int value = -77;
    EXPECT_EQ(ToInt(c.text, &value, c.base, c.leading_zeros), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -77) << c.text;  // untouched on failure
  }
}

// The same rules as ToInt, with the limits at -32768 and 32767.
TEST(ToShort, KeepsSixteenBitRange) {
  const IntCase cases[] = {
      {"32767", 10, false, true, 32767},   {"32768", 10, false, false, 0},
      {"-32768", 10, false, true, -32768}, {"-32769", 10, false, false, 0},
      {"7fff", 16, false, true, 32767},    {"x", 10, false, false, 0},
  };
  for (const IntCase& c : cases) {
    short value = -77;
    EXPECT_EQ(ToShort(c.text, &value, c.base, c.leading_zeros), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -77) << c.text;
  }
}

// A character is either a decimal code from 0 to 255 or exactly one character between single
// quotes, a quote or newline included. Leading zeros follow the same flag as the integers.
TEST(ToChar, QuotedOrDecimal) {
  struct Case {
    std::string text;
    bool leading_zeros, ok;
    char value;
  } cases[] = {
      {"65", false, true, 'A'},     {"'a'", false, true, 'a'},  {"'''", false, true, '\''},
      {"'\n'", false, true, '\n'},  {"256", false, false, 0},   {"-1", false, false, 0},
      {"065", false, false, 0},     {"065", true, true, 'A'},   {"'ab'", false, false, 0},
      {"a", false, false, 0},       {"255", false, true, char(255)},
  };
  for (const Case& c : cases) {
    char value = '#';
    EXPECT_EQ(ToChar(c.text, &value, c.leading_zeros), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : '#') << c.text;
  }
}

TEST(ToDouble, StrictDecimalSyntax) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", true, 0.5},  {"0", true, 0},     {"12", true, 12},   {"-2.25", true, -2.25}, {"3.", true, 3},
      {".5", true, 0.5},   {"-0.5", true, -0.5}, {"00.5", false, 0}, {"01", false, 0},     {"1e5", false, 0},
      {"-0", false, 0},    {"-0.0", false, 0}, {"-.0", false, 0},  {"", false, 0},       {"1.2.3", false, 0},
      {"-", false, 0},     {".", false, 0},    {"+1", false, 0},   {" 1", false, 0},     {"inf", false, 0},
  };
  for (const auto& c : cases) {
    double value = -77;
    EXPECT_EQ(ToDouble(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -77) << c.text;
    float f = -77;
    EXPECT_EQ(ToFloat(c.text, &f), c.ok) << c.text;
    EXPECT_EQ(f, c.ok ? float(c.value) : -77.0f) << c.text;
  }
}

TEST(ToBoolAndPointer, ExactWordsAndEightHexDigits) {
  bool b = false;
  EXPECT_TRUE(ToBool("true", &b) && b);
  EXPECT_TRUE(ToBool("false", &b) && !b);
  // Set to true so the check after the loop shows the refused words left it unchanged.
  b = true;
  for (const char* bad : {"True", "1", "", "true ", "yes"}) EXPECT_FALSE(ToBool(bad, &b)) << bad;
  EXPECT_TRUE(b);

  // ToPointer reads at most eight hex digits, in either case, with no prefix or sign. Empty text
  // is accepted as the null pointer, while nine digits are refused.
  struct Case {
    const char* text;
    bool ok;
    uintptr_t value;
  } cases[] = {
      {"", true, 0},           {"0", true, 0},    {"deadBEEF", true, 0xdeadbeef}, {"ffffffff", true, 0xffffffff},
      {"123456789", false, 0}, {"0x12", false, 0}, {"g", false, 0},              {"-1", false, 0},
  };
  for (const auto& c : cases) {
    // Starting at &b makes a refused text detectable, since a failed conversion must leave p
    // pointing at b.
    void* p = &b;
    EXPECT_EQ(ToPointer(c.text, &p), c.ok) << c.text;
    EXPECT_EQ(p, c.ok ? reinterpret_cast<void*>(c.value) : &b) << c.text;
  }
}

// The value forms use base 10 by default and allow leading zeros, so "012" gives 12. ToPointer
// reads hex, so "10" gives 16.
TEST(ValueForms, ReturnTheConvertedValue) {
  EXPECT_TRUE(ToBool("true"));
  EXPECT_EQ(ToInt("012"), 12);
  EXPECT_EQ(ToInt("ff", 16), 255);
  EXPECT_EQ(ToShort("-300"), -300);
  EXPECT_EQ(ToChar("'x'"), 'x');
  EXPECT_EQ(ToDouble("1.5"), 1.5);
  EXPECT_EQ(ToFloat("0.25"), 0.25f);
  EXPECT_EQ(ToPointer("10"), reinterpret_cast<void*>(16));
}

// The value forms treat bad text as a programming error; the message names the failed call.
TEST(ValueFormsDeathTest, BadTextFailsTheAssertionNamingTheCall) {
  // The threadsafe style runs each death statement in a fresh run of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    void (*call)();
    const char* text;
  } cases[] = {
      {[] { ToBool("yes"); }, "ToBool\\(s, &result\\)"},
      {[] { ToInt("-0"); }, "ToInt\\(s, &result, base, true\\)"},
      {[] { ToShort("40000"); }, "ToShort\\(s, &result, base, true\\)"},
      {[] { ToChar("256"); }, "ToChar\\(s, &result, true\\)"},
      {[] { ToDouble("1e5"); }, "ToDouble\\(s, &result\\)"},
      {[] { ToFloat("x"); }, "ToFloat\\(s, &result\\)"},
      {[] { ToPointer("123456789"); }, "ToPointer\\(s, &result\\)"},
  };
  // Each bad text must end the process with code 255. The message is matched as a regex, so the
  // parentheses are escaped, and it names the checked form the value form calls, with leading
  // zeros passed as true.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          dup2(2, 1);  // the default fatal handler prints on stdout
          c.call();
        },
        ::testing::ExitedWithCode(255), std::string("Assertion failed on line #[0-9]+ of file .*Utils.cpp:\n\n") + c.text);
  }
}

}  // namespace
