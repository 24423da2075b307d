// VellFrameBase: the frame base, containers, focus frames, pings and the layout frames.
#include "Vell/VellFrameBase.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

#include "Vell/Input.h"
#include "Vell/VellWindow.h"

// ---------------------------------------------------------------------------------------------------------------
// Module state

namespace {

// Pending pings of every window, in the order they were queued. Never destroyed: frames may still be deleted by
// the system's shut-down at process exit, after static objects are gone.
IndexedList<VellFrame::Ping*>& PingQueue() {
  static auto* queue = new IndexedList<VellFrame::Ping*>;
  return *queue;
}

// Enclosing focus frame of a frame's parent: the next outer link of a focus chain.
FocusFrame* OuterFocus(const VellFrame* frame) {
  // Returns null for a frame without a parent.
  return frame->GetParent() ? frame->GetParent()->GetFocusFrame() : nullptr;
}

// True only when the frame is its own focus frame, which the FocusFrame constructor sets up. Other
// frames point to the focus frame that encloses them. Containers use this to keep key events and
// magnet queries away from child focus frames.
bool IsFocusFrame(const VellFrame* frame) {
  return static_cast<const VellFrame*>(frame->GetFocusFrame()) == frame;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Pings

void VellFrame::AbsolutePing::GetCoords(int* ox1, int* oy1, int* ox2, int* oy2) const {
  *ox1 = x1;
  *oy1 = y1;
  *ox2 = x2;
  *oy2 = y2;
}

// The fractions apply to the frame's size when the ping is resolved, not when it is queued. The
// far edges scale by size minus 1, so with a width of 200, x1 = 0.5 gives 100 and x2 = 1.0 gives
// the last pixel, 199.
void VellFrame::RelativePing::GetCoords(int* ox1, int* oy1, int* ox2, int* oy2) const {
  *ox1 = (int)(frame->GetWidth() * x1);
  *oy1 = (int)(frame->GetHeight() * y1);
  *ox2 = (int)((frame->GetWidth() - 1) * x2);
  *oy2 = (int)((frame->GetHeight() - 1) * y2);
}

// While the frame's window is resolving pings, the ping is handled at once, so chains of pings run
// to completion in one pass. Otherwise it waits in the shared queue.
void VellFrame::AddPing(Ping* ping) {
  VellWindow* window = ping->frame->window_;
  if (window && window->IsResolvingPings())
    ResolvePing(ping);
  else
    PingQueue().Append(ping);
}

// Moves the ping's coordinates from the frame's space into the parent's space by adding the
// frame's screen offset from the parent. center is read before the ping is deleted, because
// OnChildPing may queue new pings. A ping from a frame without a parent is simply dropped.
void VellFrame::ResolvePing(Ping* ping) {
  VellFrame* frame = ping->frame;
  VellFrame* parent = frame->parent_;
  if (parent) {
    int x1, y1, x2, y2;
    ping->GetCoords(&x1, &y1, &x2, &y2);
    int dx = frame->screen_x_ - parent->screen_x_, dy = frame->screen_y_ - parent->screen_y_;
    bool center = ping->center;
    delete ping;
    parent->OnChildPing(frame, x1 + dx, y1 + dy, x2 + dx, y2 + dy, center);
    return;
  }
  delete ping;
}

// Handles only the pings of this window, in queue order. Pings of other windows stay queued. Pings
// whose frame has no window are deleted without being resolved.
void VellFrame::ResolvePings(VellWindow* window) {
  IndexedList<Ping*>& queue = PingQueue();
  ListId id = queue.GetFirst();
  while (id != 0) {
    ListId next = queue.GetNext(id);
    Ping* ping = queue[id];
    if (ping->frame->window_ == window) {
      queue.Erase(id);
      ResolvePing(ping);
      // A resolution may delete frames and with them queued pings; start over then.
      if (next != 0 && !queue.IsValid(next)) next = queue.GetFirst();
    } else if (!ping->frame->window_) {
      queue.Erase(id);
      delete ping;
    }
    id = next;
  }
}

int VellFrame::GetNumQueuedPings() { return PingQueue().GetSize(); }

void VellFrame::NewAbsolutePing(int x1, int y1, int x2, int y2, bool center) {
  AddPing(new AbsolutePing(this, x1, y1, x2, y2, center));
}

void VellFrame::NewRelativePing(float x1, float y1, float x2, float y2, bool center) {
  AddPing(new RelativePing(this, x1, y1, x2, y2, center));
}

// ---------------------------------------------------------------------------------------------------------------
// VellFrame

VellFrame::VellFrame() { DirtySize(); }

// A frame must be detached before it is destroyed. Its queued pings are deleted here so the queue
// never points to a dead frame.
VellFrame::~VellFrame() {
  ASSERT(GetParent() == 0);
  IndexedList<Ping*>& queue = PingQueue();
  for (ListId id = queue.GetFirst(); id != 0;) {
    ListId next = queue.GetNext(id);
    if (queue[id]->frame == this) {
      delete queue[id];
      queue.Erase(id);
    }
    id = next;
  }
}

bool VellFrame::OnKeyEvent(const KeyEvent&, bool) { return false; }
void VellFrame::Think(int) {}

// The base frame only records its placement; containers override this to place their children as
// well.
void VellFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  screen_x_ = screen_x;
  screen_y_ = screen_y;
  clip_x1_ = clip_x1;
  clip_y1_ = clip_y1;
  clip_x2_ = clip_x2;
  clip_y2_ = clip_y2;
}

bool VellFrame::IsFocusMagnet(const KeyEvent&) const { return false; }

// Coordinates are inclusive. The visible area is the intersection of the frame's rectangle and its
// clip rectangle. For example, x 10 with width 20 ends at 29, and a clip edge of 25 cuts that to
// 25.
bool VellFrame::IsPointVisible(int x, int y) const {
  int left = std::max(screen_x_, clip_x1_), top = std::max(screen_y_, clip_y1_);
  int right = std::min(screen_x_ + width_ - 1, clip_x2_), bottom = std::min(screen_y_ + height_ - 1, clip_y2_);
  return x >= left && y >= top && x <= right && y <= bottom;
}

bool VellFrame::IsPointVisibleInFocusFrame(int x, int y) const {
  // Inside a focus frame, visibility is judged by the focus frame's area rather than the frame's
  // own.
  return focus_frame_ ? focus_frame_->IsPointVisible(x, y) : IsPointVisible(x, y);
}

void VellFrame::RecomputeSize(int rec_width, int rec_height) {
  width_ = rec_width;
  height_ = rec_height;
}

// The coordinates arrive already in this frame's space, so the default simply passes them one
// level further up as a new ping.
void VellFrame::OnChildPing(VellFrame*, int x1, int y1, int x2, int y2, bool center) {
  NewAbsolutePing(x1, y1, x2, y2, center);
}

void VellFrame::OnFocusChange() {}
void VellFrame::OnWindowResize(int, int) { DirtySize(); }

// Produces one line per frame in the form "Type: (x1, y1) - (x2, y2)". The last character of the
// prefix becomes '+', so the prefix " |" is printed as " +". With recurse_up, the lines of the
// ancestors come first.
std::string VellFrame::GetContextString(bool, bool recurse_up, const std::string& prefix) const {
  std::string result;
  if (recurse_up && parent_) result = parent_->GetContextString(false, true, "");
  if (!prefix.empty()) result += prefix.substr(0, prefix.size() - 1) + "+";
  result += Format("%s: (%d, %d) - (%d, %d)\n", GetType().c_str(), screen_x_, screen_y_, screen_x_ + width_ - 1,
                   screen_y_ + height_ - 1);
  return result;
}

void VellFrame::SetWindow(VellWindow* window) { window_ = window; }
void VellFrame::RegisterWithWindow() {}
void VellFrame::UnregisterFromWindow() {}
void VellFrame::SetFocusFrame(FocusFrame* focus_frame) { focus_frame_ = focus_frame; }
void VellFrame::RecursiveOnFocusChange() { OnFocusChange(); }

// Recomputes only when the frame is dirty or the recommended size has changed. RecomputeSize
// always receives at least 1 by 1, while the unclamped values are kept for the next comparison.
// For example, a request of 0 by 0 computes with 1 by 1.
void VellFrame::UpdateSize(int rec_width, int rec_height) {
  if (!is_size_dirty_ && rec_width == old_rec_width_ && rec_height == old_rec_height_) return;
  RecomputeSize(std::max(rec_width, 1), std::max(rec_height, 1));
  old_rec_width_ = rec_width;
  old_rec_height_ = rec_height;
  is_size_dirty_ = false;
}

void VellFrame::DirtySize() {
  VellFrame* frame = this;
  frame->is_size_dirty_ = true;
  // An ancestor that is already dirty had its own ancestors dirtied then.
  while (frame->parent_ && !frame->parent_->is_size_dirty_) {
    frame = frame->parent_;
    frame->is_size_dirty_ = true;
  }
}

// A frame outside every focus frame is never in focus.
bool VellFrame::IsInFocus() const { return focus_frame_ && focus_frame_->is_in_focus_; }

// True only for a frame in focus whose focus frame has no child focus frames on its own layer, and
// whose rectangle exactly matches the focus frame's.
bool VellFrame::IsPrimaryFocus() const {
  return IsInFocus() && focus_frame_->focus_child_count_ == 0 && screen_x_ == focus_frame_->screen_x_ &&
         screen_y_ == focus_frame_->screen_y_ && width_ == focus_frame_->width_ &&
         height_ == focus_frame_->height_;
}

// Fits the largest box of the given ratio inside the limits, rounding to the nearest pixel. For
// example, 800 by 600 at ratio 2 gives 800 by 400, and at ratio 1 gives 600 by 600.
void VellFrame::SetToMaxSize(int max_width, int max_height, float aspect_ratio) {
  int t = (int)(max_width / aspect_ratio + 0.5f);
  if (t > max_height) {
    height_ = max_height;
    width_ = (int)(max_height * aspect_ratio + 0.5f);
  } else {
    height_ = t;
    width_ = max_width;
  }
}

// The order matters. Unregistering happens while the old parent and focus links are still in
// place, and registering happens after the new parent is set, because focus frames look up their
// outer focus frame through the parent. Focus listeners are told only when the in-focus state
// actually changed. The parent's own list of children is left to the caller.
void VellFrame::SetParent(VellFrame* frame, VellFrame* new_parent) {
  bool was_in_focus = frame->IsInFocus();
  if (frame->window_) frame->UnregisterFromWindow();
  frame->SetFocusFrame(new_parent ? new_parent->focus_frame_ : nullptr);
  VellWindow* new_window = new_parent ? new_parent->window_ : nullptr;
  if (new_window != frame->window_) frame->SetWindow(new_window);
  frame->parent_ = new_parent;
  if (frame->window_) frame->RegisterWithWindow();
  if (frame->IsInFocus() != was_in_focus) frame->RecursiveOnFocusChange();
}

int VellFrame::WindowWidth() const {
  // Requires the frame to be attached to a window; the same holds for WindowHeight.
  ASSERT(window_ != 0);
  return window_->GetWidth();
}

int VellFrame::WindowHeight() const {
  ASSERT(window_ != 0);
  return window_->GetHeight();
}

// ---------------------------------------------------------------------------------------------------------------
// SingleParentFrame

SingleParentFrame::~SingleParentFrame() { SetChild(nullptr); }

// A child that is a focus frame gets no key events or focus-magnet queries through its container.
bool SingleParentFrame::ChildTakesEvents() const { return child_ && !IsFocusFrame(child_); }

void SingleParentFrame::Render() const {
  if (child_ && child_->IsVisible()) child_->Render();
}

bool SingleParentFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  return ChildTakesEvents() && child_->OnKeyEvent(event, gained_focus);
}

