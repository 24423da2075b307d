// Input: the input object's per-frame step and pointer. The key model proper comes with the input layer.
#include "Vell/Input.h"

#include "Vell/Os.h"

void Input::Think(bool, int) {
  // Input seam: take the polling thread's reports (OsGetInputEvents), replay them in 10 ms ticks and dispatch
  // key events to window_->HandleKeyEvent and the listeners.
  (void)window_;
}

void Input::SetMousePosition(int x, int y) {
  mouse_x_ = x;
  mouse_y_ = y;
}
