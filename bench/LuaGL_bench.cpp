// LuaGL_bench: the cost of a gl call from Lua, side by side in one run, for the numeric calls of immediate mode
// (gl.Vertex with two numbers, gl.Color with three, gl.TexCoord with two, inside Begin/End) and an enum call
// (gl.Enable with "BLEND"); and the enum lookup on its own. Per call:
// - Binding: the gl table's function, as scripts call it.
// - Ffi: a direct FFI call of the same GL function through libepoxy's pointer: the floor for a call from Lua.
// - Minimal: a hand-written minimal lua_CFunction making the same GL call.
// - Raw: a minimal lua_CFunction calling the GL function's own entry point, past the statistics hook.
// - BindingJitOff, MinimalJitOff: the first and third with the JIT compiler off (the interpreter only).
// The context is set up as the game window sets up its own (GlInitAll), so every GL call but Raw's goes through
// the library's GL statistics hook, as it does in a game. At the end the program prints the ratios of processor
// time (medians when run with repetitions; add --benchmark_enable_random_interleaving=true on a busy machine).
// Needs DISPLAY (Xvfb with Mesa in CI).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LuaGL_common.h"
#include "Vell/OpenGl.h"

namespace {

constexpr int kCallsPerIteration = 1000;

// The GL functions themselves, as libepoxy found them before the statistics hook went in.
PFNGLVERTEX2DPROC gRawVertex2d;
PFNGLCOLOR3DPROC gRawColor3d;
PFNGLTEXCOORD2DPROC gRawTexCoord2d;
PFNGLENABLEPROC gRawEnable;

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
    // libepoxy looks each function up at its first call: make those calls now, then keep what they found.
    glBegin(GL_POINTS);
    glVertex2d(0, 0);
    glColor3d(1, 1, 1);
    glTexCoord2d(0, 0);
    glEnd();
    glEnable(GL_BLEND);
    gRawVertex2d = epoxy_glVertex2d;
    gRawColor3d = epoxy_glColor3d;
    gRawTexCoord2d = epoxy_glTexCoord2d;
    gRawEnable = epoxy_glEnable;
    GlInitAll();  // as the game window does for each new context: installs the GL statistics hook
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterGl(L);
    RegisterGlExt(L);
    // The direct FFI calls go through libepoxy's pointers, where the statistics hook sits.
    if (luaL_dostring(L, R"(
      local ffi = require("ffi")
      ffi.cdef[[
        void (*epoxy_glVertex2d)(double, double);
        void (*epoxy_glColor3d)(double, double, double);
        void (*epoxy_glTexCoord2d)(double, double);
        void (*epoxy_glEnable)(unsigned int);
      ]]
      FfiGl = ffi.C
    )") != 0) {
      std::fprintf(stderr, "no FFI: %s\n", lua_tostring(L, -1));
      std::exit(1);
    }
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
    lua_register(L, "RawVertex", [](lua_State* L) -> int {
      gRawVertex2d(lua_tonumber(L, 1), lua_tonumber(L, 2));
      return 0;
    });
    lua_register(L, "RawColor", [](lua_State* L) -> int {
      gRawColor3d(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3));
      return 0;
    });
    lua_register(L, "RawTexCoord", [](lua_State* L) -> int {
      gRawTexCoord2d(lua_tonumber(L, 1), lua_tonumber(L, 2));
      return 0;
    });
    lua_register(L, "RawEnable", [](lua_State*) -> int {
      gRawEnable(GL_BLEND);
      return 0;
    });
  }
};

Context& Get() {
  static Context context;
  return context;
}