void SingleParentFrame::Think(int dt) {
  if (child_) child_->Think(dt);
}

void SingleParentFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                    int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (child_) child_->SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

bool SingleParentFrame::IsFocusMagnet(const KeyEvent& event) const {
  return ChildTakesEvents() && child_->IsFocusMagnet(event);
}

// Takes the child's computed size. With no child, it takes the recommended size.
void SingleParentFrame::RecomputeSize(int rec_width, int rec_height) {
  if (child_) {
    child_->UpdateSize(rec_width, rec_height);
    width_ = child_->GetWidth();
    height_ = child_->GetHeight();
  } else {
    width_ = rec_width;
    height_ = rec_height;
  }
}

void SingleParentFrame::OnWindowResize(int width, int height) {
  DirtySize();
  if (child_) child_->OnWindowResize(width, height);
}

std::string SingleParentFrame::GetContextString(bool recurse_down, bool recurse_up,
                                                const std::string& prefix) const {
  std::string result = VellFrame::GetContextString(recurse_down, recurse_up, prefix);
  if (recurse_down && child_) result += child_->GetContextString(true, false, prefix + " ");
  return result;
}

void SingleParentFrame::SetWindow(VellWindow* window) {
  VellFrame::SetWindow(window);
  if (child_ && child_->GetWindow() != window) child_->SetWindow(window);
}

void SingleParentFrame::RegisterWithWindow() {
  if (child_) child_->RegisterWithWindow();
}

void SingleParentFrame::UnregisterFromWindow() {
  if (child_) child_->UnregisterFromWindow();
}

void SingleParentFrame::SetFocusFrame(FocusFrame* focus_frame) {
  VellFrame::SetFocusFrame(focus_frame);
  if (child_) child_->SetFocusFrame(focus_frame);
}

void SingleParentFrame::RecursiveOnFocusChange() {
  OnFocusChange();
  if (child_) child_->RecursiveOnFocusChange();
}

