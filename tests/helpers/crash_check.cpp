// Fails the way the engine fails, so tests can watch the whole crash path in a real process.
// Usage: crash_check [--flags] [MODE [FILLER_LINES]]
//   MODE "check" fails a CHECK (the default), "fatal" raises a library fatal error, "abort" calls abort(),
//   "overflow" recurses until the stack runs out.
//   FILLER_LINES lines are logged first, to fill the log history.
#include <cstdlib>
#include <string>

#include "args.h"
#include "debug.h"

namespace {

volatile int gDepthLimit = 1 << 30;

// The volatile buffer keeps each frame large and the recursion from becoming a loop.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[depth % sizeof(frame)] = (char)depth;
  return depth < gDepthLimit ? Recurse(depth + 1) + frame[0] : 0;
}

__attribute__((noinline)) void FailInsideLevelLoader(const std::string& mode, int doors) {
  StackString inner("reading block \"door\"");
  if (mode == "fatal") FatalError("the door has no frame");
  if (mode == "abort") abort();
  if (mode == "overflow") Recurse(0);
  CHECK(doors == 3);
}

}  // namespace

int main(int argc, char** argv) {
  InstallEngineLogging();
  RunEngineInitters(&argc, &argv);
  const std::string mode = argc > 1 ? argv[1] : "check";
  const int filler = argc > 2 ? atoi(argv[2]) : 0;
  for (int i = 0; i < filler; i++) LOGF("filler %d", i);

  StackString outer("loading level 3");
  FailInsideLevelLoader(mode, 2);
  return 0;
}
