// VellWindow: window life (create, re-create, destroy), the per-frame window step, frame forwarding, focus
// layers and rings, and key routing to the focused frames.
#include "Vell/VellWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Vell/Base.h"
#include "Vell/Image.h"
#include "Vell/Input.h"
#include "Vell/OpenGl.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/VellFrameBase.h"

// ---------------------------------------------------------------------------------------------------------------
// Helpers

namespace {

FocusFrame* OuterFocus(const FocusFrame* frame) {
  return frame->GetParent() ? frame->GetParent()->GetFocusFrame() : nullptr;
}

// Whether outer is one of inner's enclosing focus frames.
bool Encloses(const FocusFrame* outer, const FocusFrame* inner) {
  for (FocusFrame* f = OuterFocus(inner); f; f = OuterFocus(f))
    if (f == outer) return true;
  return false;
}

// A focus frame followed by its enclosing focus frames of the same layer, innermost first.
std::vector<FocusFrame*> FocusChain(FocusFrame* frame) {
  std::vector<FocusFrame*> chain;
  for (FocusFrame* f = frame; f && f->GetLayer() == frame->GetLayer(); f = OuterFocus(f)) chain.push_back(f);
  return chain;
}

int ClockNow() { return GetSystem() ? GetSystem()->GetTime() : (int)OsGetTime(); }

// The icon as 32 x 32 RGBA rows for the Os layer, which scales once more only if handed another size.
// The pixels live in a process-wide buffer until the next call; the Os layer copies them at once.
bool GetIconPixels(const Image* image, OsIconPixels* out) {
  static std::vector<uint8_t> buffer;
  Image* icon = Resample(image, 32, 32, 32);
  if (!icon) return false;
  buffer.assign(icon->GetPixels(), icon->GetPixels() + 32 * 32 * 4);  // internal width of 32 is 32
  delete icon;
  out->width = 32;
  out->height = 32;
  out->rgba = buffer.data();
  return true;
}

}  // namespace

void ChooseValidSize(const WindowSettings& settings, int* width, int* height) {
  int w = *width, h = *height;
  // A zero or negative request has no aspect ratio; treat it as the smallest size.
  double ratio = (double)std::max(w, 1) / std::max(h, 1);
  if (ratio < settings.min_aspect_ratio) ratio = settings.min_aspect_ratio;
  if (1 / ratio < settings.min_inverse_aspect_ratio) ratio = 1 / (double)settings.min_inverse_aspect_ratio;
  w = std::max(w, settings.min_width);
  h = std::max(h, settings.min_height);
  double s = std::sqrt(ratio);
  double m = std::max(settings.min_width / s, settings.min_height * s);
  double g = std::sqrt((double)w * h);
  double size = std::max(g, m);
  *width = (int)(size * s + 0.5);
  *height = (int)(size / s + 0.5);
}

// ---------------------------------------------------------------------------------------------------------------
// Window life

VellWindow::VellWindow() : focus_stack_(1, nullptr), root_(new TableauFrame), input_(new Input(this)) {
  root_->SetWindow(this);
}

VellWindow::~VellWindow() {
  // No drawing now: what the frames draw with (the engine's scripts) may be gone already.
  CloseOsWindow();
  before_swap_.clear();
  delete root_;
  delete input_;
}

