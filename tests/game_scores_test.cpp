// The shipped game's high-score file (game/data/scores.lua) in a bare Lua state: written and read back, and every
// kind of damaged file (cut short anywhere, random bytes, a changed digit, too many entries, too large) ignored
// with a message and an empty table, never half read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

#include "LuaRun.h"
#include "host_test_support.h"

namespace {

namespace fs = std::filesystem;
using host_test::ReadFile;
using host_test::WriteFile;

class GameScores : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host_test::MakeTempDir() + "/config/";
    fs::create_directories(dir_);
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    // The engine functions the module uses, and print collected for the test.
    ASSERT_EQ(Run("CONFIG = '" + dir_ + "' made = 0 printed = {} "
                  "function GetConfigDirectory() return CONFIG end "
                  "function MakeConfigDirectory() made = made + 1 end "
                  "function print(s) printed[#printed + 1] = s end "
                  "scores = dofile('" ZERBO_SOURCE_DIR "/game/data/scores.lua') return 'ok'"),
              "ok");
  }
  void TearDown() override { lua_close(L_); }

  std::string Run(const std::string& code) { return lua_test::Run(L_, code); }
  // The last line the module printed.
  std::string Printed() { return Run("return printed[#printed] or ''"); }
  // The table load() gives, as "NAME:SCORE:LEVEL NAME:SCORE:LEVEL".
  std::string Load() {
    return Run("local out = {} for _, e in ipairs(scores.load()) do "
               "out[#out + 1] = e.name .. ':' .. e.score .. ':' .. e.level end return table.concat(out, ' ')");
  }
  std::string path() { return dir_ + "glowbreak-scores.txt"; }

  std::string dir_;
  lua_State* L_ = nullptr;
};

const char kThree[] = "scores.save({{score = 900, level = 3, name = 'ANNA'}, {score = 120, level = 1, name = 'BO'},"
                      " {score = 40, level = 1, name = 'PLAYER'}})";

TEST_F(GameScores, WrittenThenReadBack) {
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(Printed(), "scores: no high-score file yet at " + path());
  EXPECT_EQ(Run(std::string("return ") + kThree), "true");
  EXPECT_EQ(Run("return made"), "1");
  EXPECT_EQ(Printed(), "scores: wrote 3 entries to " + path());
  EXPECT_FALSE(fs::exists(path() + ".new"));
  EXPECT_EQ(Load(), "ANNA:900:3 BO:120:1 PLAYER:40:1");
  EXPECT_EQ(Printed(), "scores: read 3 entries from " + path());
  // An empty table is a valid file too.
  EXPECT_EQ(Run("return scores.save({})"), "true");
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(Printed(), "scores: read 0 entries from " + path());
}

TEST_F(GameScores, RankAndInsertKeepTheBestFive) {
  Run("list = {} for i = 1, 5 do scores.insert(list, i, {score = 600 - 100 * i, level = 1, name = 'P' .. i}) end");
  EXPECT_EQ(Run("return scores.rank(list, 1000)"), "1");
  EXPECT_EQ(Run("return scores.rank(list, 250)"), "4");
  EXPECT_EQ(Run("return scores.rank(list, 100)"), "nil");  // ties do not push an entry out
  EXPECT_EQ(Run("return scores.rank({}, 0)"), "nil");       // nothing scored, nothing to keep
  EXPECT_EQ(Run("return scores.rank({}, 1)"), "1");
  Run("scores.insert(list, 2, {score = 450, level = 2, name = 'NEW'})");
  EXPECT_EQ(Run("local out = {} for _, e in ipairs(list) do out[#out + 1] = e.name end "
                "return table.concat(out, ' ')"),
            "P1 NEW P2 P3 P4");
}

// Every way a file can be damaged leaves the table empty and says so; nothing of it is used.
TEST_F(GameScores, DamagedFilesAreIgnoredWithAMessage) {
  Run(kThree);
  const std::string good = ReadFile(path());
  ASSERT_EQ(Load(), "ANNA:900:3 BO:120:1 PLAYER:40:1");

  std::vector<std::pair<std::string, std::string>> damaged;  // what, contents
  for (size_t cut = 0; cut < good.size(); ++cut)
    damaged.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  std::mt19937 random(7);
  for (size_t size : {1, 16, 100, 4000}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    damaged.push_back({"random bytes " + std::to_string(size), bytes});
  }
  std::string digit = good;
  digit[digit.find("900")] = '8';  // a changed score: the checksum no longer matches
  damaged.push_back({"changed digit", digit});
  std::string crlf;
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  damaged.push_back({"CRLF line ends", crlf});
  damaged.push_back({"too large", good + std::string(5000, '\n')});

  // Well-formed files (right checksum) whose contents are still wrong.
  Run("function scores_text(lines) "
      "  local body = table.concat(lines, '\\n') .. '\\n' "
      "  return body .. string.format('end %d %d\\n', #lines - 1, scores.checksum(body)) end");
  auto file = [&](const std::string& lines) { return Run("return scores_text({" + lines + "})"); };
  const std::string header = "'glowbreak high scores 1', ";
  damaged.push_back({"six entries", file(header + "'6 1 A', '5 1 B', '4 1 C', '3 1 D', '2 1 E', '1 1 F'")});
  damaged.push_back({"long name", file(header + "'6 1 ABCDEFGHI'")});
  damaged.push_back({"negative score", file(header + "'-6 1 A'")});
  damaged.push_back({"name with a space", file(header + "'6 1 A B'")});
  damaged.push_back({"huge score", file(header + "'12345678901 1 A'")});
  damaged.push_back({"other header", file("'glowbreak high scores 2', '6 1 A'")});
  // The same helper with good lines makes a file that loads, so the cases above fail for their own reason.
  WriteFile(path(), file(header + "'6 1 A'"));
  ASSERT_EQ(Load(), "A:6:1");

  for (const auto& [what, contents] : damaged) {
    WriteFile(path(), contents);
    EXPECT_EQ(Load(), "") << what;
    EXPECT_EQ(Printed().rfind("scores: ignoring the damaged high-score file " + path() + ": ", 0), 0u)
        << what << ": " << Printed();
  }
}

TEST_F(GameScores, AFailedWriteKeepsTheOldFile) {
  Run(kThree);
  const std::string good = ReadFile(path());
  fs::create_directories(path() + ".new");  // the temporary file cannot be made
  EXPECT_EQ(Run("return scores.save({{score = 1, level = 1, name = 'X'}})"), "false");
  EXPECT_EQ(Printed(), "scores: cannot write " + path());
  EXPECT_EQ(ReadFile(path()), good);
}

}  // namespace
