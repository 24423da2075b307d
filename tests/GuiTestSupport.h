// Support for tests that open a real window: the leak checker's view of the system libraries behind it.
// libdbus (loaded by SDL's video layer) keeps its buffers until a dbus_shutdown that SDL never calls, and the
// Mesa driver keeps a few blocks until process exit but is unloaded before the leak check, which then cannot
// name it. Keeping the driver loaded lets the suppression below name it.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>

// Defined here: each test executable includes this header from its one source file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dri.so\n"; }

namespace gui_test {

// Call while a GL context exists.
inline void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace gui_test
