// The performance bar in a real window (needs DISPLAY, the shared WindowFixture): the bar frame at the top of
// the root tableau draws the spans of the past frame in their columns and the budget mark, read back from the
// frame buffer (Mesa's software swap leaves the frame just shown there), and draws nothing when it is switched
// off. The library's test clock steers the system clock, so spans have exact times.
#include "perfbar.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "support/WindowFixture.h"

namespace {

using test_support::Rgb;

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255};
constexpr int kWidth = 1024, kHeight = 768;

// The window on the library's test clock, with the bar frame on top.
class PerfbarWindow : public test_support::WindowFixture {
 protected:
  int WindowWidth() const override { return kWidth; }
  int WindowHeight() const override { return kHeight; }
  bool UsesTestClock() const override { return true; }
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ListId id = GetWindow()->AddFrame(new Perfbar, 0.5f, 0.5f, 0.5f, 0.5f, 0);
    GetWindow()->SetFrameDepth(id, 100000);
  }
  void TearDown() override {
    SetPerfbarEnabled(false);
    WindowFixture::TearDown();
  }

  // After a reset: the outer scope from 1 to 9 ms, the inner one from 3 to 7 ms.
  std::vector<PerfSpan> TimeNestedScopes() {
    ResetPerfbar();
    OsSleep(1);
    {
      PerfScope outer(1, 0, 0);
      OsSleep(2);
      {
        PerfScope inner(0, 1, 0);
        OsSleep(4);
      }
      OsSleep(2);
    }
    return GetPerfSpans();
  }
};

// Window row of a span's time, as the bar maps it.
int Row(int64_t time, int64_t origin) { return int(float(time - origin) * 5.142857e-05f * kHeight); }

TEST_F(PerfbarWindow, DrawsEachDepthInItsColumnAndTheBudgetMark) {
  SetPerfbarEnabled(true);
  std::vector<PerfSpan> spans = TimeNestedScopes();
  int64_t origin = GetPerfFrameOrigin();
  GetSystem()->Think();
  EXPECT_TRUE(GetPerfSpans().empty());
  const test_support::ReadBack frame = Read();  // the frame just shown
  auto at = [&](int x, int y) { return frame.At(x, y); };

  ASSERT_EQ(spans.size(), 2u);
  const PerfSpan &inner = spans[0], &outer = spans[1];
  // Column centres: depth 0 from 0.981 to 0.99 of the width, depth 1 from 0.971 to 0.98.
  const int outer_x = int(0.9855f * kWidth), inner_x = int(0.9755f * kWidth);
  int inner_top = Row(inner.start, origin), inner_bottom = Row(inner.end, origin);
  int outer_top = Row(outer.start, origin), outer_bottom = Row(outer.end, origin);
  EXPECT_EQ(outer_top, 39);  // 1 ms of 19.44 ms over 768 rows
  EXPECT_EQ(inner_top, 118);
  EXPECT_EQ(inner_bottom, 276);
  EXPECT_EQ(outer_bottom, 355);

  EXPECT_EQ(at(outer_x, (outer_top + outer_bottom) / 2), kRed);
  EXPECT_EQ(at(inner_x, (inner_top + inner_bottom) / 2), kGreen);
  // Above and below its span a column is empty; the inner column is empty where only the outer scope ran.
  EXPECT_EQ(at(outer_x, outer_bottom + 3), kBlack);
  EXPECT_EQ(at(inner_x, inner_bottom + 3), kBlack);
  EXPECT_EQ(at(inner_x, (outer_top + inner_top) / 2), kBlack);
  // Between the columns and left of them nothing is drawn.
  EXPECT_EQ(at(int(0.9805f * kWidth), (inner_top + inner_bottom) / 2), kBlack);
  EXPECT_EQ(at(int(0.96f * kWidth), (inner_top + inner_bottom) / 2), kBlack);

  // The budget mark at 6/7 of the height, from 0.97 (two columns) to the right edge.
  const int mark_y = int(0.8616f * kHeight);
  EXPECT_EQ(at(int(0.972f * kWidth), mark_y), kWhite);
  EXPECT_EQ(at(kWidth - 1, mark_y), kWhite);
  EXPECT_EQ(at(int(0.968f * kWidth), mark_y), kBlack);
  EXPECT_EQ(at(kWidth - 1, int(0.85f * kHeight)), kBlack);
  EXPECT_EQ(at(kWidth - 1, int(0.875f * kHeight)), kBlack);
}

TEST_F(PerfbarWindow, WithoutSpansTheMarkCoversOnlyTheLastHundredth) {
  SetPerfbarEnabled(true);
  ResetPerfbar();
  GetSystem()->Think();
  const test_support::ReadBack frame = Read();
  const int mark_y = int(0.8616f * kHeight);
  EXPECT_EQ(frame.At(int(0.992f * kWidth), mark_y), kWhite);
  EXPECT_EQ(frame.At(int(0.988f * kWidth), mark_y), kBlack);
}

TEST_F(PerfbarWindow, SwitchedOffItDrawsNothingButStillResets) {
  std::vector<PerfSpan> spans = TimeNestedScopes();
  ASSERT_EQ(spans.size(), 2u);
  GetSystem()->Think();
  EXPECT_TRUE(GetPerfSpans().empty());
  const test_support::ReadBack frame = Read();
  int drawn = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) drawn += frame.Lit(x, y);
  EXPECT_EQ(drawn, 0);
}

}  // namespace
