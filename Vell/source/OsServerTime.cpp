// The display server's own time of the event behind SDL's next input events. SDL stamps its events when the
// program pumps them, so a program that stalls between reading a key's press and its release would measure the
// key held for the whole stall; the server stamps them when they happen, as DirectInput's devices did. Apart
// from OsInput.cpp because the X headers' names (Font, Window, Cursor) clash with the library's.
#include <SDL.h>
#include <SDL_syswm.h>

#include "OsWindowData.h"

std::optional<uint32_t> OsServerEventTime(const SDL_SysWMmsg* message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message && message->subsystem == SDL_SYSWM_X11) {
    const XEvent& event = message->msg.x11.event;
    switch (event.type) {
      case KeyPress:
      case KeyRelease:
        return uint32_t(event.xkey.time);
      case ButtonPress:
      case ButtonRelease:
        return uint32_t(event.xbutton.time);
      case MotionNotify:
        return uint32_t(event.xmotion.time);
      default:
        break;
    }
  }
#else
  (void)message;
#endif
  return std::nullopt;
}
