// Text frames in a real window (needs DISPLAY), whose height sets the pixel size of text: TextFrame and
// FancyTextFrame measure, lay out and draw their text where the layout says (read back from the frame buffer),
// the marked-up cases of colour, wrapping, hyphenation, justification, size and font, FpsFrame showing the
// system's fps on the library's test clock, and random markup with real glyph widths.
#include "Vell/VellFrameWidgets.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MarkupFuzz.h"
#include "TextInWindow.h"
#include "Vell/Font.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"

namespace {

using markup_fuzz::Tag;

using Rows = std::vector<std::vector<std::string>>;

TEST_F(TextInWindow, PixelSizeFollowsTheWindowHeight) {
  EXPECT_EQ(GetTextPixelSize(kSize), 24);
  EXPECT_EQ(GetTextPixelSize(0.0999f), 47);  // truncated
  EXPECT_EQ(GetTextPixelSize(-1), 0);
  EXPECT_EQ(GetTextPixelSize(1e30f), kMaxTextPixelSize);
}

TEST_F(TextInWindow, TextFrameDrawsItsInkInsideItsSize) {
  TextFrame text("Hello", white_);
  text.UpdateSize(1, 1);
  TextRenderer* renderer = text.GetRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetSize(), 24);
  EXPECT_EQ(text.GetWidth(), renderer->GetTextWidth("Hello", true, true));
  EXPECT_EQ(text.GetHeight(), renderer->GetAscent() + renderer->GetDescent() + 1);
  text.SetPosition(100, 50, 0, 0, kWidth - 1, kHeight - 1);
  BeginFrame();
  text.Render();
  ReadBack();
  Box ink = Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(ink.x1, 100);  // the first character's ink starts at x
  EXPECT_LE(ink.x2, 100 + text.GetWidth() - 1);
  EXPECT_GE(ink.x2, 100 + text.GetWidth() - 2);
  EXPECT_GE(ink.y1, 50);
  EXPECT_LE(ink.y2, 50 + text.GetHeight() - 1);
  EXPECT_LE(ink.y1, 50 + renderer->GetAscent() - 15);  // capitals reach well above the baseline

  // An empty text has the font's height and draws nothing.
  TextFrame empty("", white_);
  empty.UpdateSize(1, 1);
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_EQ(empty.GetHeight(), text.GetHeight());
  empty.SetPosition(100, 50, 0, 0, kWidth - 1, kHeight - 1);
  BeginFrame();
  empty.Render();
  ReadBack();
  EXPECT_TRUE(Ink().Empty());

  // A new size is used at the next size computation.
  text.SetTextSize(2 * kSize);
  text.UpdateSize(1, 1);
  EXPECT_EQ(text.GetRenderer()->GetSize(), 48);
}

TEST_F(TextInWindow, ATextFrameWithoutASizeComputationDrawsNothing) {
  TextFrame text("Hello", white_);
  text.SetPosition(100, 50, 0, 0, kWidth - 1, kHeight - 1);
  BeginFrame();
  text.Render();
  ReadBack();
  EXPECT_TRUE(Ink().Empty());
}