// The old child is owned here and is deleted after it has been detached. Marking the size dirty
// first dirties the whole ancestor chain before the tree changes.
void SingleParentFrame::SetChild(VellFrame* frame) {
  DirtySize();
  if (child_) {
    VellFrame* old = child_;
    SetParent(old, nullptr);
    child_ = nullptr;
    delete old;
  }
  child_ = frame;
  if (frame) SetParent(frame, this);
}

// Detaches the child without deleting it; the caller then owns the returned frame.
VellFrame* SingleParentFrame::RemoveChildNoDelete() {
  DirtySize();
  VellFrame* old = child_;
  child_ = nullptr;
  if (old) SetParent(old, nullptr);
  return old;
}

// ---------------------------------------------------------------------------------------------------------------
// MultiParentFrame

MultiParentFrame::~MultiParentFrame() { ClearChildren(); }

// Draws visible children in list order, so later children paint over earlier ones. A child is
// skipped when its rectangle misses this frame's clip rectangle entirely.
void MultiParentFrame::Render() const {
  for (ListId id = children_.GetFirst(); id != 0; id = children_.GetNext(id)) {
    const VellFrame* child = children_[id];
    if (!child->IsVisible()) continue;
    if (GetClipX1() < child->GetX() + child->GetWidth() && GetClipY1() < child->GetY() + child->GetHeight() &&
        GetClipX2() >= child->GetX() && GetClipY2() >= child->GetY())
      child->Render();
  }
}

// Offers the event to every child that is not a focus frame, without stopping at the first one
// that handles it. The result is true if any child handled it.
bool MultiParentFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  bool handled = false;
  for (VellFrame* child : children_)
    if (!IsFocusFrame(child) && child->OnKeyEvent(event, gained_focus)) handled = true;
  return handled;
}

void MultiParentFrame::Think(int dt) {
  for (VellFrame* child : children_) child->Think(dt);
}

void MultiParentFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                   int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (VellFrame* child : children_) child->SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

bool MultiParentFrame::IsFocusMagnet(const KeyEvent& event) const {
  for (ListId id = children_.GetFirst(); id != 0; id = children_.GetNext(id)) {
    const VellFrame* child = children_[id];
    if (!IsFocusFrame(child) && child->IsFocusMagnet(event)) return true;
  }
  return false;
}

// The size is the largest width and the largest height among the children, and 0 by 0 with no
// children.
void MultiParentFrame::RecomputeSize(int rec_width, int rec_height) {
  width_ = height_ = 0;
  for (VellFrame* child : children_) {
    child->UpdateSize(rec_width, rec_height);
    width_ = std::max(width_, child->GetWidth());
    height_ = std::max(height_, child->GetHeight());
  }
}

void MultiParentFrame::OnWindowResize(int width, int height) {
  DirtySize();
  for (VellFrame* child : children_) child->OnWindowResize(width, height);
}

std::string MultiParentFrame::GetContextString(bool recurse_down, bool recurse_up,
                                               const std::string& prefix) const {
  std::string result = VellFrame::GetContextString(recurse_down, recurse_up, prefix);
  if (!recurse_down) return result;
  for (ListId id = children_.GetFirst(); id != 0; id = children_.GetNext(id)) {
    // Children with later siblings pass "|" on to their subtree's prefix, while the last child
    // passes " ", which draws the tree lines.
    bool is_last = children_.GetNext(id) == 0;
    result += children_[id]->GetContextString(true, false, prefix + (is_last ? " " : "|"));
  }
  return result;
}

void MultiParentFrame::SetWindow(VellWindow* window) {
  VellFrame::SetWindow(window);
  for (VellFrame* child : children_)
    if (child->GetWindow() != window) child->SetWindow(window);
}

void MultiParentFrame::RegisterWithWindow() {
  for (VellFrame* child : children_) child->RegisterWithWindow();
}

void MultiParentFrame::UnregisterFromWindow() {
  for (VellFrame* child : children_) child->UnregisterFromWindow();
}

void MultiParentFrame::SetFocusFrame(FocusFrame* focus_frame) {
  VellFrame::SetFocusFrame(focus_frame);
  for (VellFrame* child : children_) child->SetFocusFrame(focus_frame);
}

void MultiParentFrame::RecursiveOnFocusChange() {
  OnFocusChange();
  for (VellFrame* child : children_) child->RecursiveOnFocusChange();
}

ListId MultiParentFrame::AddChild(VellFrame* frame) {
  DirtySize();
  ListId id = children_.Append(frame);
  SetParent(frame, this);
  return id;
}

// The id must be valid. The child is detached and deleted before its entry is erased.
void MultiParentFrame::RemoveChild(ListId id) {
  VellFrame* child = children_[id];
  SetParent(child, nullptr);
  delete child;
  children_.Erase(id);
}

VellFrame* MultiParentFrame::RemoveChildNoDelete(ListId id) {
  VellFrame* child = children_[id];
  children_.Erase(id);
  SetParent(child, nullptr);
  return child;
}

// Detaches and deletes every child, then replaces the list with an empty one.
void MultiParentFrame::ClearChildren() {
  for (VellFrame* child : children_) {
    SetParent(child, nullptr);
    delete child;
  }
  children_ = IndexedList<VellFrame*>();
}

// ---------------------------------------------------------------------------------------------------------------
// FocusFrame

FocusFrame::FocusFrame(VellFrame* frame) {
  // Set before the child joins, so the subtree takes this frame as its focus frame.
  focus_frame_ = this;
  SetChild(frame);
}

// The subtree reads this frame's focus state while it is detached, so that happens while the frame is whole.
FocusFrame::~FocusFrame() { SetChild(nullptr); }

// Takes a layer from the window. It counts itself in the outer focus frame's focus_child_count_
// only when both share a layer; IsPrimaryFocus relies on this count. If the outer focus frame
// holds the window's focus, or both are null, focus moves into this new frame. The subtree
// registers afterwards.
void FocusFrame::RegisterWithWindow() {
  VellWindow* window = GetWindow();
  layer_ = window->RegisterFocusFrame(this);
  FocusFrame* outer = OuterFocus(this);
  if (outer && outer->layer_ == layer_) outer->focus_child_count_++;
  if (outer == window->GetCurrentFocus()) window->SetCurrentFocus(this, false);
  SingleParentFrame::RegisterWithWindow();
}

// Undoes the count in the outer focus frame before leaving the window, then unregisters the
// subtree.
void FocusFrame::UnregisterFromWindow() {
  FocusFrame* outer = OuterFocus(this);
  if (outer && outer->layer_ == layer_) outer->focus_child_count_--;
  GetWindow()->UnregisterFocusFrame(this);
  SingleParentFrame::UnregisterFromWindow();
}

void FocusFrame::DemandFocus() {
  ASSERT(window_ != 0);
  window_->SetCurrentFocus(this, false);
}

// Repeated calls with the same state do nothing. A change notifies this frame and its whole
// subtree.
void FocusFrame::SetIsInFocus(bool is_in_focus) {
  if (is_in_focus == is_in_focus_) return;
  is_in_focus_ = is_in_focus;
  OnFocusChange();
  if (GetChild()) GetChild()->RecursiveOnFocusChange();
}

