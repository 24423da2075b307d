// The frame base and the layout frames that need no open window: size protocol, dirtying, visibility,
// forwarding, context strings, pings, padding, clipping, maximum sizes and scrolling, tables and tableaus.
#include "Vell/VellFrameBase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "TestFrames.h"
#include "Vell/VellWindow.h"

namespace {

using test_frames::Box;
using test_frames::Fill;
using test_frames::PingCatcher;
using test_frames::RenderLog;

// Sets the death-test style once for the whole binary before any test runs, so the death test
// below needs no flag of its own.
class DeathEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
// Registered during static initialisation; gtest owns the environment, and the pointer only forces
// the call.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DeathEnvironment);

// Sizes and places a detached top frame the way the window does with its root.
void Layout(VellFrame* frame, int width, int height, int x = 0, int y = 0) {
  frame->UpdateSize(width, height);
  // A clip of 0 to 100000 on both axes cuts nothing off in these tests.
  frame->SetPosition(x, y, 0, 0, 100000, 100000);
}

// Box(-1, -1) records what it was offered. Recommendations below 1 reach it as 1. Repeating the
// same recommendation uses the cached size, while a new one recomputes it.
TEST(VellFrame, UpdateSizeClampsAndCachesTheRecommendedSize) {
  Box box(-1, -1);
  box.UpdateSize(0, -5);
  EXPECT_EQ(box.offered, std::make_pair(1, 1));
  EXPECT_EQ(box.recomputes, 1);
  box.UpdateSize(0, -5);
  EXPECT_EQ(box.recomputes, 1);
  box.UpdateSize(7, 8);
  EXPECT_EQ(box.recomputes, 2);
}

// The padded frame sits between the leaf and the tableau, so dirtying the leaf must pass through
// it for the leaf to be recomputed. The sibling's count staying at 1 shows that only the dirtied
// path is redone.
TEST(VellFrame, DirtySizeRecomputesTheAncestorsUpToAnAlreadyDirtyOne) {
  Box* leaf = new Box(10, 10);
  Box* sibling = new Box(5, 5);
  TableauFrame root;
  root.AddChild(new PaddedFrame(leaf, 1, 1, 1, 1), 0, 0, 0, 0, 0);
  root.AddChild(sibling, 0, 0, 0, 0, 0);
  Layout(&root, 100, 100);
  EXPECT_EQ(leaf->recomputes, 1);
  Layout(&root, 100, 100);  // nothing changed: nothing recomputed
  EXPECT_EQ(leaf->recomputes, 1);
  leaf->DirtySize();
  Layout(&root, 100, 100);
  EXPECT_EQ(leaf->recomputes, 2);
  EXPECT_EQ(sibling->recomputes, 1);  // clean branch kept its size
}

// With one pixel of padding on each side, an offer of 1 leaves the child 1 − 2 = -1 across. Width
// 12 is 10 + 2. After the leaf grows to 20, the top must become 22 in both the thin and the 1-by-1
// case.
TEST(VellFrame, ARecommendedSizeOfMinusOneIsASizeLikeAnyOther) {
  // A padded frame offered 1 offers its child -1 across; a change below that child still reaches the top.
  for (auto [width, height] : {std::pair(1, 100), std::pair(1, 1)}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Box* leaf = new Box(10, 10);
    PaddedFrame padded(new EditableSingleParentFrame(leaf), 1, 1, 1, 1);
    Layout(&padded, width, height);
    EXPECT_EQ(padded.GetWidth(), 12);
    leaf->fixed_width = 20;
    leaf->DirtySize();
    Layout(&padded, width, height);
    EXPECT_EQ(padded.GetWidth(), 22);
    EXPECT_EQ(leaf->recomputes, 2);
  }
}

// A 5-by-5 box at (10, 10) covers 10 to 14 on each axis, so 15 and 9 fall outside it. With the
// clip ending at x 12, point 13 is inside the box but not visible.
TEST(VellFrame, IsPointVisibleUsesTheFrameAndItsClip) {
  Box box(5, 5);
  box.UpdateSize(1, 1);
  box.SetPosition(10, 10, -1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_TRUE(box.IsPointVisible(10, 10));
  EXPECT_TRUE(box.IsPointVisible(14, 14));
  EXPECT_FALSE(box.IsPointVisible(15, 14));
  EXPECT_FALSE(box.IsPointVisible(9, 12));
  box.SetPosition(10, 10, 0, 0, 12, 100);
  EXPECT_FALSE(box.IsPointVisible(13, 12));
}

TEST(VellFrame, ContainersForwardKeysButNeverIntoFocusFrames) {
  TableauFrame multi;
  // An empty tableau offered 1 by 1 ends up 1 wide.
  EXPECT_EQ((Layout(&multi, 1, 1), multi.GetWidth()), 1);
  TableFrame empty(0, 0, 0.5f, 0.5f);
  VellWindow window;  // a table reads its padding from the window
  ListId id = window.AddFrame(new Box(1, 1), 0, 0, 0, 0, 0);
  (void)id;
  Box* first = new Box(1, 1);
  Box* second = new Box(1, 1);
  first->handles_keys = true;
  multi.AddChild(first, 0, 0, 0, 0, 0);
  multi.AddChild(second, 0, 0, 0, 0, 0);
  // The first child reports the key as handled, yet the second still gets it, and the container
  // returns true.
  KeyEvent press({Key(97, -1)}, KeyEvent::kPress);
  EXPECT_TRUE(multi.OnKeyEvent(press, false));
  EXPECT_EQ(second->events.size(), 1u);  // still offered after the first handled it

  Box* inner = new Box(1, 1);
  inner->handles_keys = true;
  inner->magnet = Key(97, -1);
  // The inner box would both handle this key and act as a magnet for it. Behind a FocusFrame, the
  // holder neither forwards the key nor reports the magnet.
  EditableSingleParentFrame holder(new FocusFrame(inner));
  EXPECT_FALSE(holder.OnKeyEvent(press, false));
  EXPECT_FALSE(holder.IsFocusMagnet(press));
  EXPECT_TRUE(inner->events.empty());
}

TEST(VellFrame, MultiParentWithoutChildrenIsEmpty) {
  VellWindow window;
  TableFrame table(2, 2, 0.5f, 0.5f);
  window.AddFrame(new Box(1, 1), 0, 0, 0, 0, 0);
  // A 2-by-2 table with no cells set sizes to 0 by 0 even when offered 50 by 50.
  EditableSingleParentFrame* holder = new EditableSingleParentFrame(new TableFrame(2, 2, 0, 0));
  window.AddFrame(holder, 0, 0, 0, 0, 0);
  holder->UpdateSize(50, 50);
  EXPECT_EQ(holder->GetWidth(), 0);
  EXPECT_EQ(holder->GetHeight(), 0);
}

TEST(VellFrame, ContextStringDescribesTheTree) {
  TableauFrame root;
  root.AddChild(new FocusFrame(new Box(10, 10)), 0, 0, 0, 0, 0);
  root.AddChild(new Box(4, 3), 1, 1, 1, 1, 0);
  Layout(&root, 100, 50);
  // Each nesting level adds "|" before the "+", and corners are inclusive. The box anchored and
  // justified at (1, 1) ends at the tableau's bottom-right pixel (99, 49). Boxes print as
  // VellFrame.
  EXPECT_EQ(root.GetContextString(true, true, ""),
            "TableauFrame: (0, 0) - (99, 49)\n"
            "+FocusFrame: (0, 0) - (9, 9)\n"
            "|+VellFrame: (0, 0) - (9, 9)\n"
            "+VellFrame: (96, 47) - (99, 49)\n");
  Box box(10, 10);
  Layout(&box, 1, 1, 3, 4);
  // With the prefix "ab", only the "a" comes out before the "+". A 10-by-10 box at (3, 4) ends at
  // (12, 13).
  EXPECT_EQ(box.GetContextString(false, false, "ab"), "a+VellFrame: (3, 4) - (12, 13)\n");
}

TEST(VellFrame, PingsClimbToTheParentAndNeverOutliveTheirFrame) {
  VellWindow window;
  Box* leaf = new Box(100, 20);
  PingCatcher* catcher = new PingCatcher(new PaddedFrame(leaf, 3, 2, 0, 0));
  window.AddFrame(catcher, 0, 0, 0, 0, 0);
  Layout(catcher, 500, 500, 10, 10);
  int queued = VellFrame::GetNumQueuedPings();
  // Fractions 0 to 1 cover the leaf's pixels 0 to 99 across and 0 to 19 down. Shifted by the
  // padding's (3, 2), they arrive as 3 to 102 and 2 to 21.
  leaf->Ping(0, 0, 1, 1);
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), queued + 1);  // the window is not resolving
  window.ResolvePings();
  // The padded frame passes it on, shifted by the leaf's offset inside it.
  ASSERT_EQ(catcher->pings.size(), 1u);
  EXPECT_EQ(catcher->pings[0], (std::vector<int>{3, 2, 102, 21, 0}));
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), queued);

  // Outside any window: dropped unresolved at the next pass.
  Box* loose = new Box(5, 5);
  // The loose box has no window, so the next resolve pass drops this ping.
  loose->Ping(0, 0, 1, 1);
  window.ResolvePings();
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), queued);
  // Deleting a frame takes its pending pings along.
  loose->Ping(0, 0, 1, 1);
  loose->Ping(0, 0, 0.5f, 0.5f);
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), queued + 2);
  // Its two queued pings leave the count when the box is deleted.
  delete loose;
  EXPECT_EQ(VellFrame::GetNumQueuedPings(), queued);
}