TEST_F(TextInWindow, AColourTagSplitsALineIntoTwoRunsDrawnSideBySide) {
  FancyTextFrame frame("ab" + Tag("Cff0000") + "cd", false, 0, white_);
  frame.UpdateSize(kWidth, kHeight);
  ASSERT_EQ(Runs(frame), (Rows{{"ab", "cd"}}));
  const TextFrame* ab = frame.GetRun(0, 0);
  const TextFrame* cd = frame.GetRun(0, 1);
  EXPECT_EQ(ab->GetStyle(), white_);
  EXPECT_EQ(cd->GetStyle().color, Color(1, 0, 0, 1));
  std::unique_ptr<TextRenderer, void (*)(TextRenderer*)> r(Renderer(), [](TextRenderer* t) { t->Release(); });
  int ab_width = r->GetTextWidth("ab", true, false);
  EXPECT_EQ(frame.GetRows()[0][0].x, 0);
  EXPECT_EQ(frame.GetRows()[0][1].x, ab_width);  // right after the first
  EXPECT_EQ(frame.GetRows()[0][1].y, frame.GetRows()[0][0].y);
  EXPECT_EQ(frame.GetWidth(), ab_width + r->GetTextWidth("cd", false, true));
  EXPECT_EQ(frame.GetHeight(), r->GetAscent() + r->GetDescent() + 1);

  frame.SetPosition(20, 30, 0, 0, kWidth - 1, kHeight - 1);
  EXPECT_EQ(cd->GetX(), 20 + ab_width);
  EXPECT_EQ(cd->GetY(), 30);
  BeginFrame();
  frame.Render();
  ReadBack();
  Box white = Ink(0, 20 + ab_width - 1), red = Ink(20 + ab_width, kWidth - 1);
  ASSERT_FALSE(white.Empty());
  ASSERT_FALSE(red.Empty());
  EXPECT_EQ(white.x1, 20);
  EXPECT_LE(red.x2, 20 + frame.GetWidth() - 1);
  EXPECT_GE(red.y1, 30);
  EXPECT_LE(std::max(white.y2, red.y2), 30 + frame.GetHeight() - 1);
  int white_pixels = 0, red_pixels = 0;
  for (int y = 30; y < 30 + frame.GetHeight(); y++)
    for (int x = 20; x < 20 + frame.GetWidth(); x++) {
      if (!Lit(x, y)) continue;
      if (x < 20 + ab_width - 1) {
        EXPECT_TRUE(At(x, y, 0) == At(x, y, 1) && At(x, y, 1) == At(x, y, 2)) << x << "," << y;
        white_pixels++;
      } else if (x > 20 + ab_width) {
        EXPECT_TRUE(At(x, y, 1) == 0 && At(x, y, 2) == 0) << x << "," << y;
        red_pixels++;
      }
    }
  EXPECT_GT(white_pixels, 20);
  EXPECT_GT(red_pixels, 20);
}

TEST_F(TextInWindow, SoftReturnsBreakAtTheLastBlankAndDropIt) {
  std::unique_ptr<TextRenderer, void (*)(TextRenderer*)> r(Renderer(), [](TextRenderer* t) { t->Release(); });
  int width = r->GetTextWidth("hello ", true, false) + 1;  // hello and a blank fit, hello y does not
  FancyTextFrame frame("hello you", true, 0, white_);
  frame.UpdateSize(width, 100);
  EXPECT_EQ(Runs(frame), (Rows{{"hello"}, {"you"}}));
  EXPECT_EQ(frame.GetRows()[1][0].y, r->GetAscent() + r->GetDescent() + 1);  // the next line below

  frame.SetText("hello   you");  // blanks after the break are skipped
  frame.UpdateSize(width, 100);
  ASSERT_EQ(frame.GetRows().size(), 2u);
  EXPECT_EQ(frame.GetRun(0, 0)->GetText().substr(0, 5), "hello");
  EXPECT_EQ(frame.GetRun(1, 0)->GetText(), "you");

  // Blanks at the end of the text end it with the break.
  frame.SetText("hello     ");
  frame.UpdateSize(width, 100);
  EXPECT_EQ(frame.GetRows().size(), 1u);

  // Newlines always break; without soft returns nothing else does.
  FancyTextFrame fixed("hello you\nagain\n", false, 0, white_);
  fixed.UpdateSize(width, 100);
  EXPECT_EQ(Runs(fixed), (Rows{{"hello you"}, {"again"}, {""}}));
}

