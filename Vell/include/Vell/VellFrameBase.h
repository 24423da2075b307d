// VellFrameBase: the frame tree. The abstract frame with its size protocol, placement, clipping and pings; the
// single- and multi-child containers; the focus frame; and the layout frames (padding, clipping, minimum,
// maximum, exact and recommended sizes, tables, tableaus).
// Coordinates are window pixels, origin top-left, y down; rectangles are inclusive.
#pragma once

#include <string>
#include <vector>

#include "Vell/IndexedList.h"

// Only pointers and references to these types appear in the frame declarations, so forward
// declarations are enough and the header does not depend on the window or input headers.
class VellWindow;
class FocusFrame;
struct KeyEvent;

// ---------------------------------------------------------------------------------------------------------------
// VellFrame

class VellFrame {
 public:
  // A request to bring part of a frame into view, resolved by the window after layout.
  class Ping {
   public:
    // frame names the frame whose area is to be shown, and center is carried unchanged to the
    // point where the window resolves the ping.
    Ping(VellFrame* pinged, bool center_it) : frame(pinged), center(center_it) {}
    // AddPing takes ownership through a Ping pointer, so this virtual destructor lets deleting
    // that pointer reach the AbsolutePing or RelativePing destructor.
    virtual ~Ping() = default;
    // The rectangle to show, relative to the pinged frame's top-left corner.
    virtual void GetCoords(int* x1, int* y1, int* x2, int* y2) const = 0;
    VellFrame* frame;
    bool center;
  };
  // Stores pixel coordinates, relative and inclusive like every rectangle here, so GetCoords can
  // hand them back without depending on the frame's current size.
  class AbsolutePing : public Ping {
   public:
    AbsolutePing(VellFrame* pinged, int ax1, int ay1, int ax2, int ay2, bool center_it)
        : Ping(pinged, center_it), x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
    void GetCoords(int* ox1, int* oy1, int* ox2, int* oy2) const override;
    int x1, y1, x2, y2;
  };
  // Keeps float values and yields integers only when GetCoords is called. Since pings are resolved
  // after layout, any conversion uses the frame as it is then, not as it was when the ping was
  // queued.
  class RelativePing : public Ping {
   public:
    RelativePing(VellFrame* pinged, float rx1, float ry1, float rx2, float ry2, bool center_it)
        : Ping(pinged, center_it), x1(rx1), y1(ry1), x2(rx2), y2(ry2) {}
    void GetCoords(int* ox1, int* oy1, int* ox2, int* oy2) const override;
    float x1, y1, x2, y2;
  };

  VellFrame();
  // Frames are linked by raw parent, window and focus pointers, so a copy would share those links
  // without the tree knowing about it; copying is therefore removed.
  VellFrame(const VellFrame&) = delete;
  VellFrame& operator=(const VellFrame&) = delete;
  virtual ~VellFrame();