// ---------------------------------------------------------------------------------------------------------------
// Padding

PaddedFrame::PaddedFrame(VellFrame* frame, int left, int top, int right, int bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom) {
  SetChild(frame);
}

// The child is offered the recommended size minus the padding, and this frame wraps the result in
// the padding. For example, a width of 100 with left 10 and right 5 offers 85; a child that takes
// 80 gives a width of 95.
void PaddedFrame::RecomputeSize(int rec_width, int rec_height) {
  VellFrame* child = GetChild();
  if (!child) {
    width_ = rec_width;
    height_ = rec_height;
    return;
  }
  child->UpdateSize(rec_width - left_ - right_, rec_height - top_ - bottom_);
  width_ = left_ + child->GetWidth() + right_;
  height_ = top_ + child->GetHeight() + bottom_;
}

void PaddedFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild()) GetChild()->SetPosition(screen_x + left_, screen_y + top_, clip_x1, clip_y1, clip_x2, clip_y2);
}

void PaddedFrame::SetPadding(int left, int top, int right, int bottom) {
  // The size is dirtied only when a total changes. A pure shift keeps the size and shows up at the
  // next SetPosition.
  bool changed = left + right != left_ + right_ || top + bottom != top_ + bottom_;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  if (changed) DirtySize();
}

ScalingPaddedFrame::ScalingPaddedFrame(VellFrame* frame, float left, float top, float right, float bottom)
    : left_fraction_(left), top_fraction_(top), right_fraction_(right), bottom_fraction_(bottom) {
  SetChild(frame);
}

// The padding is a fraction of the shorter window side. For example, with a 1280 by 720 window, a
// fraction of 0.05 gives 36 pixels.
void ScalingPaddedFrame::RecomputeSize(int rec_width, int rec_height) {
  VellFrame* child = GetChild();
  if (!child) {
    width_ = rec_width;
    height_ = rec_height;
    return;
  }
  int s = std::min(WindowWidth(), WindowHeight());
  left_ = (int)(s * left_fraction_);
  top_ = (int)(s * top_fraction_);
  right_ = (int)(s * right_fraction_);
  bottom_ = (int)(s * bottom_fraction_);
  child->UpdateSize(rec_width - left_ - right_, rec_height - top_ - bottom_);
  width_ = left_ + child->GetWidth() + right_;
  height_ = top_ + child->GetHeight() + bottom_;
}

void ScalingPaddedFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                     int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild()) GetChild()->SetPosition(screen_x + left_, screen_y + top_, clip_x1, clip_y1, clip_x2, clip_y2);
}

void ScalingPaddedFrame::SetPadding(float left, float top, float right, float bottom) {
  left_fraction_ = left;
  top_fraction_ = top;
  right_fraction_ = right;
  bottom_fraction_ = bottom;
  DirtySize();
}

// ---------------------------------------------------------------------------------------------------------------
// Clipping

ClippedFrame::ClippedFrame(VellFrame* frame) { SetChild(frame); }

// The rectangle is in screen coordinates and is still intersected with the incoming clip at each
// SetPosition.
void ClippedFrame::SetCustomClip(int x1, int y1, int x2, int y2) {
  is_standard_clipping_ = false;
  clip_x1_ = x1;
  clip_y1_ = y1;
  clip_x2_ = x2;
  clip_y2_ = y2;
}

void ClippedFrame::SetStandardClipping() { is_standard_clipping_ = true; }

// Standard clipping cuts the incoming clip to this frame's own rectangle. Custom clipping cuts it
// to the stored rectangle instead.
void ClippedFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  int x1, y1, x2, y2;
  if (is_standard_clipping_) {
    x1 = std::max(clip_x1, screen_x);
    y1 = std::max(clip_y1, screen_y);
    x2 = std::min(clip_x2, screen_x + width_ - 1);
    y2 = std::min(clip_y2, screen_y + height_ - 1);
  } else {
    x1 = std::max(clip_x1, clip_x1_);
    y1 = std::max(clip_y1, clip_y1_);
    x2 = std::min(clip_x2, clip_x2_);
    y2 = std::min(clip_y2, clip_y2_);
  }
  SingleParentFrame::SetPosition(screen_x, screen_y, x1, y1, x2, y2);
}

void ClippedFrame::Render() const {
  int x1 = GetClipX1(), y1 = GetClipY1(), x2 = GetClipX2(), y2 = GetClipY2();
  // An empty clip rectangle draws nothing and leaves the GL scissor state untouched.
  if (x2 < x1 || y2 < y1) return;
  GLboolean was_on = glIsEnabled(GL_SCISSOR_TEST);
  GLint old_box[4] = {0, 0, 0, 0};
  if (was_on) glGetIntegerv(GL_SCISSOR_BOX, old_box);
  // The previous scissor state is restored after drawing, so nested clipped frames each bring back
  // their parent's box. For example, with a window height of 600, clip rows 50 to 99 become a
  // scissor box at y 500 with height 50.
  glEnable(GL_SCISSOR_TEST);
  // The scissor's origin is the window's bottom-left corner.
  glScissor(x1, GetWindow()->GetHeight() - 1 - y2, x2 - x1 + 1, y2 - y1 + 1);
  SingleParentFrame::Render();
  if (was_on)
    glScissor(old_box[0], old_box[1], old_box[2], old_box[3]);
  else
    glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------------------------------------------
// Minimum sizes

namespace {

// kRecommended uses the recommended size; any other value is a fraction of the window size.
// Callers pass 0 as the window size for kRecommended so they do not query a window they may not
// have.
int MinimumOf(float setting, int recommended, int window_size) {
  return setting == kRecommended ? recommended : (int)(setting * window_size);
}

}  // namespace

MinWidthFrame::MinWidthFrame(VellFrame* frame, float min_width, float horz_justify)
    : min_width_(min_width), horz_justify_(horz_justify) {
  SetChild(frame);
}

// The width becomes the larger of the child's width and the minimum. Extra width shifts the child
// by the justify fraction; for example, a minimum of 200, a child of 150 and justify 0.5 give an
// offset of 25.
void MinWidthFrame::RecomputeSize(int rec_width, int rec_height) {
  int cw = 0, ch = 0;
  if (VellFrame* child = GetChild()) {
    child->UpdateSize(rec_width, rec_height);
    cw = child->GetWidth();
    ch = child->GetHeight();
  }
  int m = MinimumOf(min_width_, rec_width, min_width_ == kRecommended ? 0 : WindowWidth());
  x_offset_ = (int)(std::max(0, m - cw) * horz_justify_);
  width_ = std::max(cw, m);
  height_ = ch;
}

void MinWidthFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild()) GetChild()->SetPosition(screen_x + x_offset_, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

MinHeightFrame::MinHeightFrame(VellFrame* frame, float min_height, float vert_justify)
    : min_height_(min_height), vert_justify_(vert_justify) {
  SetChild(frame);
}

// The vertical counterpart of MinWidthFrame, with the extra height split by vert_justify.
void MinHeightFrame::RecomputeSize(int rec_width, int rec_height) {
  int cw = 0, ch = 0;
  if (VellFrame* child = GetChild()) {
    child->UpdateSize(rec_width, rec_height);
    cw = child->GetWidth();
    ch = child->GetHeight();
  }
  int m = MinimumOf(min_height_, rec_height, min_height_ == kRecommended ? 0 : WindowHeight());
  y_offset_ = (int)(std::max(0, m - ch) * vert_justify_);
  width_ = cw;
  height_ = std::max(ch, m);
}

void MinHeightFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                 int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild()) GetChild()->SetPosition(screen_x, screen_y + y_offset_, clip_x1, clip_y1, clip_x2, clip_y2);
}

