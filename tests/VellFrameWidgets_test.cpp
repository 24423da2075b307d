// Text frames without a display: the size protocol of TextFrame, construction checks, fonts named by handle, and
// the markup parser of FancyTextFrame on errors and on thousands of random texts. Without a window every text
// measures at pixel size 0, so these tests are about parsing and bookkeeping; measured layout is in the gui test.
#include "Vell/VellFrameWidgets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "MarkupFuzz.h"
#include "Vell/Base.h"
#include "Vell/Font.h"
#include "Vell/Stream.h"
#include "support/Fonts.h"

namespace {

using markup_fuzz::Tag;

class DeathTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DeathTestEnvironment);

const char* const kDejaVu = test_support::kDejaVuSans;

std::string HandleText(const Font* font) { return Format("%x", font->GetHandle()); }

// A frame that counts its size computations and lays its child out with its own recommendation.
class CountingParent : public SingleParentFrame {
 public:
  explicit CountingParent(VellFrame* child) { SetChild(child); }
  int recomputes = 0;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override {
    recomputes++;
    SingleParentFrame::RecomputeSize(rec_width, rec_height);
  }
};

class TextFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Load(InputStream(kDejaVu));
    ASSERT_NE(font_, nullptr);
    style_ = TextStyle(Color(1, 1, 1, 1), 0.05f, font_, 0);
  }
  void TearDown() override { delete font_; }

  Font* font_ = nullptr;
  TextStyle style_;
};

TEST_F(TextFrames, OnlyAChangedTextOrSizeDirtiesTheSize) {
  TextFrame* text = new TextFrame("score", style_);
  CountingParent parent(text);
  parent.UpdateSize(100, 20);
  ASSERT_EQ(parent.recomputes, 1);
  ASSERT_NE(text->GetRenderer(), nullptr);

  text->SetText("score");
  text->SetColor(Color(1, 0, 0, 1));
  parent.UpdateSize(100, 20);
  EXPECT_EQ(parent.recomputes, 1);
  EXPECT_EQ(text->GetStyle().color, Color(1, 0, 0, 1));

  text->SetText("score 2");
  parent.UpdateSize(100, 20);
  EXPECT_EQ(parent.recomputes, 2);
  EXPECT_EQ(text->GetText(), "score 2");

  text->SetTextSize(0.05f);  // the same size still dirties
  parent.UpdateSize(100, 20);
  EXPECT_EQ(parent.recomputes, 3);
}

TEST_F(TextFrames, ARecomputationKeepsOneRendererReference) {
  {
    TextFrame text("abc", style_);
    text.UpdateSize(10, 10);
    TextRenderer* renderer = text.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetReferenceCount(), 1);
    text.DirtySize();
    text.UpdateSize(10, 10);
    EXPECT_EQ(text.GetRenderer(), renderer);  // taken again before the old reference was given back
    EXPECT_EQ(renderer->GetReferenceCount(), 1);
  }
  EXPECT_EQ(font_->GetRendererCount(), 0);
}

TEST_F(TextFrames, FramesWithoutAFontFailTheirCheck) {
  TextStyle no_font(Color(), 0.05f, nullptr, 0);
  EXPECT_DEATH({ dup2(2, 1); TextFrame("a", no_font); }, "style.font != 0");
  EXPECT_DEATH({ dup2(2, 1); FancyTextFrame("a", no_font); }, "style.font != 0");
  EXPECT_DEATH({ dup2(2, 1); FancyTextFrame("a", false, 0, no_font); }, "style.font != 0");
}

TEST_F(TextFrames, FontsAreFoundByLiveHandleOnly) {
  EXPECT_EQ(Font::FromHandle(font_->GetHandle()), font_);
  EXPECT_EQ(Font::FromHandle(0), nullptr);
  Font* other = Font::Load(InputStream(kDejaVu));
  ASSERT_NE(other, nullptr);
  uint32_t handle = other->GetHandle();
  EXPECT_NE(handle, font_->GetHandle());
  EXPECT_EQ(Font::FromHandle(handle), other);
  delete other;
  EXPECT_EQ(Font::FromHandle(handle), nullptr);
  Font* later = Font::Load(InputStream(kDejaVu));
  EXPECT_NE(later->GetHandle(), handle);  // a dead font's handle is not given out again
  delete later;
}

TEST_F(TextFrames, PixelSizeWithoutAWindowIsZero) {
  EXPECT_EQ(GetTextPixelSize(0.5f), 0);
}

