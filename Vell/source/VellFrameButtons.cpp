// VellFrameButtons: hot-key trackers, buttons and sliders. Depends on the input object for the mouse position and
// the key model, and on the decoration frames for the sliders' arrows.
#include "Vell/VellFrameButtons.h"

#include <algorithm>
#include <cstdint>

#include "Vell/Base.h"
#include "Vell/System.h"
#include "Vell/VellFrameText.h"

namespace {

bool IsPressKind(int kind) {
  return kind == KeyEvent::kPress || kind == KeyEvent::kRepeat || kind == KeyEvent::kDoublePress;
}

// A slider's page and step in its own units, in 64 bits: a range may use all of an int.
int PageOf(int tab_size) { return (int)((9 * (int64_t)tab_size + 9) / 10); }
// StepOf is a tenth of the tab size and PageOf is nine tenths, both rounded up. For a tab size of
// 25, the step is (25 + 9) / 10 = 3 and the page is (225 + 9) / 10 = 23. A tab size of 0 gives 0
// for both.
int StepOf(int tab_size) { return (int)(((int64_t)tab_size + 9) / 10); }

// Callers forward a key event to a child only when this is false for that child.
bool IsFocusFrame(const VellFrame* frame) { return static_cast<const VellFrame*>(frame->GetFocusFrame()) == frame; }

// Mouse position of the global input object, (-1, -1) without one.
void MousePosition(int* x, int* y) {
  Input* input = GetInput();
  *x = input ? input->GetMouseX() : -1;
  *y = input ? input->GetMouseY() : -1;
}

// kAnyKey stands for every plain key: not a modifier, not a motion key, not derived or any-joystick.
bool HotKeyMatches(const Key& hot, const Key& key) {
  // An exact entry matches any key, including modifiers and motion keys. The wider rule applies
  // only to a kAnyKey entry.
  if (hot == key) return true;
  return hot == kAnyKey && !key.IsModifierKey() && !key.IsMotionKey() && key.device != kDeviceDerived &&
         key.device != kDeviceAnyJoystick;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// HotKeyTracker

ListId HotKeyTracker::AddHotKey(const Key& key) { return hot_keys_.Append(key); }

// Walks the hot-key list until an id of 0, stopping at the first entry that accepts the key.
bool HotKeyTracker::Matches(const Key& key) const {
  for (ListId id = hot_keys_.GetFirst(); id != 0; id = hot_keys_.GetNext(id))
    if (HotKeyMatches(hot_keys_[id], key)) return true;
  return false;
}

// The next id is read before any erase so the walk survives the removal. Held keys that no
// remaining hot key accepts are dropped. The tracker's own state is not changed here; the result
// tells the caller that it was down and now holds nothing, so it must call Release.
bool HotKeyTracker::RemoveHotKey(ListId id) {
  hot_keys_.Erase(id);
  for (ListId held = held_keys_.GetFirst(); held != 0;) {
    ListId next = held_keys_.GetNext(held);
    if (!Matches(held_keys_[held])) held_keys_.Erase(held);
    held = next;
  }
  return state_.is_down && held_keys_.IsEmpty();
}

// An event with a positive time_delta is only a timing tick. A hit reports the event type through
// kind, except for a release that leaves no key held, which reports 0.
bool HotKeyTracker::OnKeyEvent(const KeyEvent& event, int* kind) {
  *kind = 0;
  if (event.time_delta > 0) {
    state_.AdvanceAverages(event.time_delta);
    return false;
  }
  bool hit = false;
  if (IsPressKind(event.type)) {
    // A repeat counts as a hit but is not added, since its key is already held.
    bool holds = event.type != KeyEvent::kRepeat;
    // Once per matching pair of hot key and event key.
    for (ListId id = hot_keys_.GetFirst(); id != 0; id = hot_keys_.GetNext(id)) {
      for (const Key& key : event.keys) {
        if (!HotKeyMatches(hot_keys_[id], key)) continue;
        hit = true;
        // A key that matches two hot keys, such as an exact entry and kAnyKey, is appended twice.
        if (holds) held_keys_.Append(key);
      }
    }
  } else if (event.type == KeyEvent::kRelease) {
    for (const Key& key : event.keys) {
      for (ListId held = held_keys_.GetFirst(); held != 0;) {
        ListId next = held_keys_.GetNext(held);
        // Releases compare held keys by equality rather than through the hot keys, so every copy
        // appended for a key is erased.
        if (held_keys_[held] == key) {
          held_keys_.Erase(held);
          hit = true;
        }
        held = next;
      }
    }
  }
  if (!hit) return false;
  state_.SetDown(!held_keys_.IsEmpty(), false);
  if (!(event.type == KeyEvent::kRelease && !state_.is_down)) *kind = event.type;
  return true;
}

// Drops every held key and forces the state up. A later physical release then finds nothing held
// and is not a hit.
void HotKeyTracker::Release() {
  held_keys_.Clear();
  state_.SetDown(false, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Buttons

DummyButtonFrame::DummyButtonFrame(VellFrame* frame, ButtonView* view) : view_(view) { SetChild(frame); }

// Uses the size saved by the last RecomputeSize, so pressing a button changes its padding without
// a new size pass. The early return skips that work when the state is unchanged.
void DummyButtonFrame::SetIsDown(bool is_down) {
  if (is_down == is_down_) return;
  is_down_ = is_down;
  int left, top, right, bottom;
  view_->GetPadding(last_rec_width_, last_rec_height_, is_down_, &left, &top, &right, &bottom);
  GetPadded()->SetPadding(left, top, right, bottom);
}

void DummyButtonFrame::RecomputeSize(int rec_width, int rec_height) {
  last_rec_width_ = rec_width;
  last_rec_height_ = rec_height;
  int left, top, right, bottom;
  view_->GetPadding(rec_width, rec_height, is_down_, &left, &top, &right, &bottom);
  GetPadded()->SetPadding(left, top, right, bottom);
  SingleParentFrame::RecomputeSize(rec_width, rec_height);
}

// The right and bottom edges passed are inclusive: x 10 with width 20 gives a right edge of 29.
void DummyButtonFrame::Render() const {
  view_->Render(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, is_down_, IsPrimaryFocus(),
                GetPadded());
}

// The padding starts at zero; DummyButtonFrame::RecomputeSize sets the view's padding on the first
// size pass.
ButtonFrame::ButtonFrame(VellFrame* frame, ButtonView* view) : content_(frame) {
  SetChild(new DummyButtonFrame(new PaddedFrame(frame, 0, 0, 0, 0), view));
}

void ButtonFrame::RemoveHotKey(ListId id) {
  if (hot_key_tracker_.RemoveHotKey(id)) {
    hot_key_tracker_.Release();
    // The button pops up with kUp, so no click, and only if neither the confirm key nor the mouse
    // still holds it.
    if (!is_held_by_confirm_ && !is_held_by_mouse_) SetIsDown(kUp);
  }
}

void ButtonFrame::SetIsDown(int state) {
  bool down = state == kDown;
  // Because of this return, kUpWithClick sets was_clicked_ only on a change from down to up. A
  // ping only marks a change to down.
  if (Dummy()->IsDown() == down) return;
  Dummy()->SetIsDown(down);
  button_state_.SetDown(down, true);
  if (state == kUpWithClick) was_clicked_ = true;
  if (down && ping_on_press_) NewRelativePing(0, 0, 1, 1, false);
}

bool ButtonFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  // Ticks update the button's own averages here, and also pass into the tracker, which advances
  // its averages.
  if (event.time_delta > 0) button_state_.AdvanceAverages(event.time_delta);
  int kind;
  bool handled = hot_key_tracker_.OnKeyEvent(event, &kind);
  bool pressed = IsPressKind(kind);
  bool is_press = event.type == KeyEvent::kPress || event.type == KeyEvent::kDoublePress;

  // The confirm key acts only while the button has primary focus. Its repeats change nothing here.
  if (IsPrimaryFocus() && event.HasKey(kGuiKeyConfirm)) {
    if (is_press) {
      is_held_by_confirm_ = true;
      handled = pressed = true;
    } else if (event.type == KeyEvent::kRelease) {
      is_held_by_confirm_ = false;
      handled = true;
    }
  }

  int mouse_x, mouse_y;
  MousePosition(&mouse_x, &mouse_y);
  bool was_held_by_mouse = is_held_by_mouse_;
  if (event.HasKey(kGuiKeyPrimaryClick)) {
    if (event.type == KeyEvent::kRelease && was_held_by_mouse) {
      is_held_by_mouse_ = false;
      handled = true;
    } else if (IsPressKind(event.type) && IsPointVisible(mouse_x, mouse_y)) {
      if (is_press) is_held_by_mouse_ = true;
      if (is_held_by_mouse_) handled = pressed = true;
    }
  }

  // Hot keys and the confirm key click wherever the pointer is; the mouse only over the button, and a pointer
  // dragged off a held button pops it up without a click.
  int state;
  // When the click is released over the button, the hold was just cleared, so the state is
  // kUpWithClick and a down button clicks. While dragged off, the hold stays set, so moving the
  // pointer back over the button presses it again.
  if (hot_key_tracker_.IsDown() || is_held_by_confirm_)
    state = kDown;
  else if (IsPointVisible(mouse_x, mouse_y))
    state = is_held_by_mouse_ ? kDown : kUpWithClick;
  else
    state = was_held_by_mouse ? kUp : kUpWithClick;
  SetIsDown(state);

  if (pressed) {
    button_state_.was_pressed = true;
    // Repeats set was_pressed but never was_newly_pressed.
    if (event.type != KeyEvent::kRepeat) button_state_.was_newly_pressed = true;
  }
  // The child sees the event even when the button handled it, unless the child is its own focus
  // frame.
  bool child_handled = GetChild() && !IsFocusFrame(GetChild()) && GetChild()->OnKeyEvent(event, gained_focus);
  return handled || child_handled;
}

// The per-frame flags set by input last until this call.
void ButtonFrame::Think(int) {
  button_state_.StartFrame();
  hot_key_tracker_.StartFrame();
  was_clicked_ = false;
}

// Ignores the event type, so a release of a hot key also draws focus.
bool ButtonFrame::IsFocusMagnet(const KeyEvent& event) const {
  for (const Key& key : event.keys)
    if (hot_key_tracker_.Matches(key)) return true;
  return false;
}

void ButtonFrame::OnFocusChange() {
  if (IsInFocus()) return;
  // Losing focus drops every hold and pops the button up without a click.
  is_held_by_confirm_ = is_held_by_mouse_ = false;
  hot_key_tracker_.Release();
  SetIsDown(kUp);
}

ButtonWidget::ButtonWidget(const std::string& text, const TextStyle& style, ButtonView* view)
    : FocusFrame(new ButtonFrame(new TextFrame(text, style), view)) {}

// The cast relies on the content being the TextFrame built by the constructor.
TextFrame* ButtonWidget::GetText() const { return static_cast<TextFrame*>(GetButton()->GetContent()); }

// ---------------------------------------------------------------------------------------------------------------
// Slider buttons

SliderButtonFrame::SliderButtonFrame(int direction, ArrowView* arrow_view, ButtonView* button_view)
    : ButtonFrame(new ArrowFrame(direction, arrow_view), button_view),
      is_decrement_(direction == kArrowUp || direction == kArrowLeft) {
  static const Key kDirectionKeys[4] = {kGuiKeyUp, kGuiKeyRight, kGuiKeyDown, kGuiKeyLeft};
  // The direction value indexes the table. A direction outside 0 to 3 gets no hot key.
  if (direction >= 0 && direction < 4) AddHotKey(kDirectionKeys[direction]);
}

bool SliderButtonFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  // The cast relies on the button being a child of DummySliderFrame, which builds it through its
  // factory.
  const DummySliderFrame* slider = static_cast<const DummySliderFrame*>(GetParent());
  // For example, at position 90 with tab 10 and total 100, the end 100 is not below 100, so the
  // increment button is disabled. It still goes down, but it neither pings nor reports the event
  // handled.
  bool enabled = is_decrement_ ? slider->GetTabPosition() > 0
                               : slider->GetTabPosition() + slider->GetTabSize() < slider->GetTotalSize();
  ping_on_press_ = enabled;
  return ButtonFrame::OnKeyEvent(event, gained_focus) && enabled;
}

// ---------------------------------------------------------------------------------------------------------------
// DummySliderFrame

DummySliderFrame::DummySliderFrame(bool is_vertical, int tab_size, int total_size, int position,
                                   const SliderButtonFactory& button_factory, SliderView* view)
    : is_vertical_(is_vertical), tab_size_(tab_size), total_size_(total_size), tab_position_(position), view_(view) {
  // The decrement button is built and added first.
  dec_button_ = button_factory(is_vertical ? kArrowUp : kArrowLeft, view->GetArrowView(), view->GetButtonView());
  inc_button_ = button_factory(is_vertical ? kArrowDown : kArrowRight, view->GetArrowView(), view->GetButtonView());
  AddChild(dec_button_);
  AddChild(inc_button_);
}

int DummySliderFrame::GetTrackStart() const {
  // The track begins where the decrement button ends along the slider's axis.
  return is_vertical_ ? dec_button_->GetHeight() : dec_button_->GetWidth();
}

// Each button is offered half the length and the track gets the rest. A vertical slider 200 high
// with two buttons 16 high has a track of 168.
void DummySliderFrame::RecomputeSize(int rec_width, int rec_height) {
  int t = view_->GetBarWidth(rec_width, rec_height, !is_vertical_);
  if (is_vertical_) {
    dec_button_->UpdateSize(t, rec_height / 2);
    inc_button_->UpdateSize(t, rec_height / 2);
    width_ = t;
    height_ = rec_height;
    track_length_ = rec_height - dec_button_->GetHeight() - inc_button_->GetHeight();
  } else {
    dec_button_->UpdateSize(rec_width / 2, t);
    inc_button_->UpdateSize(rec_width / 2, t);
    width_ = rec_width;
    height_ = t;
    track_length_ = rec_width - dec_button_->GetWidth() - inc_button_->GetWidth();
  }
  // The tab also depends on the bar's thickness and the buttons' size, which change with the window even when
  // the track keeps its length.
  RecomputeTab();
}

void DummySliderFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                   int clip_y2) {
  dec_button_->SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  // The increment button is placed in the far corner and the decrement button at the slider's
  // origin.
  inc_button_->SetPosition(screen_x + GetWidth() - inc_button_->GetWidth(),
                           screen_y + GetHeight() - inc_button_->GetHeight(), clip_x1, clip_y1, clip_x2, clip_y2);
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

// Maps positions 0 to total minus tab linearly onto pixels 0 to track minus tab length. With total
// 100, tab 10 and 128 free pixels, position 45 gives 45 * 128 / 90 = 64.
int DummySliderFrame::PositionToPixel(int position) const {
  if (tab_size_ >= total_size_) return 0;
  return (int)((int64_t)position * (track_length_ - tab_length_) / (total_size_ - tab_size_));
}

int DummySliderFrame::PixelToPosition(int pixel) const {
  if (tab_length_ >= track_length_) return 0;
  int64_t range = (int64_t)total_size_ - tab_size_, pixels = track_length_ - tab_length_;
  // The last position whose pixel is at or before this one. Where positions outnumber pixels, a walk from the
  // first of them would take range / pixels steps: for a pixel of 0 or more it is computed at once.
  if (pixel >= 0 && range > 0) return (int)std::min<int64_t>((((int64_t)pixel + 1) * range - 1) / pixels, INT32_MAX);
  // For pixel -10 the estimate is -900 / 128 - 1 = -8, and the walk stops there because position
  // -7 maps to -9. The result can be negative; SetTabPosition clamps it.
  int r = (int)((int64_t)pixel * range / pixels) - 1;
  while (PositionToPixel(r + 1) <= pixel) r++;
  return r;
}

void DummySliderFrame::RecomputeTab() {
  int m = is_vertical_ ? view_->GetMinTabLength(GetWidth(), track_length_, false)
                       : view_->GetMinTabLength(track_length_, GetHeight(), true);
  // Tab 10 of total 100 on a 168-pixel track gives 10 * 167 / 100 = 16, raised to the view's
  // minimum if that is larger.
  tab_length_ = tab_size_ < total_size_
                    ? std::max((int)((int64_t)tab_size_ * (track_length_ - 1) / total_size_), m)
                    : track_length_;
  int s = PositionToPixel(tab_position_);
  // The tab rectangle is stored relative to the slider and shifted past the decrement button.
  if (is_vertical_) {
    int start = s + dec_button_->GetHeight();
    tab_x1_ = 0;
    tab_y1_ = start;
    tab_x2_ = GetWidth() - 1;
    tab_y2_ = start + tab_length_ - 1;
  } else {
    int start = s + dec_button_->GetWidth();
    tab_x1_ = start;
    tab_y1_ = 0;
    tab_x2_ = start + tab_length_ - 1;
    tab_y2_ = GetHeight() - 1;
  }
}

void DummySliderFrame::SetTabPosition(int n) {
  // Lowered to the end first and then raised to 0, so a tab larger than the whole range sits at 0.
  tab_position_ = std::max(std::min(n, total_size_ - tab_size_), 0);
  RecomputeTab();
}

void DummySliderFrame::SetTabSize(int n) {
  // Re-clamping through SetTabPosition also recomputes the tab's length and rectangle.
  tab_size_ = n;
  SetTabPosition(tab_position_);
}

void DummySliderFrame::SetTotalSize(int n) {
  total_size_ = n;
  SetTabPosition(tab_position_);
}

void DummySliderFrame::Render() const {
  int x = GetX(), y = GetY();
  view_->Render(x, y, x + GetWidth() - 1, y + GetHeight() - 1, !is_vertical_, IsPrimaryFocus(), x + tab_x1_,
                y + tab_y1_, x + tab_x2_, y + tab_y2_, dec_button_, inc_button_);
}

// ---------------------------------------------------------------------------------------------------------------
// SliderFrame

SliderFrame::SliderFrame(bool is_vertical, int tab_size, int total_size, int position, SliderView* view) {
  // The factory makes the dummy build SliderButtonFrames.
  auto factory = [](int direction, ArrowView* arrow_view, ButtonView* button_view) -> ButtonFrame* {
    return new SliderButtonFrame(direction, arrow_view, button_view);
  };
  SetChild(new DummySliderFrame(is_vertical, tab_size, total_size, position, factory, view));
}

int SliderFrame::MouseTrackPixel() const {
  int mouse_x, mouse_y;
  MousePosition(&mouse_x, &mouse_y);
  const DummySliderFrame* dummy = Dummy();
  // The result is negative over the decrement button and at least the track length past the
  // track's end.
  return dummy->IsVertical() ? mouse_y - GetY() - dummy->GetTrackStart() : mouse_x - GetX() - dummy->GetTrackStart();
}

void SliderFrame::Page(int amount) {
  // The sum is clamped in 64 bits before SetTabPosition clamps it into range. Position 5 paged by
  // -23 lands at 0.
  SetTabPosition((int)std::clamp<int64_t>((int64_t)GetTabPosition() + amount, INT32_MIN, INT32_MAX));
}

bool SliderFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  DummySliderFrame* dummy = Dummy();
  int page = PageOf(dummy->GetTabSize());
  int kind;

  bool can_back = dummy->GetTabPosition() != 0;
  // The tracker sees every event, so its held state stays right even at the start, where the event
  // is not reported as handled.
  bool handled = page_back_keys_.OnKeyEvent(event, &kind) && can_back;
  if (can_back && IsPressKind(kind)) {
    Page(-page);
    NewRelativePing(0, 0, 1, 1, false);
  }
  // Read after any back page, so one event can page both ways.
  bool can_forward = dummy->GetTabPosition() != dummy->GetTotalSize() - dummy->GetTabSize();
  if (page_forward_keys_.OnKeyEvent(event, &kind) && can_forward) handled = true;
  if (can_forward && IsPressKind(kind)) {
    Page(page);
    NewRelativePing(0, 0, 1, 1, false);
  }

  int m = MouseTrackPixel();
  if (event.HasKey(kGuiKeyPrimaryClick)) {
    int mouse_x, mouse_y;
    MousePosition(&mouse_x, &mouse_y);
    // Only pixels inside the track count, not those over the arrow buttons.
    bool on_track = IsPointVisible(mouse_x, mouse_y) && m >= 0 && m <= dummy->GetTrackLength() - 1;
    int start = dummy->GetTrackStart();
    int t1 = (dummy->IsVertical() ? dummy->GetTabY1() : dummy->GetTabX1()) - start;
    int t2 = (dummy->IsVertical() ? dummy->GetTabY2() : dummy->GetTabX2()) - start;
    if ((event.type == KeyEvent::kPress || event.type == KeyEvent::kDoublePress) && on_track) {
      handled = true;
      if (m < t1 || m > t2) {
        drag_mode_ = 1;
      } else {
        drag_mode_ = 2;
        drag_anchor_ = m;
        // The offset runs from the tab's start to the pixel of the position under the pointer.
        // Subtracting it later maps the grab point back onto the tab's own position.
        drag_offset_ = dummy->PositionToPixel(dummy->PixelToPosition(m)) - t1;
      }
    }
    // A press beside the tab pages at once, and the click key's repeats keep paging towards the pointer.
    if (IsPressKind(event.type) && drag_mode_ == 1 && on_track) {
      handled = true;
      if (m < t1)
        Page(-page);
      else if (m > t2)
        Page(page);
    }
    // A release ends either mode wherever the pointer is.
    if (event.type == KeyEvent::kRelease) drag_mode_ = 0;
  }
  // Runs on every event, ticks included, so the tab follows the pointer while it is held. A press
  // on the tab that does not move the pointer leaves the tab where it is.
  if (drag_mode_ == 2 && m != drag_anchor_) SetTabPosition(dummy->PixelToPosition(m - drag_offset_));

  // The dummy, and through it the arrow buttons, sees the event unless it is its own focus frame.
  bool child_handled = !IsFocusFrame(dummy) && dummy->OnKeyEvent(event, gained_focus);
  return handled || child_handled;
}

void SliderFrame::Think(int dt) {
  DummySliderFrame* dummy = Dummy();
  int step = StepOf(dummy->GetTabSize());
  // The buttons' flags are those of the last input step; their own Think, below, clears them.
  if (GetDecButton()->GetButtonState().was_pressed && !GetIncButton()->IsDown()) Page(-step);
  if (GetIncButton()->GetButtonState().was_pressed && !GetDecButton()->IsDown()) Page(step);
  page_back_keys_.StartFrame();
  page_forward_keys_.StartFrame();
  dummy->Think(dt);
}

void SliderFrame::OnFocusChange() {
  // Losing focus ends any drag.
  if (!IsInFocus()) drag_mode_ = 0;
}
