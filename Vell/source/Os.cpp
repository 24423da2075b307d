// Os: the platform layer on POSIX and SDL2: clock, sleep, threads and mutexes, the OpenGL window and its
// message pump, display modes, directory listings and message boxes.
#include "Vell/Os.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "OsWindowData.h"
#include "Vell/Base.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"

// ---------------------------------------------------------------------------------------------------------------
// Module state

namespace {

std::atomic<OsTestHooks*> gTestHooks{nullptr};  // the input polling thread reads the clock too
bool gHeadless = false;
// Desktop drivers only: SDL would otherwise fall back to drivers that show nothing, and a game would run
// where nobody can see it.
constexpr char kDesktopVideoDrivers[] = "x11,wayland";
constexpr char kHeadlessVideoDriver[] = "offscreen";
constexpr int kVideoRetryDelayMs = 250;
// Open windows by SDL window id; events for ids not here are ignored.
std::map<Uint32, OsWindowData*> gWindows;

// ---------------------------------------------------------------------------------------------------------------
// Helpers

// Video is reference-counted by SDL: every successful call is paired with ReleaseVideo. The driver is chosen
// when the count leaves 0. SDL_VIDEODRIVER in the environment overrides the desktop default (SDL reads it
// before a hint of normal priority), but not headless.
bool AcquireVideo() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (gHeadless)
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kHeadlessVideoDriver, SDL_HINT_OVERRIDE);
    else
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kDesktopVideoDrivers, SDL_HINT_NORMAL);
  }
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
void ReleaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

