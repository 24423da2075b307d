// VellFrameButtons: buttons and sliders. A button is pushed with the mouse, with the confirm key while it is the
// primary focus, or with any of its hot keys, and reports presses, repeats and clicks the way a key does. A
// slider is a bar with a decrement arrow button, an increment arrow button and a tab between them: the tab shows
// which part of a total range is visible and moves with the arrows, page keys, clicks on the track and dragging.
// Both draw through views (ButtonView, SliderView).
#pragma once

#include <functional>
#include <string>

#include "Vell/FrameStyle.h"
#include "Vell/Input.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellFrameDecorations.h"

class TextFrame;
class ButtonFrame;

// ---------------------------------------------------------------------------------------------------------------
// View families

class ButtonView : public FrameView {
 public:
  // The margins between the button's outer rectangle and its content.
  virtual void GetPadding(int rec_width, int rec_height, bool is_down, int* left, int* top, int* right,
                          int* bottom) = 0;
  // Draws the button in its inclusive rectangle and renders the inner frame.
  virtual void Render(int x1, int y1, int x2, int y2, bool is_down, bool is_primary_focus,
                      const PaddedFrame* inner) = 0;

 protected:
  ButtonView() : FrameView(ViewFamily::kButton) {}
};

class SliderView : public FrameView {
 public:
  // The views of the slider's arrow buttons.
  virtual ArrowView* GetArrowView() = 0;
  virtual ButtonView* GetButtonView() = 0;
  // The bar's thickness across its axis.
  virtual int GetBarWidth(int rec_width, int rec_height, bool is_horizontal) = 0;
  // The shortest tab along the axis; width and height are the track's.
  virtual int GetMinTabLength(int width, int height, bool is_horizontal) = 0;
  // Draws the whole slider, its two buttons included; the tab rectangle is in window pixels.
  virtual void Render(int x1, int y1, int x2, int y2, bool is_horizontal, bool is_primary_focus, int tab_x1,
                      int tab_y1, int tab_x2, int tab_y2, const VellFrame* dec_button,
                      const VellFrame* inc_button) = 0;

 protected:
  SliderView() : FrameView(ViewFamily::kSlider) {}
};

// The style's default views of these families (null before InitDefaultFrameStyle).
ButtonView* GetDefaultButtonView();
SliderView* GetDefaultSliderView();

// ---------------------------------------------------------------------------------------------------------------
// Hot keys

// Makes a set of keys behave as one key: down while any matching key is held.
class HotKeyTracker {
 public:
  ListId AddHotKey(const Key& key);
  // Returns true when the tracker was down and nothing holds it any more; the owner then releases it.
  bool RemoveHotKey(ListId id);
  // Whether a hot key matches the key: equal, or kAnyKey against a plain key (not a modifier, not a motion
  // key, not derived or any-joystick).
  bool Matches(const Key& key) const;
  // Returns whether the event hit the tracker; kind becomes the event's kind, or 0.
  bool OnKeyEvent(const KeyEvent& event, int* kind);
  // Forgets every held key and goes up (with events).
  void Release();
  void StartFrame() { state_.StartFrame(); }
  const KeyState& GetState() const { return state_; }
  bool IsDown() const { return state_.is_down; }
  int GetNumHotKeys() const { return hot_keys_.GetSize(); }

 private:
  KeyState state_;
  IndexedList<Key> hot_keys_;
  IndexedList<Key> held_keys_;  // one entry per match
};

// ---------------------------------------------------------------------------------------------------------------
// Buttons

// The drawn part of a button: its child is a padded frame around the content, padded by the view.
class DummyButtonFrame : public SingleParentFrame {
 public:
  DummyButtonFrame(VellFrame* frame, ButtonView* view);
  std::string GetType() const override { return "DummyButtonFrame"; }
  void Render() const override;
  void SetIsDown(bool is_down);
  bool IsDown() const { return is_down_; }
  PaddedFrame* GetPadded() const { return static_cast<PaddedFrame*>(GetChild()); }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  bool is_down_ = false;
  ButtonView* view_;
  int last_rec_width_ = -1, last_rec_height_ = -1;
};

class ButtonFrame : public SingleParentFrame {
 public:
  // SetIsDown states.
  static constexpr int kDown = 0, kUp = 1, kUpWithClick = 2;

