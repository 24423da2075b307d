// Keys that the X server holds down after a test's xdotool left them so.
#pragma once

#include <dlfcn.h>

namespace host_test {

// Releases every key the X server holds down. xdotool sends a key's press and release apart; when the press
// closes the window, xdotool fails before the release and the key stays down for every later window on the
// display, whose next press of it then arrives as a repeat and is dropped.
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
