// The shipped game's frame rate: the real engine and the game's own scripts, 1024 x 768, vertical sync off, on
// the title screen and in play (an autopilot keeps the ball in play, so bricks break, particles fly and levels
// follow), with the shader glow and without it. Besides frames per second it reports what the performance bar
// shows: the milliseconds per frame of the engine's scopes (UI_Loop, render, gcstep) and of the game's own
// (its drawing, the glow pass, its update), read from the bar's spans just before the bar resets them, and the
// CPU time of all threads per frame (the software renderer draws on threads of its own).
// Needs a display (Xvfb) and ZERBO_GAME_DIR, the game's runtime folder; bench/game_fps.sh sets both.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <vector>
#include <string>
#include <tuple>

#include "Vell/System.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellWindow.h"
#include "core.h"
#include "perfbar.h"

namespace {

using Colour = std::tuple<float, float, float>;

// The scopes by colour, as the engine and the game open them.
const std::map<Colour, const char*> kScopes = {
    {{0.0f, 0.0f, 0.5f}, "UI_Loop_ms"},  {{0.5f, 0.0f, 0.0f}, "render_ms"},   {{0.0f, 0.5f, 0.0f}, "gcstep_ms"},
    {{0.9f, 0.5f, 0.1f}, "game_draw_ms"}, {{0.8f, 0.3f, 0.8f}, "glow_ms"},    {{0.7f, 0.7f, 0.1f}, "game_update_ms"},
};

// Sits just under the performance bar in the root tableau: it renders last but one, so it sees the frame's spans
// before the bar clears them (the previous frame's UI_Loop and gcstep, this frame's render and what nests in it).
class SpanCollector : public VellFrame {
 public:
  std::string GetType() const override { return "SpanCollector"; }
  void Render() const override {
    for (const PerfSpan& span : GetPerfSpans()) {
      auto scope = kScopes.find({span.r, span.g, span.b});
      if (scope != kScopes.end()) totals[scope->second] += double(span.end - span.start) / 1000.0;
    }
  }
  mutable std::map<std::string, double> totals;
};

SpanCollector* gCollector = nullptr;

// The game in play with a perfect player: the paddle follows the first ball, a stuck ball is launched, and a
// finished game starts again.
const char kAutopilot[] = R"(
  local game = package.loaded.game
  local loop = UI_Loop
  function UI_Loop(ms)
    loop(ms)
    local G = game.state()
    if G.mode == "play" then
      local ball = G.balls[1]
      if ball and ball.stuck then game.on_action("fire") elseif ball then G.paddle.x = ball.x end
    elseif G.mode == "over" then
      game.on_action("confirm")
    end
  end
)";

double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

bool Start() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  const char* dir = getenv("ZERBO_GAME_DIR");
  if (!getenv("DISPLAY") || !dir || chdir(dir) != 0) return false;
  static char name[] = "game_fps_bench", noreport[] = "--noreport";
  static char* argv[] = {name, noreport, nullptr};
  EngineStartUp("Ovrel Tamsk", "pallit.ttf", 1024, 768, 2, argv);
  GetWindow()->SetVSync(false);
  gCollector = new SpanCollector;
  ListId id = GetRootTableau()->AddChild(gCollector, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  GetRootTableau()->SetChildDepth(id, 99999);
  return ok = true;
}

// Starts the scripts again with these arguments after the program name, then runs a Lua chunk in them.
void Restart(std::vector<std::string> args, const char* chunk) {
  static std::vector<std::string> storage;
  static std::vector<char*> argv;
  storage = args;
  storage.insert(storage.begin(), "game_fps_bench");
  argv.clear();
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  CloseLua();
  InitLua(int(storage.size()), argv.data());
  if (chunk && luaL_dostring(GetLuaState(), chunk) != 0) lua_pop(GetLuaState(), 1);
}

void RunScene(benchmark::State& state, std::vector<std::string> args, bool play) {
  if (!Start()) {
    state.SkipWithError("needs DISPLAY and ZERBO_GAME_DIR (run bench/game_fps.sh)");
    return;
  }
  Restart(args, play ? kAutopilot : nullptr);
  if (play) luaL_dostring(GetLuaState(), "package.loaded.game.on_action('fire')");
  for (int i = 0; i < 60; ++i) RunEngineFrame();  // past the first frames' glyph and texture uploads
  gCollector->totals.clear();
  double cpu_start = ProcessCpuMs();
  for (auto _ : state) {
    if (!RunEngineFrame()) {
      state.SkipWithError("the window closed");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Every thread's time, the renderer's included: what a frame costs, steadier than the wall clock on a shared
  // machine. The load average says how shared it was.
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu_start) / double(state.iterations());
  double load = 0;
  if (getloadavg(&load, 1) == 1) state.counters["load"] = load;
  for (const auto& [name, ms] : gCollector->totals) state.counters[name] = ms / double(state.iterations());
}

void BM_Title(benchmark::State& state) { RunScene(state, {}, false); }
void BM_Play(benchmark::State& state) { RunScene(state, {}, true); }
void BM_PlayWithoutShaders(benchmark::State& state) { RunScene(state, {"noshaders"}, true); }

BENCHMARK(BM_Title)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Play)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();
BENCHMARK(BM_PlayWithoutShaders)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