TEST(VellFrameDeathTest, DestroyingAnAttachedFrameIsFatal) {
  // The box is still attached to the holder when deleted. dup2 sends the fatal message printed on
  // stdout to stderr, where EXPECT_EXIT matches it.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Box* box = new Box(1, 1);
        EditableSingleParentFrame holder(box);
        delete box;
      },
      ::testing::ExitedWithCode(255), "GetParent\\(\\) == 0");
}

TEST(VellFrame, SetToMaxSizeFitsTheAspectRatioInside) {
  struct Fixed : VellFrame {
    void Render() const override {}
    void Fit(int w, int h, float ratio) { SetToMaxSize(w, h, ratio); }
  } frame;
  // The height limits here: 100 × 4 / 3 = 133.3, which becomes 133 and fits in 200. In the next
  // case the width limits: 200 / 2 = 100, which fits in 300.
  frame.Fit(200, 100, 4.0f / 3);  // height limits
  EXPECT_EQ(std::make_pair(frame.GetWidth(), frame.GetHeight()), std::make_pair(133, 100));
  frame.Fit(200, 300, 2);  // width limits
  EXPECT_EQ(std::make_pair(frame.GetWidth(), frame.GetHeight()), std::make_pair(200, 100));
}

TEST(SingleParentFrame, SetChildDeletesTheOldChildAndRemoveKeepsIt) {
  bool first_gone = false, second_gone = false;
  Box* first = new Box(1, 1);
  first->destroyed = &first_gone;
  EditableSingleParentFrame holder(first);
  Box* second = new Box(2, 2);
  second->destroyed = &second_gone;
  // Replacing the child deletes the old one, which the destroyed flag records.
  holder.SetChild(second);
  EXPECT_TRUE(first_gone);
  EXPECT_EQ(second->GetParent(), &holder);
  // The removed child is detached and handed back. The unique_ptr deletes it at the end of the
  // test, after second_gone has been checked.
  std::unique_ptr<VellFrame> removed(holder.RemoveChildNoDelete());
  EXPECT_EQ(removed.get(), second);
  EXPECT_EQ(removed->GetParent(), nullptr);
  EXPECT_FALSE(second_gone);
}