bool VellWindow::Create(int width, int height, bool is_full_screen, const WindowSettings& settings) {
  ChooseValidSize(settings, &width, &height);
  if (is_created_ && width == width_ && height == height_ && is_full_screen == is_full_screen_ &&
      settings == settings_)
    return true;

  bool was_open = is_created_;
  input_reset_pending_ = true;
  CloseOsWindow();  // what waits for the next frame waits for the new window's
  OsIconPixels icon;
  bool has_icon = icon_ && GetIconPixels(icon_, &icon);
  os_data_ = OsCreateWindow(title_, windowed_x_, windowed_y_, width, height, is_full_screen,
                            settings.depth_bits, settings.stencil_bits, has_icon ? &icon : nullptr, settings.is_resizable);
  bool used_new = os_data_ != nullptr;
  if (!used_new) {
    if (!was_open) return false;
    os_data_ = OsCreateWindow(title_, windowed_x_, windowed_y_, width_, height_, is_full_screen_,
                              settings_.depth_bits, settings_.stencil_bits, has_icon ? &icon : nullptr, settings_.is_resizable);
    ASSERT(os_data_ != 0);
  }
  if (used_new) {
    width_ = width;
    height_ = height;
  }
  SetWindowGlDefaults(width_, height_);
  GlInitAll();
  is_created_ = true;
  // A new context starts with the driver's swap interval.
  vsync_applied_ = false;
  if (!used_new) return false;
  is_in_focus_ = true;
  is_minimized_ = false;
  is_full_screen_ = is_full_screen;
  settings_ = settings;
  // Focus frames added while the window was closed learn that it now has the focus.
  RefreshFocus();
  return true;
}

void VellWindow::Destroy() {
  // What waits for the next frame (a screenshot asked for just before the program closes the window) gets it,
  // drawn but not shown, while the context still lives. A minimized window has no pixels to give.
  if (os_data_ && !before_swap_.empty() && !is_minimized_) {
    DrawFrame();
    RunBeforeSwapActions();
  }
  CloseOsWindow();
  std::vector<std::function<void()>> dropped;
  dropped.swap(before_swap_);
}

void VellWindow::CloseOsWindow() {
  if (!os_data_) return;
  GlShutdownAll();  // while the context still lives
  OsDestroyWindow(os_data_);
  os_data_ = nullptr;
  is_created_ = false;
}

