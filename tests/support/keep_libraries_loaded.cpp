// Linked into every test executable that opens a window.
//
// The GL driver, GLVND's vendor library and SDL's dynamically loaded back ends are unloaded when the last window
// or display goes. The blocks they keep for the life of the process then reach the exit leak check as leaks from
// an "<unknown module>", which no suppression can name, and whether they do depends on timing. Libraries here
// stay loaded until exit, so the check sees them by name and tests/lsan.supp (and the list below) can suppress
// them. Nothing under test relies on unloading a library.
#include <dlfcn.h>

extern "C" int dlclose(void*) { return 0; }

// Leaks inside the system libraries behind the window and the GL driver, for runs without LSAN_OPTIONS (the
// test script also passes tests/lsan.supp). libdbus, loaded by SDL's video layer, keeps its buffers until a
// dbus_shutdown that SDL never calls.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus\nleak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libGLX\nleak:libGL.so\nleak:_dri.so\n"
         "leak:libgallium\nleak:libLLVM\n";
}
