// LuaGL_fast_gui_test: the per-vertex gl functions that run as Lua and FFI (LuaGL_fast.cpp) against the C
// functions behind them: the same GL effect, GL error and Lua error for every argument form, compiled and
// interpreted; errors that name the script's line; the GL statistics hook counting each call; display lists
// recording them. Registered three times (LuaGlFixture.h): LuaJIT's thresholds, compiling eagerly, and off.
#include "LuaGlFixture.h"
#include "Vell/OpenGl.h"

namespace {

using LuaGlFast = LuaGlFixture;

// For each fast function and each argument list: what the call leaves (its Lua error or "ok", then the GL
// state it changes, read back, then GL's error), from the gl table's function and from the C function it wraps.
// The C function is the wrapper's upvalue. Every list runs a few rounds, so the wrappers are compiled by the
// later ones and their compiled guards see every form. Returns the first difference, or "".
const char* const kDifferential = R"(
local NaN = 0 / 0
local ARGS = {
  {n = 0}, {n = 1, 1}, {n = 2, 1, 2}, {n = 3, 1, 2, 3}, {n = 4, 1, 2, 3, 4}, {n = 5, 1, 2, 3, 4, 5},
  {n = 6, 1, 2, 3, 4, 5, 6}, {n = 2, 0.5, -0.25}, {n = 3, -0.0, 7.5, -3},
  {n = 2, NaN, 1}, {n = 3, 1, NaN, 2}, {n = 4, NaN, NaN, NaN, NaN},
  {n = 3, 1e308, -1e308, math.huge}, {n = 4, -math.huge, 2 ^ 53, 2 ^ 63, 1e-310},
  {n = 2, "1", "2"}, {n = 3, "1.5", 2, 3}, {n = 4, 1, 2, 3, " 4 "}, {n = 2, "x", 2}, {n = 3, 1, "y", 3},
  {n = 1, {1, 2}}, {n = 1, {1, 2, 3}}, {n = 1, {1}}, {n = 1, {}}, {n = 1, {1, 2, 3, 4, 5}}, {n = 2, {1, 2}, {3, 4}},
  {n = 2, true, 1}, {n = 3, 1, 2, nil}, {n = 3, nil, 1, 2}, {n = 4, 1, 2, 3, nil}, {n = 3, 1, {}, 3},
  {n = 2, print, 1}, {n = 4, 1, 2, 3, "z"}, {n = 5, 1, 2, 3, 4, "z"}, {n = 4, 1, 2, 3, false},
  {n = 1, "1"}, {n = 2, 1, "2"}, {n = 2, 1, false}, {n = 2, 1, nil}, {n = 3, 1, 2, "3"}, {n = 4, 1, 2, {}, 4},
}

local function c_function(name)
  local f = gl[name]
  for i = 1, 50 do
    local up, value = debug.getupvalue(f, i)
    if up == nil then break end
    if up == name or up == "c_function" then return value end
  end
  error("no C function behind gl." .. name)
end

local function text(values)
  local parts = {}
  for i = 1, #values do parts[i] = string.format("%.17g", values[i]) end
  return table.concat(parts, " ")
end

local function feedback(draw)
  gl.FeedbackBuffer(256, "4D_COLOR_TEXTURE")
  gl.RenderMode("FEEDBACK")
  draw()
  local count, words = gl.RenderMode("RENDER")
  return count .. ": " .. text(words)
end

local function call(f, args)
  local ok, err = pcall(f, unpack(args, 1, args.n))
  return ok and "ok" or err
end

-- Window coordinates 0 to 64 with room in depth, so that the arguments' vertices reach the feedback.
gl.MatrixMode("PROJECTION")
gl.LoadIdentity()
gl.Ortho(0, 64, 0, 64, -100, 100)
gl.MatrixMode("MODELVIEW")

-- How each function's effect is read back.
local READ = {
  vertex = function(f, args)  -- inside Begin/End
    local result
    local words = feedback(function()
      gl.Begin("POINTS")
      result = call(f, args)
      gl.End()
    end)
    return result .. " | " .. words
  end,
  attribute = function(f, args)  -- inside Begin/End, before a vertex that takes it
    local result
    local words = feedback(function()
      gl.Begin("POINTS")
      result = call(f, args)
      gl.Vertex(0.5, 0.5)
      gl.End()
    end)
    return result .. " | " .. words
  end,
  outside = function(f, args)  -- a vertex outside Begin/End
    local result
    local words = feedback(function() result = call(f, args) end)
    return result .. " | " .. words
  end,
  color = function(f, args)
    gl.Color(0.125, 0.25, 0.375, 0.5)
    return call(f, args) .. " | " .. text({gl.Get("CURRENT_COLOR")})
  end,
  texcoord = function(f, args)
    gl.TexCoord(0.125, 0.25, 0.375, 0.5)
    return call(f, args) .. " | " .. text({gl.Get("CURRENT_TEXTURE_COORDS")})
  end,
  normal = function(f, args)
    gl.Normal(0.125, 0.25, 0.375)
    return call(f, args) .. " | " .. text({gl.Get("CURRENT_NORMAL")})
  end,
  matrix = function(f, args)
    gl.MatrixMode("MODELVIEW")
    gl.LoadIdentity()
    gl.Translate(1, 2, 3)
    gl.PushMatrix()
    local result = call(f, args)
    local state = text(gl.GetArray("MODELVIEW_MATRIX")) .. " depth " .. gl.Get("MODELVIEW_STACK_DEPTH")
    while gl.Get("MODELVIEW_STACK_DEPTH") > 1 do gl.PopMatrix() end
    return result .. " | " .. state
  end,
  rect = function(f, args)
    local result
    local words = feedback(function() result = call(f, args) end)
    return result .. " | " .. words
  end,
}

local CASES = {
  {"Vertex", "vertex"}, {"Vertex", "outside"}, {"Color", "color"}, {"Color", "attribute"}, {"TexCoord", "texcoord"},
  {"TexCoord", "attribute"}, {"Normal", "normal"}, {"Translate", "matrix"}, {"Rotate", "matrix"}, {"Scale", "matrix"},
  {"Rect", "rect"}, {"LoadIdentity", "matrix"}, {"PushMatrix", "matrix"}, {"PopMatrix", "matrix"},
}

for round = 1, ROUNDS do
  for _, case in ipairs(CASES) do
    local name, read = case[1], READ[case[2]]
    local fast, slow = gl[name], c_function(name)
    for _, args in ipairs(ARGS) do
      -- Mesa's current attributes depend on the sizes the calls before gave them, so each read follows the same
      -- calls: those of the C function (before the fast one's) or the fast one's (before the C one's).
      local function run(f)
        gl.LoadIdentity()
        gl.GetError()
        return read(f, args) .. " | " .. gl.GetError()
      end
      run(slow)
      local a = run(fast)
      local b = run(slow)
      if a ~= b then
        return string.format("round %d, gl.%s (%s) with %d arguments %s:\n  fast: %s\n     C: %s", round, name,
                             case[2], args.n, tostring(args[1]), a, b)
      end
    end
  end
end
return ""
)";

TEST_F(LuaGlFast, EveryArgumentFormActsAsTheCFunction) {
  lua_pushnumber(L, 4);
  lua_setglobal(L, "ROUNDS");
  ASSERT_EQ(Eval("(function() " + std::string(kDifferential) + " end)()"), 1);
  EXPECT_STREQ(lua_tostring(L, -1), "");
}

// An argument error raised after the function was compiled names the line of the script's call, as the C
// function's does.
TEST_F(LuaGlFast, ErrorsNameTheCallingLineCompiledOrNot) {
  const struct {
    const char* call;
    const char* good;
    const char* bad;
  } kCases[] = {
      {"Vertex", "i, 2", "'a', 2"},        {"Vertex", "i, 2, 3", "1"},       {"Color", "i, 1, 1", "1, 2, 'b'"},
      {"Color", "i, 1, 1, 1", "1, {}, 1, 1"}, {"TexCoord", "i, 1", ""},    {"Normal", "i, 1, 1", "1, 2"},
      {"Translate", "i, 1, 1", "1, 'x', 3"}, {"Rotate", "i, 1, 1, 1", "1, 2, 3"}, {"Scale", "i, 1, 1", ""},
      {"Rect", "i, 1, 2, 3", "1, 2, 3"},
  };
  for (const auto& c : kCases) {
    const std::string chunk = std::string("local F = gl.") + c.call + "\n" +
                              "local function draw(good, i) if good then F(" + c.good + ") else F(" + c.bad +
                              ") end end\n" +
                              "gl.PushMatrix() for i = 1, 300 do draw(true, i) end gl.PopMatrix()\n" +
                              "local ok, err = pcall(draw, false) return err";
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=case"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), std::string("case:2: incorrect argument to function 'gl.") + c.call + "'")
        << c.call << "(" << c.bad << ")";
  }
  ClearGlErrors();
}

// The hook in libepoxy's pointers counts the calls the FFI makes as it counts the C functions' calls.
TEST_F(LuaGlFast, TheStatisticsHookCountsEveryCall) {
  InstallGlStats();
  // Begin asks GL which client arrays are on: counted apart from the loop.
  int64_t before = GetGlCallTotal();
  ASSERT_EQ(Run("gl.Begin('POINTS') gl.End()"), "");
  const int64_t begin_end = GetGlCallTotal() - before;
  before = GetGlCallTotal();
  ASSERT_EQ(Run(R"(
    local Begin, End, Color, TexCoord, Vertex, Normal = gl.Begin, gl.End, gl.Color, gl.TexCoord, gl.Vertex, gl.Normal
    Begin("POINTS")
    for i = 1, 1000 do
      Color(1, 0.5, 0.25) Color(1, 0.5, 0.25, 1) TexCoord(0.5) TexCoord(0.5, 1) TexCoord(0.5, 1, 0)
      TexCoord(0.5, 1, 0, 1) Normal(0, 0, 1) Vertex(i, 2) Vertex(i, 2, 0) Vertex(i, 2, 0, 1)
    end
    End()
  )"),
            "");
  EXPECT_EQ(GetGlCallTotal() - before - begin_end, 10000);
  before = GetGlCallTotal();
  ASSERT_EQ(Run(R"(
    local Push, Pop, Identity, Translate, Rotate, Scale, Rect =
      gl.PushMatrix, gl.PopMatrix, gl.LoadIdentity, gl.Translate, gl.Rotate, gl.Scale, gl.Rect
    for i = 1, 1000 do Push() Identity() Translate(i, 0, 0) Rotate(i, 0, 0, 1) Scale(1, 2, 1) Rect(0, 0, 1, 1) Pop() end
  )"),
            "");
  EXPECT_EQ(GetGlCallTotal() - before, 7000);
}

// A list compiled from a loop of the per-vertex calls draws what the loop draws.
TEST_F(LuaGlFast, DisplayListsRecordTheCalls) {
  ASSERT_EQ(Eval(R"((function()
    gl.MatrixMode("PROJECTION")
    gl.Ortho(0, 64, 0, 64, -1, 1)
    gl.MatrixMode("MODELVIEW")
    local Begin, End, Color, Vertex, TexCoord = gl.Begin, gl.End, gl.Color, gl.Vertex, gl.TexCoord
    local function draw()
      Begin("POINTS")
      for i = 1, 50 do Color(i / 50, 0.5, 0.25) TexCoord(i / 100, 0.5) Vertex(i % 60 + 0.5, 3.5) end
      End()
    end
    local function capture(f)
      gl.FeedbackBuffer(50 * 13, "4D_COLOR_TEXTURE")
      gl.RenderMode("FEEDBACK")
      f()
      local count, words = gl.RenderMode("RENDER")
      return count, table.concat(words, " ")
    end
    for i = 1, 100 do draw() end  -- compiled by now
    local list = gl.GenLists(1)
    gl.NewList(list, "COMPILE")
    draw()
    gl.EndList()
    local direct_count, direct = capture(draw)
    local list_count, listed = capture(function() gl.CallList(list) end)
    gl.DeleteLists(list, 1)
    return direct_count, list_count, direct == listed
  end)())"),
            3);
  EXPECT_EQ(lua_tonumber(L, 1), 50 * 13);  // a token and 12 values per point
  EXPECT_EQ(lua_tonumber(L, 2), 50 * 13);
  EXPECT_TRUE(lua_toboolean(L, 3));
}

}  // namespace
