// GlWitnesses: a death test's child that dies holding a window's context and GL objects drops their witnesses
// first (sanitizer build): the exit leak check would report them, and what it reports is not what such a test
// checks. Elsewhere it does nothing.
#pragma once

#include "Vell/OpenGl.h"

// Defined by tests/support/leak_check_support.cpp, which only the sanitizer build links.
extern "C" __attribute__((weak)) void ZerboDropContextWitnesses();

namespace test_support {

inline void DropGlWitnessesBeforeDying() {
  DropGlWitnesses();
  if (ZerboDropContextWitnesses) ZerboDropContextWitnesses();
}

}  // namespace test_support
