// LuaGL_bench: the cost of a gl call from Lua against a hand-written minimal lua_CFunction making the
// same GL call, for the numeric calls of immediate mode (gl.Vertex with two numbers, gl.Color with three,
// gl.TexCoord with two, inside Begin/End) and an enum call (gl.Enable with "BLEND"); and the enum lookup on its
// own. Needs DISPLAY (Xvfb with Mesa in CI).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LuaGL_common.h"

namespace {

constexpr int kCallsPerIteration = 1000;

struct Context {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  lua_State* L = nullptr;

  Context() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "no display: %s\n", SDL_GetError());
      std::exit(1);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    window = SDL_CreateWindow("gl bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
      std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
      std::exit(1);
    }
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterGl(L);
    RegisterGlExt(L);
    lua_register(L, "MinimalVertex", [](lua_State* L) -> int {
      glVertex2d(lua_tonumber(L, 1), lua_tonumber(L, 2));
      return 0;
    });
    lua_register(L, "MinimalColor", [](lua_State* L) -> int {
      glColor3d(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3));
      return 0;
    });
    lua_register(L, "MinimalTexCoord", [](lua_State* L) -> int {
      glTexCoord2d(lua_tonumber(L, 1), lua_tonumber(L, 2));
      return 0;
    });
    lua_register(L, "MinimalEnable", [](lua_State*) -> int {
      glEnable(GL_BLEND);
      return 0;
    });
  }
};

Context& Get() {
  static Context context;
  return context;
}

// Loads `body` as a function of n that makes n calls, and runs it once per benchmark iteration.
void RunLoop(benchmark::State& state, const char* body, bool inside_begin) {
  lua_State* L = Get().L;
  if (luaL_loadstring(L, body) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    return;
  }
  int loop = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    if (inside_begin) glBegin(GL_POINTS);
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushinteger(L, kCallsPerIteration);
    if (lua_pcall(L, 1, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    if (inside_begin) glEnd();
  }
  luaL_unref(L, LUA_REGISTRYINDEX, loop);
  glFinish();
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_VertexBinding(benchmark::State& state) {
  RunLoop(state, "local V = gl.Vertex return function(n) for i = 1, n do V(i, 2) end end", true);
}
BENCHMARK(BM_VertexBinding);

void BM_VertexMinimal(benchmark::State& state) {
  RunLoop(state, "local V = MinimalVertex return function(n) for i = 1, n do V(i, 2) end end", true);
}
BENCHMARK(BM_VertexMinimal);

void BM_ColorBinding(benchmark::State& state) {
  RunLoop(state, "local C = gl.Color return function(n) for i = 1, n do C(0.5, i, 1) end end", true);
}
BENCHMARK(BM_ColorBinding);

void BM_ColorMinimal(benchmark::State& state) {
  RunLoop(state, "local C = MinimalColor return function(n) for i = 1, n do C(0.5, i, 1) end end", true);
}
BENCHMARK(BM_ColorMinimal);

void BM_TexCoordBinding(benchmark::State& state) {
  RunLoop(state, "local T = gl.TexCoord return function(n) for i = 1, n do T(i, 0.5) end end", true);
}
BENCHMARK(BM_TexCoordBinding);

void BM_TexCoordMinimal(benchmark::State& state) {
  RunLoop(state, "local T = MinimalTexCoord return function(n) for i = 1, n do T(i, 0.5) end end", true);
}
BENCHMARK(BM_TexCoordMinimal);

void BM_EnableBinding(benchmark::State& state) {
  RunLoop(state, "local E = gl.Enable return function(n) for i = 1, n do E('BLEND') end end", false);
}
BENCHMARK(BM_EnableBinding);

void BM_EnableMinimal(benchmark::State& state) {
  RunLoop(state, "local E = MinimalEnable return function(n) for i = 1, n do E('BLEND') end end", false);
}
BENCHMARK(BM_EnableMinimal);

void BM_EnableCommaBinding(benchmark::State& state) {
  RunLoop(state, "local E = gl.Enable return function(n) for i = 1, n do E('BLEND,DITHER') end end", false);
}
BENCHMARK(BM_EnableCommaBinding);

void BM_GetEnum(benchmark::State& state) {
  static const char* const names[] = {"BLEND", "TEXTURE_2D", "COLOR_BUFFER_BIT", "FRAMEBUFFER_COMPLETE",
                                      "NOT_A_NAME"};
  size_t lengths[5];
  for (int i = 0; i < 5; ++i) lengths[i] = std::strlen(names[i]);
  GetEnum("BLEND", 5);  // builds the maps
  for (auto _ : state)
    for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(GetEnum(names[i], lengths[i]));
  state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_GetEnum);

}  // namespace

BENCHMARK_MAIN();