TEST(LayoutFrames, PaddedFrameAddsMarginsAndOffsetsTheChild) {
  Box* child = new Box(10, 10);
  PaddedFrame padded(child, 1, 1, 1, 1);
  Layout(&padded, 100, 100, 20, 30);
  EXPECT_EQ(padded.GetWidth(), 12);
  EXPECT_EQ(padded.GetHeight(), 12);
  EXPECT_EQ(child->GetX(), 21);
  EXPECT_EQ(child->GetY(), 31);
  // Each axis loses the two padding pixels: 100 − 2 = 98.
  EXPECT_EQ(child->offered, std::make_pair(98, 98));
  int before = child->recomputes;
  padded.SetPadding(2, 0, 0, 2);  // same sums: no new size
  Layout(&padded, 100, 100);
  EXPECT_EQ(child->recomputes, before);
  padded.SetPadding(2, 0, 1, 2);
  Layout(&padded, 100, 100);
  EXPECT_EQ(padded.GetWidth(), 13);
}

TEST(LayoutFrames, ClippedFrameIntersectsItsRectangleWithTheClip) {
  Box* child = new Box(50, 40);
  ClippedFrame clipped(child);
  clipped.UpdateSize(100, 100);
  // The frame's own rectangle (10, 20) to (59, 59), intersected with the given clip (0, 30) to
  // (45, 1000), gives (10, 30) to (45, 59). The child inherits the right edge 45.
  clipped.SetPosition(10, 20, 0, 30, 45, 1000);
  EXPECT_EQ(std::vector<int>({clipped.GetClipX1(), clipped.GetClipY1(), clipped.GetClipX2(), clipped.GetClipY2()}),
            std::vector<int>({10, 30, 45, 59}));
  EXPECT_EQ(child->GetClipX2(), 45);
  // A custom clip replaces the frame's rectangle but is still intersected with the given clip. So
  // x1 is 0 rather than 10, and y1 is 30.
  clipped.SetCustomClip(0, 0, 30, 35);
  clipped.SetPosition(10, 20, 0, 30, 45, 1000);
  EXPECT_EQ(std::vector<int>({clipped.GetClipX1(), clipped.GetClipY1(), clipped.GetClipX2(), clipped.GetClipY2()}),
            std::vector<int>({0, 30, 30, 35}));
}