void SetWindowGlDefaults(int width, int height) {
  glEnable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glClearDepth(1);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  const GLfloat black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glHint(GL_FOG_HINT, GL_FASTEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glFrontFace(GL_CW);
  glViewport(0, 0, width, height);
}

void LoadWindowPixelMatrices(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glTranslatef(-1, 1, -1);
  glScalef(2.0f / float(width), -2.0f / float(height), 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void VellWindow::SetTitle(const std::string& title) {
  if (title != title_ && os_data_) OsSetTitle(os_data_, title);
  title_ = title;
}

void VellWindow::SetIcon(const Image* icon) {
  if (icon != icon_ && os_data_) {
    OsIconPixels pixels;
    OsSetIcon(os_data_, icon && GetIconPixels(icon, &pixels) ? &pixels : nullptr);
  }
  icon_ = icon;
}

void VellWindow::SetVSync(bool enable) {
  if (enable == vsync_requested_) return;
  vsync_requested_ = enable;
  vsync_applied_ = false;
}

int VellWindow::Think(int dt) {
  if (!is_created_) return 0;
  if (!vsync_applied_) {
    OsEnableVSync(vsync_requested_);
    vsync_applied_ = true;
  }
  OsWindowThink(os_data_);

  WindowStepInput& step = step_;
  step.dt = dt;
  OsGetWindowSize(os_data_, &step.width, &step.height);
  OsGetWindowFocusState(os_data_, &step.is_in_focus, &step.focus_changed);
  step.is_minimized = OsIsWindowMinimized(os_data_);
  step.input_reset = input_reset_pending_ || !step.is_in_focus || step.focus_changed;
  input_->GatherStep(&step);
  input_reset_pending_ = false;
  if (step_tap_) {
    step_tap_->OnWindowStep(&step);
    if (!is_created_) return 0;
  }

  if (step.width != width_ || step.height != height_) {
    int fitted_width = step.width, fitted_height = step.height;
    ChooseValidSize(settings_, &fitted_width, &fitted_height);
    width_ = fitted_width;
    height_ = fitted_height;
    glViewport(0, 0, width_, height_);
    root_->OnWindowResize(width_, height_);
  }
  // The system window follows the fitted size; a replayed step may also differ from the real window.
  int os_width, os_height;
  OsGetWindowSize(os_data_, &os_width, &os_height);
  if (os_width != width_ || os_height != height_) OsSetWindowSize(os_data_, width_, height_);

  is_in_focus_ = step.is_in_focus;
  if (step.focus_changed) RefreshFocus();
  is_minimized_ = step.is_minimized;
  if (!is_full_screen_) OsGetWindowPosition(os_data_, &windowed_x_, &windowed_y_);

  root_->Think(step.dt);
  input_->ApplyStep(step);
  // This frame's input was gathered (and dropped): whoever drives the window (a test, a tool) knows from this
  // line that input sent from now on arrives in a later frame and counts.
  if (step.focus_changed)
    LOGF("window: focus changed, %s; this frame's input dropped", is_in_focus_ ? "in focus" : "out of focus");
  if (after_input_) after_input_();
  // Frame logic or a key handler may have closed the window.
  if (!is_created_) return 0;

  root_->UpdateSize(width_, height_);
  root_->SetPosition(0, 0, 0, 0, width_ - 1, height_ - 1);
  ResolvePings();

  if (is_minimized_) return 0;
  DrawFrame();
  if (step_tap_) step_tap_->OnBeforeSwap();
  RunBeforeSwapActions();
  int t0 = ClockNow();
  OsSwapBuffers(os_data_);
  EndGlStatsFrame();
  return ClockNow() - t0;
}

void VellWindow::DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT | (settings_.stencil_bits > 0 ? GL_STENCIL_BUFFER_BIT : 0));
  LoadWindowPixelMatrices(width_, height_);
  root_->Render();
}

void VellWindow::RunBeforeNextSwap(std::function<void()> action) { before_swap_.push_back(std::move(action)); }

void VellWindow::RunBeforeSwapActions() {
  std::vector<std::function<void()>> actions;
  actions.swap(before_swap_);  // an action may ask for the frame after this one
  for (std::function<void()>& action : actions) action();
}

void VellWindow::ResolvePings() {
  // While the flag is up, pings that frames queue on their way up are resolved at once.
  is_resolving_pings_ = true;
  VellFrame::ResolvePings(this);
  is_resolving_pings_ = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

ListId VellWindow::AddFrame(VellFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify,
                            int depth) {
  return root_->AddChild(frame, rel_x, rel_y, horz_justify, vert_justify, depth);
}

void VellWindow::RemoveFrame(ListId id) { root_->RemoveChild(id); }
void VellWindow::ClearFrames() { root_->ClearChildren(); }
VellFrame* VellWindow::GetFrame(ListId id) const { return root_->GetChild(id); }
float VellWindow::GetFrameRelX(ListId id) const { return root_->GetChildRelX(id); }
float VellWindow::GetFrameRelY(ListId id) const { return root_->GetChildRelY(id); }
float VellWindow::GetFrameHorzJustify(ListId id) const { return root_->GetChildHorzJustify(id); }
float VellWindow::GetFrameVertJustify(ListId id) const { return root_->GetChildVertJustify(id); }
int VellWindow::GetFrameDepth(ListId id) const { return root_->GetChildDepth(id); }
void VellWindow::MoveFrame(ListId id, float rel_x, float rel_y) { root_->MoveChild(id, rel_x, rel_y); }
void VellWindow::SetFrameJustify(ListId id, float horz_justify, float vert_justify) {
  root_->SetChildJustify(id, horz_justify, vert_justify);
}
void VellWindow::SetFrameDepth(ListId id, int depth) { root_->SetChildDepth(id, depth); }
std::string VellWindow::GetContextString() const { return root_->GetContextString(true, true, ""); }

// ---------------------------------------------------------------------------------------------------------------
// Focus layers and rings

int VellWindow::RegisterFocusFrame(FocusFrame* frame) {
  int layer = (int)focus_stack_.size() - 1;
  frame->layer_ = layer;
  FocusFrame* current = focus_stack_.back();
  if (current) {
    // Just before the current focus: last when cycling forward from it.
    frame->next_focus_ = current;
    frame->prev_focus_ = current->prev_focus_;
    current->prev_focus_->next_focus_ = frame;
    current->prev_focus_ = frame;
  } else {
    frame->next_focus_ = frame->prev_focus_ = frame;
    focus_stack_.back() = frame;
    ChangeFocus(nullptr, frame, false);
  }
  return layer;
}

void VellWindow::UnregisterFocusFrame(FocusFrame* frame) {
  int layer = frame->layer_;
  if (focus_stack_[layer] == frame) {
    FocusFrame* candidate = frame->prev_focus_;
    while (candidate != frame && !candidate->CanBePrimaryFocus()) candidate = candidate->prev_focus_;
    FocusFrame* new_focus = candidate == frame ? nullptr : candidate;
    focus_stack_[layer] = new_focus;
    // Only the top layer holds the window's focus; a lower layer just remembers its choice.
    if (layer == (int)focus_stack_.size() - 1) ChangeFocus(frame, new_focus, false);
  }
  frame->prev_focus_->next_focus_ = frame->next_focus_;
  frame->next_focus_->prev_focus_ = frame->prev_focus_;
  frame->next_focus_ = frame->prev_focus_ = nullptr;
}

void VellWindow::SetCurrentFocus(FocusFrame* frame, bool ping) {
  ASSERT(frame->CanBePrimaryFocus());
  FocusFrame* old = focus_stack_[frame->layer_];
  focus_stack_[frame->layer_] = frame;
  if (frame->layer_ == (int)focus_stack_.size() - 1) ChangeFocus(old, frame, ping);
}

void VellWindow::PushFocusLayer() {
  ChangeFocus(GetCurrentFocus(), nullptr, false);
  focus_stack_.push_back(nullptr);
}

void VellWindow::PopFocusLayer() {
  ASSERT(focus_stack_.size() > 1 && focus_stack_[focus_stack_.size() - 1] == 0);
  focus_stack_.pop_back();
  ChangeFocus(nullptr, focus_stack_.back(), false);
}

void VellWindow::SetFocusPredecessor(FocusFrame* base, FocusFrame* predecessor) {
  ASSERT(base != predecessor && base->layer_ == predecessor->layer_);
  predecessor->prev_focus_->next_focus_ = predecessor->next_focus_;
  predecessor->next_focus_->prev_focus_ = predecessor->prev_focus_;
  predecessor->next_focus_ = base;
  predecessor->prev_focus_ = base->prev_focus_;
  base->prev_focus_->next_focus_ = predecessor;
  base->prev_focus_ = predecessor;
}

void VellWindow::SetFocusSuccessor(FocusFrame* base, FocusFrame* successor) {
  ASSERT(base != successor && base->layer_ == successor->layer_);
  successor->prev_focus_->next_focus_ = successor->next_focus_;
  successor->next_focus_->prev_focus_ = successor->prev_focus_;
  successor->prev_focus_ = base;
  successor->next_focus_ = base->next_focus_;
  base->next_focus_->prev_focus_ = successor;
  base->next_focus_ = successor;
}

void VellWindow::ChangeFocus(FocusFrame* old_focus, FocusFrame* new_focus, bool ping) {
  if (is_in_focus_) {
    std::vector<FocusFrame*> old_chain = FocusChain(old_focus), new_chain = FocusChain(new_focus);
    // Shared enclosing frames keep their focus.
    while (!old_chain.empty() && !new_chain.empty() && old_chain.back() == new_chain.back()) {
      old_chain.pop_back();
      new_chain.pop_back();
    }
    for (FocusFrame* f : old_chain) f->SetIsInFocus(false);
    for (FocusFrame* f : new_chain) f->SetIsInFocus(true);
  }
  // The newly focused frame is scrolled into view.
  if (new_focus && new_focus != old_focus && ping)
    VellFrame::AddPing(new VellFrame::RelativePing(new_focus, 0, 0, 1, 1, false));
}

void VellWindow::RefreshFocus() {
  FocusFrame* current = GetCurrentFocus();
  if (!current || current->is_in_focus_ == is_in_focus_) return;
  for (FocusFrame* f : FocusChain(current)) f->SetIsInFocus(is_in_focus_);
}

// ---------------------------------------------------------------------------------------------------------------
// Key routing

bool VellWindow::DeliverKeyEvent(FocusFrame* frame, const KeyEvent& event, bool gained_focus) {
  for (FocusFrame* f = frame; f && f->is_in_focus_; f = OuterFocus(f))
    if (f->OnKeyEvent(event, gained_focus)) return true;
  return false;
}

FocusFrame* VellWindow::ChooseFocus(FocusFrame* current, const std::vector<FocusFrame*>& candidates) const {
  std::vector<FocusFrame*> enclosing;
  for (FocusFrame* candidate : candidates)
    for (FocusFrame* f = OuterFocus(candidate); f; f = OuterFocus(f)) enclosing.push_back(f);
  FocusFrame* chosen = nullptr;
  for (FocusFrame* candidate : candidates) {
    if (std::find(enclosing.begin(), enclosing.end(), candidate) != enclosing.end()) continue;
    if (candidate == current || (Encloses(candidate, current) && !candidate->CanBePrimaryFocus())) return current;
    chosen = candidate;
  }
  if (!chosen) return current;
  if (chosen->CanBePrimaryFocus()) return chosen;
  // An enclosing frame passes the focus on to the first frame inside it, in ring order.
  for (FocusFrame* f = chosen->next_focus_; f != chosen; f = f->next_focus_)
    if (f->CanBePrimaryFocus() && Encloses(chosen, f)) return f;
  return current;
}

bool VellWindow::HandleKeyEvent(const KeyEvent& event) {
  FocusFrame* current = GetCurrentFocus();
  if (!current) return false;
  if (DeliverKeyEvent(current, event, false)) return true;
  bool is_press = event.type == KeyEvent::kPress || event.type == KeyEvent::kDoublePress;
  bool is_click = is_press && (event.HasKey(kGuiKeyPrimaryClick) || event.HasKey(kGuiKeySecondaryClick));
  auto ring = [current](auto accept) {
    std::vector<FocusFrame*> frames;
    FocusFrame* f = current;
    do {
      if (accept(f)) frames.push_back(f);
      f = f->next_focus_;
    } while (f != current);
    return frames;
  };

  if (!is_click) {
    if (is_press) {
      FocusFrame* magnet = ChooseFocus(current, ring([&event](FocusFrame* f) { return f->IsFocusMagnet(event); }));
      if (magnet != current) {
        SetCurrentFocus(magnet, true);
        DeliverKeyEvent(magnet, event, true);
        return true;
      }
    }
    if (event.IsPressOrRepeat()) {
      bool next = event.HasKey(kGuiKeySelectNext), prev = event.HasKey(kGuiKeySelectPrev);
      FocusFrame* target = current;
      if (next && !prev) {
        target = current->next_focus_;
        while (target != current && !target->CanBePrimaryFocus()) target = target->next_focus_;
      } else if (prev && !next) {
        target = current->prev_focus_;
        while (target != current && !target->CanBePrimaryFocus()) target = target->prev_focus_;
      }
      if (target != current) {
        SetCurrentFocus(target, true);
        DeliverKeyEvent(target, event, true);
        return true;
      }
    }
    return false;
  }

  int x = input_->GetMouseX(), y = input_->GetMouseY();
  FocusFrame* target = ChooseFocus(current, ring([x, y](FocusFrame* f) { return f->IsPointVisible(x, y); }));
  if (target != current) SetCurrentFocus(target, true);
  // A click that only moved the focus was not taken: what lies under the focused frames may still want it.
  return DeliverKeyEvent(target, event, target != current);
}
