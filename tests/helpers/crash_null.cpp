// Dereferences a null pointer after the engine's start-up, so tests can watch a crash signal become an
// engine crash. Usage: crash_null [--flags]
#include "args.h"
#include "debug.h"

namespace {

int* volatile gNowhere = nullptr;

// The undefined-behaviour sanitizer would catch the store before the processor does.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull(int value) { *gNowhere = value; }

}  // namespace

int main(int argc, char** argv) {
  InstallEngineLogging();
  RunEngineInitters(&argc, &argv);
  LOGF("about to write through a null pointer");
  WriteThroughNull(argc);
  return 0;
}
