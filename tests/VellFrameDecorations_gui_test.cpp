// Decoration frames and their default views in a real window (needs DISPLAY): the sizes they ask for, where they
// put their child, and the pixels read back (box colours, border widths, arrow directions, pictures scaled and
// tiled, the window frame's title band and borders).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestFrames.h"
#include "Vell/Image.h"
#include "WidgetWindow.h"

namespace {

using test_frames::Box;
using test_frames::Offer;
using widget_test::Rgb;
using widget_test::ToRgb;

const Color kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kWhite(1, 1, 1);

// An image of the given size in 32 bits, each pixel from the function.
template <typename F>
Image* MakeImage(int width, int height, F color_at) {
  std::vector<unsigned char> pixels;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      Rgb c = ToRgb(color_at(x, y));
      pixels.insert(pixels.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b, 255});
    }
  return new Image(pixels.data(), width, height, 32);
}

class Decorations : public widget_test::WidgetWindow {};

TEST_F(Decorations, SolidAndHollowBoxesSurroundTheirChild) {
  auto* solid = Add(new SolidBoxFrame(new Box(20, 10, "", kBlue), kRed, kGreen));
  EXPECT_EQ(solid->GetWidth(), 22);
  EXPECT_EQ(solid->GetHeight(), 12);
  Draw(solid);
  EXPECT_TRUE(Is(0, 0, kGreen));
  EXPECT_TRUE(Is(21, 11, kGreen));
  EXPECT_TRUE(Is(1, 1, kBlue));  // the child one pixel in, over the fill
  EXPECT_FALSE(Lit(22, 12));

  // Without an outline the child sits at the corner, on the inner colour where it leaves room.
  auto* plain = Add(new SolidBoxFrame(nullptr, kRed));
  EXPECT_EQ(plain->GetWidth(), 800);  // no child: the offered size
  Box* small = new Box(10, 10, "", kBlue);
  auto* unlined = Add(new SolidBoxFrame(small, kRed));
  EXPECT_EQ(unlined->GetWidth(), 10);
  EXPECT_EQ(small->GetX(), 0);

  Box* five = new Box(5, 5, "", kBlue);
  auto* hollow = Add(new HollowBoxFrame(five, kWhite), 0.5f, 0.5f);
  EXPECT_EQ(hollow->GetWidth(), 7);
  EXPECT_EQ(hollow->GetHeight(), 7);
  EXPECT_EQ(five->GetX(), hollow->GetX() + 1);
  EXPECT_EQ(hollow->GetType(), "SingleParentFrame");
  Draw(hollow);
  int x = hollow->GetX(), y = hollow->GetY();
  for (int i = 0; i < 7; i++) {
    EXPECT_TRUE(Is(x + i, y, kWhite)) << i;
    EXPECT_TRUE(Is(x + i, y + 6, kWhite)) << i;
    EXPECT_TRUE(Is(x, y + i, kWhite)) << i;
    EXPECT_TRUE(Is(x + 6, y + i, kWhite)) << i;
  }
  EXPECT_TRUE(Is(x + 1, y + 1, kBlue));
  EXPECT_FALSE(Lit(x - 1, y));
}

TEST_F(Decorations, TheDefaultInputBoxPadsByOneAndDrawsItsBorderAndBackground) {
  Box* inner = new Box(30, 8, "", kBlue);
  auto* box = Add(new InputBoxFrame(inner));
  EXPECT_EQ(box->GetWidth(), 32);
  EXPECT_EQ(box->GetHeight(), 10);
  EXPECT_EQ(inner->GetX(), 1);
  EXPECT_EQ(inner->GetY(), 1);
  Draw(box);
  const Color border(0.2f, 0.2f, 0.2f);
  EXPECT_TRUE(Is(0, 0, border));
  EXPECT_TRUE(Is(31, 9, border));
  EXPECT_TRUE(Is(15, 9, border));
  EXPECT_TRUE(Is(5, 5, kBlue));
  // The background shows where the child leaves room.
  Box* narrow = new Box(4, 4, "", kBlue);
  auto* wide = Add(new InputBoxFrame(new MinWidthFrame(narrow, kRecommended, 0)), 0, 0.5f);
  Draw(wide);
  EXPECT_EQ(wide->GetWidth(), 800);
  EXPECT_TRUE(Is(wide->GetX() + 20, wide->GetY() + 2, kWhite));
}

