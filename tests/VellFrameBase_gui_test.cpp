// Layout frames whose sizes are fractions of the window, measured in a real window (needs DISPLAY); and what the
// containers draw, read back: hidden children and children outside the clip skipped, nested clipped frames
// restoring the scissor box around them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFrames.h"
#include "WidgetWindow.h"
#include "Vell/System.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellWindow.h"

namespace {

using test_frames::Box;
using test_frames::Fill;
using test_frames::RenderLog;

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

// Places each child at its own offset from the container's corner; the base draws them.
class Spread : public MultiParentFrame {
 public:
  void AddAt(VellFrame* frame, int dx, int dy) {
    offsets_.emplace_back(dx, dy);
    AddChild(frame);
  }
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override {
    VellFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
    size_t i = 0;
    for (VellFrame* child : children_) {
      child->SetPosition(x + offsets_[i].first, y + offsets_[i].second, clip_x1, clip_y1, clip_x2, clip_y2);
      i++;
    }
  }

 private:
  std::vector<std::pair<int, int>> offsets_;
};

class FrameDrawing : public widget_test::WidgetWindow {};

TEST_F(FrameDrawing, AContainerSkipsHiddenChildrenAndThoseOutsideItsClip) {
  // 20-pixel boxes around a clip of (100, 100) to (199, 199); nothing clips their drawing but the culling.
  auto* spread = new Spread;
  struct Child {
    const char* name;
    int x, y;
    bool drawn;
  };
  const Child children[] = {
      {"inside", 100, 100, true},    {"hidden", 130, 100, false},  {"last column", 199, 110, true},
      {"past right", 200, 160, false}, {"first column", 81, 110, true}, {"before left", 80, 160, false},
      {"past bottom", 150, 200, false}, {"before top", 150, 80, false},
  };
  for (const Child& c : children) {
    auto* box = new Box(20, 20, c.name, Color(0, 1, 0));
    if (std::string(c.name) == "hidden") box->Hide();
    spread->AddAt(box, c.x, c.y);
  }
  Add(spread);
  spread->SetPosition(0, 0, 100, 100, 199, 199);
  RenderLog().clear();
  Draw(spread);
  EXPECT_EQ(RenderLog(), (std::vector<std::string>{"inside", "last column", "first column"}));
  for (const Child& c : children)
    EXPECT_EQ(Lit(c.x + 10, c.y + 10), c.drawn) << c.name;  // drawn whole, past the clip too
}

TEST_F(FrameDrawing, NestedClippedFramesRestoreTheScissorBoxAroundThem) {
  const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
  // Outer clip x 100..199; inside it, first a clip of x 120..139 around a red band, then a green band; after the
  // outer frame a blue band.
  auto* inner = new ClippedFrame(new Box(300, 50, "red", red));
  inner->SetCustomClip(120, 0, 139, 599);
  auto* content = new Spread;
  content->AddAt(inner, 0, 0);
  content->AddAt(new Box(300, 50, "green", green), 0, 60);
  auto* outer = new ClippedFrame(content);
  outer->SetCustomClip(100, 0, 199, 599);
  auto* root = new Spread;
  root->AddAt(outer, 100, 100);
  root->AddAt(new Box(300, 50, "blue", blue), 100, 220);
  Add(root);
  Draw(root);
  EXPECT_TRUE(Is(130, 120, red));
  EXPECT_FALSE(Lit(110, 120));
  EXPECT_FALSE(Lit(150, 120));
  EXPECT_TRUE(Is(110, 180, green));  // the outer box again, not the inner one
  EXPECT_TRUE(Is(190, 180, green));
  EXPECT_FALSE(Lit(250, 180));
  EXPECT_TRUE(Is(250, 240, blue));  // the test switched off again
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}  // namespace