  // Each subclass overrides this with its own class name, so a frame reports its most derived type
  // even through a VellFrame pointer.
  virtual std::string GetType() const { return "VellFrame"; }
  // Const, so drawing reads the placement and size set by SetPosition and RecomputeSize and cannot
  // change them.
  virtual void Render() const = 0;
  virtual bool OnKeyEvent(const KeyEvent& event, bool gained_focus);
  virtual void Think(int dt);
  // The clip rectangle comes from the parent, and containers override this to place their children
  // in turn. A frame left unplaced keeps the very wide default clip set in the fields below.
  virtual void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2);
  virtual bool IsFocusMagnet(const KeyEvent& event) const;
  virtual bool IsPointVisible(int x, int y) const;
  virtual bool IsPointVisibleInFocusFrame(int x, int y) const;

 protected:
  // Only through UpdateSize.
  virtual void RecomputeSize(int rec_width, int rec_height);

 public:
  // The rectangle is relative to this frame's top-left corner.
  virtual void OnChildPing(VellFrame* child, int x1, int y1, int x2, int y2, bool center);
  virtual void OnFocusChange();
  virtual void OnWindowResize(int width, int height);
  virtual std::string GetContextString(bool recurse_down, bool recurse_up, const std::string& prefix) const;
  virtual void SetWindow(VellWindow* window);
  virtual void RegisterWithWindow();
  virtual void UnregisterFromWindow();
  virtual void SetFocusFrame(FocusFrame* focus_frame);
  virtual void RecursiveOnFocusChange();

  VellFrame* GetParent() const { return parent_; }
  VellWindow* GetWindow() const { return window_; }
  FocusFrame* GetFocusFrame() const { return focus_frame_; }
  int GetX() const { return screen_x_; }
  int GetY() const { return screen_y_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetClipX1() const { return clip_x1_; }
  int GetClipY1() const { return clip_y1_; }
  int GetClipX2() const { return clip_x2_; }
  int GetClipY2() const { return clip_y2_; }
  bool IsVisible() const { return is_visible_; }
  void Show() { is_visible_ = true; }
  void Hide() { is_visible_ = false; }

  // The public entry to RecomputeSize. It works with the last recommended size and the dirty flag
  // kept below.
  void UpdateSize(int rec_width, int rec_height);
  // Sets the dirty flag so the next UpdateSize recomputes even if the recommended size has not
  // changed.
  void DirtySize();
  bool IsInFocus() const;
  bool IsPrimaryFocus() const;

  // Queues a ping (or resolves it at once while its window resolves pings); takes ownership.
  static void AddPing(Ping* ping);
  // Resolves the queued pings of this window, drops those of frames outside any window. Called by the window.
  static void ResolvePings(VellWindow* window);
  // Counts pings queued and not yet resolved or dropped.
  static int GetNumQueuedPings();

 protected:
  // A helper for subclasses. The aspect_ratio argument lets a subclass tie width to height while
  // staying within the given maximum.
  void SetToMaxSize(int max_width, int max_height, float aspect_ratio);
  void NewAbsolutePing(int x1, int y1, int x2, int y2, bool center);
  void NewRelativePing(float x1, float y1, float x2, float y2, bool center);
  // The only way containers link and unlink children.
  static void SetParent(VellFrame* frame, VellFrame* new_parent);
  // Window size for window-relative sizes; the frame must be in a window.
  int WindowWidth() const;
  int WindowHeight() const;

  // Written by RecomputeSize only.
  int width_ = 0, height_ = 0;

 private:
  friend class FocusFrame;  // a focus frame is its own focus frame
  // The single-ping step used by both AddPing and ResolvePings.
  static void ResolvePing(Ping* ping);

  // Null for a root frame. It is changed only through SetParent.
  VellFrame* parent_ = nullptr;
  VellWindow* window_ = nullptr;
  // The recommended size of the last computation. Dirtiness is a flag of its own: -1 is a recommended size like
  // any other (a padded child may be offered it).
  int old_rec_width_ = -1, old_rec_height_ = -1;
  // Starts true because old_rec_width_ and old_rec_height_ start at -1. A first UpdateSize(-1, -1)
  // would match them, so without the flag it could skip the first computation.
  bool is_size_dirty_ = true;
  int screen_x_ = 0, screen_y_ = 0;
  // These defaults lie far outside any window, so a frame not yet placed is clipped by nothing.
  int clip_x1_ = -1000000000, clip_y1_ = -1000000000;
  int clip_x2_ = 1000000000, clip_y2_ = 1000000000;
  FocusFrame* focus_frame_ = nullptr;
  // Show and Hide only flip this flag; they do not dirty the size.
  bool is_visible_ = true;
};

// ---------------------------------------------------------------------------------------------------------------
// Containers

class SingleParentFrame : public VellFrame {
 public:
  // Starts with no child; child_ stays null until SetChild.
  SingleParentFrame() = default;
  ~SingleParentFrame() override;

  std::string GetType() const override { return "SingleParentFrame"; }
  void Render() const override;
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  bool IsFocusMagnet(const KeyEvent& event) const override;
  void OnWindowResize(int width, int height) override;
  std::string GetContextString(bool recurse_down, bool recurse_up, const std::string& prefix) const override;
  void SetWindow(VellWindow* window) override;
  void RegisterWithWindow() override;
  void UnregisterFromWindow() override;
  void SetFocusFrame(FocusFrame* focus_frame) override;
  void RecursiveOnFocusChange() override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;
  // Returns the child without giving up ownership; the frame still deletes it if it is replaced.
  VellFrame* GetChild() const { return child_; }
  // Deletes the old child.
  void SetChild(VellFrame* frame);
  // Unlinks the child and returns it without deleting it. The caller then owns it and the frame is
  // left empty.
  VellFrame* RemoveChildNoDelete();