TEST_F(Decorations, AnImageKeepsItsAspectRatioAndShowsItsPixels) {
  // Left half red, right half green.
  std::unique_ptr<Image> image(MakeImage(64, 32, [](int x, int) { return x < 32 ? kRed : kGreen; }));
  auto* frame = new ImageFrame(image.get());
  Add(new Offer(frame, 100, 100));
  EXPECT_EQ(frame->GetWidth(), 100);
  EXPECT_EQ(frame->GetHeight(), 50);
  Draw(frame);
  EXPECT_TRUE(Is(10, 25, kRed));
  EXPECT_TRUE(Is(90, 25, kGreen));
  EXPECT_FALSE(Lit(50, 51));  // nothing below the picture

  auto* flat = new ImageFrame(image.get(), Color(1, 1, 1, 1));
  Add(new Offer(flat, 100, 20));
  EXPECT_EQ(flat->GetWidth(), 40);
  EXPECT_EQ(flat->GetHeight(), 20);

  // The modulating colour multiplies the picture.
  auto* tinted = new ImageFrame(image.get(), Color(0, 0, 1, 1));
  Add(new Offer(tinted, 100, 100));
  Draw(tinted);
  EXPECT_FALSE(Lit(10, 25));
}

TEST_F(Decorations, TiledTexturesRepeatAtTheImageSize) {
  // A power-of-two picture repeats by wrapping; any other size by one copy per tile. Either way the pattern's
  // period is the picture's own size: the first column of each picture is red.
  for (int size : {4, 3}) {
    SCOPED_TRACE(size);
    std::unique_ptr<Image> image(MakeImage(size, size, [](int x, int) { return x == 0 ? kRed : kGreen; }));
    auto* tiles = new TiledTextureFrame(image.get());
    Add(new Offer(tiles, 14, 7));
    ASSERT_EQ(tiles->GetWidth(), 14);
    Draw(tiles);
    for (int x = 0; x < 14; x++) EXPECT_TRUE(Is(x, 5, x % size == 0 ? kRed : kGreen)) << x;
    EXPECT_FALSE(Lit(14, 0));
    GetWindow()->ClearFrames();
  }
}

TEST_F(Decorations, ArrowsPointTheirWay) {
  ArrowFrame* square = new ArrowFrame(kArrowUp);
  Add(new Offer(square, 40, 30));
  EXPECT_EQ(square->GetWidth(), 30);  // the default view's arrows are squares of the smaller side
  EXPECT_EQ(square->GetHeight(), 30);

  // Where the ink's first and last rows and columns are, and how wide they are.
  struct Ink {
    int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
  };
  auto ink = [this] {
    Ink box;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 60; x++)
        if (Lit(x, y)) {
          box.x1 = std::min(box.x1, x), box.y1 = std::min(box.y1, y);
          box.x2 = std::max(box.x2, x), box.y2 = std::max(box.y2, y);
        }
    return box;
  };
  auto row = [this](int y) {
    int n = 0;
    for (int x = 0; x < 60; x++) n += Lit(x, y);
    return n;
  };
  auto column = [this](int x) {
    int n = 0;
    for (int y = 0; y < 60; y++) n += Lit(x, y);
    return n;
  };
  // The default arrow is black; a white one of the same view shows on the black read-back.
  ArrowView* white = new DefaultArrowView(kWhite);
  // 30 pixels: e = 10 and the centre (15, 15). The tip's end of the ink is a few pixels across, the base's
  // end the whole base.
  for (int direction = 0; direction < 4; direction++) {
    SCOPED_TRACE(direction);
    GetWindow()->ClearFrames();
    ArrowFrame* arrow = new ArrowFrame(direction, white);
    Add(new Offer(arrow, 30, 30));
    Draw(arrow);
    EXPECT_TRUE(Is(15, 15, kWhite));
    Ink box = ink();
    int tip = 0, base = 0;
    switch (direction) {
      case kArrowUp: tip = row(box.y1), base = row(box.y2); break;
      case kArrowRight: tip = column(box.x2), base = column(box.x1); break;
      case kArrowDown: tip = row(box.y2), base = row(box.y1); break;
      case kArrowLeft: tip = column(box.x1), base = column(box.x2); break;
    }
    EXPECT_LE(tip, 3);
    EXPECT_GE(base, 20);
  }
  // Any other direction draws nothing.
  GetWindow()->ClearFrames();
  ArrowFrame* none = new ArrowFrame(7, white);
  Add(new Offer(none, 30, 30));
  Draw(none);
  EXPECT_LT(ink().x2, 0);

  // In a 10 by 10 rectangle e is 3 (10 x 0.35 stays below 3.5): the up arrow's vertices are (9, 8), (1, 8) and
  // (5, 0), so its ink ends on row 7 between columns 1 and 8. With e = 4 it would reach row 8 and column 0.
  GetWindow()->ClearFrames();
  ArrowFrame* small = new ArrowFrame(kArrowUp, white);
  Add(new Offer(small, 10, 10));
  Draw(small);
  Ink box = ink();
  EXPECT_EQ(box.y2, 7);
  EXPECT_EQ(box.x1, 1);
  EXPECT_EQ(box.x2, 8);
}

