// core_random: the engine's math.random and math.randomseed. One lagged Fibonacci generator (lags 9689 and
// 5502, doubles with 48-bit resolution) for the whole process; it survives reloads of the Lua state.
#include <boost/random/lagged_fibonacci.hpp>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <lua.hpp>

#include "bind.h"
#include "core.h"

namespace {

// Seeded with the calendar time during static initialisation, before main. The seed is kept: a recording of
// the run carries it, so that a replay draws the same numbers.
const uint32_t gStartSeed = static_cast<uint32_t>(time(nullptr));
boost::random::lagged_fibonacci9689 gRandom(gStartSeed);

// Integer arguments as Lua's own math.random reads them (truncated), kept wide so n - m + 1 cannot overflow.
int64_t CheckInteger(lua_State* L, int index) { return bind::NumberToInteger<int64_t>(luaL_checknumber(L, index)); }

}  // namespace

void SeedScriptRandom(uint32_t seed) { gRandom.seed(seed); }

uint32_t GetScriptRandomStartSeed() { return gStartSeed; }

int ScriptRandom(lua_State* L) {
  // The draw comes first, so a call that fails still advances the generator.
  double r = gRandom();
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      return 1;
    case 1: {
      int64_t m = CheckInteger(L, 1);
      luaL_argcheck(L, 1 <= m, 1, "interval is empty");
      lua_pushnumber(L, std::floor(r * double(m)) + 1);
      return 1;
    }
    case 2: {
      int64_t m = CheckInteger(L, 1);
      int64_t n = CheckInteger(L, 2);
      luaL_argcheck(L, m <= n, 2, "interval is empty");
      lua_pushnumber(L, std::floor(r * (double(n) - double(m) + 1)) + double(m));
      return 1;
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
}

int ScriptRandomSeed(lua_State* L) {
  // The minimal-standard generator starts from the seed modulo 2147483647, taken on the whole integer (cutting
  // it to 32 bits first would make 2^32 + 5 seed like 5) and as the non-negative residue. A residue of 0 cannot
  // start that generator; Boost then starts it from 1, so such seeds act as seed 1.
  constexpr int64_t kModulus = 2147483647;
  int64_t residue = CheckInteger(L, 1) % kModulus;
  if (residue < 0) residue += kModulus;
  SeedScriptRandom(static_cast<uint32_t>(residue));
  return 0;
}
