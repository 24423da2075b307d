// VellFrameScrolling: the scrolling frames. Depends on the layout frames for clipping and scroll arithmetic and
// on the sliders for the bars.
#include "Vell/VellFrameScrolling.h"

#include <algorithm>

#include "Vell/Input.h"

// ---------------------------------------------------------------------------------------------------------------
// UnfocusableScrollingFrame

UnfocusableScrollingFrame::UnfocusableScrollingFrame(VellFrame* frame, SliderView* slider_view)
    : inner_frame_(frame), clipped_frame_(new ClippedFrame(frame)), slider_view_(slider_view) {
  // Only the clipped content is added now. NewBar adds the bars when the content outgrows the
  // view.
  AddChild(clipped_frame_);
}

SliderFrame* UnfocusableScrollingFrame::NewBar(bool is_vertical, int tab_size, int total_size) {
  // A new bar starts at tab position 0. Its child id is kept so RecomputeSize can remove the bar
  // once it is no longer needed.
  SliderFrame* bar = new SliderFrame(is_vertical, tab_size, total_size, 0, slider_view_);
  if (is_vertical) {
    bar->GetDecButton()->AddHotKey(kGuiKeyScrollUp);
    bar->GetIncButton()->AddHotKey(kGuiKeyScrollDown);
    bar->AddPageBackKey(kGuiKeyPageUp);
    bar->AddPageForwardKey(kGuiKeyPageDown);
    vert_bar_id_ = AddChild(bar);
  } else {
    bar->GetDecButton()->AddHotKey(kGuiKeyScrollLeft);
    bar->GetIncButton()->AddHotKey(kGuiKeyScrollRight);
    bar->AddPageBackKey(kGuiKeyPageLeft);
    bar->AddPageForwardKey(kGuiKeyPageRight);
    horz_bar_id_ = AddChild(bar);
  }
  return bar;
}

void UnfocusableScrollingFrame::RecomputeSize(int rec_width, int rec_height) {
  // The old sizes and tab positions are saved so the scroll place can be carried into the new
  // sizes.
  int old_view_width = view_width_, old_view_height = view_height_;
  int old_content_width = clipped_frame_->GetWidth(), old_content_height = clipped_frame_->GetHeight();
  SliderFrame* old_horz = horz_bar_;
  SliderFrame* old_vert = vert_bar_;
  int old_horz_position = old_horz ? old_horz->GetTabPosition() : 0;
  int old_vert_position = old_vert ? old_vert->GetTabPosition() : 0;
  // Old bars are reused while still needed. Any old bar left unused after the loop is removed.
  horz_bar_ = vert_bar_ = nullptr;

  int view_width = rec_width, view_height = rec_height;
  int content_width = 0, content_height = 0;
  // Each bar takes room from the view, which may make the content need the other bar too.
  for (bool changed = true; changed;) {
    // Each pass that changes something adds a bar, and at most two exist, so the loop runs at most
    // three times. In 100 by 100 with content 120 by 95 and bars 10 thick, the horizontal bar
    // leaves a height of 90, which then needs the vertical bar.
    changed = false;
    clipped_frame_->UpdateSize(view_width, view_height);
    content_width = clipped_frame_->GetWidth();
    content_height = clipped_frame_->GetHeight();
    if (view_width < content_width && !horz_bar_) {
      horz_bar_ = old_horz ? old_horz : NewBar(false, view_width, content_width);
      old_horz = nullptr;
      horz_bar_->UpdateSize(rec_width, rec_height);
      view_height -= horz_bar_->GetHeight();
      changed = true;
    }
    if (view_height < content_height && !vert_bar_) {
      vert_bar_ = old_vert ? old_vert : NewBar(true, view_height, content_height);
      old_vert = nullptr;
      vert_bar_->UpdateSize(rec_width, rec_height);
      view_width -= vert_bar_->GetWidth();
      changed = true;
    }
  }
  // With both bars, each is sized to the view's length on its side so they do not overlap at the
  // corner.
  if (horz_bar_ && vert_bar_) {
    horz_bar_->UpdateSize(view_width, rec_height);
    vert_bar_->UpdateSize(rec_width, view_height);
  }
  // In a direction without a bar, the view shrinks to the content.
  if (!horz_bar_) view_width = content_width;
  if (!vert_bar_) view_height = content_height;
  view_width_ = view_width;
  view_height_ = view_height;
  width_ = view_width + (vert_bar_ ? vert_bar_->GetWidth() : 0);
  height_ = view_height + (horz_bar_ ? horz_bar_->GetHeight() : 0);

  if (old_horz) {
    RemoveChild(horz_bar_id_);
    horz_bar_id_ = 0;
  }
  if (old_vert) {
    RemoveChild(vert_bar_id_);
    vert_bar_id_ = 0;
  }
  if (horz_bar_) {
    // The tab is the visible share of the content. Its position is recomputed from the old sizes
    // to the new ones.
    horz_bar_->SetTabSize(view_width);
    horz_bar_->SetTotalSize(content_width);
    horz_bar_->SetTabPosition(MaxSizeFrame::Rescale(old_horz_position, old_view_width, old_content_width,
                                                    view_width, content_width));
  }
  if (vert_bar_) {
    vert_bar_->SetTabSize(view_height);
    vert_bar_->SetTotalSize(content_height);
    vert_bar_->SetTabPosition(MaxSizeFrame::Rescale(old_vert_position, old_view_height, old_content_height,
                                                    view_height, content_height));
  }
}

void UnfocusableScrollingFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2,
                                            int clip_y2) {
  // Requests added while placing wait for the next placement.
  std::vector<PendingScroll> requests;
  requests.swap(pending_scrolls_);
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  // The content is clipped to the view area, not counting the bars.
  clipped_frame_->SetCustomClip(screen_x, screen_y, screen_x + std::max(view_width_ - 1, 0),
                                screen_y + std::max(view_height_ - 1, 0));
  // The content is shifted back by the scroll offsets.
  clipped_frame_->SetPosition(screen_x - GetScrollX(), screen_y - GetScrollY(), clip_x1, clip_y1, clip_x2, clip_y2);
  if (horz_bar_) horz_bar_->SetPosition(screen_x, screen_y + view_height_, clip_x1, clip_y1, clip_x2, clip_y2);
  if (vert_bar_) vert_bar_->SetPosition(screen_x + view_width_, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (const PendingScroll& r : requests) {
    // Requests are fractions of the content size: with a content width of 200, x1=0.25 gives 50,
    // rounded to nearest.
    int cw = clipped_frame_->GetWidth(), ch = clipped_frame_->GetHeight();
    ScrollBarsTo((int)(cw * r.x1 + 0.5f), (int)(ch * r.y1 + 0.5f), (int)(cw * r.x2 + 0.5f),
                 (int)(ch * r.y2 + 0.5f), r.center);
    // Each request is placed at once, so the next one starts from the new scroll. Since the list
    // was swapped out, this call meets no old requests.
    PlaceAgain();
  }
}

void UnfocusableScrollingFrame::ScrollBarsTo(int x1, int y1, int x2, int y2, bool center) {
  if (horz_bar_)
    horz_bar_->SetTabPosition(MaxSizeFrame::ScrollPosition(horz_bar_->GetTabPosition(), view_width_,
                                                           clipped_frame_->GetWidth(), x1, x2, center));
  if (vert_bar_)
    vert_bar_->SetTabPosition(MaxSizeFrame::ScrollPosition(vert_bar_->GetTabPosition(), view_height_,
                                                           clipped_frame_->GetHeight(), y1, y2, center));
}

void UnfocusableScrollingFrame::PlaceAgain() {
  SetPosition(GetX(), GetY(), GetClipX1(), GetClipY1(), GetClipX2(), GetClipY2());
}

// Pings from the content scroll the bars to the rectangle. They then go up to the parent, moved by
// as much as the content moved.
void UnfocusableScrollingFrame::OnChildPing(VellFrame* child, int x1, int y1, int x2, int y2, bool center) {
  if (child != clipped_frame_) {
    VellFrame::OnChildPing(child, x1, y1, x2, y2, center);
    return;
  }
  int old_x = clipped_frame_->GetX(), old_y = clipped_frame_->GetY();
  // The rectangle is relative to this frame; the content sits at minus the scroll offsets.
  ScrollBarsTo(x1 + GetScrollX(), y1 + GetScrollY(), x2 + GetScrollX(), y2 + GetScrollY(), center);
  PlaceAgain();
  // If scrolling down by 30 moves the content up by 30, dy is -30 and a rectangle at y1=80 is
  // passed on at 50.
  int dx = clipped_frame_->GetX() - old_x, dy = clipped_frame_->GetY() - old_y;
  NewAbsolutePing(x1 + dx, y1 + dy, x2 + dx, y2 + dy, center);
}

void UnfocusableScrollingFrame::ScrollToRegion(float x1, float y1, float x2, float y2, bool center) {
  // Stored as fractions and applied at the next SetPosition.
  pending_scrolls_.push_back({x1, y1, x2, y2, center});
}

void UnfocusableScrollingFrame::MakeVisible(int x1, int y1, int x2, int y2, bool center) {
  // Coordinates are in the content's own pixels and take effect at once.
  ScrollBarsTo(x1, y1, x2, y2, center);
  PlaceAgain();
}

void UnfocusableScrollingFrame::Move(SliderFrame* bar, int amount) {
  // A missing bar means there is nothing to scroll in that direction.
  if (!bar) return;
  bar->SetTabPosition(bar->GetTabPosition() + amount);
  PlaceAgain();
}

// ---------------------------------------------------------------------------------------------------------------
// ScrollingFrame

ScrollingFrame::ScrollingFrame(VellFrame* frame, SliderView* slider_view)
    : FocusFrame(new UnfocusableScrollingFrame(frame, slider_view)),
      scroller_(static_cast<UnfocusableScrollingFrame*>(GetChild())) {}