TEST_F(TextInWindow, AWordWiderThanTheLineBreaksWithAHyphen) {
  std::unique_ptr<TextRenderer, void (*)(TextRenderer*)> r(Renderer(), [](TextRenderer* t) { t->Release(); });
  int hyphen = r->GetCharWidth('-', false, true);
  FancyTextFrame frame("abcdefghij", true, 0, white_);
  frame.UpdateSize(r->GetTextWidth("abcd", true, false) + hyphen - 1, 100);
  Rows rows = Runs(frame);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::vector<std::string>{"abcd-"});
  std::string joined;
  for (size_t i = 0; i < rows.size(); i++) {
    ASSERT_EQ(rows[i].size(), 1u);
    std::string line = rows[i][0];
    if (i + 1 < rows.size()) {
      ASSERT_EQ(line.back(), '-');
      line.pop_back();
    }
    joined += line;
  }
  EXPECT_EQ(joined, "abcdefghij");

  // Where not even a hyphen fits, each line holds one byte.
  frame.UpdateSize(1, 100);
  EXPECT_EQ(Runs(frame), (Rows{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}, {"i"}, {"j"}}));
}

// The byte a line must hold comes with the tags before it, which stay whole.
TEST_F(TextInWindow, ANarrowLineKeepsTheTagsBeforeItsOneCharacter) {
  FancyTextFrame frame(Tag("Cff0000") + "ab" + Tag("C00ff00") + "c", true, 0, white_);
  frame.UpdateSize(1, 100);
  ASSERT_EQ(Runs(frame), (Rows{{"a"}, {"b"}, {"c"}}));
  EXPECT_EQ(frame.GetRun(0, 0)->GetStyle().color, Color(1, 0, 0, 1));
  EXPECT_EQ(frame.GetRun(1, 0)->GetStyle().color, Color(1, 0, 0, 1));
  EXPECT_EQ(frame.GetRun(2, 0)->GetStyle().color, Color(0, 1, 0, 1));
}

TEST_F(TextInWindow, JustificationTagsApplyFromTheStartOfALine) {
  FancyTextFrame frame("a much wider line" + Tag("J1") + "x\nright\n" + Tag("J0.5") + "mid", false, 0, white_);
  frame.UpdateSize(kWidth, kHeight);
  ASSERT_EQ(Runs(frame), (Rows{{"a much wider line", "x"}, {"right"}, {"mid"}}));
  std::unique_ptr<TextRenderer, void (*)(TextRenderer*)> r(Renderer(), [](TextRenderer* t) { t->Release(); });
  int right = r->GetTextWidth("right", true, true), mid = r->GetTextWidth("mid", true, true);
  EXPECT_EQ(frame.GetRows()[0][0].x, 0);  // the tag later in the line left it alone
  EXPECT_EQ(frame.GetRows()[1][0].x, frame.GetWidth() - right);  // the J1 carried on to this line
  EXPECT_EQ(frame.GetRows()[2][0].x, (frame.GetWidth() - mid) / 2);

  // Drawn: the right-aligned line's ink ends at the frame's right edge.
  frame.SetPosition(10, 10, 0, 0, kWidth - 1, kHeight - 1);
  BeginFrame();
  frame.GetRun(1, 0)->Render();
  ReadBack();
  Box ink = Ink();
  EXPECT_GE(ink.x2, 10 + frame.GetWidth() - 2);
  EXPECT_LE(ink.x2, 10 + frame.GetWidth() - 1);
  EXPECT_EQ(ink.x1, 10 + frame.GetWidth() - right);

  // The frame's own default justification applies to lines without a tag.
  FancyTextFrame centred("a much wider line\nmid", false, 0.5f, white_);
  centred.UpdateSize(kWidth, kHeight);
  EXPECT_EQ(centred.GetRows()[1][0].x, (centred.GetWidth() - mid) / 2);
}