  explicit ButtonFrame(VellFrame* frame, ButtonView* view = GetDefaultButtonView());
  std::string GetType() const override { return "ButtonFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  // Starts the frame of the button's key states; the content does not think.
  void Think(int dt) override;
  bool IsFocusMagnet(const KeyEvent& event) const override;
  void OnFocusChange() override;

  ListId AddHotKey(const Key& key) { return hot_key_tracker_.AddHotKey(key); }
  void RemoveHotKey(ListId id);
  // The button as a key, for this frame: down, pressed (repeats included), newly pressed, released.
  const KeyState& GetButtonState() const { return button_state_; }
  // The button went up with a click during this frame.
  bool WasClicked() const { return was_clicked_; }
  bool IsDown() const { return Dummy()->IsDown(); }
  void SetIsDown(int state);
  void SetPingOnPress(bool ping_on_press) { ping_on_press_ = ping_on_press; }
  // The content as given to the constructor.
  VellFrame* GetContent() const { return content_; }
  DummyButtonFrame* Dummy() const { return static_cast<DummyButtonFrame*>(GetChild()); }

 protected:
  bool ping_on_press_ = true;

 private:
  VellFrame* content_;
  bool is_held_by_confirm_ = false;
  HotKeyTracker hot_key_tracker_;
  KeyState button_state_;
  bool was_clicked_ = false;
  bool is_held_by_mouse_ = false;
};

// A focus frame around a text button.
class ButtonWidget : public FocusFrame {
 public:
  ButtonWidget(const std::string& text, const TextStyle& style, ButtonView* view = GetDefaultButtonView());
  std::string GetType() const override { return "ButtonWidget"; }
  ButtonFrame* GetButton() const { return static_cast<ButtonFrame*>(GetChild()); }
  TextFrame* GetText() const;
};

// ---------------------------------------------------------------------------------------------------------------
// Sliders

class DummySliderFrame;

// A slider's arrow button: disabled (no ping, events not reported as handled) at its end of the range, though
// it still goes down and up.
class SliderButtonFrame : public ButtonFrame {
 public:
  // An arrow in the direction as content, and the hot key of that direction.
  SliderButtonFrame(int direction, ArrowView* arrow_view, ButtonView* button_view);
  std::string GetType() const override { return "SliderButtonFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  bool IsDecrement() const { return is_decrement_; }

 private:
  bool is_decrement_;
};

// Makes an arrow button for a direction with the slider view's arrow and button views.
using SliderButtonFactory = std::function<ButtonFrame*(int direction, ArrowView*, ButtonView*)>;

// The drawn part of a slider and its geometry; its two children are the arrow buttons.
class DummySliderFrame : public MultiParentFrame {
 public:
  DummySliderFrame(bool is_vertical, int tab_size, int total_size, int position,
                   const SliderButtonFactory& button_factory, SliderView* view);
  std::string GetType() const override { return "DummySliderFrame"; }
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

  bool IsVertical() const { return is_vertical_; }
  int GetTabSize() const { return tab_size_; }
  int GetTotalSize() const { return total_size_; }
  int GetTabPosition() const { return tab_position_; }
  void SetTabSize(int n);
  void SetTotalSize(int n);
  // Clamped to the range: never past total - tab, never below 0.
  void SetTabPosition(int n);

  ButtonFrame* GetDecButton() const { return dec_button_; }
  ButtonFrame* GetIncButton() const { return inc_button_; }
  // The tab, relative to the slider's top-left corner, inclusive.
  int GetTabX1() const { return tab_x1_; }
  int GetTabY1() const { return tab_y1_; }
  int GetTabX2() const { return tab_x2_; }
  int GetTabY2() const { return tab_y2_; }
  int GetTabLength() const { return tab_length_; }
  int GetTrackLength() const { return track_length_; }
  // Track pixels count along the axis from the end of the decrement button.
  int PositionToPixel(int position) const;
  int PixelToPosition(int pixel) const;
  // The decrement button's length along the axis: where the track begins.
  int GetTrackStart() const;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  void RecomputeTab();

  bool is_vertical_;
  ButtonFrame* dec_button_;
  ButtonFrame* inc_button_;
  int tab_size_, total_size_, tab_position_;
  int tab_x1_ = 0, tab_y1_ = 0, tab_x2_ = 0, tab_y2_ = 0;
  int tab_length_ = 0;
  int track_length_ = 0;
  SliderView* view_;
};

class SliderFrame : public SingleParentFrame {
 public:
  SliderFrame(bool is_vertical, int tab_size, int total_size, int position,
              SliderView* view = GetDefaultSliderView());
  std::string GetType() const override { return "SliderFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void OnFocusChange() override;

  int GetTabSize() const { return Dummy()->GetTabSize(); }
  int GetTotalSize() const { return Dummy()->GetTotalSize(); }
  int GetTabPosition() const { return Dummy()->GetTabPosition(); }
  void SetTabSize(int n) { Dummy()->SetTabSize(n); }
  void SetTotalSize(int n) { Dummy()->SetTotalSize(n); }
  void SetTabPosition(int n) { Dummy()->SetTabPosition(n); }

  // Keys that page towards position 0, and towards the end. None at construction.
  ListId AddPageBackKey(const Key& key) { return page_back_keys_.AddHotKey(key); }
  ListId AddPageForwardKey(const Key& key) { return page_forward_keys_.AddHotKey(key); }
  ButtonFrame* GetDecButton() const { return Dummy()->GetDecButton(); }
  ButtonFrame* GetIncButton() const { return Dummy()->GetIncButton(); }
  DummySliderFrame* Dummy() const { return static_cast<DummySliderFrame*>(GetChild()); }
  // 0 none, 1 paging (the click held on the track), 2 dragging the tab.
  int GetDragMode() const { return drag_mode_; }

 private:
  // The mouse position as a track pixel.
  int MouseTrackPixel() const;
  void Page(int amount);

  int drag_mode_ = 0;
  int drag_offset_ = 0;
  int drag_anchor_ = 0;
  HotKeyTracker page_back_keys_;
  HotKeyTracker page_forward_keys_;
};
