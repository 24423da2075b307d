// Performance-bar scopes: opening and ending one (two clock reads, a push, a pop and an append) and a frame's
// worth of nested scopes followed by the bar's reset. Scopes wrap every engine step, so they must stay far below
// a microsecond each.
#include <benchmark/benchmark.h>

#include "Vell/System.h"
#include "perfbar.h"

namespace {

void BM_PerfScope(benchmark::State& state) {
  System::Init();
  ResetPerfbar();
  int count = 0;
  for (auto _ : state) {
    { PerfScope scope(0, 0, 0.5f); }
    // Keep the span list at a frame's size, as the bar's reset would.
    if (++count == 64) {
      ResetPerfbar();
      count = 0;
    }
  }
  ResetPerfbar();
  System::ShutDown();
}
BENCHMARK(BM_PerfScope);

void BM_PerfFrame(benchmark::State& state) {
  System::Init();
  for (auto _ : state) {
    {
      PerfScope loop(0, 0, 0.5f);
      for (int i = 0; i < 8; ++i) PerfScope step(0.5f, 0, 0);
    }
    { PerfScope gc(0, 0.5f, 0); }
    ResetPerfbar();
  }
  System::ShutDown();
}
BENCHMARK(BM_PerfFrame);

}  // namespace

BENCHMARK_MAIN();