TEST_F(TextInWindow, SizeTagsScaleTheBaseSizeAndRunsShareABaseline) {
  FancyTextFrame frame("a" + Tag("S0.5") + "b" + Tag("S2") + "c", false, 0, white_);
  frame.UpdateSize(kWidth, kHeight);
  ASSERT_EQ(Runs(frame), (Rows{{"a", "b", "c"}}));
  const TextRenderer* a = frame.GetRun(0, 0)->GetRenderer();
  const TextRenderer* b = frame.GetRun(0, 1)->GetRenderer();
  const TextRenderer* c = frame.GetRun(0, 2)->GetRenderer();
  EXPECT_EQ(a->GetSize(), 24);
  EXPECT_EQ(b->GetSize(), 12);
  EXPECT_EQ(c->GetSize(), 48);  // twice the base, not twice the half size before it
  const auto& row = frame.GetRows()[0];
  EXPECT_EQ(row[2].y, 0);  // the tallest run sets the line's ascent
  EXPECT_EQ(row[0].y + a->GetAscent(), c->GetAscent());
  EXPECT_EQ(row[1].y + b->GetAscent(), c->GetAscent());
  EXPECT_EQ(frame.GetHeight(), c->GetAscent() + c->GetDescent() + 1);
}

TEST_F(TextInWindow, StyleTagsSetFlagsAndFonts) {
  Font* bold_font = Font::Load(InputStream(kDejaVuBold));
  ASSERT_NE(bold_font, nullptr);
  {
    std::string handle = Format("%x", bold_font->GetHandle());
    FancyTextFrame frame("a" + Tag("BU") + "b" + Tag("/BI") + "c" + Tag("F" + handle + "/I/U") + "d", false, 0,
                         white_);
    frame.UpdateSize(kWidth, kHeight);
    ASSERT_EQ(Runs(frame), (Rows{{"a", "b", "c", "d"}}));
    EXPECT_EQ(frame.GetRun(0, 1)->GetStyle().flags, kFontBold | kFontUnderline);
    EXPECT_EQ(frame.GetRun(0, 2)->GetStyle().flags, kFontItalic | kFontUnderline);
    EXPECT_EQ(frame.GetRun(0, 3)->GetStyle().flags, 0);
    EXPECT_EQ(frame.GetRun(0, 3)->GetStyle().font, bold_font);
    EXPECT_EQ(frame.GetRun(0, 2)->GetStyle().font, font_);
  }
  delete bold_font;
}

TEST_F(TextInWindow, AnEmptyTextIsOneEmptyRunOfTheFontsHeight) {
  FancyTextFrame frame("", white_);
  frame.UpdateSize(kWidth, kHeight);
  ASSERT_EQ(Runs(frame), (Rows{{""}}));
  const TextRenderer* r = frame.GetRun(0, 0)->GetRenderer();
  EXPECT_EQ(frame.GetWidth(), 0);
  EXPECT_EQ(frame.GetHeight(), r->GetAscent() + r->GetDescent() + 1);
}

