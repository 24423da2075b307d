// LuaGL_fuzz_gui_test: every gl function called many thousands of times with random argument kinds,
// table shapes and enum names, under a real context. Lua errors are expected; memory errors and crashes
// (caught by the sanitizer build) are not, nor is a call that holds the frame for a second, nor memory beyond
// what the largest arguments the binding accepts can take.
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "LuaGlFixture.h"

namespace {

// The script: ENUMS holds every table name; SEED and CALLS come from the test.
const char* const kFuzzScript = R"(
math.randomseed(SEED)
local R = math.random
local names = {}
for name in pairs(gl) do names[#names + 1] = name end
table.sort(names)

local small = {-2, -1, 0, 1, 2, 3, 4, 5, 7, 8, 16, 33, 64, 0.5, -0.5, 1.5, 0 / 0, 255, 65535}
-- Counts far beyond what is sensible, for every function.
local big = {1e9, -1e9, 2 ^ 31 - 1, 2 ^ 31, 2 ^ 32 + 1, 2 ^ 53, 1 / 0, -1 / 0, 4096, 65537, 100000}
local junk = {'', ',', ',,', 'X', 'blend', ' BLEND', 'BLEND ', '12', '0x0BE2', 'GL_BLEND', '\0', 'ENUM_ERROR'}

local function number(fn)
  if R(10) == 1 then return big[R(#big)] end
  return small[R(#small)]
end

local function enum()
  local k = R(10)
  if k <= 6 then return ENUMS[R(#ENUMS)] end
  if k <= 8 then return ENUMS[R(#ENUMS)] .. ',' .. ENUMS[R(#ENUMS)] end
  if k == 9 then return junk[R(#junk)] end
  return ENUMS[R(#ENUMS)] .. ',' .. junk[R(#junk)]
end

local value
local function flat(fn, depth)
  local t = {}
  local n = ({0, 1, 2, 3, 4, 15, 16, 17, 32, 33, 128, R(0, 300)})[R(12)]
  local kind = R(4)
  for i = 1, n do
    if kind == 1 then t[i] = number(fn)
    elseif kind == 2 then t[i] = R(2) == 1
    elseif kind == 3 then t[i] = R(0, 255)
    else t[i] = value(fn, depth + 1) end
  end
  return t
end

local function grid(fn, depth)
  local t = {}
  local rows = ({0, 1, 2, 4, 16, 32, 33, R(0, 64)})[R(8)]
  local w = ({0, 1, 2, 3, 4, 5, 32, R(0, 64)})[R(8)]
  for r = 1, rows do
    if R(20) == 1 then t[r] = number(fn)
    else
      local row = {}
      for c = 1, (R(4) == 1 and R(0, 2 * w) or w) do row[c] = R(0, 255) end
      t[r] = row
    end
  end
  return t
end

value = function(fn, depth)
  depth = depth or 0
  local k = R(depth > 1 and 6 or 9)
  if k <= 2 then return number(fn) end
  if k <= 4 then return enum() end
  if k == 5 then return R(2) == 1 end
  if k == 6 then return nil end
  if k == 7 then return flat(fn, depth) end
  if k == 8 then return grid(fn, depth) end
  return tostring(number(fn))
end

local reset = {'End', 'EndList', 'PopClientAttrib', 'PopAttrib'}
local errors, calls = 0, 0
local longest, longest_call = 0, ''
local peak, jump, jump_call = PEAK(), 0, ''
for i = 1, CALLS do
  local fn = names[R(#names)]
  local args, n = {}, R(0, 8)
  for a = 1, n do args[a] = value(fn) end
  local started = NOW()
  local ok, made = pcall(gl[fn], unpack(args, 1, n))
  local took = NOW() - started
  -- Names the script was given are its objects: the driver keeps each until deleted (a texture object is
  -- 1.3 kB in Mesa), and a script that never deletes them grows without bound, by its own doing.
  if ok and fn == 'GenTextures' and type(made) == 'table' then pcall(gl.DeleteTextures, made) end
  if ok and fn == 'GenLists' and type(made) == 'number' and made > 0 then pcall(gl.DeleteLists, made, args[1]) end
  local new_peak = PEAK()
  if took > longest or new_peak - peak > jump then
    local shown = {}
    for a = 1, n do shown[a] = type(args[a]) == 'table' and ('table of ' .. #args[a]) or tostring(args[a]) end
    local call = fn .. '(' .. table.concat(shown, ', ') .. ')'
    if took > longest then longest, longest_call = took, call end
    if new_peak - peak > jump then jump, jump_call = new_peak - peak, call end
  end
  peak = new_peak
  calls = calls + 1
  if not ok then errors = errors + 1 end
  if i % 97 == 0 then
    for _, r in ipairs(reset) do pcall(gl[r]) end
    pcall(gl.RenderMode, 'RENDER')
    pcall(gl.BindFramebuffer, 'FRAMEBUFFER', 0)
    pcall(gl.UseProgram, 0)
    gl.GetError()
  end
end
return calls, errors, longest, longest_call, jump, jump_call
)";

// Milliseconds on a steady clock, for the script.
int Now(lua_State* L) {
  using namespace std::chrono;
  lua_pushnumber(L, duration<double, std::milli>(steady_clock::now().time_since_epoch()).count());
  return 1;
}

// The peak resident size so far in kB, for the script: which call raised it most.
int Peak(lua_State* L) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  lua_pushnumber(L, double(usage.ru_maxrss));
  return 1;
}

TEST_F(LuaGlFixture, RandomCallsNeverCorruptMemoryNorHoldTheFrame) {
  auto table = GetEnumTable();
  lua_createtable(L, static_cast<int>(table.size()), 0);
  for (size_t i = 0; i < table.size(); ++i) {
    lua_pushstring(L, table[i].name);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setglobal(L, "ENUMS");
  const char* seed = std::getenv("LUAGL_FUZZ_SEED");
  lua_pushnumber(L, seed ? std::atof(seed) : 20261216);
  lua_setglobal(L, "SEED");
  const char* calls = std::getenv("LUAGL_FUZZ_CALLS");
  lua_pushnumber(L, calls ? std::atof(calls) : 40000);
  lua_setglobal(L, "CALLS");
  lua_register(L, "NOW", Now);
  lua_register(L, "PEAK", Peak);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  ASSERT_EQ(luaL_dostring(L, kFuzzScript), 0) << lua_tostring(L, -1);
  double made = lua_tonumber(L, -6), failed = lua_tonumber(L, -5), longest_ms = lua_tonumber(L, -4);
  const std::string longest_call = lua_tostring(L, -3);
  const double jump_kb = lua_tonumber(L, -2);
  const std::string jump_call = lua_tostring(L, -1);
  EXPECT_GT(made, 0);
  EXPECT_GT(failed, 0);        // wrong kinds were met
  EXPECT_LT(failed, made);     // and right ones too
  // No call holds the frame (a range walked name by name once took 13 s); the sanitizer build runs a few times
  // slower (1.3 s measured for the longest call there).
#ifdef __SANITIZE_ADDRESS__
  EXPECT_LT(longest_ms, 4000) << longest_call;
#else
  EXPECT_LT(longest_ms, 1000) << longest_call;
#endif
  RecordProperty("longest_call", longest_call + ": " + std::to_string(longest_ms) + " ms");
  glFinish();
#ifndef __SANITIZE_ADDRESS__
  // No call allocated without bound (the sanitizer build keeps freed memory aside, so only the plain build). The
  // script deletes the names it is given, so what stays is what calls allocate: the largest is GenTextures of the
  // most names the binding hands out (65,536), for which Mesa makes a 1.2 kB texture object each, 80 MB (measured
  // 79.5 MB); every other call together added 25 MB at most over three seeds (tables and pixel buffers of up to
  // 100,000 elements, the driver's arenas). 128 MB leaves room for the rest to double, not for a call that
  // allocates past its arguments or names kept after their deletion.
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024)
      << "peak resident kB grew from " << before.ru_maxrss << "; most by " << jump_kb << " kB in " << jump_call;
  RecordProperty("peak_growth_kb", std::to_string(after.ru_maxrss - before.ru_maxrss));
  RecordProperty("largest_peak_step", jump_call + ": " + std::to_string(jump_kb) + " kB");
#endif
}

}  // namespace
