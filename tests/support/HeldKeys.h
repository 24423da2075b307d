// Keys and mouse buttons the X server still holds down when a window test begins, or after an xdotool command
// line failed part way.
#pragma once

#include <dlfcn.h>

namespace test_support {

// Releases every key and mouse button the X server holds down, whatever left it so (a test killed in the middle of an xdotool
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
  auto root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
  auto pointer = reinterpret_cast<int (*)(void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*,
                                          int*, unsigned*)>(dlsym(x11, "XQueryPointer"));
  auto fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
  auto fake_button =
      reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
  if (!open || !query || !flush || !close || !root || !pointer || !fake || !fake_button) return;
  void* display = open(nullptr);
  if (!display) return;
  char keys[32] = {};
  query(display, keys);
  for (unsigned code = 0; code < 256; ++code)
    if (keys[code / 8] & (1 << (code % 8))) fake(display, code, 0, 0);
  unsigned long root_window, child;
  int x, y, window_x, window_y;
  unsigned mask = 0;
  pointer(display, root(display), &root_window, &child, &x, &y, &window_x, &window_y, &mask);
  for (unsigned button = 1; button <= 5; ++button)
    if (mask & (1u << (7 + button))) fake_button(display, button, 0, 0);  // Button1Mask is 1 << 8
  flush(display);
  close(display);
}

}  // namespace test_support