TEST_F(Decorations, AWindowFramesItsContentBelowATitleBand) {
  Box* content = new Box(100, 40, "", kBlue);
  WindowFrame* window = Add(new WindowFrame(content, "Title"), 0.5f, 0.5f, 0.5f, 0.5f);
  TextFrame* title = window->GetTitle();
  ASSERT_NE(title, nullptr);
  int t = title->GetHeight() + 2;  // the title's padded frame: 2 above
  EXPECT_EQ(window->GetTitleFrame()->GetHeight(), t);
  int x1 = window->GetX(), y1 = window->GetY();
  int x2 = x1 + window->GetWidth() - 1, y2 = y1 + window->GetHeight() - 1;
  // Three pixels around the content, the title band above it.
  EXPECT_EQ(window->GetWidth(), std::max(100 + 6, title->GetWidth() + 2));
  EXPECT_EQ(window->GetHeight(), t + 40 + 6);
  EXPECT_EQ(content->GetY(), y1 + t + 3);
  EXPECT_EQ(title->GetX(), x1 + 2);  // left-aligned, two pixels in
  EXPECT_EQ(title->GetY(), y1 + 2);

  Draw(window);
  DefaultWindowView* view = static_cast<DefaultWindowView*>(GetDefaultWindowView());
  EXPECT_TRUE(Is(x1, y1, view->dark));
  EXPECT_TRUE(Is(x2, y2, view->dark));
  EXPECT_TRUE(Is(x1 + 1, y1 + t + 1, view->light));
  EXPECT_TRUE(Is(x2 - 1, y2 - 1, view->light));
  EXPECT_TRUE(Is(x1 + 2, y1 + t + 2, view->dark));
  EXPECT_TRUE(Is(x2 - 3, y2 - 3, view->interior) || Is(x2 - 3, y2 - 3, kBlue));
  EXPECT_TRUE(Is(content->GetX() + 5, content->GetY() + 5, kBlue));
  // The band shades from light at its top through dark a quarter down; black title ink lies inside it.
  Rgb top = At(x2 - 2, y1 + 1), quarter = At(x2 - 2, y1 + t / 4);
  EXPECT_GT(top.r, quarter.r);
  int ink = 0;
  for (int y = y1 + 2; y < y1 + t; y++)
    for (int x = x1 + 2; x < x1 + 2 + title->GetWidth(); x++) ink += At(x, y).r < 60;
  EXPECT_GT(ink, 20);

  // Without a title the borders start at the top.
  Box* bare = new Box(20, 20, "", kBlue);
  WindowFrame* plain = Add(new WindowFrame(bare));
  EXPECT_EQ(plain->GetTitle(), nullptr);
  EXPECT_EQ(plain->GetWidth(), 26);
  EXPECT_EQ(bare->GetY(), 3);
  Draw(plain);
  EXPECT_TRUE(Is(1, 1, view->light));
  EXPECT_TRUE(Is(2, 2, view->dark));
}

}  // namespace