TEST(LayoutFrames, MinWidthWithTheRecommendedMarker) {
  Box* child = new Box(100, 30);
  // kRecommended takes the offered 500 as the minimum. The child is centred at (500 − 100) / 2 =
  // 200, and the height stays the child's 30.
  MinWidthFrame frame(child, kRecommended, 0.5f);
  Layout(&frame, 500, 60);
  EXPECT_EQ(frame.GetWidth(), 500);
  EXPECT_EQ(frame.GetHeight(), 30);
  EXPECT_EQ(child->GetX(), 200);
}

TEST(LayoutFrames, ScrollPositionAndRescale) {
  struct Case {
    int pos, view, total, lo, hi;
    bool center;
    // With a view of 100, region 150 to 180 brought in at the bottom gives 180 − 100 + 1 = 81.
    // Centred, it gives (150 + 180) / 2 − 50 = 115. The last case centres 30 to 250: 140 − 50 =
    // 90.
    int expected;
  } cases[] = {
      {0, 100, 300, 150, 180, false, 81},   // bring into view at the bottom
      {0, 100, 300, 150, 180, true, 115},   // centre it
      {120, 100, 300, 150, 180, false, 120},  // already visible
      {200, 100, 300, 150, 180, false, 150},  // above the view
      {0, 100, 100, 150, 180, false, 0},    // fits entirely: never scrolls
      {0, 100, 300, 50, 250, false, 50},     // too big: its start when it begins below the view
      {200, 100, 300, 50, 180, false, 81},   // too big: its end when the view reaches past it
      {100, 100, 300, 50, 250, false, 100},  // too big and already covering the view
      {0, 100, 300, 30, 250, true, 90},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaxSizeFrame::ScrollPosition(c.pos, c.view, c.total, c.lo, c.hi, c.center), c.expected)
        << c.pos << " " << c.lo << " " << c.hi << " " << c.center;
  EXPECT_EQ(MaxSizeFrame::Rescale(50, 100, 300, 100, 600), 50);  // same view
  EXPECT_EQ(MaxSizeFrame::Rescale(50, 300, 200, 100, 600), 0);   // everything was visible
  // When the view size changes, the position scales by the scrollable length: 100 × (450 − 50) /
  // (300 − 100) = 200.
  EXPECT_EQ(MaxSizeFrame::Rescale(100, 100, 300, 50, 450), 200);
  // Products past 32 bits: 100000 x (2e9 - 200) and 1.5e9 x (2e9 - 1000).
  EXPECT_EQ(MaxSizeFrame::Rescale(100000, 100, 1000000000, 200, 2000000000), 200000);
  EXPECT_EQ(MaxSizeFrame::Rescale(1500000000, 500000000, 2000000000, 1000, 2000000000), 1999999000);
}

