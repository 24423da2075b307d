// Fuzz target for the text markup of FancyTextFrame: any bytes are laid out as marked-up text with the real
// metrics of DejaVu Sans (fonts-dejavu-core), word-wrapped to a width taken from the input. Without a window every
// size is the smallest pixel size, whose glyphs are still real, and nothing is drawn. The frame must be either empty
// (a markup error, exactly where an independent reading of the markup finds one) or one row per line with every
// run a child, and every renderer it took must be given back.
// Input: byte 0 the recommended width, byte 1 bit 0 soft returns and bits 1-2 the justification; then the text.
// Fonts 1 and 2 (Sans and Sans Bold) are live, so tags "F1" and "F2" name them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/MarkupFuzz.h"
#include "Vell/Font.h"
#include "Vell/Stream.h"
#include "Vell/VellFrameText.h"

namespace {

Font* gFonts[2];

void Check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "markup: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* const paths[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (int i = 0; i < 2; i++) {
    gFonts[i] = Font::Load(InputStream(paths[i]));
    if (!gFonts[i] || gFonts[i]->GetHandle() != uint32_t(i + 1)) {
      fprintf(stderr, "markup: cannot load %s as font %d (install fonts-dejavu-core)\n", paths[i], i + 1);
      exit(1);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const int width = data[0];
  const bool soft = data[1] & 1;
  const float justify = float((data[1] >> 1) & 3) / 2;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const TextStyle style(Color(1, 1, 1, 1), 0.05f, gFonts[0], 0);
  {
    FancyTextFrame frame(text, soft, justify, style);
    frame.UpdateSize(width, 100);
    frame.SetPosition(3, 4, 0, 0, 1000, 1000);
    const bool empty = frame.GetRows().empty();
    if (empty) {
      Check(frame.GetNumChildren() == 0 && frame.GetWidth() == 0 && frame.GetHeight() == 0,
            "an erroneous text left runs or a size");
    } else {
      int runs = 0;
      for (const auto& row : frame.GetRows()) {
        Check(!row.empty(), "a row without runs");
        runs += int(row.size());
      }
      Check(runs == frame.GetNumChildren(), "runs and children differ");
      Check(frame.GetWidth() >= 0 && frame.GetHeight() >= 0, "a negative size");
    }
    // A zero byte ends the text for the parser; the independent reading knows nothing of that.
    if (text.find('\0') == std::string::npos) {
      auto is_font = [](uint32_t handle) { return Font::FromHandle(handle) != nullptr; };
      Check(empty == markup_fuzz::HasMarkupError(text, is_font), "markup error where the reading finds none");
    }
  }
  for (Font* font : gFonts) Check(font->GetRendererCount() == 0, "a renderer was not given back");
  return 0;
}
