// StringPrintf and the small conversion helpers.
#include "util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "host_test_support.h"

namespace {

using namespace host_test;
using ::testing::ExitedWithCode;

// Registered during static initialization, so the logging environment is in place before any test
// runs.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineLoggingEnvironment);

TEST(StringPrintf, ResultsOfAnyLengthAreWhole) {
  EXPECT_EQ(StringPrintf("%s", ""), "");
  EXPECT_EQ(StringPrintf("%d-%s-%.1f", 42, "x", 0.5), "42-x-0.5");
  // The shared buffer grows and never shrinks; short results after long ones must not carry leftovers.
  for (int length : {10000, 1, 3000, 0, 20000, 2}) {
    const std::string text(length, 'q');
    EXPECT_EQ(StringPrintf("<%s>", text.c_str()), "<" + text + ">") << length;
  }
}

TEST(SmallHelpers, ModuloAndBlend) {
  // Each row is {value, divisor, expected}; results stay in 0..divisor-1 even for negative values,
  // e.g. -7 = -3*3 + 2 gives 2.
  const int cases[][3] = {{7, 3, 1}, {-1, 3, 2}, {-3, 3, 0}, {-7, 3, 2}, {0, 5, 0}, {5, 5, 0}};
  for (const auto& c : cases) EXPECT_EQ(PositiveModulo(c[0], c[1]), c[2]) << c[0] << " mod " << c[1];
  EXPECT_FLOAT_EQ(LinearBlend(2, 4, 0), 2);
  EXPECT_FLOAT_EQ(LinearBlend(2, 4, 1), 4);
  // 2 + (4 - 2) * 0.25 = 2.5.
  EXPECT_FLOAT_EQ(LinearBlend(2, 4, 0.25f), 2.5f);
}

TEST(RawFloatText, FixedBytesAndRoundTrip) {
  // The text is eight lower-case hex digits, two per byte of the float.
  EXPECT_EQ(rawstrFromFloat(1.0f), "0000803f");
  EXPECT_EQ(rawstrFromFloat(-2.0f), "000000c0");
  EXPECT_EQ(FloatFromRawstr("0000803f"), 1.0f);
  for (float value : {0.0f, -0.0f, 3.14159f, -1e-30f, 1e30f, std::numeric_limits<float>::denorm_min(),
                      std::numeric_limits<float>::infinity()}) {
    const std::string text = rawstrFromFloat(value);
    EXPECT_EQ(text.size(), 8u);
    const float back = FloatFromRawstr(text);
    // Compares bytes rather than using ==, so -0.0 is told apart from 0.0, which compare equal.
    EXPECT_EQ(memcmp(&back, &value, 4), 0) << text;
  }
}

TEST(RawFloatTextDeathTest, MalformedTextStopsTheEngine) {
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"0000803", CheckFailure("util.cpp", "x.size() == 8")},
      {"0000803f0", CheckFailure("util.cpp", "x.size() == 8")},
      {"zz00803f", CheckFailure("util.cpp", "sscanf(pair.c_str(), \"%2x\", &raw) == 1")},
      {"0000803F", CheckFailure("util.cpp", "rawstrFromFloat(rv) == x")},  // upper case does not come back
  };
  // Each malformed text must fail a check in util.cpp with exit code 1 and the named message; the
  // last case shows that only lower-case text round-trips.
  for (const Case& c : cases) EXPECT_EXIT(FloatFromRawstr(c.text), ExitedWithCode(1), c.message) << c.text;
}

TEST(RomanNumeral, OneToThirtyNine) {
  // The argument is zero-based: 0 gives "I", 38 gives "XXXIX", and -1 gives an empty string.
  const std::pair<int, const char*> cases[] = {{0, "I"},     {2, "III"},     {3, "IV"},  {4, "V"},
                                               {8, "IX"},    {9, "X"},       {13, "XIV"}, {18, "XIX"},
                                               {26, "XXVII"}, {38, "XXXIX"}, {-1, ""}};
  for (const auto& [rid, text] : cases) EXPECT_EQ(RomanNumeral(rid), text) << rid;
  // 39 and -2 fall outside -1..38 and stop the engine.
  EXPECT_EXIT(RomanNumeral(39), ExitedWithCode(1), CheckFailure("util.cpp", "rid < 40"));
  EXPECT_EXIT(RomanNumeral(-2), ExitedWithCode(1), CheckFailure("util.cpp", "rid >= 0"));
}

TEST(ShortNumberText, ShortensAndGroupsThousands) {
  // Values below 1000 keep three significant digits, e.g. 12.345 gives "12.3" and 99.999 rounds to
  // "100"; from 1000 on, commas group the thousands.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0.00"},   {1.5f, "1.50"},         {12.345f, "12.3"},        {123.456f, "123"},
      {99.999f, "100"}, {1234.5f, "1,234"},     {1234567.0f, "1,234,567"}, {-0.5f, "-0.5"},
      {-1234.0f, "-1,234"}, {-123.0f, "-123"}, {100000.0f, "100,000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortNumberText(value), text) << value;
}

}  // namespace
