// Linked into every test executable that opens a window, and into the game executable of the sanitizer build.
//
// The GL driver, GLVND's vendor library and SDL's dynamically loaded back ends are unloaded when the last window
// or display goes. The blocks they keep for the life of the process then reach the exit leak check as leaks from
// an "<unknown module>", which no suppression can name, and whether they do depends on timing. Libraries here
// stay loaded until exit, so the check sees them by name. Nothing under test relies on unloading a library.
#include <dlfcn.h>

#include <string>

extern "C" int dlclose(void*) { return 0; }

// A program may add suppressions for what only it meets by defining this (with a comment saying why).
extern "C" __attribute__((weak)) const char* ZerboProgramLeakSuppressions();

// The lines of tests/lsan.supp, for runs without LSAN_OPTIONS (see there for why), then the program's own.
extern "C" const char* __lsan_default_suppressions() {
  static const std::string lines =
      std::string("leak:libdbus-1.so\n") + (ZerboProgramLeakSuppressions ? ZerboProgramLeakSuppressions() : "");
  return lines.c_str();
}