std::string GetEnv(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Why video did not start, in a player's words, with SDL's own message.
std::string DescribeVideoFailure() {
  const std::string sdl = SDL_GetError();
  if (gHeadless) return "the off-screen video driver did not start (" + sdl + ")";
  const std::string chosen = GetEnv("SDL_VIDEODRIVER");
  if (!chosen.empty()) return "video driver \"" + chosen + "\" (SDL_VIDEODRIVER) did not start (" + sdl + ")";
  const std::string display = GetEnv("DISPLAY");
  const std::string wayland = GetEnv("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) return "no display (DISPLAY is not set)";
  if (display.empty()) return "cannot connect to Wayland display " + wayland + " (" + sdl + ")";
  return "cannot connect to display " + display + " (" + sdl + ")";
}

bool IsHiddenName(const char* name) { return name[0] == '.'; }

enum class EntryKind { kFile, kDirectory, kOther };

EntryKind KindOf(int dir_fd, const char* name) {
  struct stat st;
  if (fstatat(dir_fd, name, &st, 0) != 0) return EntryKind::kOther;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

template <typename Accept>
std::vector<std::string> ListDirectory(const std::string& directory, Accept accept) {
  std::vector<std::string> result;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return result;
  while (dirent* entry = readdir(dir)) {
    if (accept(entry->d_name, KindOf(dirfd(dir), entry->d_name))) result.push_back(entry->d_name);
  }
  closedir(dir);
  return result;
}

SDL_Surface* MakeIconSurface(const OsIconPixels& image) {
  std::vector<uint8_t> pixels = OsBuildIcon(image);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  for (int row = 0; row < 32; ++row)
    memcpy((uint8_t*)surface->pixels + row * surface->pitch, pixels.data() + row * 32 * 4, 32 * 4);
  return surface;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  auto it = gWindows.find(event.windowID);
  if (it == gWindows.end()) return;
  OsWindowData* data = it->second;
  switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
      data->x = event.data1;
      data->y = event.data2;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The program's own sizes (creation, OsSetWindowSize, which store theirs first) come back here too. Only a
      // size it did not choose, the user's sizing or the window manager's, drops held keys as a focus change
      // does.
      if (data->is_minimized || (event.data1 == data->width && event.data2 == data->height)) break;
      data->width = event.data1;
      data->height = event.data2;
      data->focus_changed = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      data->is_minimized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      data->is_minimized = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      data->focus_changed = true;
      data->is_in_focus = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      // Focus back on a minimized full-screen window brings it back, and with it the game's display mode.
      if (data->is_in_focus && data->is_full_screen && data->is_minimized) SDL_RestoreWindow(data->window);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (GetWindow()) GetWindow()->Destroy();
      break;
    default:
      break;
  }
}

bool IsInputEvent(Uint32 type) {
  // Keyboard, mouse, joystick, controller and touch events lie between these two.
  return type >= SDL_KEYDOWN && type < SDL_CLIPBOARDUPDATE;
}

// Input events go to the input layer of the window (one window per process).
void QueueInputEvent(const SDL_Event& event) {
  if (!gWindows.empty()) OsHandleInputEvent(gWindows.begin()->second, event);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Start-up, clock and utilities

void OsInit() {
  for (auto& [id, data] : gWindows) OsAcquireMutex(data->mutex);
  // The engine installs its own crash and signal handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The screen saver stays off while the game runs.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // A full-screen window that loses the focus is minimized, which gives the desktop its own display mode back
  // until the window is restored (SDL switches the modes as it minimizes and restores). SDL's default for this
  // differs between platforms and the environment can change it: the game's behaviour is left to neither.
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1", SDL_HINT_OVERRIDE);
  for (auto& [id, data] : gWindows) OsReleaseMutex(data->mutex);
}

void OsShutDown() {}

void OsSetHeadless(bool headless) { gHeadless = headless; }

bool OsIsHeadless() { return gHeadless; }

std::string OsGetLibraryVersion() {
  SDL_version version;
  SDL_GetVersion(&version);
  return Format("SDL %d.%d.%d", version.major, version.minor, version.patch);
}

int64_t OsGetTime() {
  if (OsTestHooks* hooks = gTestHooks) return hooks->now_ms;
  return OsGetTimeMicro() / 1000;
}

int64_t OsGetTimeMicro() {
  if (OsTestHooks* hooks = gTestHooks) return hooks->now_ms * 1000;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void OsSleep(int milliseconds) {
  if (gTestHooks) {
    gTestHooks.load()->sleeps.push_back(milliseconds);
    gTestHooks.load()->now_ms += std::max(milliseconds, 0);
    return;
  }
  if (milliseconds <= 0) {
    sched_yield();
    return;
  }
  timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void OsSetTestHooks(OsTestHooks* clock) { gTestHooks = clock; }

struct OsThread {
  std::thread thread;
};

OsThread* OsCreateThread(OsThreadFunction function, void* argument) {
  return new OsThread{std::thread(function, argument)};
}

void OsJoinThread(OsThread* thread) {
  thread->thread.join();
  delete thread;
}

struct OsMutex {
  std::recursive_mutex mutex;
};

OsMutex* OsNewMutex() { return new OsMutex; }
void OsDeleteMutex(OsMutex* mutex) { delete mutex; }
void OsAcquireMutex(OsMutex* mutex) { mutex->mutex.lock(); }
void OsReleaseMutex(OsMutex* mutex) { mutex->mutex.unlock(); }

int OsGetRefreshRate() {
  if (gTestHooks) return gTestHooks.load()->refresh_rate;
  if (!AcquireVideo()) return 0;
  SDL_DisplayMode mode;
  int rate = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
  ReleaseVideo();
  return std::max(rate, 0);
}

std::vector<std::pair<int, int>> OsGetFullScreenModes() {
  std::vector<std::pair<int, int>> modes;
  if (!AcquireVideo()) return modes;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 4)
      modes.emplace_back(mode.w, mode.h);
  }
  // The desktop's own mode is always usable, even when the mode list comes back empty.
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && SDL_BYTESPERPIXEL(desktop.format) == 4)
    modes.emplace_back(desktop.w, desktop.h);
  ReleaseVideo();
  std::sort(modes.begin(), modes.end());
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  return modes;
}

std::vector<std::string> OsListFiles(const std::string& directory) {
  return ListDirectory(directory, [](const char* name, EntryKind kind) {
    return kind == EntryKind::kFile && !IsHiddenName(name);
  });
}

std::vector<std::string> OsListSubdirectories(const std::string& directory) {
  return ListDirectory(directory, [](const char* name, EntryKind kind) {
    return kind == EntryKind::kDirectory && (strcmp(name, "..") == 0 || !IsHiddenName(name));
  });
}

void OsMessageBox(const std::string& title, const std::string& message) {
  fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), nullptr);
}