TEST(LayoutFrames, MaxSizeLimitsScrollsAndKeepsSmallChildren) {
  Box* small = new Box(40, 30);
  // The child fits inside the recommendation, so the frame takes the child's 40 by 30, and
  // scrolling has nothing to move.
  MaxSizeFrame fits(small, kRecommended, kRecommended);
  Layout(&fits, 100, 80);
  EXPECT_EQ(std::make_pair(fits.GetWidth(), fits.GetHeight()), std::make_pair(40, 30));
  fits.ScrollToRegion(0.5f, 0.5f, 1, 1, false);
  Layout(&fits, 100, 80);
  EXPECT_EQ(fits.GetScrollX(), 0);

  Box* big = new Box(300, 300);
  MaxSizeFrame frame(big, kRecommended, kRecommended);
  Layout(&frame, 100, 80, 10, 10);
  EXPECT_EQ(std::make_pair(frame.GetWidth(), frame.GetHeight()), std::make_pair(100, 80));
  // The limits come from kRecommended, so they equal the recommendation here.
  EXPECT_EQ(big->offered, std::make_pair(100, 80));  // the full recommendation, not the limit
  // The child's clip is the frame's own rectangle.
  EXPECT_EQ(std::vector<int>({big->GetClipX1(), big->GetClipY1(), big->GetClipX2(), big->GetClipY2()}),
            std::vector<int>({10, 10, 109, 89}));
  frame.ScrollToRegion(0.5f, 0.5f, 0.6f, 0.6f, false);
  EXPECT_EQ(frame.GetScrollX(), 0);  // waits for the next placement
  frame.SetPosition(10, 10, 0, 0, 100000, 100000);
  // Pixels 150 to 180 are brought to the bottom of each view: −(180 − 100 + 1) = −81 across and
  // −(180 − 80 + 1) = −101 down.
  EXPECT_EQ(frame.GetScrollX(), -81);
  EXPECT_EQ(frame.GetScrollY(), -101);
  EXPECT_EQ(big->GetX(), 10 - 81);
  EXPECT_EQ(big->GetY(), 10 - 101);
  // A bigger view keeps the visible part at its relative place in the scrollable range.
  Layout(&frame, 200, 80, 10, 10);
  // Rescaled by the scrollable lengths: 81 × (300 − 200) / (300 − 100) = 40.
  EXPECT_EQ(frame.GetScrollX(), -(81 * 100 / 200));
}

TEST(LayoutFrames, MaxSizePingScrollsAndPassesTheRestUp) {
  VellWindow window;
  Box* big = new Box(300, 300);
  MaxSizeFrame* frame = new MaxSizeFrame(big, kRecommended, kRecommended);
  PingCatcher* catcher = new PingCatcher(frame);
  window.AddFrame(catcher, 0, 0, 0, 0, 0);
  Layout(catcher, 100, 100);
  // Ask for the child's pixels 150..180 on both axes.
  big->Ping(0.5f, 0.5f, 180.0f / 299, 180.0f / 299);
  window.ResolvePings();
  EXPECT_EQ(frame->GetScrollX(), -81);
  ASSERT_EQ(catcher->pings.size(), 1u);
  EXPECT_EQ(catcher->pings[0], (std::vector<int>{150 - 81, 150 - 81, 180 - 81, 180 - 81, 0}));
}

