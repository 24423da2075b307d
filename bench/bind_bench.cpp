// Cost of a call through the binding layer against a hand-written lua_CFunction doing the same work (checking
// the argument count and types, converting, calling, pushing the result). Each iteration runs a Lua loop of
// kCalls calls; items/s is calls per second. On a busy machine compare medians of interleaved runs:
//   bind_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "bind.h"

namespace {

// Each timed iteration runs this many calls in one Lua loop; SetItemsProcessed multiplies by it,
// so 500 iterations report 500000 items and items/s counts single calls.
constexpr int kCalls = 1000;

// noinline keeps a real native call on both sides, so the hand-written and bound paths differ only
// in their wrappers.
__attribute__((noinline)) int Add(int a, int b) { return a + b; }

struct Point {
  // Returns the new x, giving each call one value to push; x keeps growing across iterations and
  // is never reset.
  __attribute__((noinline)) int Move(int dx) { return x += dx; }
  int x = 0;
};

__attribute__((noinline)) size_t Length(const std::string& s) { return s.size(); }

// ---- Hand-written equivalents -----------------------------------------------------------------------------------

int HandAdd(lua_State* L) {
  // Demands exactly two number arguments; a mismatch raises a Lua error, which lua_pcall in
  // RunLoop reports as a skipped benchmark.
  if (lua_gettop(L) != 2 || lua_type(L, 1) != LUA_TNUMBER || lua_type(L, 2) != LUA_TNUMBER)
    return luaL_error(L, "Add(int, int) expected");
  lua_pushnumber(L, Add(int(lua_tonumber(L, 1)), int(lua_tonumber(L, 2))));
  return 1;
}

int HandMove(lua_State* L) {
  // luaL_checkudata raises an error unless argument 1 carries the HandPoint metatable; the box
  // holds only a pointer to gHandPoint, which outlives every state.
  auto* point = static_cast<Point**>(luaL_checkudata(L, 1, "HandPoint"));
  if (lua_gettop(L) != 2 || lua_type(L, 2) != LUA_TNUMBER) return luaL_error(L, "Move(HandPoint, int) expected");
  lua_pushnumber(L, (*point)->Move(int(lua_tonumber(L, 2))));
  return 1;
}

int HandLength(lua_State* L) {
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TSTRING) return luaL_error(L, "Length(string) expected");
  size_t length = 0;
  // Taking the length from Lua lets the string be built without rescanning for a terminator and
  // keeps embedded zero bytes.
  const char* text = lua_tolstring(L, 1, &length);
  lua_pushnumber(L, double(Length(std::string(text, length))));
  return 1;
}

// ---- Fixture ----------------------------------------------------------------------------------------------------

Point gHandPoint;

lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  bind::Def<&Add>(L, "BoundAdd");
  bind::Def<&Length>(L, "BoundLength");
  bind::Class<Point>(L, "Point").Constructor<>().Method<&Point::Move>("Move");
  lua_register(L, "HandAdd", &HandAdd);
  lua_register(L, "HandLength", &HandLength);
  // Move sits in the __index table, so hand_point:Move(1) reaches HandMove through the metatable
  // lookup, as a method call on the bound class does.
  luaL_newmetatable(L, "HandPoint");
  lua_newtable(L);
  lua_pushcfunction(L, &HandMove);
  lua_setfield(L, -2, "Move");
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  *static_cast<Point**>(lua_newuserdata(L, sizeof(Point*))) = &gHandPoint;
  luaL_getmetatable(L, "HandPoint");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "hand_point");
  // The bound point is made through its registered constructor, so both method benchmarks call on
  // an object that already exists.
  luaL_dostring(L, "bound_point = Point()");
  return L;
}

// Compiles `loop` (a chunk using the global n) and runs it once per iteration.
void RunLoop(benchmark::State& state, const char* loop) {
  lua_State* L = NewState();
  lua_pushinteger(L, kCalls);
  lua_setglobal(L, "n");
  // On a compile error the message is left on the stack and stored as loop; SkipWithError stops
  // the timed loop from running.
  if (luaL_loadstring(L, loop) != 0) state.SkipWithError(lua_tostring(L, -1));
  lua_setglobal(L, "loop");
  for (auto _ : state) {
    // lua_pcall pops the function it calls, so the chunk is fetched again for each iteration.
    lua_getglobal(L, "loop");
    if (lua_pcall(L, 0, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  lua_close(L);
}

void BM_FunctionHandWritten(benchmark::State& state) {
  // Holding the function in a local keeps the global lookup out of the loop, so the loop measures
  // the call and little else.
  RunLoop(state, "local f, s = HandAdd, 0 for i = 1, n do s = f(i, 2) end");
}
void BM_FunctionBound(benchmark::State& state) {
  RunLoop(state, "local f, s = BoundAdd, 0 for i = 1, n do s = f(i, 2) end");
}
void BM_MethodHandWritten(benchmark::State& state) {
  RunLoop(state, "local p = hand_point for i = 1, n do p:Move(1) end");
}
void BM_MethodBound(benchmark::State& state) { RunLoop(state, "local p = bound_point for i = 1, n do p:Move(1) end"); }
void BM_StringHandWritten(benchmark::State& state) {
  RunLoop(state, "local f = HandLength for i = 1, n do f('some text') end");
}
void BM_StringBound(benchmark::State& state) {
  RunLoop(state, "local f = BoundLength for i = 1, n do f('some text') end");
}

BENCHMARK(BM_FunctionHandWritten);
BENCHMARK(BM_FunctionBound);
BENCHMARK(BM_MethodHandWritten);
BENCHMARK(BM_MethodBound);
BENCHMARK(BM_StringHandWritten);
BENCHMARK(BM_StringBound);

}  // namespace

BENCHMARK_MAIN();