MinSizeFrame::MinSizeFrame(VellFrame* frame, float min_width, float min_height, float horz_justify,
                           float vert_justify)
    : min_width_(min_width), min_height_(min_height), horz_justify_(horz_justify), vert_justify_(vert_justify) {
  SetChild(frame);
}

// Applies both minimums at once, each with its own justify offset.
void MinSizeFrame::RecomputeSize(int rec_width, int rec_height) {
  int cw = 0, ch = 0;
  if (VellFrame* child = GetChild()) {
    child->UpdateSize(rec_width, rec_height);
    cw = child->GetWidth();
    ch = child->GetHeight();
  }
  int mw = MinimumOf(min_width_, rec_width, min_width_ == kRecommended ? 0 : WindowWidth());
  int mh = MinimumOf(min_height_, rec_height, min_height_ == kRecommended ? 0 : WindowHeight());
  x_offset_ = (int)(std::max(0, mw - cw) * horz_justify_);
  y_offset_ = (int)(std::max(0, mh - ch) * vert_justify_);
  width_ = std::max(cw, mw);
  height_ = std::max(ch, mh);
}

void MinSizeFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild())
    GetChild()->SetPosition(screen_x + x_offset_, screen_y + y_offset_, clip_x1, clip_y1, clip_x2, clip_y2);
}

// ---------------------------------------------------------------------------------------------------------------
// Maximum and exact sizes

MaxSizeFrame::MaxSizeFrame(VellFrame* frame, float max_width, float max_height)
    : max_width_(max_width), max_height_(max_height) {
  // The child is wrapped in a ClippedFrame, so content beyond the maximum size is cut off, and the
  // scroll offset moves that wrapper.
  SetChild(new ClippedFrame(frame));
}

// Keeps the scroll position at the same fraction of the scrollable range when the view or content
// size changes. For example, position 50 with view 100 of 300 (range 200), moving to view 150 of
// 300 (range 150), gives 37. Content that used to fit resets to 0.
int MaxSizeFrame::Rescale(int pos, int old_view, int old_total, int new_view, int new_total) {
  if (old_view == new_view) return pos;
  if (old_view >= old_total) return 0;
  return (int)((int64_t)pos * (new_total - new_view) / (old_total - old_view));
}

// Returns the top offset that shows the range from lo to hi in a view. Content that fits gives 0,
// and center centers the range. A range shorter than the view is brought fully in with minimal
// movement. For example, view 100, range 250 to 299 and position 0 give 200, so 299 is the last
// visible row. For a longer range, the view is kept or moved so that it stays within the range.
int MaxSizeFrame::ScrollPosition(int pos, int view, int total, int lo, int hi, bool center) {
  if (total <= view) return 0;
  if (center) return (lo + hi - view) / 2;
  if (lo + view > hi) {
    if (lo < pos) return lo;
    if (pos + view > hi) return pos;
    return hi - view + 1;
  }
  if (pos + view > hi) return hi - view + 1;
  if (lo > pos) return lo;
  return pos;
}

// The scroll values are stored negated, as the offset added to the child's position, hence the
// sign flips around Rescale. Sizes from before the update are captured first so Rescale can
// compare old and new. kUnlimited acts as a limit of 1000000000.
void MaxSizeFrame::RecomputeSize(int rec_width, int rec_height) {
  VellFrame* child = GetChild();
  if (!child) {
    width_ = height_ = 0;
    return;
  }
  int old_width = width_, old_height = height_;
  int old_child_width = child->GetWidth(), old_child_height = child->GetHeight();
  child->UpdateSize(rec_width, rec_height);
  auto limit = [](float setting, int recommended, const MaxSizeFrame* self, bool horizontal) {
    if (setting == kUnlimited) return 1000000000;
    if (setting == kRecommended) return recommended;
    return (int)(setting * (horizontal ? self->WindowWidth() : self->WindowHeight()));
  };
  width_ = std::min(child->GetWidth(), limit(max_width_, rec_width, this, true));
  height_ = std::min(child->GetHeight(), limit(max_height_, rec_height, this, false));
  scroll_x_ = -Rescale(-scroll_x_, old_width, old_child_width, width_, child->GetWidth());
  scroll_y_ = -Rescale(-scroll_y_, old_height, old_child_height, height_, child->GetHeight());
}

void MaxSizeFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  // Requests added while placing wait for the next placement.
  std::vector<PendingScroll> requests;
  requests.swap(pending_scrolls_);
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  ClippedFrame* clipped = Clipped();
  if (!clipped) return;
  // The clip is cut only on limited axes. With neither axis limited, no custom clip is set here.
  bool width_limited = max_width_ != kUnlimited, height_limited = max_height_ != kUnlimited;
  if (width_limited && height_limited)
    clipped->SetCustomClip(screen_x, screen_y, screen_x + width_ - 1, screen_y + height_ - 1);
  else if (width_limited)
    clipped->SetCustomClip(screen_x, clip_y1, screen_x + width_ - 1, clip_y2);
  else if (height_limited)
    clipped->SetCustomClip(clip_x1, screen_y, clip_x2, screen_y + height_ - 1);
  clipped->SetPosition(screen_x + scroll_x_, screen_y + scroll_y_, clip_x1, clip_y1, clip_x2, clip_y2);
  // Each request is a fraction of the content size. ScrollToPixels places the frame again, and
  // that nested call finds the pending list already emptied.
  for (const PendingScroll& r : requests) {
    int cw = clipped->GetWidth(), ch = clipped->GetHeight();
    ScrollToPixels((int)(cw * r.x1 + 0.5f), (int)(ch * r.y1 + 0.5f), (int)(cw * r.x2 + 0.5f),
                   (int)(ch * r.y2 + 0.5f), r.center);
  }
}

// The range is in content coordinates. The frame is placed again at its current spot so the new
// scroll takes effect at once.
void MaxSizeFrame::ScrollToPixels(int lo_x, int lo_y, int hi_x, int hi_y, bool center) {
  ClippedFrame* clipped = Clipped();
  scroll_x_ = -ScrollPosition(-scroll_x_, width_, clipped->GetWidth(), lo_x, hi_x, center);
  scroll_y_ = -ScrollPosition(-scroll_y_, height_, clipped->GetHeight(), lo_y, hi_y, center);
  SetPosition(GetX(), GetY(), GetClipX1(), GetClipY1(), GetClipX2(), GetClipY2());
}