 private:
  bool ChildTakesEvents() const;
  // Null while the frame holds nothing.
  VellFrame* child_ = nullptr;
};

// A holder whose content a program may swap.
class EditableSingleParentFrame : public SingleParentFrame {
 public:
  // The default null gives an empty holder; a frame passed here is owned from then on, as with
  // SetChild.
  explicit EditableSingleParentFrame(VellFrame* frame = nullptr) { SetChild(frame); }
  using SingleParentFrame::GetChild;
  using SingleParentFrame::RemoveChildNoDelete;
  using SingleParentFrame::SetChild;
};

// Children live in an IndexedList, and the ListId returned by AddChild is the only way to reach
// one child again.
class MultiParentFrame : public VellFrame {
 public:
  MultiParentFrame() = default;
  ~MultiParentFrame() override;

  std::string GetType() const override { return "MultiParentFrame"; }
  void Render() const override;
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  bool IsFocusMagnet(const KeyEvent& event) const override;
  void OnWindowResize(int width, int height) override;
  std::string GetContextString(bool recurse_down, bool recurse_up, const std::string& prefix) const override;
  void SetWindow(VellWindow* window) override;
  void RegisterWithWindow() override;
  void UnregisterFromWindow() override;
  void SetFocusFrame(FocusFrame* focus_frame) override;
  void RecursiveOnFocusChange() override;
  // The number of children currently held, taken from the list.
  int GetNumChildren() const { return children_.GetSize(); }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;
  // Links the frame as a child and returns its id for GetChild and the removal calls.
  ListId AddChild(VellFrame* frame);
  VellFrame* GetChild(ListId id) const { return children_[id]; }
  // Unlike RemoveChildNoDelete, which returns the unlinked frame to the caller, this form hands
  // nothing back.
  void RemoveChild(ListId id);
  VellFrame* RemoveChildNoDelete(ListId id);
  void ClearChildren();

  IndexedList<VellFrame*> children_;
};

// Keeps keyboard focus for its subtree. The window links every registered focus frame into the ring of its
// layer and routes key events to the current one.
class FocusFrame : public SingleParentFrame {
 public:
  // The given frame becomes the child, and the focus frame manages keyboard focus for that
  // subtree.
  explicit FocusFrame(VellFrame* frame);
  ~FocusFrame() override;
  std::string GetType() const override { return "FocusFrame"; }
  // Left empty so an ancestor's SetFocusFrame stops here. This frame and its descendants keep this
  // frame as their focus frame and are not taken into the outer one.
  void SetFocusFrame(FocusFrame*) override {}
  // Likewise stops the recursion, so a focus change above does not run through this subtree.
  void RecursiveOnFocusChange() override {}
  void RegisterWithWindow() override;
  void UnregisterFromWindow() override;

  void DemandFocus();
  // Called by the window only, when the frame enters or leaves the focused chain.
  void SetIsInFocus(bool is_in_focus);
  // A frame whose focus_child_count_ is above zero is refused as primary focus.
  bool CanBePrimaryFocus() const { return focus_child_count_ == 0; }

  // Links in the ring of focus frames on this frame's layer. The window, a friend, sets them on
  // registration.
  FocusFrame* GetNextFocus() const { return next_focus_; }
  FocusFrame* GetPrevFocus() const { return prev_focus_; }
  int GetLayer() const { return layer_; }

