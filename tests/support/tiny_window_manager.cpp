/*
 * Runs a minimal X window manager on its own display connection and thread. Start opens the
 * connection and claims substructure redirection on the root window; only one client can hold it,
 * so a BadAccess error means another manager already runs. It then maps a decoy window and starts
 * a thread running State::Run, which serves map, configure and iconify requests until Stop raises
 * the stop flag. Stop joins that thread before closing the connection, because the thread uses it.
 * X11WindowOf is separate: it asks SDL for the X window behind an SDL window.
 */
#include "tiny_window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {
// Set by the error handler installed in Start; that handler is a captureless lambda passed as a
// plain function pointer, so it can reach only a global.
std::atomic<bool> gRedirectRefused{false};
}  // namespace

struct TinyWindowManager::State {
  Display* display = nullptr;
  Atom change_state = 0;
  Window decoy = 0;
  std::atomic<bool> stop{false};
  std::thread thread;

  void Run() {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Drains every pending event, then flushes and waits up to 5 ms for more, so a raised stop
    // flag is seen within about 5 ms.
    while (!stop) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
          XMapWindow(display, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
          const XConfigureRequestEvent& request = event.xconfigurerequest;
          // Passes the requested geometry on unchanged; value_mask tells XConfigureWindow which of
          // these fields to use, so the unrequested ones are ignored.
          XWindowChanges changes{request.x,           request.y,     request.width, request.height,
                                 request.border_width, request.above, request.detail};
          XConfigureWindow(display, request.window, unsigned(request.value_mask), &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == change_state &&
                   event.xclient.data.l[0] == IconicState) {
          // Iconifying is done by unmapping the window.
          XUnmapWindow(display, event.xclient.window);
        }
      }
      XFlush(display);
      poll(&fd, 1, 5);
    }
  }
};

TinyWindowManager::TinyWindowManager() : state_(new State) {}

TinyWindowManager::~TinyWindowManager() { Stop(); }

std::string TinyWindowManager::Start() {
  State& s = *state_;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return std::string("cannot open the display ") + (getenv("DISPLAY") ? getenv("DISPLAY") : "(none)");
  gRedirectRefused = false;
  // XSync below makes any error from XSelectInput arrive while this handler is installed, before
  // the old handler is restored.
  XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) gRedirectRefused = true;
    return 0;
  });
  XSelectInput(s.display, DefaultRootWindow(s.display), SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(s.display, False);
  XSetErrorHandler(old);
  if (gRedirectRefused) {
    XCloseDisplay(s.display);
    s.display = nullptr;
    return "another window manager runs on this display";
  }
  s.change_state = XInternAtom(s.display, "WM_CHANGE_STATE", False);
  s.decoy = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 64, 64, 0, 0, 0);
  XMapWindow(s.display, s.decoy);
  XSync(s.display, False);
  s.stop = false;
  // Captures s by reference; the State is heap-owned by state_ and outlives the thread, because
  // the destructor calls Stop, which joins it.
  s.thread = std::thread([&s] { s.Run(); });
  return "";
}

void TinyWindowManager::Stop() {
  State& s = *state_;
  // A no-op when Start failed or never ran, or Stop already ran; the destructor relies on this.
  if (!s.display) return;
  s.stop = true;
  if (s.thread.joinable()) s.thread.join();
  XCloseDisplay(s.display);  // gives up the redirection; the decoy goes with the connection
  s.display = nullptr;
}

unsigned long TinyWindowManager::Decoy() const { return state_->decoy; }

unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}
