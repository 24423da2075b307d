// The line reader, the token splitter and kvData blocks: reading, writing, accessors and malformed input.
#include "parse.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host_test_support.h"

namespace {

using namespace host_test;
using ::testing::ExitedWithCode;

// The logging environment is registered during static initialisation, before any test runs.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineLoggingEnvironment);

// A line is returned only if something is left after cutting from the first '#' and trimming
// spaces, tabs, \r, \v and \f at both ends. The counter counts every physical line read, skipped
// ones included.
TEST(GetCleanLine, CutsCommentsTrimsAndSkipsEmptyLines) {
  struct Case {
    const char* input;
    std::vector<std::string> lines;
    // Physical lines read by the end, counting empty and comment-only lines.
    int physical_lines;
  } cases[] = {
      {"", {}, 0},
      {"# only comments\n\n   \t\n#\n", {}, 4},
      {"  a b  # note\n\n\t x\r\n", {"a b", "x"}, 3},
      {"first\nlast without newline", {"first", "last without newline"}, 2},
      {"key=value#comment#more\n", {"key=value"}, 1},
      {"\v\f word \r\n\r\n", {"word"}, 2},
      {"   # indented comment\nx", {"x"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::vector<std::string> lines;
    std::string line;
    int counter = 0;
    while (GetCleanLine(in, &line, &counter)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    // A last line without a newline still counts once, and empty input counts zero.
    EXPECT_EQ(counter, c.physical_lines);
    // The loop stops only when GetCleanLine returns false, which happens once the stream has
    // failed at the end of input.
    EXPECT_TRUE(in.fail());
  }
}

// Tokenize returns maximal runs outside the delimiter set. Leading, trailing and repeated
// delimiters give no empty tokens, each character of the set is a delimiter on its own, and an
// empty set gives the whole text as one token.
TEST(Tokenize, MaximalRunsOutsideTheDelimiters) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", " ", {}},
      {"   ", " ", {}},
      {"a b  c ", " ", {"a", "b", "c"}},
      {"a==b", "=", {"a", "b"}},
      {"=b", "=", {"b"}},
      {"/home/user/.config/Ovrel Tamsk/", "/", {"home", "user", ".config", "Ovrel Tamsk"}},
      {"a,b;;c", ",;", {"a", "b", "c"}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text, c.delimiters), c.tokens) << c.text;
}

// Reads one block. If none is read, the test is marked failed but keeps running, and the default
// block is returned.
kvData ReadOne(const std::string& text) {
  std::istringstream in(text);
  kvData block;
  EXPECT_TRUE(ReadKvData(in, &block));
  return block;
}

TEST(ReadKvData, BodyLinesSplitAtEqualsSigns) {
  const kvData block = ReadOne(
      "door {   # the front door\n"
      "  a==b\n"
      "  empty=\n"
      "  =lonely\n"
      "  alone\n"
      "  k = v\n"
      "  open=yes\n"
      "\n"
      "  # the key again\n"
      "  open=no\n"
      "}\n");
  EXPECT_EQ(block.name, "door");
  // These pairs follow from splitting at '=' the way Tokenize does. "a==b" gives two tokens.
  // "=lonely" and "alone" each give one token, read as a key with an empty value, and "empty="
  // likewise gives an empty value. Spaces around '=' stay in the key and the value. A repeated key
  // joins its values with a newline, in file order.
  const std::map<std::string, std::string> expected = {
      {"a", "b"}, {"empty", ""}, {"lonely", ""}, {"alone", ""}, {"k ", " v"}, {"open", "yes\nno"}};
  EXPECT_EQ(block.kv, expected);
}

// A stream with only comments and blank lines gives false and also clears the block, so the
// caller's stale name and keys do not survive.
TEST(ReadKvData, OnlyCommentsMeansNoBlock) {
  std::istringstream in("# nothing here\n\n  \n");
  kvData block;
  block.name = "stale";
  block.kv["stale"] = "value";
  EXPECT_FALSE(ReadKvData(in, &block));
  EXPECT_TRUE(block.name.empty());
  EXPECT_TRUE(block.kv.empty());
}

// linenum receives the physical line of the header and endline that of the closing brace. Both
// keep counting across calls, so the second block is numbered from the start of the stream.
TEST(ReadKvData, CountersGiveHeaderAndClosingLines) {
  std::istringstream in(
      "# two blocks\n"   // 1
      "first {\n"        // 2
      "  a=1\n"          // 3
      "}\n"              // 4
      "\n"               // 5
      "# between\n"      // 6
      "second {\n"       // 7
      "\n"               // 8
      "  b=2\n"          // 9
      "}\n"              // 10
      "# trailing\n");   // 11
  kvData block;
  int linenum = 0, endline = 0;
  ASSERT_TRUE(ReadKvData(in, &block, &linenum, &endline));
  EXPECT_EQ(block.name, "first");
  EXPECT_EQ(linenum, 2);
  EXPECT_EQ(endline, 4);
  ASSERT_TRUE(ReadKvData(in, &block, &linenum, &endline));
  EXPECT_EQ(block.name, "second");
  EXPECT_EQ(linenum, 7);
  EXPECT_EQ(endline, 10);
  EXPECT_FALSE(ReadKvData(in, &block, &linenum, &endline));
  // When no block is left, both counters end at the total line count, 11.
  EXPECT_EQ(linenum, 11);
  EXPECT_EQ(endline, 11);
}

TEST(WriteKvData, KeyOrderOneLinePerValueAndNoEmptyValues) {
  kvData block = ReadOne("door {\nopen=no\nb=1\nopen=yes\nempty=\nalone\n}\n");
  const std::string written = WriteKvData(block);
  // Keys come out in map order with a two-space indent and one line per newline-separated part.
  // "open", read as "no\nyes", becomes two lines. Keys with empty values ("empty", "alone") are
  // left out, so reading the output back loses them.
  EXPECT_EQ(written, "door {\n  b=1\n  open=no\n  open=yes\n}\n");
  const kvData again = ReadOne(written);
  EXPECT_EQ(again.name, "door");
  EXPECT_EQ(again.kv, (std::map<std::string, std::string>{{"b", "1"}, {"open", "no\nyes"}}));

  // The empty parts between and after the newlines of "one\n\ntwo\n" are dropped, leaving two text
  // lines. The printable punctuation and brackets in "plain" pass through unchanged.
  block.kv = {{"text", "one\n\ntwo\n"}, {"plain", "~ ! ( ) { } 0-9 a z A Z"}};
  EXPECT_EQ(WriteKvData(block), "door {\n  plain=~ ! ( ) { } 0-9 a z A Z\n  text=one\n  text=two\n}\n");
}

TEST(kvData, AccessorsAndDebugText) {
  kvData block = ReadOne("door {\nopen=yes\nwidth=3\n}\n");
  // The name and each pair are quoted, and every pair is followed by ", ".
  EXPECT_EQ(KvDebugText(block), "\"door\" : { \"open\" -> \"yes\" }, { \"width\" -> \"3\" }, ");
  EXPECT_EQ(block.Read("open"), "yes");
  EXPECT_FALSE(block.isDone());
  // Read leaves the key in place. Consume returns the value and erases the key, and isDone becomes
  // true once no key is left, which lets CheckDone pass.
  EXPECT_EQ(block.Consume("open"), "yes");
  EXPECT_EQ(block.kv.count("open"), 0u);
  EXPECT_EQ(block.Consume("width"), "3");
  EXPECT_TRUE(block.isDone());
  block.CheckDone();
  EXPECT_EQ(KvDebugText(block), "\"door\" : ");

  const std::map<std::string, std::string> values = {{"a", "1"}};
  EXPECT_EQ(GetOrMissing(values, "a"), "1");
  // A missing key gives a text naming the key instead of stopping the engine.
  EXPECT_EQ(GetOrMissing(values, "b"), "(missing key b)");
}

TEST(Conversions, NumbersAndHexDigits) {
  // Text that is not a number becomes 0, and a leading number is kept, so "7z" gives 7.
  EXPECT_EQ(ToInts({"12", "-3", "x", "7z"}), std::vector<int>({12, -3, 0, 7}));
  EXPECT_EQ(ToFloats({"1.5", "-2", "junk"}), std::vector<float>({1.5f, -2.0f, 0.0f}));
  const std::string digits = "0123456789abcdefABCDEF";
  // Parallel to digits: the upper- and lower-case letters give the same values 10 to 15.
  const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < digits.size(); i++) EXPECT_EQ(HexDigitValue(digits[i]), values[i]) << digits[i];
}

// Each malformed block exits with code 1 and a check failure in parse.cpp. A header must be
// exactly two tokens, a name and "{". The "}" must come before the stream ends. A body line must
// hold one or two '='-separated tokens: "a=b=c" gives three and "===" gives none.
TEST(ReadKvDataDeathTest, MalformedBlocksStopTheEngine) {
  struct Case {
    const char* input;
    std::string message;
  } cases[] = {
      {"door{\n}\n", CheckFailure("parse.cpp", "tok.size() == 2")},
      {"front door {\n}\n", CheckFailure("parse.cpp", "tok.size() == 2")},
      {"door [\n}\n", CheckFailure("parse.cpp", "tok[1] == \"{\"")},
      {"door {\na=1\n", CheckFailure("parse.cpp", "0")},
      {"door {\n# no end\n\n", CheckFailure("parse.cpp", "0")},
      {"door {\na=b=c\n}\n", CheckFailure("parse.cpp", "tok.size() == 1 || tok.size() == 2")},
      {"door {\n===\n}\n", CheckFailure("parse.cpp", "tok.size() == 1 || tok.size() == 2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EXIT(
        {
          std::istringstream in(c.input);
          kvData block;
          ReadKvData(in, &block);
        },
        ExitedWithCode(1), c.message);
  }
  // linenum and endline must be passed together or both left null; passing only one stops the
  // engine.
  EXPECT_EXIT(
      {
        std::istringstream in("door {\n}\n");
        kvData block;
        int linenum = 0;
        ReadKvData(in, &block, &linenum, nullptr);
      },
      ExitedWithCode(1), CheckFailure("parse.cpp", "!linenum == !endline"));
}

// Read of a missing key first prints the block as it would be written, and Consume names the key
// and the object. CheckDone fails while any key is left, and HexDigitValue fails on a non-hex
// character. Braces are escaped because EXPECT_EXIT matches a regular expression.
TEST(kvDataDeathTest, MissingKeysAndLeftoversStopTheEngine) {
  EXPECT_EXIT(ReadOne("door {\nopen=yes\n}\n").Read("width"), ExitedWithCode(1),
              "Couldn't find key width in kvdata door \\{\n  open=yes\n\\}\n.*" +
                  CheckFailure("parse.cpp", "kv.count(key)"));
  EXPECT_EXIT(ReadOne("door {\nopen=yes\n}\n").Consume("width"), ExitedWithCode(1),
              "Failed to read key \"width\" in object \"door\"\n.*" +
                  CheckFailure("parse.cpp", "kv.count(key) == 1"));
  EXPECT_EXIT(ReadOne("door {\nopen=yes\n}\n").CheckDone(), ExitedWithCode(1),
              CheckFailure("parse.cpp", "isDone()"));
  EXPECT_EXIT(HexDigitValue('g'), ExitedWithCode(1), CheckFailure("parse.cpp", "0"));
}

// '=' and '#' in a value each have their own check. A tab, the bytes of a multi-byte UTF-8
// character and DEL fall to a check of 0, which always fails.
TEST(WriteKvDataDeathTest, UnwritableCharactersStopTheEngine) {
  struct Case {
    const char* value;
    std::string message;
  } cases[] = {
      {"a=b", CheckFailure("parse.cpp", "remu[i][j] != '='")},
      {"see #3", CheckFailure("parse.cpp", "remu[i][j] != '#'")},
      {"tab\there", CheckFailure("parse.cpp", "0")},
      {"caf\xc3\xa9", CheckFailure("parse.cpp", "0")},
      {"del\x7f", CheckFailure("parse.cpp", "0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    kvData block;
    block.name = "door";
    block.kv["label"] = c.value;
    EXPECT_EXIT(WriteKvData(block), ExitedWithCode(1), c.message);
  }
  // Names and keys the reader would not give back: a name written at a NUL or a space would read as another.
  const struct {
    std::string name, key, message;
  } names[] = {
      {std::string("do\0or", 5), "label", CheckFailure("parse.cpp", "c >= 32 && c <= 126")},
      {"front door", "label", CheckFailure("parse.cpp", "!is_name || c != ' '")},
      {"", "label", CheckFailure("parse.cpp", "!text.empty()")},
      {"door", "la=bel", CheckFailure("parse.cpp", "c != '=' && c != '#'")},
      {"door", "lab\nel", CheckFailure("parse.cpp", "c >= 32 && c <= 126")},
  };
  // Names and keys must be printable ASCII from 32 to 126. A name may not be empty or contain a
  // space, and a key may not contain '=' or '#'.
  for (const auto& c : names) {
    SCOPED_TRACE(c.name + " / " + c.key);
    kvData block;
    block.name = c.name;
    block.kv[c.key] = "open";
    EXPECT_EXIT(WriteKvData(block), ExitedWithCode(1), c.message);
  }
}

}  // namespace
