// Script errors as text: real LuaJIT errors and tracebacks (made by running Lua here, the way the shipped wrap
// layer makes them) split into message and frames, and the "file:line:" lines an editor jumps to.
#include "script_error.h"

#include <gtest/gtest.h>

#include "host_test_support.h"

#include <lua.hpp>
#include <string>
#include <vector>

namespace {

// What generic_wrap of the shipped wrap layer raises when `code`, loaded as data/stage.lua, fails; what loading
// it raises when it does not compile.
std::string RaisedBy(const std::string& code) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string error;
  const std::string wrap = host_test::ReadFile(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua");
  if (luaL_loadbuffer(L, wrap.data(), wrap.size(), "@zerbo/wrap.lua") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    error = lua_tostring(L, -1);
  } else if (luaL_loadbuffer(L, code.data(), code.size(), "@data/stage.lua") != 0) {
    error = lua_tostring(L, -1);
  } else {
    lua_getglobal(L, "generic_wrap");
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 0, 0) != 0) error = lua_tostring(L, -1);
  }
  lua_close(L);
  return error;
}

TEST(ScriptError, ARuntimeErrorSplitsIntoMessageAndFramesInFiles) {
  const std::string error = RaisedBy(
      "local function explode() error('stage exploded') end\n"
      "local t = {}\n"
      "function t.step() explode() end\n"
      "t.step()\n");
  const ScriptErrorText text = ParseScriptError(error);
  ASSERT_EQ(text.message, std::vector<std::string>{"data/stage.lua:1: stage exploded"}) << error;
  EXPECT_EQ(text.file, "data/stage.lua");
  EXPECT_EQ(text.line, 1);
  std::vector<std::string> frames;
  for (const ScriptErrorFrame& frame : text.frames) frames.push_back(DescribeFrame(frame));
  // Then generic_wrap's xpcall and generic_wrap; C functions known only by an address are left out.
  ASSERT_EQ(frames.size(), 5u) << error;
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 4),
            (std::vector<std::string>{"data/stage.lua:1: explode", "data/stage.lua:3: step",
                                      "data/stage.lua:4: main chunk", "[C]: xpcall"}));
  EXPECT_TRUE(frames[4].starts_with("zerbo/wrap.lua:")) << frames[4];
  const std::vector<std::string> locations = ScriptErrorLocations(text);
  EXPECT_EQ(locations, (std::vector<std::string>{"data/stage.lua:1: stage exploded", "data/stage.lua:1: explode",
                                                 "data/stage.lua:3: step", "data/stage.lua:4: main chunk",
                                                 frames[4]}));
}

TEST(ScriptError, LocationsOfMessagesWithoutOne) {
  // error(x, 0) gives no position: the first frame in a file says where.
  const ScriptErrorText text = ParseScriptError(RaisedBy("local function f() error('no position', 0) end\nf()\n"));
  EXPECT_EQ(text.message, std::vector<std::string>{"no position"});
  EXPECT_EQ(ScriptErrorLocations(text).at(0), "data/stage.lua:1: no position");
  // Anonymous functions are named by where they start.
  const ScriptErrorText anonymous = ParseScriptError(RaisedBy("local g = function()\n  local x = nil\n  return x.y\nend\ng()\n"));
  EXPECT_EQ(DescribeFrame(anonymous.frames.at(0)), "data/stage.lua:3: g") << anonymous.message.at(0);
}

struct MessageCase {
  const char* error;
  const char* file;  // "" when no location is known
  int line;
  const char* first_message_line;
};

TEST(ScriptError, MessageLocations) {
  const MessageCase cases[] = {
      // A syntax error as the stage loader raises it: its own chunk first, the file second.
      {"[string \"file_temp, file_err = loadfile(\"data/stage.l...\"]:1: data/stage.lua:3: '=' expected near 'x'",
       "data/stage.lua", 3, "data/stage.lua:3: '=' expected near 'x'"},
      {"[string \"file_temp, file_err = loadfile(\"data/stage.l...\"]:1: cannot open data/stage.lua", "", 0,
       "cannot open data/stage.lua"},
      // A chunk of the scripts' own keeps its name.
      {"[string \"x = = 1\"]:1: unexpected symbol near '='", "", 0, "[string \"x = = 1\"]:1: unexpected symbol near '='"},
      {"cannot open data/stage.lua: No such file or directory", "", 0,
       "cannot open data/stage.lua: No such file or directory"},
      {"the match starts at 10:30:00", "", 0, "the match starts at 10:30:00"},
      {"zerbo/ui/menu.lua:120: bad item\nsecond line", "zerbo/ui/menu.lua", 120, "zerbo/ui/menu.lua:120: bad item"},
      {"data/x.lua:12345678901: overlong line number", "", 0, "data/x.lua:12345678901: overlong line number"},
      {"", "", 0, ""},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.error);
    const ScriptErrorText text = ParseScriptError(c.error);
    EXPECT_EQ(text.file, c.file);
    EXPECT_EQ(text.line, c.line);
    EXPECT_EQ(text.message.empty() ? "" : text.message.front(), c.first_message_line);
    EXPECT_EQ(ScriptErrorLocations(text).empty(), std::string(c.file).empty());
  }
}

TEST(ScriptError, ElidedAndTailCallFrames) {
  const ScriptErrorText text = ParseScriptError(
      "boom\nstack traceback:\n\t[C]: in function 'error'\n\tdata/a.lua:5: in function <data/a.lua:4>\n"
      "\t(tail call): ?\n\t...\n\tdata/b.lua:9: in function 'deep'\n\t[C]: at 0x55f09f6532c0\n");
  std::vector<std::string> frames;
  for (const ScriptErrorFrame& frame : text.frames) frames.push_back(DescribeFrame(frame));
  EXPECT_EQ(frames, (std::vector<std::string>{"[C]: error", "data/a.lua:5: function <data/a.lua:4>", "...",
                                              "data/b.lua:9: deep"}));
  EXPECT_EQ(ScriptErrorLocations(text).at(0), "data/a.lua:5: boom");
}

}  // namespace
