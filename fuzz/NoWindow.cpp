// The few engine objects the frame modules name, for fuzz targets that run frames without a system or window:
// there is none (GetSystem and GetWindow answer null), so nothing else here may ever be reached.
#include <cstdio>
#include <cstdlib>

#include "Vell/DefaultViews.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"

namespace {
[[noreturn]] void Unreachable(const char* what) {
  fprintf(stderr, "%s reached without a window\n", what);
  abort();
}
}  // namespace

System* GetSystem() { return nullptr; }
VellWindow* GetWindow() { return nullptr; }
int VellWindow::RegisterFocusFrame(FocusFrame*) { Unreachable("RegisterFocusFrame"); }
void VellWindow::UnregisterFocusFrame(FocusFrame*) { Unreachable("UnregisterFocusFrame"); }
void VellWindow::SetCurrentFocus(FocusFrame*, bool) { Unreachable("SetCurrentFocus"); }
void MakeDefaultViews(Font*) { Unreachable("MakeDefaultViews"); }
void ForgetDefaultViews() { Unreachable("ForgetDefaultViews"); }
