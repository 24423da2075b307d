// Os: the platform layer. Everything above it is platform-free; only Os.cpp and the input polling thread
// include SDL.
//
// What a platform layer must provide, and why:
// - a monotonic clock in milliseconds and microseconds (frame pacing, the performance bar);
// - a sleep with 1 ms granularity (pacing sleeps exactly the remaining time);
// - threads and a recursive mutex (the input polling thread and its report queue);
// - one OpenGL window with a double-buffered compatibility context, its state turned into flags by a message
//   pump on the main thread (size, position, focus, minimized, close requests);
// - display modes and the refresh rate (full screen, vertical-sync pacing);
// - directory listings and a modal message box.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Start-up and shut-down of the layer.
void OsInit();
void OsShutDown();

// Windows open on the desktop's video drivers only (X11, Wayland), so that a missing display is an error
// rather than a game running where nobody sees it; SDL_VIDEODRIVER in the environment still chooses another.
// Headless selects the off-screen driver (EGL, no display needed) whatever the environment says. Takes effect
// when the first window of the process opens. A window that cannot be opened logs why.
void OsSetHeadless(bool headless);
bool OsIsHeadless();
// "SDL <version>", as loaded.
std::string OsGetLibraryVersion();

// Milliseconds from an arbitrary origin; callers use the low 32 bits as an int.
int64_t OsGetTime();
int64_t OsGetTimeMicro();
// 0 yields the processor.
void OsSleep(int milliseconds);

// Tests drive the clock themselves: while hooks are set, time stands still except through OsSleep (which
// advances it by the requested amount and records the request) and through buffer swaps (which cost
// swap_cost_ms); the refresh rate is the hooks'; swap-interval requests are counted, since drivers may ignore
// them. Null restores the real clock.
struct OsTestHooks {
  std::atomic<int64_t> now_ms{0};  // read by the input polling thread too
  int refresh_rate = 0;
  int swap_cost_ms = 0;
  std::vector<int> sleeps;
  std::vector<bool> vsync_requests;
};
void OsSetTestHooks(OsTestHooks* clock);

typedef void (*OsThreadFunction)(void* argument);
struct OsThread;
// Starts a thread running function(argument). Every thread is joined by OsJoinThread, which waits until it has
// ended and frees the handle, so no thread of ours outlives its owner or runs while the process exits.
OsThread* OsCreateThread(OsThreadFunction function, void* argument);
void OsJoinThread(OsThread* thread);

struct OsMutex;
// A recursive mutex: the same thread may acquire it again.
OsMutex* OsNewMutex();
void OsDeleteMutex(OsMutex* mutex);
void OsAcquireMutex(OsMutex* mutex);
void OsReleaseMutex(OsMutex* mutex);

// Display. The refresh rate is 0 when the display reports none (or there is no display).
int OsGetRefreshRate();
// 32-bit modes as (width, height), without duplicates, ascending by width then height.
std::vector<std::pair<int, int>> OsGetFullScreenModes();

// Directory listings in the order the system yields them; names beginning with "." are hidden, except that
// ".." is listed as a subdirectory. An empty directory means the working directory.
std::vector<std::string> OsListFiles(const std::string& directory);
std::vector<std::string> OsListSubdirectories(const std::string& directory);

// Modal information box; also written to standard error so that headless runs keep the text.
void OsMessageBox(const std::string& title, const std::string& message);

// Dispatches every queued window message: window events become the record's flags, a close request destroys
// the global window object, input events are handed to the input layer.
void OsPumpMessages();

// Icon pixels as the window layer receives them: RGBA bytes, rows top to bottom.
struct OsIconPixels {
  int width = 0, height = 0;
  const uint8_t* rgba = nullptr;
};
// The 32 x 32 RGBA icon actually handed to the system: a nearest-neighbour scaled copy; pixels whose alpha is 0
// become transparent black.
std::vector<uint8_t> OsBuildIcon(const OsIconPixels& image);

// One open window. The record is opaque above this layer.
struct OsWindowData;

// x = y = -1 lets the system place the window; otherwise the client area's top-left corner goes to (x, y).
// Returns null, with nothing left behind, on failure.
OsWindowData* OsCreateWindow(const std::string& title, int x, int y, int width, int height, bool is_full_screen,
                             int depth_bits, int stencil_bits, const OsIconPixels* icon, bool is_resizable);
void OsDestroyWindow(OsWindowData* data);
void OsWindowThink(OsWindowData* data);
void OsSetTitle(OsWindowData* data, const std::string& title);
void OsSetIcon(OsWindowData* data, const OsIconPixels* icon);
// Resizes the client area, keeping the window's top-left corner.
void OsSetWindowSize(OsWindowData* data, int width, int height);
void OsGetWindowPosition(const OsWindowData* data, int* x, int* y);
void OsGetWindowSize(const OsWindowData* data, int* width, int* height);
// Reads the focus state and clears the focus-changed flag.
void OsGetWindowFocusState(OsWindowData* data, bool* is_in_focus, bool* focus_changed);
bool OsIsWindowMinimized(const OsWindowData* data);
void OsSwapBuffers(OsWindowData* data);
// Sets the swap interval of the current context (1 on, 0 off).
void OsEnableVSync(bool enable);

// Pointer, in screen coordinates. Calls to OsShowMouseCursor are balanced by the caller.
void OsSetMousePosition(int x, int y);
void OsShowMouseCursor(bool show);

// ---------------------------------------------------------------------------------------------------------------
// Input devices (OsInput.cpp)

struct OsInputEvent;

// Moves out the reports queued since the previous call, in time order, and appends one state sample (kNoKey,
// the pointer, the lock keys, the time now): the result is never empty and ends at the current time.
void OsGetInputEvents(OsWindowData* data, std::vector<OsInputEvent>* events);
// Enumerates the attached joysticks again. Joysticks plugged in or removed while the window is open are
// opened and closed as they come and go, through the device events of the pump, without this call. A joystick
// keeps its number while it stays; a removed one leaves its number empty (its keys released by reports queued
// as it goes) until the next new joystick takes it.
void OsRefreshJoysticks(OsWindowData* data);
// Joystick numbers in use, empty ones included: the count only grows while the window is open.
int OsGetNumJoysticks(OsWindowData* data);
