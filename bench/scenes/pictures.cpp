// pictures: the side-by-side scene of many pictures (2,000 by default, BENCH_COUNT), each the library's picture
// frame (ImageFrame, which draws with RenderTexture) of sprite.png at 24 x 24 pixels, placed as the sprites
// scene places its sprites. Scripts have no picture class, so the scene is a C++ program on the library, built as
// bench/pictures_scene; its harness is stage.lua's: "first frame", then "fps N" and "cpu M" (processor
// milliseconds per frame, all threads) after BENCH_WARMUP_MS, over BENCH_MS. Run in a folder holding sprite.png.
//
//   pictures_scene [--depth-bits=N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Vell/OpenGl.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameDecorations.h"
#include "Vell/VellWindow.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSide = 24;

// bench/scenes/common.lua's generator.
long long gSeed = 12345;
double Rand() {
  gSeed = gSeed * 16807 % 2147483647;
  return double(gSeed) / 2147483647;
}

double EnvNumber(const char* name, double fallback) {
  const char* text = std::getenv(name);
  return text ? std::atof(text) : fallback;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  WindowSettings settings;
  settings.is_resizable = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--depth-bits=", 0) == 0) {
      settings.depth_bits = std::atoi(arg.c_str() + 13);
    } else {
      std::fprintf(stderr, "pictures_scene: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const int count = int(EnvNumber("BENCH_COUNT", 2000));
  System::Init();
  VellWindow* window = GetWindow();
  window->SetTitle("pictures");
  if (!window->Create(kWidth, kHeight, false, settings)) {
    std::fprintf(stderr, "pictures_scene: no window\n");
    return 1;
  }
  window->SetVSync(false);
  Texture* texture = Texture::Load(InputStream("sprite.png"), GL_LINEAR, GL_LINEAR);
  if (!texture) {
    std::fprintf(stderr, "pictures_scene: cannot read sprite.png\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    double x = std::floor(Rand() * (kWidth - kSide)), y = std::floor(Rand() * (kHeight - kSide));
    Rand(), Rand(), Rand();  // the squares' colours
    auto* picture = new RecSizeFrame(new ImageFrame(texture), float(kSide) / kWidth, float(kSide) / kHeight);
    window->AddFrame(picture, float(x / kWidth), float(y / kHeight), 0, 0, 0);
  }

  const double warmup = EnvNumber("BENCH_WARMUP_MS", 1000), span = EnvNumber("BENCH_MS", 3000);
  double clock_ms = 0, start = -1;
  std::clock_t cpu_start = 0;
  int frames = 0;
  bool shown = false;
  while (window->IsCreated()) {
    clock_ms += GetSystem()->Think();
    if (!shown) {
      shown = true;
      Say("first frame");
    }
    if (start < 0) {
      if (clock_ms >= warmup) {
        start = clock_ms;
        cpu_start = std::clock();
        frames = 0;
      }
    } else if (++frames, clock_ms - start >= span) {
      char line[64];
      std::snprintf(line, sizeof line, "fps %.2f", frames * 1000 / (clock_ms - start));
      Say(line);
      std::snprintf(line, sizeof line, "cpu %.3f", double(std::clock() - cpu_start) * 1000 / CLOCKS_PER_SEC / frames);
      Say(line);
      break;
    }
  }
  window->ClearFrames();
  delete texture;
  System::ShutDown();
  return 0;
}