TEST(LayoutFrames, TableSharesRoundToTheTotal) {
  VellWindow window;  // closed: height 0, so no padding
  TableFrame* table = new TableFrame(2, 1, 0, 0);
  Box* left = Fill();
  Box* right = Fill();
  table->SetCell(0, 0, left);
  table->SetCell(1, 0, right);
  window.AddFrame(table, 0, 0, 0, 0, 0);
  Layout(table, 101, 20);
  // 101 does not split evenly: the first share is 50 and the second takes the 51 that remain, so
  // the totals meet exactly.
  EXPECT_EQ(left->offered, std::make_pair(50, 20));
  EXPECT_EQ(right->offered, std::make_pair(51, 20));
  EXPECT_EQ(table->GetWidth(), 101);
  EXPECT_EQ(right->GetX(), 50);
}

TEST(LayoutFrames, TablePoliciesAndPlacement) {
  VellWindow window;
  TableFrame* table = new TableFrame(3, 2, 0.5f, 0.5f);
  window.AddFrame(table, 0, 0, 0, 0, 0);
  Box* quarter = Fill("quarter");
  Box* fixed = new Box(40, 10);
  Box* rest = Fill("rest");
  Box* match = Fill("match");
  table->SetCell(0, 0, quarter, CellSize{CellSize::kFraction, 0.25f}, CellSize{CellSize::kFraction, 0.1f});
  table->SetCell(1, 0, fixed);
  table->SetCell(2, 0, rest, CellSize{CellSize::kRemainder, 0}, CellSize{CellSize::kFraction, 0.1f});
  table->SetCell(1, 1, match, CellSize{CellSize::kMatch, 0}, CellSize{CellSize::kFraction, 0.2f});
  Layout(table, 300, 100);
  // A fraction of 0.25 of 300 gives 75.
  EXPECT_EQ(quarter->offered.first, 75);
  EXPECT_EQ(fixed->offered.first, 100);
  EXPECT_EQ(rest->offered.first, 300 - 75 - 40);  // what the earlier cells left
  EXPECT_EQ(match->offered.first, 40);            // the column's width, set by the fixed box
  EXPECT_EQ(std::vector<int>({table->GetColPos(0), table->GetColPos(1), table->GetColPos(2)}),
            std::vector<int>({0, 75, 115}));
  EXPECT_EQ(table->GetWidth(), 300);
  // Heights of 0.1 and 0.2 of the 100 offered give the rows 10 and 20.
  EXPECT_EQ(std::vector<int>({table->GetRowSize(0), table->GetRowSize(1)}), std::vector<int>({10, 20}));
  // The fixed box is centred vertically in nothing (it is as tall as its row) and horizontally in its column.
  EXPECT_EQ(fixed->GetX(), 75);

  // A late remainder is offered again after the others, but a column never shrinks.
  TableFrame* late = new TableFrame(2, 1, 0, 0);
  window.AddFrame(late, 0, 0, 0, 0, 0);
  Box* grow = Fill();
  late->SetCell(0, 0, grow, CellSize{CellSize::kLateRemainder, 0}, CellSize{});
  late->SetCell(1, 0, new Box(50, 5));
  Layout(late, 200, 10);
  // The late remainder is offered what the fixed 50 leaves, 200 − 50 = 150. Its column keeps the
  // 200 it already had, so the table ends 250 wide.
  EXPECT_EQ(grow->offered.first, 150);
  EXPECT_EQ(late->GetColSize(0), 200);
  EXPECT_EQ(late->GetWidth(), 250);
}

