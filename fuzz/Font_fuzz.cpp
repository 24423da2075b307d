// Font_fuzz: feeds arbitrary bytes to the font loader and builds plain, bold and italic atlases from whatever
// loads; it must give null or a font, never crash, over-read or blow up the atlas. No GL context exists, so
// nothing is uploaded. Seeds in fuzz/corpus/Font/ are small subsets of DejaVu fonts (fonts-dejavu-core) and a
// bitmap-only BDF font.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Vell/Font.h"
#include "Vell/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  void* copy = malloc(size ? size : 1);
  if (size) memcpy(copy, data, size);
  Font* font = Font::Load(InputStream(new MemoryInputStreamController(copy, int(size), true)));
  if (!font) return 0;
  for (int flags : {0, kFontBold | kFontItalic | kFontUnderline}) {
    TextRenderer* renderer = font->AddRef(12, flags);
    volatile int width = renderer->GetTextWidth(std::string("Fuzz \x01\x7f\xe9", 9), true, true);
    (void)width;
    renderer->Release();
  }
  delete font;
  return 0;
}