// The ping's coordinates include the current scroll, so subtracting it gives content coordinates;
// for example, with a scroll of -100, a ping at y 150 is content row 250. After scrolling, the
// ping is passed upward, shifted by how far the child moved, so outer frames see where the region
// now lies.
void MaxSizeFrame::OnChildPing(VellFrame* child, int x1, int y1, int x2, int y2, bool center) {
  int old_x = child->GetX(), old_y = child->GetY();
  ScrollToPixels(x1 - scroll_x_, y1 - scroll_y_, x2 - scroll_x_, y2 - scroll_y_, center);
  int dx = child->GetX() - old_x, dy = child->GetY() - old_y;
  NewAbsolutePing(x1 + dx, y1 + dy, x2 + dx, y2 + dy, center);
}

void MaxSizeFrame::ScrollToRegion(float x1, float y1, float x2, float y2, bool center) {
  // Stored until the next SetPosition, when the content size is known.
  pending_scrolls_.push_back({x1, y1, x2, y2, center});
}

MaxWidthFrame::MaxWidthFrame(VellFrame* frame, float max_width) {
  SetChild(new MaxSizeFrame(frame, max_width, kUnlimited));
}

void MaxWidthFrame::ScrollToRegion(float x1, float x2, bool center) {
  // A width-limited frame never scrolls vertically, so the vertical values do nothing.
  static_cast<MaxSizeFrame*>(GetChild())->ScrollToRegion(x1, 0, x2, 0, center);
}

MaxHeightFrame::MaxHeightFrame(VellFrame* frame, float max_height) {
  SetChild(new MaxSizeFrame(frame, kUnlimited, max_height));
}

void MaxHeightFrame::ScrollToRegion(float y1, float y2, bool center) {
  static_cast<MaxSizeFrame*>(GetChild())->ScrollToRegion(0, y1, 0, y2, center);
}

// The minimum pads the child up to the width and the maximum clips it down, with the child aligned
// left.
ExactWidthFrame::ExactWidthFrame(VellFrame* frame, float width)
    : MaxWidthFrame(new MinWidthFrame(frame, width, 0.0f), width) {}

ExactHeightFrame::ExactHeightFrame(VellFrame* frame, float height)
    : MaxHeightFrame(new MinHeightFrame(frame, height, 0.0f), height) {}

// ---------------------------------------------------------------------------------------------------------------
// Recommended sizes

RecWidthFrame::RecWidthFrame(VellFrame* frame, float rec_width, float aspect_ratio)
    : rec_width_(rec_width), aspect_ratio_(aspect_ratio) {
  SetChild(frame);
}

// Ignores the offered width and uses a fraction of the window width. An aspect ratio of -1 keeps
// the offered height; otherwise the height follows the ratio. For example, a window 1000 wide with
// 0.3 and ratio 1.5 gives 300 by 200.
void RecWidthFrame::RecomputeSize(int, int rec_height) {
  int w = (int)(rec_width_ * WindowWidth());
  int h = aspect_ratio_ == -1 ? rec_height : (int)(rec_width_ * WindowWidth() / aspect_ratio_);
  SingleParentFrame::RecomputeSize(w, h);
}

RecHeightFrame::RecHeightFrame(VellFrame* frame, float rec_height, float aspect_ratio)
    : rec_height_(rec_height), aspect_ratio_(aspect_ratio) {
  SetChild(frame);
}

// The vertical counterpart: the height is a fraction of the window height, and an aspect ratio of
// -1 keeps the offered width.
void RecHeightFrame::RecomputeSize(int rec_width, int) {
  int h = (int)(rec_height_ * WindowHeight());
  int w = aspect_ratio_ == -1 ? rec_width : (int)(aspect_ratio_ * rec_height_ * WindowHeight());
  SingleParentFrame::RecomputeSize(w, h);
}

RecSizeFrame::RecSizeFrame(VellFrame* frame, float rec_width, float rec_height)
    : rec_width_(rec_width), rec_height_(rec_height) {
  SetChild(frame);
}

