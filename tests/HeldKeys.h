// Keys the X server still holds down when a window test begins.
#pragma once

#include <dlfcn.h>

namespace host_test {

// Releases every key the X server holds down, whatever left it so (a test killed in the middle of an xdotool
// command line, a release sent to a window that had gone). Window tests call it before their window takes the
// focus: a held key reaches a window as a press when its focus changes, and the window's own next press of it
// arrives as a repeat.
inline void ReleaseHeldKeys() {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (!x11 || !xtst) return;
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto query = reinterpret_cast<int (*)(void*, char*)>(dlsym(x11, "XQueryKeymap"));
  auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  auto fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
  if (!open || !query || !flush || !close || !fake) return;
  void* display = open(nullptr);
  if (!display) return;
  char keys[32] = {};
  query(display, keys);
  for (unsigned code = 0; code < 256; ++code)
    if (keys[code / 8] & (1 << (code % 8))) fake(display, code, 0, 0);
  flush(display);
  close(display);
}

}  // namespace host_test