// Markup errors at any place leave the frame empty, holding no renderer.
TEST_F(TextFrames, MarkupErrorsEmptyTheFrame) {
  Font* other = Font::Load(InputStream(kDejaVu));
  std::string other_handle = HandleText(other);
  delete other;
  const std::string errors[] = {
      Tag("Cff00"),            // four colour digits
      Tag("Cff00001"),         // seven
      Tag("Cff0000ff0"),       // ten
      Tag("C"),                // none
      Tag("X"),                // unknown command
      Tag("b"),                // commands are upper case
      Tag("/X"),               // clearing something that is not a flag
      Tag("/"),                // clearing nothing
      Tag("F"),                // no font handle
      Tag("F" + other_handle), // a font that is gone
      Tag("F123456789"),       // more than eight digits
      Tag("Fffffffff"),        // no such font
      Tag("J"),                // no number
      Tag("J1.2.3"),           // two dots
      Tag("S01"),              // leading zero
      Tag("S."),               // a dot alone
      Tag("C ff0000"),         // a blank inside a tag
      "\x01",                  // a tag left open
      "ab\x01" "Cff0000",      // at the end of the text
      "a\n\nb\x01" "B\n",      // a newline inside a tag
      "ok" + Tag("B") + Tag("Q") + "x",  // the second of two tags
  };
  for (bool soft : {false, true}) {
    for (const std::string& text : errors) {
      SCOPED_TRACE(testing::Message() << "soft returns " << soft << ", text " << ::testing::PrintToString(text));
      FancyTextFrame frame("good " + Tag("Cff0000") + "text", soft, 0.5f, style_);
      frame.UpdateSize(200, 200);
      ASSERT_EQ(frame.GetNumChildren(), 2);
      frame.SetText(text);
      frame.UpdateSize(200, 200);
      EXPECT_EQ(frame.GetWidth(), 0);
      EXPECT_EQ(frame.GetHeight(), 0);
      EXPECT_EQ(frame.GetNumChildren(), 0);
      EXPECT_TRUE(frame.GetRows().empty());
      EXPECT_EQ(font_->GetRendererCount(), 0);
    }
  }
}

TEST_F(TextFrames, WellFormedTagsParse) {
  const std::string good[] = {
      Tag("Cff0000"), Tag("C00ff0080"), Tag("BIU/B/I/U"), Tag("F" + HandleText(font_)), Tag("J0.5"), Tag("J1."),
      Tag("S.5"),     Tag("S0"),        Tag("B") + Tag("I"), "",                        "a" + Tag("S2"),
  };
  for (const std::string& text : good) {
    SCOPED_TRACE(::testing::PrintToString(text));
    FancyTextFrame frame(text, true, 0, style_);
    frame.UpdateSize(200, 200);
    EXPECT_EQ(frame.GetRows().size(), 1u);
  }
}

// Random texts: never a crash, the frame is either empty or one row per line with every run a child, an
// error exactly where an independent reading finds one, and every renderer reference given back.
TEST_F(TextFrames, RandomMarkupNeverBreaksTheFrame) {
  std::mt19937 rng(20261216);
  const std::string handle = HandleText(font_);
  auto is_font = [](uint32_t h) { return Font::FromHandle(h) != nullptr; };
  // Pixel size 0 without a window: one renderer per flag combination, kept so that atlases are not rebuilt.
  std::vector<TextRenderer*> held;
  for (int flags = 0; flags < 8; flags++) held.push_back(font_->AddRef(0, flags));
  int errors = 0;
  for (int i = 0; i < 20000; i++) {
    bool nul = i % 4 == 3;
    std::string text = markup_fuzz::RandomText(rng, 30, handle, nul);
    bool soft = i % 2 == 0;
    FancyTextFrame* frame = new FancyTextFrame(text, soft, 0.5f, style_);
    frame->UpdateSize(1 + i % 50, 100);
    frame->SetPosition(3, 4, 0, 0, 1000, 1000);
    bool empty = frame->GetRows().empty();
    if (empty) {
      errors++;
      ASSERT_EQ(frame->GetNumChildren(), 0);
      ASSERT_EQ(frame->GetWidth() + frame->GetHeight(), 0);
    } else {
      int runs = 0;
      for (const auto& row : frame->GetRows()) {
        ASSERT_FALSE(row.empty());
        runs += int(row.size());
      }
      ASSERT_EQ(runs, frame->GetNumChildren());
    }
    if (!nul) {
      ASSERT_EQ(empty, markup_fuzz::HasMarkupError(text, is_font)) << ::testing::PrintToString(text);
    }
    delete frame;
  }
  for (TextRenderer* renderer : held) {
    EXPECT_EQ(renderer->GetReferenceCount(), 1);
    renderer->Release();
  }
  EXPECT_EQ(font_->GetRendererCount(), 0);
  EXPECT_GT(errors, 1000);
  EXPECT_LT(errors, 19000);
}

}  // namespace
