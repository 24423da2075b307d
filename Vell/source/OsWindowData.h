// OsWindowData: the record behind one open window, shared by the Os layer and the input polling thread only.
#pragma once

#include <SDL.h>

#include <vector>

#include "Vell/Os.h"

class InputPollingThread;

struct OsWindowData {
  SDL_Surface* icon = nullptr;  // freed when replaced or when the window closes
  SDL_Window* window = nullptr;
  SDL_GLContext gl_context = nullptr;  // made current at creation and never switched
  // Input seam: the joystick devices, in enumeration order, and the polling thread that reads the devices and
  // queues timestamped reports come with the input layer. Both are guarded by mutex.
  std::vector<SDL_Joystick*> joysticks;
  InputPollingThread* polling_thread = nullptr;
  // SDL delivers input on the main thread's pump; OsPumpMessages parks those events here for the polling
  // thread. Guarded by mutex, capped so that nothing grows while no reader exists.
  std::vector<SDL_Event> pending_input;
  OsMutex* mutex = nullptr;
  bool is_full_screen = false;
  int x = 0, y = 0;           // client area's top-left corner on the screen
  int width = 0, height = 0;  // client size in pixels
  bool is_in_focus = false;
  bool focus_changed = false;  // set by activation and sizing, cleared when read
  bool is_minimized = false;
};

// Most input events kept for the polling thread before the oldest are dropped.
constexpr size_t kMaxPendingInputEvents = 4096;