void OsPumpMessages() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_WINDOWEVENT) {
      HandleWindowEvent(event.window);
    } else if (event.type == SDL_QUIT) {
      if (GetWindow()) GetWindow()->Destroy();
    } else if (IsInputEvent(event.type) || event.type == SDL_SYSWMEVENT) {
      QueueInputEvent(event);
    }
  }
  // A server's time stays with the events taken in the same pump; one pushed meanwhile has no server event.
  if (!gWindows.empty()) gWindows.begin()->second->server_time.reset();
}

std::vector<uint8_t> OsBuildIcon(const OsIconPixels& image) {
  std::vector<uint8_t> icon(32 * 32 * 4, 0);
  if (image.width <= 0 || image.height <= 0 || !image.rgba) return icon;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uint8_t* source = image.rgba + 4 * ((y * image.height / 32) * image.width + x * image.width / 32);
      uint8_t* target = &icon[4 * (y * 32 + x)];
      if (source[3] == 0) continue;  // transparent: black with alpha 0
      memcpy(target, source, 4);
    }
  }
  return icon;
}

// ---------------------------------------------------------------------------------------------------------------
// Window operations

OsWindowData* OsCreateWindow(const std::string& title, int x, int y, int width, int height, bool is_full_screen,
                             int depth_bits, int stencil_bits, const OsIconPixels* icon, bool is_resizable) {
  if (!AcquireVideo()) {
    // A display that is there but refused the connection may be a server still starting or resetting (its
    // last client just left); one more try after a moment costs nothing when it is really gone.
    const bool display_set = !gHeadless && GetEnv("SDL_VIDEODRIVER").empty() && !GetEnv("DISPLAY").empty();
    LOGF("cannot open a window: %s%s\n", DescribeVideoFailure().c_str(), display_set ? "; trying once more" : "");
    if (!display_set) return nullptr;
    SDL_Delay(kVideoRetryDelayMs);
    if (!AcquireVideo()) {
      LOGF("cannot open a window: %s\n", DescribeVideoFailure().c_str());
      return nullptr;
    }
  }
  OsWindowData* data = new OsWindowData;
  data->mutex = OsNewMutex();

  SDL_GL_ResetAttributes();
  // No version or profile asked: SDL then makes a legacy context, the driver's highest compatibility version,
  // which also works on drivers below 2.1 (asking for a profile would demand 2.1 at least).
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, std::clamp(depth_bits, 0, 32));
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil_bits);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  int position_x = x, position_y = y;
  if (x == -1 && y == -1) {
    position_x = position_y = SDL_WINDOWPOS_UNDEFINED;
  }
  if (is_full_screen) {
    flags |= SDL_WINDOW_FULLSCREEN;
    position_x = position_y = 0;
  } else if (is_resizable) {
    flags |= SDL_WINDOW_RESIZABLE;
  }

  // Full screen needs an exact 32-bit mode of the requested size; a near match would be a different game.
  SDL_DisplayMode mode{};
  if (is_full_screen) {
    std::vector<std::pair<int, int>> modes = OsGetFullScreenModes();
    if (std::find(modes.begin(), modes.end(), std::make_pair(width, height)) == modes.end()) {
      LOGF("cannot switch to full screen: the display has no 32-bit mode of %dx%d\n", width, height);
      OsDestroyWindow(data);
      return nullptr;
    }
    SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
    if (!SDL_GetClosestDisplayMode(0, &wanted, &mode)) SDL_GetDesktopDisplayMode(0, &mode);
  }

  data->window = SDL_CreateWindow("Vell window", position_x, position_y, width, height, flags);
  if (!data->window) {
    LOGF("cannot open a window: SDL_CreateWindow failed (%s)\n", SDL_GetError());
    OsDestroyWindow(data);
    return nullptr;
  }
  gWindows[SDL_GetWindowID(data->window)] = data;
  OsSetTitle(data, title);
  if (icon) OsSetIcon(data, icon);

  if (is_full_screen) {
    if (SDL_SetWindowDisplayMode(data->window, &mode) != 0) {
      LOGF("cannot switch to full screen at %dx%d (%s)\n", width, height, SDL_GetError());
      OsDestroyWindow(data);
      return nullptr;
    }
    data->is_full_screen = true;
  }

  data->gl_context = SDL_GL_CreateContext(data->window);
  if (!data->gl_context || SDL_GL_MakeCurrent(data->window, data->gl_context) != 0) {
    LOGF("cannot create the OpenGL context (%s)\n", SDL_GetError());
    OsDestroyWindow(data);
    return nullptr;
  }

  SDL_DisableScreenSaver();
  SDL_ShowWindow(data->window);
  SDL_RaiseWindow(data->window);
  data->is_in_focus = true;
  SDL_GetWindowPosition(data->window, &data->x, &data->y);
  data->width = width;
  data->height = height;

  OsStartInput(data);
  return data;
}

