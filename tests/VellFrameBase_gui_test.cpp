// Layout frames whose sizes are fractions of the window, measured in a real window (needs DISPLAY).
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFrames.h"
#include "Vell/System.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellWindow.h"

namespace {

using test_frames::Box;
using test_frames::Fill;

class WindowSizedLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, false);
    System::Init();
  }
  void TearDown() override { System::ShutDown(); }

  void Open(int width, int height) {
    ASSERT_TRUE(GetWindow()->Create(width, height, false, WindowSettings()));
    ASSERT_EQ(GetWindow()->GetWidth(), width);
    ASSERT_EQ(GetWindow()->GetHeight(), height);
  }
  // Adds the frame to the window and lays it out for the given recommendation at (x, y).
  template <typename F>
  F* Place(F* frame, int rec_width, int rec_height, int x = 0, int y = 0) {
    GetWindow()->AddFrame(frame, 0, 0, 0, 0, 0);
    frame->UpdateSize(rec_width, rec_height);
    frame->SetPosition(x, y, 0, 0, 100000, 100000);
    return frame;
  }
};

TEST_F(WindowSizedLayout, PaddingAndMinimumsScaleWithTheWindow) {
  Open(1024, 768);
  Box* child = new Box(10, 10);
  ScalingPaddedFrame* padded = Place(new ScalingPaddedFrame(child, 0.01f, 0.02f, 0, 0), 500, 500, 5, 5);
  EXPECT_EQ(child->GetX(), 5 + 7);  // (int)(768 * 0.01)
  EXPECT_EQ(child->GetY(), 5 + 15);
  EXPECT_EQ(padded->GetWidth(), 17);
  EXPECT_EQ(child->offered, std::make_pair(500 - 7, 500 - 15));
  padded->SetPadding(0, 0, 0.1f, 0);  // always recomputes
  padded->UpdateSize(500, 500);
  EXPECT_EQ(padded->GetWidth(), 10 + 76);

  Box* tall = new Box(20, 100);
  MinSizeFrame* min_size = Place(new MinSizeFrame(tall, 0.1f, 0.5f, 1, 0.5f), 50, 50);
  EXPECT_EQ(std::make_pair(min_size->GetWidth(), min_size->GetHeight()), std::make_pair(102, 384));
  EXPECT_EQ(std::make_pair(tall->GetX(), tall->GetY()), std::make_pair(82, 142));

  Box* wide = new Box(200, 5);
  MinHeightFrame* min_height = Place(new MinHeightFrame(wide, 0.1f, 0), 50, 50);
  EXPECT_EQ(std::make_pair(min_height->GetWidth(), min_height->GetHeight()), std::make_pair(200, 76));
  EXPECT_EQ(wide->GetY(), 0);
}

TEST_F(WindowSizedLayout, MinWidthInAThousandPixelWindow) {
  Open(1000, 768);
  Box* child = new Box(100, 30);
  MinWidthFrame* frame = Place(new MinWidthFrame(child, 0.5f, 0.5f), 1000, 768, 10, 0);
  EXPECT_EQ(frame->GetWidth(), 500);
  EXPECT_EQ(frame->GetHeight(), 30);
  EXPECT_EQ(child->GetX(), 10 + 200);
}