 private:
  friend class VellFrame;
  friend class VellWindow;
  FocusFrame* next_focus_ = nullptr;
  FocusFrame* prev_focus_ = nullptr;
  bool is_in_focus_ = false;
  int layer_ = 0;
  int focus_child_count_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Layout frames

// Size settings that are fractions of the window may also be one of these.
constexpr float kUnlimited = -1e10f;
// Both sentinels are negative and far from any real window fraction. A size setting is tested
// against the same float constant, so an exact comparison matches.
constexpr float kRecommended = -1e20f;

// Padding is in pixels, fixed until SetPadding changes it.
class PaddedFrame : public SingleParentFrame {
 public:
  PaddedFrame(VellFrame* frame, int left, int top, int right, int bottom);
  std::string GetType() const override { return "PaddedFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void SetPadding(int left, int top, int right, int bottom);
  int GetLeftPadding() const { return left_; }
  int GetTopPadding() const { return top_; }
  int GetRightPadding() const { return right_; }
  int GetBottomPadding() const { return bottom_; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;
  // Protected so subclasses can read the padding directly.
  int left_, top_, right_, bottom_;
};

// The fractions are the settings. The pixel paddings start at 0 and are derived from the
// fractions, so they mean something only after a size computation.
class ScalingPaddedFrame : public SingleParentFrame {
 public:
  ScalingPaddedFrame(VellFrame* frame, float left, float top, float right, float bottom);
  std::string GetType() const override { return "ScalingPaddedFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void SetPadding(float left, float top, float right, float bottom);

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  float left_fraction_, top_fraction_, right_fraction_, bottom_fraction_;
};

// Restricts drawing of its child with the scissor test.
class ClippedFrame : public SingleParentFrame {
 public:
  explicit ClippedFrame(VellFrame* frame);
  std::string GetType() const override { return "ClippedFrame"; }
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void SetCustomClip(int x1, int y1, int x2, int y2);
  void SetStandardClipping();

 private:
  // These fields share names with VellFrame's private clip fields but are separate members. The
  // base values are still reached through GetClipX1 and its siblings.
  bool is_standard_clipping_ = true;
  int clip_x1_ = 0, clip_y1_ = 0, clip_x2_ = 0, clip_y2_ = 0;
};

// min_width_ is a float, so it can hold a window fraction or one of the sentinels. x_offset_
// carries the justified offset from RecomputeSize to SetPosition.
class MinWidthFrame : public SingleParentFrame {
 public:
  MinWidthFrame(VellFrame* frame, float min_width, float horz_justify);
  std::string GetType() const override { return "MinWidthFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float min_width_, horz_justify_;
  int x_offset_ = 0;
};

// The vertical counterpart of MinWidthFrame; y_offset_ is likewise computed during sizing and used
// in placement.
class MinHeightFrame : public SingleParentFrame {
 public:
  MinHeightFrame(VellFrame* frame, float min_height, float vert_justify);
  std::string GetType() const override { return "MinHeightFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float min_height_, vert_justify_;
  int y_offset_ = 0;
};

// Combines both axes, keeping one offset for each.
class MinSizeFrame : public SingleParentFrame {
 public:
  MinSizeFrame(VellFrame* frame, float min_width, float min_height, float horz_justify, float vert_justify);
  std::string GetType() const override { return "MinSizeFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float min_width_, min_height_, horz_justify_, vert_justify_;
  int x_offset_ = 0, y_offset_ = 0;
};

// Limits its size and scrolls its (clipped) child inside it.
class MaxSizeFrame : public SingleParentFrame {
 public:
  // The child held is a ClippedFrame, as Clipped() shows. Anything that set another kind of child
  // would break its static_cast.
  MaxSizeFrame(VellFrame* frame, float max_width, float max_height);
  std::string GetType() const override { return "MaxSizeFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  // Turns a child's ping into a scroll of this frame, so the region can be reached from inside the
  // view.
  void OnChildPing(VellFrame* child, int x1, int y1, int x2, int y2, bool center) override;
  // Fractions of the child's size, applied at the next placement.
  void ScrollToRegion(float x1, float y1, float x2, float y2, bool center);
  int GetScrollX() const { return scroll_x_; }
  int GetScrollY() const { return scroll_y_; }

  // Static and without state, so the scroll arithmetic can be used and tested apart from any
  // frame.
  static int Rescale(int pos, int old_view, int old_total, int new_view, int new_total);
  static int ScrollPosition(int pos, int view, int total, int lo, int hi, bool center);

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  // Holds a scroll request in child fractions until placement, when the child's pixel size is
  // known.
  struct PendingScroll {
    float x1, y1, x2, y2;
    bool center;
  };
  ClippedFrame* Clipped() const { return static_cast<ClippedFrame*>(GetChild()); }
  void ScrollToPixels(int lo_x, int lo_y, int hi_x, int hi_y, bool center);

  // A vector, so several ScrollToRegion calls made before the next placement are all kept.
  std::vector<PendingScroll> pending_scrolls_;
  float max_width_, max_height_;
  // The current scroll offsets in pixels, read back through GetScrollX and GetScrollY.
  int scroll_x_ = 0, scroll_y_ = 0;
};

// Derives from SingleParentFrame, not MaxSizeFrame, so it is not a MaxSizeFrame and offers only a
// one-axis ScrollToRegion.
class MaxWidthFrame : public SingleParentFrame {
 public:
  MaxWidthFrame(VellFrame* frame, float max_width);
  std::string GetType() const override { return "MaxWidthFrame"; }
  void ScrollToRegion(float x1, float x2, bool center);
};

class MaxHeightFrame : public SingleParentFrame {
 public:
  MaxHeightFrame(VellFrame* frame, float max_height);
  std::string GetType() const override { return "MaxHeightFrame"; }
  void ScrollToRegion(float y1, float y2, bool center);
};

// Builds on MaxWidthFrame, so it keeps that frame's one-axis ScrollToRegion.
class ExactWidthFrame : public MaxWidthFrame {
 public:
  ExactWidthFrame(VellFrame* frame, float width);
  std::string GetType() const override { return "ExactWidthFrame"; }
};

class ExactHeightFrame : public MaxHeightFrame {
 public:
  ExactHeightFrame(VellFrame* frame, float height);
  std::string GetType() const override { return "ExactHeightFrame"; }
};

class RecWidthFrame : public SingleParentFrame {
 public:
  // The default aspect_ratio of -1 is the value a caller gets by not passing one.
  RecWidthFrame(VellFrame* frame, float rec_width, float aspect_ratio = -1);
  std::string GetType() const override { return "RecWidthFrame"; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float rec_width_, aspect_ratio_;
};

class RecHeightFrame : public SingleParentFrame {
 public:
  RecHeightFrame(VellFrame* frame, float rec_height, float aspect_ratio = -1);
  std::string GetType() const override { return "RecHeightFrame"; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float rec_height_, aspect_ratio_;
};

class RecSizeFrame : public SingleParentFrame {
 public:
  RecSizeFrame(VellFrame* frame, float rec_width, float rec_height);
  std::string GetType() const override { return "RecSizeFrame"; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  float rec_width_, rec_height_;
};

// How a table cell is sized along one axis.
struct CellSize {
  // Values are fixed integers and stored in an int field, so they must stay stable wherever they
  // are saved or compared.
  enum Policy { kDefault = 0, kFraction = 1, kRemainder = 2, kMatch = 3, kLateRemainder = 4 };
  int policy = kDefault;
  float fraction = 0;
};

class TableFrame : public MultiParentFrame {
 public:
  // The default justifications are kept for cells that are not given their own.
  TableFrame(int num_cols, int num_rows, float default_horz_justify, float default_vert_justify);
  std::string GetType() const override { return "TableFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

  // Replaces (and deletes) any frame already in the cell.
  void SetCell(int col, int row, VellFrame* frame, CellSize horz_size, CellSize vert_size, float horz_justify,
               float vert_justify);
  // The default CellSize{} gives policy kDefault with fraction 0 on each axis.
  void SetCell(int col, int row, VellFrame* frame, CellSize horz_size = {}, CellSize vert_size = {});
  VellFrame* GetCell(int col, int row) const;
  // Takes the cell's frame out without deleting it and hands it to the caller.
  VellFrame* RemoveCellNoDelete(int col, int row);
  void Resize(int num_cols, int num_rows);
  void InsertRow(int row);
  void InsertColumn(int col);
  void DeleteRow(int row);
  void DeleteColumn(int col);
  void SetPadding(float horz, float vert);

  int GetNumCols() const { return num_cols_; }
  int GetNumRows() const { return num_rows_; }
  // vector indexing with no bounds check, so col must be below GetNumCols(); the row accessors
  // have the same rule.
  int GetColPos(int col) const { return col_info_[col].pos; }
  int GetColSize(int col) const { return col_info_[col].size; }
  int GetRowPos(int row) const { return row_info_[row].pos; }
  int GetRowSize(int row) const { return row_info_[row].size; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  // The placed offset and size of one row or column, filled in during sizing.
  struct LineInfo {
    int pos = 0, size = 0;
  };
  struct CellInfo {
    CellSize horz_size, vert_size;
    float horz_justify = 0.5f, vert_justify = 0.5f;
    // The id of the cell's child in the inherited children_ list.
    ListId child_id = 0;
  };
  // Cells are row-major. With 4 columns, col 2 of row 1 is index 2 + 1 * 4 = 6.
  CellInfo& Cell(int col, int row) { return cells_[col + row * num_cols_]; }
  const CellInfo& Cell(int col, int row) const { return cells_[col + row * num_cols_]; }
  // Rebuilds the grid; source(col, row) names the old cell that lands there, or (-1, -1) for a new empty one.
  template <typename Source>
  void Rebuild(int num_cols, int num_rows, Source source);

  int num_cols_, num_rows_;
  float horz_padding_ = 0, vert_padding_ = 0;
  float default_horz_justify_, default_vert_justify_;
  // One entry per row and one per column, matching num_rows_ and num_cols_.
  std::vector<LineInfo> row_info_, col_info_;
  std::vector<CellInfo> cells_;
};

// The child is treated as a TableFrame through a static_cast, so it must remain one.
class RowFrame : public SingleParentFrame {
 public:
  explicit RowFrame(int num_cols);
  std::string GetType() const override { return "RowFrame"; }
  TableFrame* GetTable() const { return static_cast<TableFrame*>(GetChild()); }
};

// Like RowFrame, it relies on its child being a TableFrame.
class ColFrame : public SingleParentFrame {
 public:
  explicit ColFrame(int num_rows);
  std::string GetType() const override { return "ColFrame"; }
  TableFrame* GetTable() const { return static_cast<TableFrame*>(GetChild()); }
};

// Children anchored at relative positions and drawn in depth order.
class TableauFrame : public MultiParentFrame {
 public:
  TableauFrame() = default;
  std::string GetType() const override { return "TableauFrame"; }
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

  // rel_x and rel_y give the anchor, the justification places the child around it, and depth sets
  // its place in the drawing order.
  ListId AddChild(VellFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify, int depth);
  VellFrame* GetChild(ListId id) const { return MultiParentFrame::GetChild(id); }
  void MoveChild(ListId id, float rel_x, float rel_y);
  void SetChildJustify(ListId id, float horz_justify, float vert_justify);
  // The new depth takes effect when the drawing order is next sorted.
  void SetChildDepth(ListId id, int depth);
  float GetChildRelX(ListId id) const { return child_pos_[id].rel_x; }
  float GetChildRelY(ListId id) const { return child_pos_[id].rel_y; }
  float GetChildHorzJustify(ListId id) const { return child_pos_[id].horz_justify; }
  float GetChildVertJustify(ListId id) const { return child_pos_[id].vert_justify; }
  int GetChildDepth(ListId id) const { return child_pos_[id].depth; }
  void RemoveChild(ListId id);
  VellFrame* RemoveChildNoDelete(ListId id);
  void ClearChildren();

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  // order_pos records where the child sits in ordered_children_.
  struct TableauChild {
    float horz_justify = 0, vert_justify = 0, rel_x = 0, rel_y = 0;
    int depth = 0;
    int order_pos = 0;
  };
  // Drops the tableau's own data for a child; it is used by the removal calls.
  void ForgetChild(ListId id);
  // Const, with the mutable members below, so that Render, itself const, can sort the order it
  // draws in.
  void SortOrder() const;

  // Mutable so the const sort can update each child's order_pos.
  mutable IndexedList<TableauChild> child_pos_;
  // Drawing order is sorted lazily at the next render.
  mutable std::vector<ListId> ordered_children_;
  // When set, the drawing order is stale and must be sorted before the next render.
  mutable bool order_dirty_ = false;
};
