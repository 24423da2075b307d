// OsWindowData: the record behind one open window, shared by the Os layer and the input polling thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Vell/Input.h"
#include "Vell/Os.h"

class InputPollingThread;

struct OsWindowData {
  SDL_Surface* icon = nullptr;  // freed when replaced or when the window closes
  SDL_Window* window = nullptr;
  SDL_GLContext gl_context = nullptr;  // made current at creation and never switched
  // Input (OsInput.cpp). Joysticks in enumeration order, the polling thread and the report queue, in time
  // order, are guarded by mutex; so are the pointer and lock states that the main thread last saw, with which the
  // polling thread stamps its reports.
  std::vector<SDL_Joystick*> joysticks;
  InputPollingThread* polling_thread = nullptr;
  std::vector<OsInputEvent> reports;
  int cursor_x = 0, cursor_y = 0;
  bool num_lock = false, caps_lock = false;
  // The time given to the last report made from an SDL event: those keep the order SDL delivered them in.
  int last_event_time = 0;
  // Main thread only. The display server's time of the event that SDL's next input events come from, when it
  // gives one; and how far its clock runs from SDL's (the least lag seen, allowed to creep up so that clocks
  // drifting apart are followed), with when that was last looked at, on SDL's clock.
  std::optional<uint32_t> server_time;
  std::optional<uint32_t> server_clock_offset;
  uint32_t server_clock_checked = 0;
  bool has_joystick_subsystem = false;
  OsMutex* mutex = nullptr;
  bool is_full_screen = false;
  int x = 0, y = 0;           // client area's top-left corner on the screen
  int width = 0, height = 0;  // client size in pixels
  bool is_in_focus = false;
  bool focus_changed = false;  // set by activation and sizing, cleared when read
  bool is_minimized = false;
};

// Input layer hooks, main thread only: opening the devices and starting the polling thread once the window
// exists, stopping and closing them before it goes, and turning one SDL input event into reports.
void OsStartInput(OsWindowData* data);
void OsStopInput(OsWindowData* data);
// Takes SDL_SYSWMEVENTs too: the display server's events that the input events after them come from.
void OsHandleInputEvent(OsWindowData* data, const SDL_Event& event);
// The time a display server's event carries, if it is one that input events come from (OsServerTime.cpp).
std::optional<uint32_t> OsServerEventTime(const struct SDL_SysWMmsg* message);
