// Font benchmarks: building a glyph atlas (FreeType rasterising and packing 128 characters), measuring text, and
// Print throughput in characters per millisecond through the display lists (needs an X display; Mesa renders in
// software, so the figure is a floor for real hardware).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Vell/Font.h"
#include "Vell/OpenGl.h"
#include "Vell/Stream.h"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kLine = "The quick brown fox jumps over the lazy dog, 0123456789 times!";

// One hidden window with the game window's 2-D projection, for the whole run.
class BenchWindow {
 public:
  bool Open(int width, int height) {
    if (window_) return true;
    if (!getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    window_ = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_ || !(context_ = SDL_GL_CreateContext(window_))) return false;
    SDL_GL_MakeCurrent(window_, context_);
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(-1, 1, -1);
    glScalef(2.0f / width, -2.0f / height, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GlInitAll();
    return true;
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

BenchWindow gWindow;

void BM_BuildAtlas(benchmark::State& state) {
  Font* font = Font::Load(InputStream(kDejaVu));
  if (!font) return state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
  int size = int(state.range(0)), flags = int(state.range(1));
  for (auto _ : state) {
    // The last release frees the atlas, so every iteration builds it anew.
    TextRenderer* renderer = font->AddRef(size, flags);
    benchmark::DoNotOptimize(renderer->GetBitmap());
    renderer->Release();
  }
  delete font;
}
BENCHMARK(BM_BuildAtlas)
    ->ArgNames({"size", "flags"})
    ->Args({12, 0})
    ->Args({24, 0})
    ->Args({24, kFontBold | kFontItalic})
    ->Args({64, 0})
    ->Unit(benchmark::kMillisecond);

void BM_GetTextWidth(benchmark::State& state) {
  Font* font = Font::Load(InputStream(kDejaVu));
  if (!font) return state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
  TextRenderer* renderer = font->AddRef(16, 0);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(renderer->GetTextWidth(kLine, true, true));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["chars_per_ms"] = double(state.iterations()) * kLine.size() / ms;
  renderer->Release();
  delete font;
}
BENCHMARK(BM_GetTextWidth);

// Lines per iteration, so the final glFinish covers the rasterising of what was queued.
constexpr int kLinesPerFrame = 32;

void BM_Print(benchmark::State& state) {
  if (!gWindow.Open(800, 600)) return state.SkipWithError("no GL window: set DISPLAY (e.g. Xvfb :99 &)");
  Font* font = nullptr;
  int flags = int(state.range(1));
  if (state.range(2))
    font = ShadowFont::Load(InputStream(kDejaVu), 0.1f, 0.1f, 0.4f);
  else
    font = Font::Load(InputStream(kDejaVu));
  if (!font) return state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
  TextRenderer* renderer = font->AddRef(int(state.range(0)), flags);
  renderer->Print(0, 0, kLine, Color(1, 1, 1, 1));  // compiles the display lists
  glFinish();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int line = 0; line < kLinesPerFrame; line++) renderer->Print(4, line * 18, kLine, Color(1, 1, 1, 1));
    glFinish();
  }
  // Wall time: the software rasteriser works on threads of its own.
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["chars_per_ms"] = double(state.iterations()) * kLinesPerFrame * kLine.size() / ms;
  renderer->Release();
  delete font;
}
BENCHMARK(BM_Print)
    ->ArgNames({"size", "flags", "shadow"})
    ->Args({16, 0, 0})
    ->Args({16, kFontUnderline, 0})
    ->Args({16, 0, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
