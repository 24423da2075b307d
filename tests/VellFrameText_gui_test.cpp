// Text frames drawing from their cached batch of glyph quads, in a real window (needs DISPLAY): the picture is
// the display lists' after a new text, a new size, a font change and a re-created window, and drawing the same
// thousand frames again allocates nothing and makes a bounded number of GL calls.
#include "Vell/VellFrameText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TextInWindow.h"
#include "Vell/OpenGl.h"
#include "Vell/Utils.h"

namespace {

using TextBatchInWindow = TextInWindow;

constexpr int kX = 12, kY = 30;

TEST_F(TextBatchInWindow, TheBatchFollowsTextSizeFontAndWindow) {
  FontFace* bold_face = FontFace::Load(InputStream(kDejaVuBold));
  ASSERT_NE(bold_face, nullptr);
  Font bold(bold_face, true);
  TextFrame frame("Score 10", white_);
  // The frame drawn from its batch must show what its renderer's display lists show for the same text.
  auto check = [&](const char* step, int builds) {
    SCOPED_TRACE(step);
    frame.UpdateSize(kWidth, kHeight);
    frame.SetPosition(kX, kY, 0, 0, kWidth - 1, kHeight - 1);
    BeginFrame();
    frame.GetRenderer()->Print(kX, kY, frame.GetText(), Color(1, 1, 1, 1));
    ReadBack();
    std::vector<unsigned char> expected = pixels_;
    BeginFrame();
    frame.Render();
    ReadBack();
    EXPECT_TRUE(pixels_ == expected);
    EXPECT_FALSE(Ink().Empty());
    EXPECT_EQ(frame.GetBatch().GetBuildCount(), builds);
  };
  check("first", 1);
  check("again", 1);
  frame.SetText("Score 11");
  check("new text", 2);
  frame.SetTextSize(2 * kSize);
  check("new size", 3);
  frame.SetColor(Color(1, 1, 1, 1));
  check("same colour", 3);

  // The window goes and comes back: the atlas is uploaded into the new context, the quads are kept.
  GetWindow()->Destroy();
  ASSERT_TRUE(GetWindow()->Create(kWidth, kHeight, false, WindowSettings()));
  check("re-created window", 3);

  // Marked-up text naming another font draws that font's glyphs.
  FancyTextFrame fancy(Format("\1F%x\1Score", font_->GetHandle()), false, 0, white_);
  std::vector<unsigned char> pictures[2];
  for (int i = 0; i < 2; i++) {
    Font* font = i == 0 ? font_ : &bold;
    fancy.SetText(Format("\1F%x\1Score", font->GetHandle()));
    fancy.UpdateSize(kWidth, kHeight);
    fancy.SetPosition(kX, kY, 0, 0, kWidth - 1, kHeight - 1);
    BeginFrame();
    TextRenderer* r = font->AddRef(GetTextPixelSize(kSize), 0);
    r->Print(kX, kY + fancy.GetRows()[0][0].y, "Score", Color(1, 1, 1, 1));
    r->Release();
    ReadBack();
    std::vector<unsigned char> expected = pixels_;
    BeginFrame();
    fancy.Render();
    ReadBack();
    EXPECT_TRUE(pixels_ == expected) << i;
    pictures[i] = pixels_;
  }
  EXPECT_FALSE(pictures[0] == pictures[1]);
  fancy.SetText("");
  fancy.UpdateSize(kWidth, kHeight);
}

TEST_F(TextBatchInWindow, AThousandSteadyFramesAllocateNothingAndMakeBoundedGlCalls) {
  constexpr int kFrames = 1000, kCallsPerText = 20;
  std::vector<TextFrame*> frames;
  for (int i = 0; i < kFrames; i++) frames.push_back(new TextFrame(Format("Player %d  score %05d", i, i * 37), white_));
  auto draw_all = [&] {
    BeginFrame();
    for (int i = 0; i < kFrames; i++) {
      frames[i]->SetPosition(i % 7 * 80, i % 43 * 11, 0, 0, kWidth - 1, kHeight - 1);
      frames[i]->UpdateSize(kWidth, kHeight);
      frames[i]->Render();
    }
  };
  draw_all();  // sizes, renderers and batches are made here
  draw_all();

  long allocations;
  int64_t calls = GetGlCallTotal(), draws = GetGlDrawTotal();
  {
    allocation_counter::Scope scope;
    for (int round = 0; round < 3; round++) draw_all();
    allocations = scope.Count();
  }
  calls = GetGlCallTotal() - calls;
  draws = GetGlDrawTotal() - draws;
  if (allocation_counter::kAvailable) {
    EXPECT_EQ(allocations, 0);
  }
  // Per frame: one draw call for each text, a bounded number of calls around it, no display lists.
  EXPECT_EQ(draws, 3 * kFrames);
  EXPECT_LE(calls, 3 * (kFrames * kCallsPerText + 20));
  EXPECT_EQ(frames[0]->GetRenderer()->GetDisplayListBase(), 0u);
  for (TextFrame* frame : frames) {
    EXPECT_EQ(frame->GetBatch().GetBuildCount(), 1);
    delete frame;
  }
}

}  // namespace