// Ignores both offered sizes and uses fractions of the window size.
void RecSizeFrame::RecomputeSize(int, int) {
  SingleParentFrame::RecomputeSize((int)(rec_width_ * WindowWidth()), (int)(rec_height_ * WindowHeight()));
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

TableFrame::TableFrame(int num_cols, int num_rows, float default_horz_justify, float default_vert_justify)
    : num_cols_(0), num_rows_(0), default_horz_justify_(default_horz_justify),
      default_vert_justify_(default_vert_justify) {
  ASSERT(num_cols >= 0 && num_rows >= 0);
  // The counts start at 0, so the Rebuild inside Resize has no old cells to copy.
  Resize(num_cols, num_rows);
}

// source maps each new cell to its old column and row, or to (-1, -1) for a new empty cell. Kept
// cells are copied with their children. Children of old cells that are not kept are deleted. Cell
// still indexes the old grid here, which is why the counts change only after the swap.
template <typename Source>
void TableFrame::Rebuild(int num_cols, int num_rows, Source source) {
  std::vector<CellInfo> fresh(num_cols * num_rows);
  std::vector<bool> kept(cells_.size(), false);
  for (int row = 0; row < num_rows; ++row) {
    for (int col = 0; col < num_cols; ++col) {
      CellInfo& cell = fresh[col + row * num_cols];
      cell.horz_justify = default_horz_justify_;
      cell.vert_justify = default_vert_justify_;
      auto [old_col, old_row] = source(col, row);
      if (old_col >= 0 && old_col < num_cols_ && old_row >= 0 && old_row < num_rows_) {
        cell = Cell(old_col, old_row);
        kept[old_col + old_row * num_cols_] = true;
      }
    }
  }
  for (size_t i = 0; i < cells_.size(); ++i)
    if (!kept[i] && cells_[i].child_id != 0) RemoveChild(cells_[i].child_id);
  cells_.swap(fresh);
  num_cols_ = num_cols;
  num_rows_ = num_rows;
  col_info_.assign(num_cols, LineInfo());
  row_info_.assign(num_rows, LineInfo());
  DirtySize();
}

void TableFrame::Resize(int num_cols, int num_rows) {
  ASSERT(num_cols >= 0 && num_rows >= 0);
  Rebuild(num_cols, num_rows, [](int col, int row) { return std::pair(col, row); });
}

void TableFrame::InsertColumn(int col) {
  ASSERT(col >= 0 && col <= num_cols_);
  Rebuild(num_cols_ + 1, num_rows_, [col](int c, int r) {
    return c < col ? std::pair(c, r) : c == col ? std::pair(-1, -1) : std::pair(c - 1, r);
  });
}

void TableFrame::InsertRow(int row) {
  ASSERT(row >= 0 && row <= num_rows_);
  Rebuild(num_cols_, num_rows_ + 1, [row](int c, int r) {
    return r < row ? std::pair(c, r) : r == row ? std::pair(-1, -1) : std::pair(c, r - 1);
  });
}

void TableFrame::DeleteColumn(int col) {
  ASSERT(col >= 0 && col < num_cols_);
  // For example, deleting column 1 of 3 maps new column 0 to old 0 and new column 1 to old 2. Old
  // column 1 is not kept, so its children are deleted.
  Rebuild(num_cols_ - 1, num_rows_, [col](int c, int r) { return std::pair(c < col ? c : c + 1, r); });
}

void TableFrame::DeleteRow(int row) {
  ASSERT(row >= 0 && row < num_rows_);
  Rebuild(num_cols_, num_rows_ - 1, [row](int c, int r) { return std::pair(c, r < row ? r : r + 1); });
}

// Deletes any child already in the cell. A null frame leaves the cell empty but still sets its
// size policies and justification.
void TableFrame::SetCell(int col, int row, VellFrame* frame, CellSize horz_size, CellSize vert_size,
                         float horz_justify, float vert_justify) {
  ASSERT(col >= 0 && col < num_cols_ && row >= 0 && row < num_rows_);
  CellInfo& cell = Cell(col, row);
  if (cell.child_id != 0) RemoveChild(cell.child_id);
  cell = CellInfo{horz_size, vert_size, horz_justify, vert_justify, 0};
  if (frame) cell.child_id = AddChild(frame);
  DirtySize();
}

void TableFrame::SetCell(int col, int row, VellFrame* frame, CellSize horz_size, CellSize vert_size) {
  SetCell(col, row, frame, horz_size, vert_size, default_horz_justify_, default_vert_justify_);
}

VellFrame* TableFrame::GetCell(int col, int row) const {
  ASSERT(col >= 0 && col < num_cols_ && row >= 0 && row < num_rows_);
  ListId id = Cell(col, row).child_id;
  return id != 0 ? MultiParentFrame::GetChild(id) : nullptr;
}

// The cell keeps its policies and justification; only the child is taken out, without being
// deleted.
VellFrame* TableFrame::RemoveCellNoDelete(int col, int row) {
  ASSERT(col >= 0 && col < num_cols_ && row >= 0 && row < num_rows_);
  CellInfo& cell = Cell(col, row);
  VellFrame* frame = cell.child_id != 0 ? RemoveChildNoDelete(cell.child_id) : nullptr;
  cell.child_id = 0;
  DirtySize();
  return frame;
}

void TableFrame::SetPadding(float horz, float vert) {
  if (horz == horz_padding_ && vert == vert_padding_) return;
  horz_padding_ = horz;
  vert_padding_ = vert;
  DirtySize();
}

void TableFrame::RecomputeSize(int rec_width, int rec_height) {
  // Both gaps are fractions of the window height.
  int hpad = (int)(WindowHeight() * horz_padding_ + 0.5f);
  int vpad = (int)(WindowHeight() * vert_padding_ + 0.5f);
  int avail_w = rec_width - (num_cols_ - 1) * hpad, avail_h = rec_height - (num_rows_ - 1) * vpad;
  for (LineInfo& line : col_info_) line = LineInfo();
  for (LineInfo& line : row_info_) line = LineInfo();
  // The totals start with the gaps between lines and grow as lines widen.
  int total_w = (num_cols_ - 1) * hpad, total_h = (num_rows_ - 1) * vpad;

  auto share_fraction = [](const CellSize& size, int count) {
    if (size.policy == CellSize::kDefault) return 1.0f / count;
    if (size.policy == CellSize::kFraction) return size.fraction;
    return 0.0f;
  };
  // A line rounds its share up when the running sum crosses an integer there, so shares add up to the total.
  std::vector<bool> col_rounds(num_cols_), row_rounds(num_rows_);
  float sum = 0;
  for (int col = 0; col < num_cols_; ++col) {
    float share = 0;
    for (int row = 0; row < num_rows_; ++row)
      share = std::max(share, avail_w * share_fraction(Cell(col, row).horz_size, num_cols_) + 1e-6f / num_cols_);
    // For example, 100 pixels over 3 default columns gives a share of about 33.33 each. Only the
    // third column crosses to 100 and rounds up, so the offers are 33, 33 and 34. The small nudge
    // in the share lets the sum reach that integer.
    col_rounds[col] = (int)sum + (int)share != (int)(sum + share);
    sum += share;
  }
  sum = 0;
  for (int row = 0; row < num_rows_; ++row) {
    float share = 0;
    for (int col = 0; col < num_cols_; ++col)
      share = std::max(share, avail_h * share_fraction(Cell(col, row).vert_size, num_rows_) + 1e-6f / num_rows_);
    row_rounds[row] = (int)sum + (int)share != (int)(sum + share);
    sum += share;
  }

  // A match cell gets its line's size as found so far. A remainder cell gets everything the other
  // lines have not used plus its own line's current size. A default or fraction cell gets its
  // share, rounded as the line's flag says. Any other policy is offered 0, which UpdateSize raises
  // to 1.
  auto offer = [&](const CellSize& size, int avail, int total, int current, bool rounds, int count) {
    switch (size.policy) {
      case CellSize::kMatch:
        return current;
      case CellSize::kRemainder:
      case CellSize::kLateRemainder:
        return avail - total + current;
      default: {
        float f = share_fraction(size, count);
        return rounds ? (int)(avail * f + 0.999999f) : (int)(avail * f);
      }
    }
  };
  // Pass 0 sizes share cells, pass 1 remainder cells once the fixed lines are known, and pass 2
  // match cells against the line sizes found so far. Pass 3 sizes late-remainder cells again after
  // everything else. A cell with both a match and a remainder policy runs in the match pass.
  for (int pass = 0; pass < 4; ++pass) {
    for (int row = 0; row < num_rows_; ++row) {
      for (int col = 0; col < num_cols_; ++col) {
        const CellInfo& cell = Cell(col, row);
        if (cell.child_id == 0) continue;
        int hp = cell.horz_size.policy, vp = cell.vert_size.policy;
        int cell_pass = (hp == CellSize::kMatch || vp == CellSize::kMatch)           ? 2
                        : (hp == CellSize::kRemainder || vp == CellSize::kRemainder) ? 1
                                                                                     : 0;
        bool late = hp == CellSize::kLateRemainder || vp == CellSize::kLateRemainder;
        if (pass != cell_pass && !(pass == 3 && late)) continue;
        LineInfo& column = col_info_[col];
        LineInfo& line = row_info_[row];
        VellFrame* child = MultiParentFrame::GetChild(cell.child_id);
        child->UpdateSize(offer(cell.horz_size, avail_w, total_w, column.size, col_rounds[col], num_cols_),
                          offer(cell.vert_size, avail_h, total_h, line.size, row_rounds[row], num_rows_));
        // Lines only grow, and each growth is added to the running total that remainder offers
        // depend on.
        if (child->GetHeight() > line.size) {
          total_h += child->GetHeight() - line.size;
          line.size = child->GetHeight();
        }
        if (child->GetWidth() > column.size) {
          total_w += child->GetWidth() - column.size;
          column.size = child->GetWidth();
        }
      }
    }
  }
  // Each line starts where the previous one ended plus the gap.
  int pos = 0;
  for (LineInfo& column : col_info_) {
    column.pos = pos;
    pos += column.size + hpad;
  }
  pos = 0;
  for (LineInfo& line : row_info_) {
    line.pos = pos;
    pos += line.size + vpad;
  }
  // The size is the sum of all lines and gaps, which can exceed the recommended size.
  width_ = total_w;
  height_ = total_h;
}

void TableFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (int row = 0; row < num_rows_; ++row) {
    for (int col = 0; col < num_cols_; ++col) {
      const CellInfo& cell = Cell(col, row);
      if (cell.child_id == 0) continue;
      VellFrame* child = MultiParentFrame::GetChild(cell.child_id);
      const LineInfo& column = col_info_[col];
      const LineInfo& line = row_info_[row];
      // Extra room in a line shifts the child by its justify fraction. For example, a column of
      // 100 holding a child of 60 at 0.5 shifts it by 20.
      child->SetPosition(screen_x + column.pos + (int)((column.size - child->GetWidth()) * cell.horz_justify),
                         screen_y + line.pos + (int)((line.size - child->GetHeight()) * cell.vert_justify),
                         clip_x1, clip_y1, clip_x2, clip_y2);
    }
  }
}