// Loads `body` as a function of n that makes n calls, and runs it once per benchmark iteration.
void RunLoop(benchmark::State& state, const char* body, bool inside_begin, bool jit_off = false) {
  lua_State* L = Get().L;
  if (jit_off) luaL_dostring(L, "jit.off() jit.flush()");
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
  if (jit_off) luaL_dostring(L, "jit.on()");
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

void BM_VertexRaw(benchmark::State& state) {
  RunLoop(state, "local V = RawVertex return function(n) for i = 1, n do V(i, 2) end end", true);
}
BENCHMARK(BM_VertexRaw);

void BM_VertexFfi(benchmark::State& state) {
  RunLoop(state, "local G = FfiGl return function(n) for i = 1, n do G.epoxy_glVertex2d(i, 2) end end", true);
}
BENCHMARK(BM_VertexFfi);

void BM_VertexBindingJitOff(benchmark::State& state) {
  RunLoop(state, "local F = gl.Vertex return function(n) for i = 1, n do F(i, 2) end end", true, true);
}
BENCHMARK(BM_VertexBindingJitOff);

void BM_VertexMinimalJitOff(benchmark::State& state) {
  RunLoop(state, "local F = MinimalVertex return function(n) for i = 1, n do F(i, 2) end end", true, true);
}
BENCHMARK(BM_VertexMinimalJitOff);

void BM_ColorBinding(benchmark::State& state) {
  RunLoop(state, "local C = gl.Color return function(n) for i = 1, n do C(0.5, i, 1) end end", true);
}
BENCHMARK(BM_ColorBinding);

void BM_ColorMinimal(benchmark::State& state) {
  RunLoop(state, "local C = MinimalColor return function(n) for i = 1, n do C(0.5, i, 1) end end", true);
}
BENCHMARK(BM_ColorMinimal);

void BM_ColorRaw(benchmark::State& state) {
  RunLoop(state, "local C = RawColor return function(n) for i = 1, n do C(0.5, i, 1) end end", true);
}
BENCHMARK(BM_ColorRaw);

void BM_ColorFfi(benchmark::State& state) {
  RunLoop(state, "local G = FfiGl return function(n) for i = 1, n do G.epoxy_glColor3d(0.5, i, 1) end end", true);
}
BENCHMARK(BM_ColorFfi);

void BM_ColorBindingJitOff(benchmark::State& state) {
  RunLoop(state, "local F = gl.Color return function(n) for i = 1, n do F(0.5, i, 1) end end", true, true);
}
BENCHMARK(BM_ColorBindingJitOff);

void BM_ColorMinimalJitOff(benchmark::State& state) {
  RunLoop(state, "local F = MinimalColor return function(n) for i = 1, n do F(0.5, i, 1) end end", true, true);
}
BENCHMARK(BM_ColorMinimalJitOff);

void BM_TexCoordBinding(benchmark::State& state) {
  RunLoop(state, "local T = gl.TexCoord return function(n) for i = 1, n do T(i, 0.5) end end", true);
}
BENCHMARK(BM_TexCoordBinding);

void BM_TexCoordMinimal(benchmark::State& state) {
  RunLoop(state, "local T = MinimalTexCoord return function(n) for i = 1, n do T(i, 0.5) end end", true);
}
BENCHMARK(BM_TexCoordMinimal);

void BM_TexCoordRaw(benchmark::State& state) {
  RunLoop(state, "local T = RawTexCoord return function(n) for i = 1, n do T(i, 0.5) end end", true);
}
BENCHMARK(BM_TexCoordRaw);

void BM_TexCoordFfi(benchmark::State& state) {
  RunLoop(state, "local G = FfiGl return function(n) for i = 1, n do G.epoxy_glTexCoord2d(i, 0.5) end end", true);
}
BENCHMARK(BM_TexCoordFfi);

void BM_TexCoordBindingJitOff(benchmark::State& state) {
  RunLoop(state, "local F = gl.TexCoord return function(n) for i = 1, n do F(i, 0.5) end end", true, true);
}
BENCHMARK(BM_TexCoordBindingJitOff);

void BM_TexCoordMinimalJitOff(benchmark::State& state) {
  RunLoop(state, "local F = MinimalTexCoord return function(n) for i = 1, n do F(i, 0.5) end end", true, true);
}
BENCHMARK(BM_TexCoordMinimalJitOff);

void BM_EnableBinding(benchmark::State& state) {
  RunLoop(state, "local E = gl.Enable return function(n) for i = 1, n do E('BLEND') end end", false);
}
BENCHMARK(BM_EnableBinding);

void BM_EnableMinimal(benchmark::State& state) {
  RunLoop(state, "local E = MinimalEnable return function(n) for i = 1, n do E('BLEND') end end", false);
}
BENCHMARK(BM_EnableMinimal);

void BM_EnableRaw(benchmark::State& state) {
  RunLoop(state, "local E = RawEnable return function(n) for i = 1, n do E('BLEND') end end", false);
}
BENCHMARK(BM_EnableRaw);

void BM_EnableFfi(benchmark::State& state) {
  RunLoop(state, "local G = FfiGl return function(n) for i = 1, n do G.epoxy_glEnable(0x0BE2) end end", false);
}
BENCHMARK(BM_EnableFfi);

void BM_EnableBindingJitOff(benchmark::State& state) {
  RunLoop(state, "local F = gl.Enable return function(n) for i = 1, n do F('BLEND') end end", false, true);
}
BENCHMARK(BM_EnableBindingJitOff);

void BM_EnableMinimalJitOff(benchmark::State& state) {
  RunLoop(state, "local F = MinimalEnable return function(n) for i = 1, n do F('BLEND') end end", false, true);
}
BENCHMARK(BM_EnableMinimalJitOff);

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

// Shows the runs as the console does and keeps each benchmark's processor time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedCPUTime();
      } else {
        times_[name].push_back(run.GetAdjustedCPUTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median, or the single run's time; 0 when the benchmark did not run.
  double Time(const std::string& name) {
    if (medians_.contains(name)) return medians_[name];
    std::vector<double>& times = times_[name];
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

  void PrintRatios() {
    std::printf("\nProcessor time ratios, GL statistics hook installed:\n");
    std::printf("%-12s %12s %16s %14s %12s %22s\n", "call", "binding/ffi", "binding/minimal", "hook (min/raw)",
                "binding/raw", "JIT off: binding/min");
    for (const char* call : {"Vertex", "Color", "TexCoord", "Enable"}) {
      std::string base = std::string("BM_") + call;
      double binding = Time(base + "Binding"), ffi = Time(base + "Ffi"), minimal = Time(base + "Minimal"),
             raw = Time(base + "Raw"), binding_off = Time(base + "BindingJitOff"),
             minimal_off = Time(base + "MinimalJitOff");
      auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
      std::printf("gl.%-9s %12.2f %16.2f %14.2f %12.2f %22.2f\n", call, ratio(binding, ffi), ratio(binding, minimal),
                  ratio(minimal, raw), ratio(binding, raw), ratio(binding_off, minimal_off));
    }
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