TEST(LayoutFrames, TableEditingKeepsCellsAndDeletesDroppedOnes) {
  VellWindow window;
  TableFrame* table = new TableFrame(2, 2, 0, 0);
  window.AddFrame(table, 0, 0, 0, 0, 0);
  bool gone[4] = {};
  Box* boxes[4];
  for (int i = 0; i < 4; ++i) {
    boxes[i] = new Box(10, 10);
    boxes[i]->destroyed = &gone[i];
    // Cells are addressed as (column, row): boxes 0 to 3 sit at (0, 0), (1, 0), (0, 1) and (1, 1).
    table->SetCell(i % 2, i / 2, boxes[i]);
  }
  // Inserting shifts every column right by one, so box 0 moves to (1, 0) and box 3 to (2, 1).
  table->InsertColumn(0);
  EXPECT_EQ(table->GetCell(0, 0), nullptr);
  EXPECT_EQ(table->GetCell(1, 0), boxes[0]);
  EXPECT_EQ(table->GetCell(2, 1), boxes[3]);
  table->DeleteColumn(1);  // boxes 0 and 2
  EXPECT_TRUE(gone[0] && gone[2]);
  EXPECT_EQ(table->GetCell(1, 1), boxes[3]);
  table->InsertRow(1);
  EXPECT_EQ(table->GetCell(1, 2), boxes[3]);
  // Shrinking to 2 by 1 drops the third row, where box 3 was, and deletes it. Box 1 stays at (1,
  // 0).
  table->Resize(2, 1);
  EXPECT_TRUE(gone[3]);
  EXPECT_EQ(table->GetCell(1, 0), boxes[1]);
  EXPECT_FALSE(gone[1]);
  std::unique_ptr<VellFrame> taken(table->RemoveCellNoDelete(1, 0));
  EXPECT_EQ(taken.get(), boxes[1]);
  EXPECT_EQ(table->GetNumChildren(), 0);
}

TEST(LayoutFrames, TableauAnchorsChildrenAndDrawsByDepth) {
  TableauFrame tableau;
  Box* anchored = Fill("anchored");
  ListId a = tableau.AddChild(anchored, 0.25f, 0.5f, 0.5f, 0, 0);
  Layout(&tableau, 400, 100);
  EXPECT_EQ(anchored->offered, std::make_pair(200, 50));  // min(0.25 / 0.5, 0.75 / 0.5) and 1 - 0.5
  // The anchor is x 0.25 × 400 = 100. With a justify of 0.5, the 200-wide child is centred there,
  // starting at 0. Its top is at y 0.5 × 100 = 50, with a justify of 0.
  EXPECT_EQ(anchored->GetX(), 0);                           // centred on x = 100
  EXPECT_EQ(anchored->GetY(), 50);

  ListId b = tableau.AddChild(new Box(1, 1, "b"), 0, 0, 0, 0, 0);
  ListId c = tableau.AddChild(new Box(1, 1, "c"), 0, 0, 0, 0, -1);
  RenderLog().clear();
  tableau.Render();
  // Lower depths draw first. Children of equal depth draw in the order they were added.
  EXPECT_EQ(RenderLog(), (std::vector<std::string>{"c", "anchored", "b"}));
  tableau.SetChildDepth(a, 0);  // re-depthed: now after the other child of depth 0
  tableau.RemoveChild(c);
  RenderLog().clear();
  tableau.Render();
  EXPECT_EQ(RenderLog(), (std::vector<std::string>{"b", "anchored"}));
  tableau.MoveChild(b, 1, 1);
  tableau.SetChildJustify(b, 1, 1);
  Layout(&tableau, 400, 100);
  // Anchored at the right edge and justified fully right, the 1-pixel box sits at x 399.
  EXPECT_EQ(tableau.GetChild(b)->GetX(), 399);
  ListId d = tableau.AddChild(new Box(1, 1, "d"), 0, 0, 0, 0, -5);
  EXPECT_EQ(tableau.GetChildDepth(d), -5);
  RenderLog().clear();
  tableau.Render();
  EXPECT_EQ(RenderLog(), (std::vector<std::string>{"d", "b", "anchored"}));
}

}  // namespace