void OsDestroyWindow(OsWindowData* data) {
  if (!data) return;
  // The polling thread stops before anything it reads goes.
  OsStopInput(data);
  // Leaving full screen restores the desktop mode before the window goes.
  if (data->window && data->is_full_screen && !data->is_minimized) SDL_SetWindowFullscreen(data->window, 0);
  if (data->gl_context) SDL_GL_DeleteContext(data->gl_context);
  if (data->window) {
    gWindows.erase(SDL_GetWindowID(data->window));
    SDL_DestroyWindow(data->window);
  }
  if (data->icon) SDL_FreeSurface(data->icon);
  OsDeleteMutex(data->mutex);
  delete data;
  ReleaseVideo();
}

void OsWindowThink(OsWindowData*) {}

void OsSetTitle(OsWindowData* data, const std::string& title) { SDL_SetWindowTitle(data->window, title.c_str()); }

void OsSetIcon(OsWindowData* data, const OsIconPixels* icon) {
  if (data->icon) SDL_FreeSurface(data->icon);
  data->icon = icon ? MakeIconSurface(*icon) : nullptr;
  if (data->icon) SDL_SetWindowIcon(data->window, data->icon);
}

void OsSetWindowSize(OsWindowData* data, int width, int height) {
  SDL_SetWindowSize(data->window, width, height);
  data->width = width;
  data->height = height;
}

void OsGetWindowPosition(const OsWindowData* data, int* x, int* y) {
  *x = data->x;
  *y = data->y;
}

void OsGetWindowSize(const OsWindowData* data, int* width, int* height) {
  *width = data->width;
  *height = data->height;
}

void OsGetWindowFocusState(OsWindowData* data, bool* is_in_focus, bool* focus_changed) {
  *is_in_focus = data->is_in_focus;
  *focus_changed = data->focus_changed;
  data->focus_changed = false;
}

bool OsIsWindowMinimized(const OsWindowData* data) { return data->is_minimized; }

void OsSwapBuffers(OsWindowData* data) {
  SDL_GL_SwapWindow(data->window);
  if (gTestHooks) gTestHooks.load()->now_ms += gTestHooks.load()->swap_cost_ms;
}

void OsEnableVSync(bool enable) {
  if (gTestHooks) gTestHooks.load()->vsync_requests.push_back(enable);
  // Without a swap-control extension this fails and the driver's default stays.
  SDL_GL_SetSwapInterval(enable ? 1 : 0);
}

void OsSetMousePosition(int x, int y) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

void OsShowMouseCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