TEST_F(WindowSizedLayout, MaximumAndExactSizes) {
  Open(1000, 768);
  Box* wide = new Box(800, 50);
  MaxWidthFrame* max_width = Place(new MaxWidthFrame(wide, 0.5f), 1000, 768);
  EXPECT_EQ(std::make_pair(max_width->GetWidth(), max_width->GetHeight()), std::make_pair(500, 50));
  // Only the width is limited: the clip keeps the given vertical range.
  EXPECT_EQ(std::vector<int>({wide->GetClipX1(), wide->GetClipY1(), wide->GetClipX2(), wide->GetClipY2()}),
            std::vector<int>({0, 0, 499, 100000}));
  max_width->ScrollToRegion(0.9f, 0.95f, false);  // child pixels 720 to 760
  max_width->SetPosition(0, 0, 0, 0, 100000, 100000);
  EXPECT_EQ(wide->GetX(), -(760 - 500 + 1));  // brought into view at the right edge

  Box* tall = new Box(30, 2000);
  MaxHeightFrame* max_height = Place(new MaxHeightFrame(tall, 0.5f), 1000, 768);
  EXPECT_EQ(max_height->GetHeight(), 384);
  max_height->ScrollToRegion(0.5f, 0.5f, true);
  max_height->SetPosition(0, 0, 0, 0, 100000, 100000);
  EXPECT_EQ(tall->GetY(), -(1000 + 1000 - 384) / 2);

  Box* narrow = new Box(100, 20);
  ExactWidthFrame* exact = Place(new ExactWidthFrame(narrow, 0.5f), 1000, 768, 3, 0);
  EXPECT_EQ(exact->GetWidth(), 500);
  EXPECT_EQ(narrow->GetX(), 3);
  Box* huge = new Box(900, 20);
  ExactWidthFrame* exact_clip = Place(new ExactWidthFrame(huge, 0.5f), 1000, 768);
  EXPECT_EQ(exact_clip->GetWidth(), 500);
  Box* short_box = new Box(20, 10);
  ExactHeightFrame* exact_height = Place(new ExactHeightFrame(short_box, 0.25f), 1000, 768);
  EXPECT_EQ(exact_height->GetHeight(), 192);
}

TEST_F(WindowSizedLayout, RecommendedSizes) {
  Open(1000, 768);
  Box* a = Fill();
  Place(new RecWidthFrame(a, 0.25f, 2), 10, 10);
  EXPECT_EQ(a->offered, std::make_pair(250, 125));
  Box* b = Fill();
  Place(new RecWidthFrame(b, 0.25f), 10, 33);
  EXPECT_EQ(b->offered, std::make_pair(250, 33));
  Box* c = Fill();
  Place(new RecHeightFrame(c, 0.5f), 77, 10);
  EXPECT_EQ(c->offered, std::make_pair(77, 384));
  Box* d = Fill();
  Place(new RecHeightFrame(d, 0.5f, 0.5f), 77, 10);
  EXPECT_EQ(d->offered, std::make_pair(192, 384));
  Box* e = Fill();
  RecSizeFrame* size = Place(new RecSizeFrame(e, 0.1f, 0.1f), 1, 1);
  EXPECT_EQ(e->offered, std::make_pair(100, 76));
  EXPECT_EQ(size->GetWidth(), 100);
}

TEST_F(WindowSizedLayout, TablePaddingIsAFractionOfTheWindowHeight) {
  Open(1024, 768);
  ColFrame* column = new ColFrame(2);
  TableFrame* table = column->GetTable();
  table->SetPadding(0.01f, 0.02f);
  Box* top = new Box(10, 10);
  Box* bottom = new Box(30, 10);
  table->SetCell(0, 0, top);
  table->SetCell(0, 1, bottom);
  Place(column, 200, 200);
  EXPECT_EQ(column->GetHeight(), 10 + 15 + 10);  // (int)(768 * 0.02 + 0.5)
  EXPECT_EQ(column->GetWidth(), 30);
  EXPECT_EQ(bottom->GetY(), 25);
  EXPECT_EQ(top->GetX(), 10);  // centred in the 30-pixel column

  RowFrame* row = new RowFrame(3);
  row->GetTable()->SetPadding(0.01f, 0);
  for (int i = 0; i < 3; ++i) row->GetTable()->SetCell(i, 0, Fill());
  Place(row, 316, 10);
  // 316 minus two gaps of 8, shared out as 100 each.
  EXPECT_EQ(row->GetWidth(), 316);
  EXPECT_EQ(row->GetTable()->GetColPos(2), 216);
}

}  // namespace
