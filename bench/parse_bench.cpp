// Text throughput of the engine host: the line reader, kvData blocks and StringPrintf.
#include <benchmark/benchmark.h>

#include <sstream>

#include "parse.h"
#include "util.h"

namespace {

// Builds one block of text: a comment line, a "level {" opener with a trailing comment, one
// indented "keyN=value number N" line per key, then "}"; with keys = 2 that is five lines.
std::string MakeBlockText(int keys) {
  std::string text = "# generated\nlevel {  # a big block\n";
  for (int i = 0; i < keys; i++) text += "  key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
  return text + "}\n";
}

void BM_GetCleanLine(benchmark::State& state) {
  const std::string text = MakeBlockText(1000);
  for (auto _ : state) {
    std::istringstream in(text);
    std::string line;
    int lines = 0;
    // GetCleanLine does all the work here, so the loop body stays empty.
    while (GetCleanLine(in, &line, &lines)) {
    }
    benchmark::DoNotOptimize(lines);
  }
  // Each pass reads the whole text, so bytes per second is the reader's throughput.
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_GetCleanLine);

void BM_ReadKvData(benchmark::State& state) {
  const std::string text = MakeBlockText(state.range(0));
  for (auto _ : state) {
    std::istringstream in(text);
    kvData block;
    ReadKvData(in, &block);
    benchmark::DoNotOptimize(block.kv.size());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadKvData)->Arg(10)->Arg(1000);

void BM_WriteKvData(benchmark::State& state) {
  std::istringstream in(MakeBlockText(1000));
  kvData block;
  // The block is parsed once, before the timed loop, so only WriteKvData is timed.
  ReadKvData(in, &block);
  for (auto _ : state) benchmark::DoNotOptimize(WriteKvData(block));
}
BENCHMARK(BM_WriteKvData);

void BM_StringPrintf(benchmark::State& state) {
  // The arguments 8 and 10000 set this string's length.
  const std::string long_text(state.range(0), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(StringPrintf("%d %s", 42, long_text.c_str()));
}
BENCHMARK(BM_StringPrintf)->Arg(8)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
