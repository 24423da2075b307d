// The performance bar in a real window (needs DISPLAY): the bar frame at the top of the root tableau draws the
// spans of the past frame in their columns and the budget mark, read back from the frame buffer, and draws
// nothing when it is switched off. The library's test clock steers the system clock, so spans have exact times.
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

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255};
constexpr int kWidth = 1024, kHeight = 768;

// The frame just shown, top row first. Mesa's software swap copies the back buffer out, so it still holds it.
std::vector<Rgb> ReadFrame() {
  std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
  std::vector<Rgb> pixels(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = &bytes[(size_t(kHeight - 1 - y) * kWidth + x) * 3];
      pixels[size_t(y) * kWidth + x] = {p[0], p[1], p[2]};
    }
  return pixels;
}

class PerfbarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, false);
    clock_.now_ms = 1000;
    OsSetTestHooks(&clock_);
    System::Init();
    ASSERT_TRUE(GetWindow()->Create(kWidth, kHeight, false, WindowSettings()));
    ListId id = GetWindow()->AddFrame(new Perfbar, 0.5f, 0.5f, 0.5f, 0.5f, 0);
    GetWindow()->SetFrameDepth(id, 100000);
  }
  void TearDown() override {
    SetPerfbarEnabled(false);
    System::ShutDown();
    OsSetTestHooks(nullptr);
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

  OsTestHooks clock_;
};

// Window row of a span's time, as the bar maps it.
int Row(int64_t time, int64_t origin) { return int(float(time - origin) * 5.142857e-05f * kHeight); }

TEST_F(PerfbarWindow, DrawsEachDepthInItsColumnAndTheBudgetMark) {
  SetPerfbarEnabled(true);
  std::vector<PerfSpan> spans = TimeNestedScopes();
  int64_t origin = GetPerfFrameOrigin();
  GetSystem()->Think();
  EXPECT_TRUE(GetPerfSpans().empty());
  std::vector<Rgb> frame = ReadFrame();
  auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };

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
  std::vector<Rgb> frame = ReadFrame();
  const int mark_y = int(0.8616f * kHeight);
  EXPECT_EQ(frame[size_t(mark_y) * kWidth + int(0.992f * kWidth)], kWhite);
  EXPECT_EQ(frame[size_t(mark_y) * kWidth + int(0.988f * kWidth)], kBlack);
}

TEST_F(PerfbarWindow, SwitchedOffItDrawsNothingButStillResets) {
  std::vector<PerfSpan> spans = TimeNestedScopes();
  ASSERT_EQ(spans.size(), 2u);
  GetSystem()->Think();
  EXPECT_TRUE(GetPerfSpans().empty());
  std::vector<Rgb> frame = ReadFrame();
  int drawn = 0;
  for (const Rgb& pixel : frame) drawn += !(pixel == kBlack);
  EXPECT_EQ(drawn, 0);
}

}  // namespace
