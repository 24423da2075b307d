// VellFrameScrolling: frames that show part of a larger frame with scroll bars. The bars are sliders, added
// when the content outgrows the offered size and removed when it fits again; they answer the scroll and page
// keys as well as the arrow keys. ScrollingFrame is the focus frame version, whose bars take keys while it has
// the focus.
#pragma once

#include <string>
#include <vector>

#include "Vell/VellFrameBase.h"
#include "Vell/VellFrameButtons.h"

class UnfocusableScrollingFrame : public MultiParentFrame {
 public:
  explicit UnfocusableScrollingFrame(VellFrame* frame, SliderView* slider_view = GetDefaultSliderView());
  std::string GetType() const override { return "UnfocusableScrollingFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void OnChildPing(VellFrame* child, int x1, int y1, int x2, int y2, bool center) override;

  // Fractions of the content's size, applied at the next placement.
  void ScrollToRegion(float x1, float y1, float x2, float y2, bool center);
  // Content pixels, applied at once.
  void MakeVisible(int x1, int y1, int x2, int y2, bool center);
  // One step is a tenth of the view, one page nine tenths (rounded up), on the bar of that axis if any.
  void ScrollUp() { Move(vert_bar_, -Step(vert_bar_)); }
  void ScrollDown() { Move(vert_bar_, Step(vert_bar_)); }
  void ScrollLeft() { Move(horz_bar_, -Step(horz_bar_)); }
  void ScrollRight() { Move(horz_bar_, Step(horz_bar_)); }
  void PageUp() { Move(vert_bar_, -PageSize(vert_bar_)); }
  void PageDown() { Move(vert_bar_, PageSize(vert_bar_)); }
  void PageLeft() { Move(horz_bar_, -PageSize(horz_bar_)); }
  void PageRight() { Move(horz_bar_, PageSize(horz_bar_)); }

  // The bars, null while the content fits along their axis.
  SliderFrame* GetHorzBar() const { return horz_bar_; }
  SliderFrame* GetVertBar() const { return vert_bar_; }
  // The scroll offsets: the content pixel at the view's top-left corner.
  int GetScrollX() const { return horz_bar_ ? horz_bar_->GetTabPosition() : 0; }
  int GetScrollY() const { return vert_bar_ ? vert_bar_->GetTabPosition() : 0; }
  int GetViewWidth() const { return view_width_; }
  int GetViewHeight() const { return view_height_; }
  VellFrame* GetContent() const { return inner_frame_; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  struct PendingScroll {
    float x1, y1, x2, y2;
    bool center;
  };
  SliderFrame* NewBar(bool is_vertical, int tab_size, int total_size);
  static int Step(const SliderFrame* bar) { return bar ? (bar->GetTabSize() + 9) / 10 : 0; }
  static int PageSize(const SliderFrame* bar) { return bar ? (9 * bar->GetTabSize() + 9) / 10 : 0; }
  void Move(SliderFrame* bar, int amount);
  // Moves the bars so that the content rectangle shows; no placement.
  void ScrollBarsTo(int x1, int y1, int x2, int y2, bool center);
  void PlaceAgain();

  std::vector<PendingScroll> pending_scrolls_;
  VellFrame* inner_frame_;
  ClippedFrame* clipped_frame_;
  SliderFrame* horz_bar_ = nullptr;
  SliderFrame* vert_bar_ = nullptr;
  ListId horz_bar_id_ = 0, vert_bar_id_ = 0;
  int view_width_ = 0, view_height_ = 0;
  SliderView* slider_view_;
};

class ScrollingFrame : public FocusFrame {
 public:
  explicit ScrollingFrame(VellFrame* frame, SliderView* slider_view = GetDefaultSliderView());
  std::string GetType() const override { return "ScrollingFrame"; }

  void ScrollToRegion(float x1, float y1, float x2, float y2, bool center) {
    scroller_->ScrollToRegion(x1, y1, x2, y2, center);
  }
  void MakeVisible(int x1, int y1, int x2, int y2, bool center) { scroller_->MakeVisible(x1, y1, x2, y2, center); }
  void ScrollUp() { scroller_->ScrollUp(); }
  void ScrollDown() { scroller_->ScrollDown(); }
  void ScrollLeft() { scroller_->ScrollLeft(); }
  void ScrollRight() { scroller_->ScrollRight(); }
  void PageUp() { scroller_->PageUp(); }
  void PageDown() { scroller_->PageDown(); }
  void PageLeft() { scroller_->PageLeft(); }
  void PageRight() { scroller_->PageRight(); }
  UnfocusableScrollingFrame* GetScroller() const { return scroller_; }

 private:
  UnfocusableScrollingFrame* scroller_;
};
