// TinyWindowManager: a window manager just big enough to minimize and restore, for tests of full-screen windows
// under Xvfb, which runs none. On its own display connection and thread it maps the windows that ask to be
// mapped, passes their size requests on, and unmaps a window that asks to be iconified (the ICCCM
// WM_CHANGE_STATE message, which SDL sends to minimize). It also shows a small window of its own, for the focus
// to go to. Kept apart from the tests because Xlib's macros clash with GoogleTest's names.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

class TinyWindowManager {
 public:
  TinyWindowManager();
  ~TinyWindowManager();
  TinyWindowManager(const TinyWindowManager&) = delete;
  TinyWindowManager& operator=(const TinyWindowManager&) = delete;

  // "" once it runs; else why not: the display cannot be opened, or another window manager already runs on it.
  // Call before SDL starts: it sets the process's X error handler for a moment.
  std::string Start();
  void Stop();
  // The X window of its own.
  unsigned long Decoy() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The X window behind an SDL window; 0 when it has none.
unsigned long X11WindowOf(SDL_Window* window);