// A single-row table with centered cells; ColFrame is the single-column counterpart.
RowFrame::RowFrame(int num_cols) { SetChild(new TableFrame(num_cols, 1, 0.5f, 0.5f)); }
ColFrame::ColFrame(int num_rows) { SetChild(new TableFrame(1, num_rows, 0.5f, 0.5f)); }

// ---------------------------------------------------------------------------------------------------------------
// Tableau

ListId TableauFrame::AddChild(VellFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify,
                              int depth) {
  // The placement data lives in child_pos_, whose ids must stay equal to those in children_.
  // order_pos is the child's slot in the draw-order list.
  ListId result = MultiParentFrame::AddChild(frame);
  TableauChild pos{horz_justify, vert_justify, rel_x, rel_y, depth, (int)ordered_children_.size()};
  ASSERT(ListId(child_pos_.Append(pos)) == result);
  ordered_children_.push_back(result);
  order_dirty_ = true;
  return result;
}

void TableauFrame::MoveChild(ListId id, float rel_x, float rel_y) {
  child_pos_[id].rel_x = rel_x;
  child_pos_[id].rel_y = rel_y;
  // The child's size depends on its anchor point (see RecomputeSize), so it is recomputed.
  MultiParentFrame::GetChild(id)->DirtySize();
}

void TableauFrame::SetChildJustify(ListId id, float horz_justify, float vert_justify) {
  child_pos_[id].horz_justify = horz_justify;
  child_pos_[id].vert_justify = vert_justify;
  MultiParentFrame::GetChild(id)->DirtySize();
}

// The old slot becomes a vacancy and the child is appended. The stable sort then puts it after
// earlier children of the same depth.
void TableauFrame::SetChildDepth(ListId id, int depth) {
  TableauChild& pos = child_pos_[id];
  pos.depth = depth;
  ordered_children_[pos.order_pos] = 0;  // a vacancy, dropped at the next sort
  pos.order_pos = (int)ordered_children_.size();
  ordered_children_.push_back(id);
  order_dirty_ = true;
}

void TableauFrame::ForgetChild(ListId id) {
  // The draw-order slot is left as a vacancy, removed at the next sort.
  ordered_children_[child_pos_[id].order_pos] = 0;
  child_pos_.Erase(id);
  order_dirty_ = true;
}

void TableauFrame::RemoveChild(ListId id) {
  ForgetChild(id);
  MultiParentFrame::RemoveChild(id);
}

VellFrame* TableauFrame::RemoveChildNoDelete(ListId id) {
  ForgetChild(id);
  return MultiParentFrame::RemoveChildNoDelete(id);
}

// The base clear deletes the children. The placement list and draw order are emptied to match,
// leaving nothing to sort.
void TableauFrame::ClearChildren() {
  MultiParentFrame::ClearChildren();
  child_pos_.Clear();
  ordered_children_.clear();
  order_dirty_ = false;
}

// The tableau takes the recommended size. Each child is offered the largest size that stays inside
// it when anchored at its point.
void TableauFrame::RecomputeSize(int rec_width, int rec_height) {
  width_ = rec_width;
  height_ = rec_height;
  // The largest size that keeps a child inside the tableau when anchored at its point.
  auto factor = [](float justify, float rel) {
    if (justify == 0) return 1 - rel;
    if (justify == 1) return rel;
    // For example, justify 0.5 at 0.25 gives min(0.5, 1.5) = 0.5 of the size, and justify 0 at
    // 0.25 gives 0.75.
    return std::min(rel / justify, (1 - rel) / (1 - justify));
  };
  for (ListId id = children_.GetFirst(); id != 0; id = children_.GetNext(id)) {
    const TableauChild& pos = child_pos_[id];
    children_[id]->UpdateSize((int)(factor(pos.horz_justify, pos.rel_x) * rec_width),
                              (int)(factor(pos.vert_justify, pos.rel_y) * rec_height));
  }
}

void TableauFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (ListId id = children_.GetFirst(); id != 0; id = children_.GetNext(id)) {
    const TableauChild& pos = child_pos_[id];
    VellFrame* child = children_[id];
    // The anchor point sits at the relative position, and the child is shifted back by its size
    // times its justify.
    child->SetPosition(screen_x + (int)(width_ * pos.rel_x - child->GetWidth() * pos.horz_justify),
                       screen_y + (int)(height_ * pos.rel_y - child->GetHeight() * pos.vert_justify), clip_x1,
                       clip_y1, clip_x2, clip_y2);
  }
}

// Sorts by depth, keeping insertion order among equal depths and moving vacancies to the end. The
// list is then truncated to the child count, which drops the vacancies, and every order_pos is
// rewritten to match.
void TableauFrame::SortOrder() const {
  std::stable_sort(ordered_children_.begin(), ordered_children_.end(), [this](ListId a, ListId b) {
    if (a == 0 || b == 0) return a != 0 && b == 0;  // vacancies last
    return child_pos_[a].depth < child_pos_[b].depth;
  });
  ordered_children_.resize(GetNumChildren());
  for (size_t i = 0; i < ordered_children_.size(); ++i) child_pos_[ordered_children_[i]].order_pos = (int)i;
  order_dirty_ = false;
}

// Sorts lazily, then draws from the lowest depth up, so children with a larger depth paint over
// the others.
void TableauFrame::Render() const {
  if (order_dirty_) SortOrder();
  for (ListId id : ordered_children_) {
    const VellFrame* child = children_[id];
    if (child->IsVisible()) child->Render();
  }
}