TEST_F(TextInWindow, AMarkupErrorShowsNothingUntilTheTextChanges) {
  FancyTextFrame* frame = new FancyTextFrame("ok", white_);
  GetWindow()->AddFrame(frame, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  GetSystem()->Think();
  EXPECT_GT(frame->GetWidth(), 0);
  frame->SetText("x" + Tag("Cff00") + "y");  // four colour digits
  GetSystem()->Think();
  EXPECT_EQ(frame->GetWidth(), 0);
  EXPECT_EQ(frame->GetHeight(), 0);
  EXPECT_EQ(frame->GetNumChildren(), 0);
  EXPECT_EQ(font_->GetRendererCount(), 0);
  frame->SetText("x" + Tag("Cff0000") + "y");
  GetSystem()->Think();
  EXPECT_EQ(Runs(*frame), (Rows{{"x", "y"}}));
}

TEST_F(TextInWindow, RecomputingAtAnUnchangedSizeKeepsTheGlyphs) {
  FancyTextFrame frame("ab" + Tag("B") + "cd", white_);
  frame.UpdateSize(kWidth, kHeight);
  const FontBitmap* bitmap = frame.GetRun(0, 1)->GetRenderer()->GetBitmap();
  frame.SetText("ab" + Tag("B") + "ce");
  frame.UpdateSize(kWidth, kHeight);
  EXPECT_EQ(frame.GetRun(0, 1)->GetRenderer()->GetBitmap(), bitmap);
  EXPECT_EQ(frame.GetRun(0, 1)->GetRenderer()->GetReferenceCount(), 1);
}

TEST_F(TextInWindow, FpsFrameShowsTheSystemsFps) {
  FpsFrame* fps = new FpsFrame(white_);
  EXPECT_EQ(fps->GetText(), "0.00 fps");
  GetWindow()->AddFrame(fps, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  for (int i = 0; i < 10; i++) {
    clock_.now_ms += 50;
    GetSystem()->Think();
  }
  EXPECT_FLOAT_EQ(GetSystem()->GetFps(), 20);
  EXPECT_EQ(fps->GetText(), "20.00 fps");

  // What the window showed: the text, centred, nothing elsewhere.
  ReadBack();
  TextFrame expected("20.00 fps", white_);
  expected.UpdateSize(1, 1);
  EXPECT_EQ(fps->GetWidth(), expected.GetWidth());
  Box ink = Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(ink.x1, fps->GetX());
  EXPECT_EQ(fps->GetX(), (kWidth - fps->GetWidth()) / 2);
  EXPECT_LE(ink.x2, fps->GetX() + fps->GetWidth() - 1);
  EXPECT_GE(ink.y1, fps->GetY());
  EXPECT_LE(ink.y2, fps->GetY() + fps->GetHeight() - 1);

  // The same picture as a text frame with that text drawn at the same place.
  std::vector<unsigned char> shown = pixels_;
  expected.SetPosition(fps->GetX(), fps->GetY(), 0, 0, kWidth - 1, kHeight - 1);
  BeginFrame();
  expected.Render();
  ReadBack();
  EXPECT_TRUE(shown == pixels_);
}

// Random texts laid out with real glyph widths at random widths: never a crash, markup errors exactly where an
// independent reading finds them (so breaking never cuts a tag), runs inside the frame.
TEST_F(TextInWindow, RandomMarkupWithRealWidths) {
  const float base = 0.02f;
  TextStyle style(Color(1, 1, 1, 1), base, font_, 0);
  // Renderers for the sizes the well-formed tags ask for, held so that their atlases are built once.
  std::vector<TextRenderer*> held;
  for (float scale : {1.0f, 2.0f, 0.5f})
    for (int flags = 0; flags < 8; flags++) held.push_back(font_->AddRef(GetTextPixelSize(scale * base), flags));
  std::mt19937 rng(1216);
  const std::string handle = Format("%x", font_->GetHandle());
  auto is_font = [](uint32_t h) { return Font::FromHandle(h) != nullptr; };
  for (int i = 0; i < 3000; i++) {
    bool nul = i % 5 == 4;
    std::string text = markup_fuzz::RandomText(rng, 24, handle, nul);
    bool soft = i % 3 != 0;
    FancyTextFrame frame(text, soft, float(i % 3) / 2, style);
    frame.UpdateSize(1 + int(rng() % 120), 100);
    frame.SetPosition(5, 5, 0, 0, kWidth - 1, kHeight - 1);
    if (!nul) {
      ASSERT_EQ(frame.GetRows().empty(), markup_fuzz::HasMarkupError(text, is_font))
          << ::testing::PrintToString(text);
    }
    for (size_t r = 0; r < frame.GetRows().size(); r++)
      for (size_t j = 0; j < frame.GetRows()[r].size(); j++) {
        const FancyTextFrame::RunPosition& place = frame.GetRows()[r][j];
        ASSERT_GE(place.x, 0);
        ASSERT_LE(place.x, frame.GetWidth());
        ASSERT_GE(place.y, 0);
        ASSERT_LE(place.y + frame.GetRun(r, j)->GetHeight(), frame.GetHeight());
      }
  }
  for (TextRenderer* renderer : held) renderer->Release();
  EXPECT_EQ(font_->GetRendererCount(), 0);
}

}  // namespace
