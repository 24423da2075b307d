// Fonts with a real TrueType file (DejaVu Sans): loading and refusal, atlas layout, metrics and measuring,
// renderer and atlas sharing, the shadow and gradient variants, and printed text read back from a GL context,
// through the display lists and through a batch of glyph quads.
#include "Vell/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/GlTestWindow.h"
#include "Vell/Base.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/Stream.h"
#include "support/Fonts.h"

namespace {

class DeathTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DeathTestEnvironment);

const char* const kDejaVu = test_support::kDejaVuSans;

// Every line logged in this process, still echoed to stderr.
std::vector<std::string>& LoggedLines() {
  static auto* lines = new std::vector<std::string>;
  return *lines;
}
class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { LogToFunction([](const std::string& line) { LoggedLines().push_back(line); }, true); }
};
const auto* const gLogEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// A bitmap-only font (one 8 x 8 glyph): FreeType opens it, but it is not scalable.
const char kBdfFont[] =
    "STARTFONT 2.1\n"
    "FONT -test-box-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 0\n"
    "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
    "CHARS 1\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\n"
    "BITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\n"
    "ENDFONT\n";

std::vector<unsigned char> ReadFile(const char* path) {
  std::vector<unsigned char> bytes;
  FILE* file = fopen(path, "rb");
  if (!file) return bytes;
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  return bytes;
}

InputStream MemoryStream(const void* data, size_t length) {
  void* copy = malloc(length ? length : 1);
  if (length) memcpy(copy, data, length);
  return InputStream(new MemoryInputStreamController(copy, int(length), true));
}

Font* LoadDejaVu() {
  Font* font = Font::Load(InputStream(kDejaVu));
  EXPECT_NE(font, nullptr) << "install fonts-dejavu-core";
  return font;
}

int InkWidth(const FontBitmap* b, int c) { return b->GetX2(c) - b->GetX1(c) + 1; }
int InkHeight(const FontBitmap* b, int c) { return b->GetY2(c) - b->GetY1(c) + 1; }

int TallestGlyph(const FontBitmap* b) {
  int tallest = 0;
  for (int c = 0; c < kFontCharCount; c++)
    if (b->HasGlyph(c)) tallest = std::max(tallest, InkHeight(b, c));
  return tallest;
}

// The atlas byte at column x, row y of character c's ink.
int AtlasByte(const FontBitmap* b, int c, int x, int y) {
  const Image* image = b->GetImage();
  return image->GetPixels()[(b->GetAtlasY(c) + y) * image->GetInternalWidth() + b->GetAtlasX(c) + x];
}

// --- Loading ---

TEST(FontLoad, RefusesWhatIsNotAScalableFontFile) {
  std::vector<unsigned char> dejavu = ReadFile(kDejaVu);
  ASSERT_GT(dejavu.size(), 10000u);
  std::vector<unsigned char> corrupt = dejavu;
  for (size_t i = 0; i < 64; i++) corrupt[i] ^= 0x5a;  // the table directory
  std::vector<unsigned char> noise(4096);
  for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<unsigned char>(i * 131 + 7);

  EXPECT_EQ(Font::Load(InputStream("/no/such/font.ttf")), nullptr);
  EXPECT_EQ(Font::Load(MemoryStream("", 0)), nullptr);
  EXPECT_EQ(Font::Load(MemoryStream(noise.data(), noise.size())), nullptr);
  EXPECT_EQ(Font::Load(MemoryStream(corrupt.data(), corrupt.size())), nullptr);
  EXPECT_EQ(Font::Load(MemoryStream(dejavu.data(), 12)), nullptr);
  EXPECT_EQ(ShadowFont::Load(MemoryStream(noise.data(), noise.size()), 0.1f, 0.1f, 0.5f), nullptr);
  EXPECT_EQ(GradientFont::Load(MemoryStream(noise.data(), noise.size()), 1, 0, {}, {}), nullptr);
}

TEST(FontLoad, BitmapOnlyFontOpensInFreeTypeButIsRefused) {
  // Make sure the refusal comes from the scalability check, not from FreeType failing to read the fixture.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(kBdfFont), sizeof kBdfFont - 1, 0, &face), 0);
  EXPECT_FALSE(FT_IS_SCALABLE(face));
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  EXPECT_EQ(Font::Load(MemoryStream(kBdfFont, sizeof kBdfFont - 1)), nullptr);
  EXPECT_EQ(FontFace::Load(MemoryStream(kBdfFont, sizeof kBdfFont - 1)), nullptr);
}

TEST(FontLoad, TruncatedFilesGiveNullOrAFontThatStillBuildsAtlases) {
  std::vector<unsigned char> dejavu = ReadFile(kDejaVu);
  ASSERT_FALSE(dejavu.empty());
  for (size_t length : {size_t(100), size_t(1000), size_t(20000), dejavu.size() / 2, dejavu.size() - 1}) {
    Font* font = Font::Load(MemoryStream(dejavu.data(), length));
    if (!font) continue;
    TextRenderer* renderer = font->AddRef(12, kFontBold | kFontItalic);
    EXPECT_GE(renderer->GetTextWidth("Hello", true, true), 0) << length;
    renderer->Release();
    delete font;
  }
}

// The fuzzer's seeds and past findings (a glyph of zero width with rows, among them): each loads to null or
// to a font whose atlases build in every style.
TEST(FontLoad, FuzzCorpusInputsGiveNullOrAFontThatBuildsAtlases) {
  int fonts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZERBO_SOURCE_DIR "/fuzz/corpus/Font")) {
    std::vector<unsigned char> bytes = ReadFile(entry.path().c_str());
    Font* font = Font::Load(MemoryStream(bytes.data(), bytes.size()));
    if (!font) continue;
    ++fonts;
    for (int flags : {0, kFontBold | kFontItalic | kFontUnderline}) {
      TextRenderer* renderer = font->AddRef(12, flags);
      EXPECT_GE(renderer->GetTextWidth("Fuzz \x01\x7f", true, true), 0) << entry.path();
      renderer->Release();
    }
    delete font;
  }
  EXPECT_GE(fonts, 4);
}

TEST(FontLoad, TheLibraryReleaseWaitsForOpenFacesAndALaterLoadStartsItAgain) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  ShutDownFontLibrary();
  // The open face keeps working until it closes.
  TextRenderer* renderer = font->AddRef(10, 0);
  EXPECT_GT(renderer->GetBitmap()->GetAdvance('W'), 0);
  renderer->Release();
  delete font;

  Font* again = LoadDejaVu();
  ASSERT_NE(again, nullptr);
  ShutDownFontLibrary();
  ShutDownFontLibrary();
  delete again;
  ShutDownFontLibrary();
  Font* third = LoadDejaVu();
  delete third;
}

// --- Atlas ---

TEST(FontAtlas, SmallFontStartsAt64AndShrinksInHeightLargeFontGrows) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  struct Case {
    int size, flags;
  } cases[] = {{4, 0}, {8, 0}, {12, 0}, {12, kFontBold | kFontItalic}, {100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " flags " << c.flags);
    TextRenderer* renderer = font->AddRef(c.size, c.flags);
    const FontBitmap* b = renderer->GetBitmap();
    int w = b->GetAtlasWidth(), h = b->GetAtlasHeight();
    EXPECT_GE(w, 64);
    EXPECT_EQ(w & (w - 1), 0);
    EXPECT_EQ(h & (h - 1), 0);
    EXPECT_TRUE(h == w || h == w / 2 || h == w / 4) << w << " x " << h;
    EXPECT_EQ(b->GetImage()->GetBpp(), 8);
    EXPECT_EQ(b->GetImage()->GetInternalWidth(), w);
    EXPECT_EQ(b->GetImage()->GetInternalHeight(), h);
    // Every printable character has a glyph inside the atlas, and no two overlap.
    int used_height = 0;
    for (int ch = 0; ch < kFontCharCount; ch++) {
      if (ch >= 32) {
        EXPECT_TRUE(b->HasGlyph(ch)) << ch;
      }
      if (!b->HasGlyph(ch)) continue;
      EXPECT_GE(b->GetAtlasX(ch), 0);
      EXPECT_LE(b->GetAtlasX(ch) + InkWidth(b, ch), w) << ch;
      EXPECT_LE(b->GetAtlasY(ch) + InkHeight(b, ch), h) << ch;
      used_height = std::max(used_height, b->GetAtlasY(ch) + InkHeight(b, ch));
      for (int other = 0; other < ch; other++) {
        if (!b->HasGlyph(other) || InkWidth(b, ch) == 0 || InkHeight(b, ch) == 0) continue;
        bool apart = b->GetAtlasX(ch) >= b->GetAtlasX(other) + InkWidth(b, other) ||
                     b->GetAtlasX(other) >= b->GetAtlasX(ch) + InkWidth(b, ch) ||
                     b->GetAtlasY(ch) >= b->GetAtlasY(other) + InkHeight(b, other) ||
                     b->GetAtlasY(other) >= b->GetAtlasY(ch) + InkHeight(b, ch);
        EXPECT_TRUE(apart) << ch << " overlaps " << other;
      }
    }
    // It would have shrunk further if the glyphs fitted into half the height.
    EXPECT_GT(used_height, h / 2);
    if (c.size == 4) {
      EXPECT_EQ(w, 64);
      EXPECT_EQ(h, 32);
    }
    if (c.size == 100) {
      EXPECT_GE(w, 1024);
    }
    renderer->Release();
  }
  delete font;
}

TEST(FontAtlas, SpaceHasAnEmptyInkBoxButItsAdvanceAndMetricsBoundTheGlyphs) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  TextRenderer* renderer = font->AddRef(12, 0);
  const FontBitmap* b = renderer->GetBitmap();
  EXPECT_TRUE(b->HasGlyph(' '));
  EXPECT_EQ(InkWidth(b, ' '), 0);
  EXPECT_EQ(InkHeight(b, ' '), 0);
  EXPECT_GT(b->GetAdvance(' '), 0);
  EXPECT_EQ(renderer->GetCharWidth(' ', false, false), b->GetAdvance(' '));

  EXPECT_EQ(b->GetAscent(), 12);  // DejaVu's tallest ASCII ink at this size
  int tallest_ascent = 0, deepest = 0;
  for (int c = 0; c < kFontCharCount; c++) {
    if (!b->HasGlyph(c)) continue;
    tallest_ascent = std::max(tallest_ascent, -b->GetY1(c));
    deepest = std::max(deepest, b->GetY2(c));
  }
  EXPECT_EQ(b->GetAscent(), tallest_ascent);
  EXPECT_EQ(b->GetDescent(), deepest);
  EXPECT_EQ(b->GetUnderlinePosition(), b->GetDescent() / 3);
  EXPECT_EQ(b->GetUnderlineHeight(), std::max(b->GetDescent() / 2 - b->GetDescent() / 3, 1));
  EXPECT_EQ(renderer->GetAscent(), b->GetAscent());
  EXPECT_EQ(renderer->GetDescent(), b->GetDescent());
  // Glyph ink sits above the baseline with negative y; 'g' descends below it.
  EXPECT_LT(b->GetY1('H'), 0);
  EXPECT_EQ(b->GetY2('H'), -1);
  EXPECT_GT(b->GetY2('g'), 0);
  renderer->Release();
  delete font;
}

TEST(FontAtlas, BoldSmearsEveryRowByAThicknessThatGrowsEveryThirtyPixels) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  bool saw_one = false, saw_two = false;
  for (int size = 20; size <= 28; size++) {
    SCOPED_TRACE(size);
    TextRenderer* plain = font->AddRef(size, 0);
    TextRenderer* bold = font->AddRef(size, kFontBold);
    const FontBitmap* p = plain->GetBitmap();
    const FontBitmap* b = bold->GetBitmap();
    int tallest = TallestGlyph(p);
    int e = (tallest - 1) / 30 + 1;
    saw_one |= tallest == 30 && e == 1;
    saw_two |= tallest == 31 && e == 2;
    EXPECT_EQ(TallestGlyph(b), tallest);
    for (int c : {' ', 'l', 'W', 'g'}) {
      EXPECT_EQ(b->GetAdvance(c), p->GetAdvance(c) + e) << char(c);
      EXPECT_EQ(b->GetX1(c), p->GetX1(c)) << char(c);
      EXPECT_EQ(b->GetX2(c), p->GetX2(c) + e) << char(c);
    }
    // Each bold byte is the capped sum of the plain bytes from e columns to its left up to itself.
    int w = InkWidth(p, 'W');
    for (int y = 0; y < InkHeight(p, 'W'); y++)
      for (int x = 0; x < w + e; x++) {
        int sum = 0;
        for (int j = std::max(0, x - e); j <= std::min(x, w - 1); j++) sum += AtlasByte(p, 'W', j, y);
        ASSERT_EQ(AtlasByte(b, 'W', x, y), std::min(sum, 255)) << x << "," << y;
      }
    bold->Release();
    plain->Release();
  }
  EXPECT_TRUE(saw_one && saw_two) << "the sizes tried did not reach glyphs 30 and 31 pixels tall";
  delete font;
}

TEST(FontAtlas, ItalicShearsTheInkToTheRightByThreeTenthsOfItsHeight) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  TextRenderer* plain = font->AddRef(40, 0);
  TextRenderer* italic = font->AddRef(40, kFontItalic);
  const FontBitmap* p = plain->GetBitmap();
  const FontBitmap* i = italic->GetBitmap();
  for (int c : {'l', 'I', 'H'}) {
    int grow = InkWidth(i, c) - InkWidth(p, c);
    int expected = int(0.3 * InkHeight(p, c));
    EXPECT_NEAR(grow, expected, 2) << char(c);
    EXPECT_EQ(i->GetAdvance(c), p->GetAdvance(c)) << char(c);
  }
  italic->Release();
  plain->Release();
  delete font;
}

// --- Measuring ---

TEST(FontMeasure, TextWidthCountsFirstAndLastInkOnlyWhenAsked) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  TextRenderer* r = font->AddRef(12, 0);
  const FontBitmap* b = r->GetBitmap();
  // 'A' reaches past its advance; 'n' does not, and its ink starts right of the pen.
  ASSERT_GT(b->GetX2('A') + 1, b->GetAdvance('A'));
  ASSERT_LE(b->GetX2('n') + 1, b->GetAdvance('n'));
  ASSERT_GT(b->GetX1('n'), 0);

  struct Case {
    std::string text;
    bool first, last;
    int expected;
  } cases[] = {
      {"", true, true, 0},
      {"n", true, true, b->GetAdvance('n') - b->GetX1('n')},
      {"A", true, true, b->GetX2('A') + 1 - b->GetX1('A')},
      {"A", false, false, b->GetAdvance('A')},
      {"A", false, true, b->GetX2('A') + 1},
      {"A", true, false, b->GetAdvance('A') - b->GetX1('A')},
      {"AnA", false, false, 2 * b->GetAdvance('A') + b->GetAdvance('n')},
      {"AnA", true, true, b->GetAdvance('A') - b->GetX1('A') + b->GetAdvance('n') + b->GetX2('A') + 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(r->GetTextWidth(c.text, c.first, c.last), c.expected) << c.text << " " << c.first << c.last;
  r->Release();
  delete font;
}

TEST(FontMeasure, BytesFrom128UpHaveNoWidthAndAreSkippedAsFirstOrLast) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  TextRenderer* r = font->AddRef(12, 0);
  for (int c = 128; c < 256; c++) EXPECT_EQ(r->GetCharWidth(char(c), true, true), 0) << c;
  EXPECT_EQ(r->GetTextWidth("\xe9\xff", true, true), 0);
  EXPECT_EQ(r->GetTextWidth("\xe9" "fo\x80" "f\xff", true, true), r->GetTextWidth("fof", true, true));
  EXPECT_EQ(r->GetTextWidth(std::string("A\0B", 3), false, false),
            r->GetTextWidth("AB", false, false) + r->GetBitmap()->GetAdvance(0));
  r->Release();
  delete font;
}

// --- Sharing ---

TEST(FontSharing, RenderersAndAtlasesAreSharedByKeyAndFreedWithTheLastReference) {
  Font* font = LoadDejaVu();
  ASSERT_NE(font, nullptr);
  FontFace* face = font->GetFace();
  TextRenderer* a = font->AddRef(14, 0);
  TextRenderer* again = font->AddRef(14, 0);
  TextRenderer* underlined = font->AddRef(14, kFontUnderline);
  TextRenderer* bold = font->AddRef(14, kFontBold);
  TextRenderer* bigger = font->AddRef(15, 0);
  EXPECT_EQ(a, again);
  EXPECT_EQ(a->GetReferenceCount(), 2);
  EXPECT_NE(underlined, a);
  EXPECT_EQ(underlined->GetBitmap(), a->GetBitmap());  // underlining does not change the glyphs
  EXPECT_EQ(a->GetBitmap()->GetReferenceCount(), 2);
  EXPECT_NE(bold->GetBitmap(), a->GetBitmap());
  EXPECT_NE(bigger->GetBitmap(), a->GetBitmap());
  EXPECT_EQ(font->GetRendererCount(), 4);
  EXPECT_EQ(face->GetBitmapCount(), 3);

  a->Release();
  EXPECT_EQ(font->GetRendererCount(), 4);
  a->Release();
  EXPECT_EQ(font->GetRendererCount(), 3);
  EXPECT_EQ(face->GetBitmapCount(), 3);  // the underlined renderer still holds the atlas
  EXPECT_EQ(underlined->GetBitmap()->GetReferenceCount(), 1);
  underlined->Release();
  EXPECT_EQ(face->GetBitmapCount(), 2);
  bold->Release();
  bigger->Release();
  EXPECT_EQ(font->GetRendererCount(), 0);
  EXPECT_EQ(face->GetBitmapCount(), 0);

  // Two fonts on one face share its atlases too.
  GradientFont gradient(face, 1, 0.5f);
  TextRenderer* plain = font->AddRef(14, 0);
  TextRenderer* shaded = gradient.AddRef(14, 0);
  EXPECT_NE(plain, shaded);
  EXPECT_EQ(plain->GetBitmap(), shaded->GetBitmap());
  shaded->Release();
  plain->Release();
  delete font;
}

// --- Shadow and gradient metrics ---

TEST(ShadowFontMetrics, OffsetsAreAtLeastOnePixelAwayAndWidenTheInkBox) {
  struct Case {
    int ascent;
    float ratio;
    int expected;
  } cases[] = {{12, 0.1f, 2}, {12, -0.1f, -2}, {12, 0, 1}, {10, 0.25f, 3}, {10, -0.25f, -3}};
  for (const Case& c : cases) EXPECT_EQ(ShadowFont::GetShadowOffset(c.ascent, c.ratio), c.expected) << c.ratio;

  ShadowFont* font = ShadowFont::Load(InputStream(kDejaVu), 0.1f, -0.1f, 0.5f);
  ASSERT_NE(font, nullptr);
  TextRenderer* r = font->AddRef(12, 0);
  const FontBitmap* b = r->GetBitmap();
  ASSERT_EQ(b->GetAscent(), 12);
  EXPECT_EQ(font->GetCharX1(b, 'A'), b->GetX1('A'));
  EXPECT_EQ(font->GetCharX2(b, 'A'), b->GetX2('A') + 2);
  EXPECT_EQ(font->GetCharAdvance(b, 'A'), b->GetAdvance('A'));
  EXPECT_EQ(r->GetAscent(), 14);
  EXPECT_EQ(r->GetDescent(), b->GetDescent());
  r->Release();
  delete font;

  ShadowFont* left = ShadowFont::Load(InputStream(kDejaVu), -0.1f, 0.1f, 0.5f);
  ASSERT_NE(left, nullptr);
  r = left->AddRef(12, 0);
  b = r->GetBitmap();
  EXPECT_EQ(left->GetCharX1(b, 'A'), b->GetX1('A') - 2);
  EXPECT_EQ(left->GetCharX2(b, 'A'), b->GetX2('A'));
  EXPECT_EQ(r->GetAscent(), 12);
  EXPECT_EQ(r->GetDescent(), b->GetDescent() + 2);
  r->Release();
  delete left;
}

struct SampleCase {
  std::vector<float> mid_pos, mid_brightness;
  int ascent, descent, top, bottom;
  std::vector<GradientFont::Sample> expected;
};

TEST(GradientFontSamples, StartAtTheTopEndAtTheBottomAndInterpolateBetweenStops) {
  const SampleCase cases[] = {
      // Spanning the whole font: just the two end stops.
      {{}, {}, 12, 3, -12, 3, {{-12, 1}, {3, 0.5f}}},
      // Entirely between the two stops: both ends interpolated.
      {{}, {}, 10, 10, -5, 5, {{-5, 0.875f}, {5, 0.625f}}},
      // A middle stop inside the span; 0.5 of a descent of 5 truncates to row 2.
      {{0.5f}, {0}, 10, 5, -10, 5, {{-10, 1}, {2, 0}, {5, 0.5f}}},
      // A middle stop above the span only shapes the interpolation.
      {{-0.5f}, {0}, 10, 10, -2, 4, {{-2, 0.1f}, {4, 0.3f}}},
      // One row: the same stop closes the top and the bottom.
      {{}, {}, 10, 10, 3, 3, {{3, 0.675f}, {3, 0.675f}}},
  };
  for (const SampleCase& c : cases) {
    GradientFont font(nullptr, 1, 0.5f, c.mid_pos, c.mid_brightness);
    std::vector<GradientFont::Sample> samples = font.GetSamples(c.ascent, c.descent, c.top, c.bottom);
    SCOPED_TRACE(::testing::Message() << c.top << ".." << c.bottom);
    ASSERT_EQ(samples.size(), c.expected.size());
    for (size_t i = 0; i < samples.size(); i++) {
      EXPECT_EQ(samples[i].row, c.expected[i].row) << i;
      EXPECT_NEAR(samples[i].brightness, c.expected[i].brightness, 1e-5) << i;
    }
  }
}

TEST(GradientFontStops, MiddleStopsAreCheckedForOrderRangeAndLength) {
  GradientFont ordered(nullptr, 1, 0, {-0.5f, 0.5f}, {0.2f, 0.8f});
  EXPECT_EQ(ordered.GetPositions(), (std::vector<float>{-1, -0.5f, 0.5f, 1}));
  EXPECT_EQ(ordered.GetBrightnesses(), (std::vector<float>{1, 0.2f, 0.8f, 0}));
  GradientFont one(nullptr, 1, 0, 0.25f, 0.3f);
  EXPECT_EQ(one.GetPositions(), (std::vector<float>{-1, 0.25f, 1}));

  auto make = [](std::vector<float> pos, std::vector<float> brightness) {
    dup2(2, 1);
    GradientFont font(nullptr, 1, 0, pos, brightness);
  };
  EXPECT_EXIT(make({0.5f, -0.5f}, {0, 0}), ::testing::ExitedWithCode(255), "mid_pos\\[i - 1\\]");
  EXPECT_EXIT(make({0.5f, 0.5f}, {0, 0}), ::testing::ExitedWithCode(255), "mid_pos\\[i - 1\\]");
  EXPECT_EXIT(make({1.0f}, {0}), ::testing::ExitedWithCode(255), "mid_pos\\[i\\] < 1");
  EXPECT_EXIT(make({-1.0f}, {0}), ::testing::ExitedWithCode(255), "mid_pos\\[i\\] > -1");
  EXPECT_EXIT(make({0}, {}), ::testing::ExitedWithCode(255),
              "Font\\.cpp:\n\nmid_pos\\.size\\(\\) == mid_brightness\\.size\\(\\)\\.");
}

// --- Programming errors ---

TEST(FontDeathTest, ReleasesAndDestructionCheckTheirReferences) {
  auto expect_death = [](void (*body)(), const char* pattern) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          body();
        },
        ::testing::ExitedWithCode(255), pattern);
  };
  expect_death(
      [] {
        Font* font = Font::Load(InputStream(kDejaVu));
        font->AddRef(10, 0);
        delete font;
      },
      "Font\\.cpp:\n\nrend_map->size\\(\\) == 0\\.");
  expect_death(
      [] {
        FontFace* face = FontFace::Load(InputStream(kDejaVu));
        face->AddRef(10, 0);
        delete face;
      },
      "Font\\.cpp:\n\nbm_map->size\\(\\) == 0\\.");
  expect_death(
      [] {
        Font* font = Font::Load(InputStream(kDejaVu));
        font->AddRef(10, 0);
        font->Release(10, kFontUnderline);
      },
      "Font\\.cpp:\n\nrend_map->count\\(key\\) > 0\\.");
  expect_death(
      [] {
        FontFace* face = FontFace::Load(InputStream(kDejaVu));
        face->Release(10, 0);
      },
      "Font\\.cpp:\n\nbm_map->count\\(key\\) > 0\\.");
  expect_death(
      [] {
        Font* font = Font::Load(InputStream(kDejaVu));
        font->AddRef(10, 0)->Print(0, 0, "no window", Color());
      },
      "OpenGl\\.cpp:\n\ntexture->gl_id_\\.");
}

// --- Printing ---

class FontPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Create(200, 80);
    font = LoadDejaVu();
  }
  void TearDown() override { delete font; }

  // The lit pixels' bounding box; left > right when nothing is lit.
  void LitBox(int* left, int* top, int* right, int* bottom) {
    *left = *top = 1 << 20;
    *right = *bottom = -1;
    for (int y = 0; y < window.Height(); y++)
      for (int x = 0; x < window.Width(); x++)
        if (window.Lit(x, y)) {
          *left = std::min(*left, x);
          *right = std::max(*right, x);
          *top = std::min(*top, y);
          *bottom = std::max(*bottom, y);
        }
  }

  GlTestWindow window;
  Font* font = nullptr;
};

TEST_F(FontPrintTest, GlyphPixelsAreTheAtlasBytesAtThePenPositions) {
  TextRenderer* r = font->AddRef(12, 0);
  const FontBitmap* b = r->GetBitmap();
  const int x = 20, y = 30;
  r->Print(x, y, "Hi", Color(1, 1, 1, 1));
  window.ReadBack();
  // White on black with alpha blending: every pixel shows its atlas byte.
  int baseline = y + r->GetAscent();
  int pen = x - b->GetX1('H');
  std::vector<std::vector<int>> expected(window.Height(), std::vector<int>(window.Width(), 0));
  for (int c : {'H', 'i'}) {
    for (int gy = 0; gy < InkHeight(b, c); gy++)
      for (int gx = 0; gx < InkWidth(b, c); gx++)
        expected[baseline + b->GetY1(c) + gy][pen + b->GetX1(c) + gx] += AtlasByte(b, c, gx, gy);
    pen += b->GetAdvance(c);
  }
  for (int py = 0; py < window.Height(); py++)
    for (int px = 0; px < window.Width(); px++)
      ASSERT_NEAR(window.At(px, py), std::min(expected[py][px], 255), 1) << px << "," << py;
  int left, top, right, bottom;
  LitBox(&left, &top, &right, &bottom);
  EXPECT_EQ(left, x);  // the first ink column is at x
  EXPECT_EQ(top, baseline + std::min(b->GetY1('H'), b->GetY1('i')));
  r->Release();
}

TEST_F(FontPrintTest, UnderlineSpansTheMeasuredWidthBelowTheBaseline) {
  TextRenderer* r = font->AddRef(24, kFontUnderline);
  const FontBitmap* b = r->GetBitmap();
  const int x = 10, y = 5;
  const std::string text = "a_b";
  r->Print(x, y, text, Color(1, 1, 1, 1));
  window.ReadBack();
  // The underline starts at the pen, the first character's ink x1 left of x, and runs the measured width.
  int width = r->GetTextWidth(text, true, true);
  int start = x - b->GetX1('a');
  int first = y + r->GetAscent() + b->GetUnderlinePosition();
  for (int row = first; row < first + b->GetUnderlineHeight(); row++) {
    EXPECT_EQ(window.At(start - 1, row), 0);
    for (int col = start; col < start + width; col++) ASSERT_EQ(window.At(col, row), 255) << col << "," << row;
  }
  EXPECT_EQ(window.At(start, first - 1), 0);
  EXPECT_EQ(window.At(start, first + b->GetUnderlineHeight()), 0);
  r->Release();
}

TEST_F(FontPrintTest, PrintLeavesFogAsItFoundItAndTexturingOff) {
  TextRenderer* r = font->AddRef(12, 0);
  // Fog enabled with settings of its own comes back unchanged.
  const GLfloat colour[4] = {0.25f, 0.5f, 0.75f, 1};
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, colour);
  glFogf(GL_FOG_START, 2);
  glFogf(GL_FOG_END, 7);
  glFogi(GL_FOG_MODE, GL_EXP2);
  r->Print(5, 5, "fog", Color(1, 1, 1, 1));
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLfloat got_colour[4], start, end;
  GLint mode;
  glGetFloatv(GL_FOG_COLOR, got_colour);
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetIntegerv(GL_FOG_MODE, &mode);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(got_colour[i], colour[i]);
  EXPECT_FLOAT_EQ(start, 2);
  EXPECT_FLOAT_EQ(end, 7);
  EXPECT_EQ(mode, GL_EXP2);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // And the scene's fog did not darken the text.
  window.ReadBack();
  int brightest = 0;
  for (int y = 0; y < window.Height(); y++)
    for (int x = 0; x < window.Width(); x++) brightest = std::max(brightest, window.At(x, y));
  EXPECT_EQ(brightest, 255);

  glDisable(GL_FOG);
  r->Print(5, 5, "fog", Color(1, 1, 1, 1));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  r->Release();
}

TEST_F(FontPrintTest, HighBytesDrawNothingAndEmptyTextLeavesStateAlone) {
  TextRenderer* r = font->AddRef(12, 0);
  r->Print(10, 10, "\xe9\x80\xff", Color(1, 1, 1, 1));
  r->Print(10, 10, "", Color(1, 1, 1, 1));
  window.ReadBack();
  int left, top, right, bottom;
  LitBox(&left, &top, &right, &bottom);
  EXPECT_GT(left, right) << "something was drawn";

  r->Print(10, 10, "A\xe9" "b", Color(1, 1, 1, 1));
  window.ReadBack();
  std::vector<int> mixed;
  for (int y = 0; y < window.Height(); y++)
    for (int x = 0; x < window.Width(); x++) mixed.push_back(window.At(x, y));
  window.BeginFrame();
  r->Print(10, 10, "Ab", Color(1, 1, 1, 1));
  window.ReadBack();
  std::vector<int> plain;
  for (int y = 0; y < window.Height(); y++)
    for (int x = 0; x < window.Width(); x++) plain.push_back(window.At(x, y));
  EXPECT_EQ(mixed, plain);
  r->Release();
}

TEST_F(FontPrintTest, TextPrintsAgainAfterTheWindowIsRecreatedAndReleaseFreesItsGlNames) {
  TextRenderer* r = font->AddRef(16, 0);
  r->Print(10, 10, "Re", Color(1, 1, 1, 1));
  window.ReadBack();
  std::vector<int> before;
  for (int y = 0; y < window.Height(); y++)
    for (int x = 0; x < window.Width(); x++) before.push_back(window.At(x, y));
  EXPECT_NE(r->GetDisplayListBase(), 0u);

  window.Recreate();
  EXPECT_EQ(r->GetDisplayListBase(), 0u);
  r->Print(10, 10, "Re", Color(1, 1, 1, 1));
  window.ReadBack();
  std::vector<int> after;
  for (int y = 0; y < window.Height(); y++)
    for (int x = 0; x < window.Width(); x++) after.push_back(window.At(x, y));
  EXPECT_EQ(after, before);

  GLuint base = r->GetDisplayListBase();
  GLuint texture = r->GetBitmap()->GetTexture()->GetGlId();
  EXPECT_TRUE(glIsList(base));
  EXPECT_TRUE(glIsTexture(texture));
  r->Release();
  EXPECT_FALSE(glIsList(base));
  EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(FontPrintTest, ShadowIsDrawnAtItsOffsetDarkenedToItsBrightness) {
  ShadowFont* shadow = ShadowFont::Load(InputStream(kDejaVu), 0.1f, 0.1f, 0.5f);
  ASSERT_NE(shadow, nullptr);
  TextRenderer* r = shadow->AddRef(24, 0);
  const FontBitmap* b = r->GetBitmap();
  const int x = 20, y = 20;
  const int dx = ShadowFont::GetShadowOffset(b->GetAscent(), 0.1f), dy = dx;
  ASSERT_EQ(dx, 3);  // 24 * 0.1 + 1, truncated
  r->Print(x, y, "l", Color(1, 1, 1, 1));
  window.ReadBack();
  int baseline = y + r->GetAscent();
  int ink_left = x - shadow->GetCharX1(b, 'l') + b->GetX1('l');
  // Right of the glyph and below it only the shadow shows, at half the glyph's brightness.
  int w = InkWidth(b, 'l'), h = InkHeight(b, 'l');
  for (int gy = 0; gy < h; gy++)
    for (int gx = std::max(0, w - dx); gx < w; gx++) {
      int px = ink_left + gx + dx, py = baseline + b->GetY1('l') + gy + dy;
      EXPECT_NEAR(window.At(px, py), AtlasByte(b, 'l', gx, gy) / 2, 3) << gx << "," << gy;
    }
  // The glyph itself stays at full brightness where its ink is solid.
  int solid = 0;
  for (int gy = 0; gy < h; gy++)
    for (int gx = 0; gx < w; gx++)
      if (AtlasByte(b, 'l', gx, gy) == 255) {
        EXPECT_EQ(window.At(ink_left + gx, baseline + b->GetY1('l') + gy), 255);
        solid++;
      }
  EXPECT_GT(solid, 0);
  r->Release();
  delete shadow;
}

TEST_F(FontPrintTest, ShadowUnderlineIsOnePixelHighLikeThePlainOne) {
  ShadowFont* shadow = ShadowFont::Load(InputStream(kDejaVu), 0, 0.1f, 0.5f);
  ASSERT_NE(shadow, nullptr);
  TextRenderer* r = shadow->AddRef(12, kFontUnderline);
  const FontBitmap* b = r->GetBitmap();
  ASSERT_EQ(b->GetUnderlineHeight(), 1);
  r->Print(10, 10, "ab", Color(1, 1, 1, 1));
  window.ReadBack();
  int row = 10 + r->GetAscent() + b->GetUnderlinePosition();
  int dy = ShadowFont::GetShadowOffset(b->GetAscent(), 0.1f);
  ASSERT_EQ(ShadowFont::GetShadowOffset(b->GetAscent(), 0), 1);
  // One column past the plain underline only its shadow shows, one pixel high at half brightness.
  int column = 10 - shadow->GetCharX1(b, 'a') + r->GetTextWidth("ab", true, true);
  EXPECT_EQ(window.At(column - 1, row), 255);
  EXPECT_EQ(window.At(column, row), 0);
  EXPECT_NEAR(window.At(column, row + dy), 128, 3);
  EXPECT_EQ(window.At(column, row + dy - 1), 0);
  EXPECT_EQ(window.At(column, row + dy + 1), 0);
  r->Release();
  delete shadow;
}

TEST_F(FontPrintTest, GradientShadesTheGlyphFromTopToBottom) {
  GradientFont gradient(font->GetFace(), 1, 0.2f);
  TextRenderer* r = gradient.AddRef(24, 0);
  const FontBitmap* b = r->GetBitmap();
  const int x = 10, y = 10;
  r->Print(x, y, "I", Color(1, 1, 1, 1));
  window.ReadBack();
  int baseline = y + b->GetAscent();
  int y1 = b->GetY1('I'), y2 = b->GetY2('I');
  std::vector<GradientFont::Sample> s = gradient.GetSamples(b->GetAscent(), b->GetDescent(), y1, y2);
  ASSERT_EQ(s.size(), 2u);
  // Brightness runs linearly from the first sample at the ink's top edge to the last at its bottom edge.
  int column = x + InkWidth(b, 'I') / 2;
  ASSERT_EQ(AtlasByte(b, 'I', InkWidth(b, 'I') / 2, 0), 255);
  for (int row = y1; row <= y2; row++) {
    float t = (row + 0.5f - y1) / float(y2 + 1 - y1);
    float brightness = s[0].brightness + t * (s[1].brightness - s[0].brightness);
    EXPECT_NEAR(window.At(column, baseline + row), 255 * brightness, 6) << row;
  }
  r->Release();
}

// The largest text size: its atlas would pass the GL's largest texture side and the memory limit, so it is
// rasterised at a fraction of the size, within both, with an error logged; its metrics stay those of the size,
// and its glyphs, magnified, cover the pixels the same glyphs of a size that fits cover at the same scale. Memory
// stays bounded (the whole atlas at full size took some 800 MB for one style, and GL scaled it down again).
TEST_F(FontPrintTest, AnAtlasPastTheTextureOrMemoryLimitIsRasterisedSmallerAndDrawnAtItsSize) {
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  ASSERT_GT(max_side, 0);
  ASSERT_EQ(GetMaxTextureSize(), max_side);
  rusage before;
  getrusage(RUSAGE_SELF, &before);
  LoggedLines().clear();
  const int kBig = 2048, kFits = 256, kRatio = kBig / kFits;
  for (int flags : {0, kFontBold | kFontItalic}) {
    SCOPED_TRACE(::testing::Message() << "flags " << flags);
    TextRenderer* big = font->AddRef(kBig, flags);
    TextRenderer* fits = font->AddRef(kFits, flags);
    const FontBitmap* b = big->GetBitmap();
    const FontBitmap* f = fits->GetBitmap();
    EXPECT_EQ(f->GetShrink(), 1);
    EXPECT_GE(b->GetShrink(), 2);
    EXPECT_LE(b->GetAtlasWidth(), max_side);
    EXPECT_LE(b->GetAtlasHeight(), max_side);
    EXPECT_LE(long(b->GetAtlasWidth()) * b->GetAtlasHeight(), kMaxFontAtlasBytes);
    // Every printable character keeps its glyph, and the metrics scale with the size.
    for (int c = 33; c < 127; c++) {
      ASSERT_TRUE(b->HasGlyph(c)) << c;
      EXPECT_EQ(InkWidth(b, c) % b->GetShrink(), 0) << c;
      EXPECT_NEAR(InkHeight(b, c), kRatio * InkHeight(f, c), 2 * kRatio + b->GetShrink()) << c;
      if (flags == 0) {
        EXPECT_NEAR(b->GetAdvance(c), kRatio * f->GetAdvance(c), kRatio) << c;
      }
    }
    EXPECT_NEAR(big->GetAscent(), kRatio * fits->GetAscent(), 2 * kRatio + b->GetShrink());

    // Drawn at 1/32 and 1/4, both show the glyphs at the same place and size.
    auto lit_box = [&](TextRenderer* r, float scale, int box[4]) {
      window.BeginFrame();
      glScalef(scale, scale, 1);
      r->Print(0, 0, "Hg", Color(1, 1, 1, 1));
      window.ReadBack();
      LitBox(&box[0], &box[1], &box[2], &box[3]);
    };
    int big_box[4], fits_box[4];
    lit_box(big, 1.0f / (4 * kRatio), big_box);
    lit_box(fits, 1.0f / 4, fits_box);
    ASSERT_LT(fits_box[0], fits_box[2]);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(big_box[i], fits_box[i], 2) << i;
    big->Release();
    fits->Release();
  }
  int logged = 0;
  for (const std::string& line : LoggedLines())
    if (line.find("font: the glyph atlas of size 2048") != std::string::npos &&
        line.find("rasterised at 1/") != std::string::npos)
      logged++;
  EXPECT_EQ(logged, 2);
  rusage after;
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 600L << 10) << "kB";
}

// --- Batches ---

class FontBatchTest : public FontPrintTest {
 protected:
  std::vector<int> Pixels() {
    window.ReadBack();
    std::vector<int> pixels;
    for (int y = 0; y < window.Height(); y++)
      for (int x = 0; x < window.Width(); x++)
        for (int channel = 0; channel < 3; channel++) pixels.push_back(window.At(x, y, channel));
    return pixels;
  }
  // The text through the display lists, then through a batch on a cleared frame: both pictures.
  void BothWays(TextRenderer* r, const std::string& text, std::vector<int>* lists, std::vector<int>* batched) {
    window.BeginFrame();
    r->Print(7, 9, text, Color(1, 0.8f, 0.6f, 0.9f));
    *lists = Pixels();
    window.BeginFrame();
    TextBatch batch;
    r->Print(7, 9, text, Color(1, 0.8f, 0.6f, 0.9f), &batch);
    *batched = Pixels();
  }
};

TEST_F(FontBatchTest, ABatchDrawsThePixelsOfTheDisplayListsWithOneDrawCall) {
  ShadowFont* shadow = ShadowFont::Load(InputStream(kDejaVu), 0.1f, 0.15f, 0.4f);
  ASSERT_NE(shadow, nullptr);
  GradientFont gradient(font->GetFace(), 1, 0.3f);
  struct Case {
    const char* what;
    Font* font;
    int size, flags;
    std::string text;
    int64_t draws;  // by the batch: the quads, and the underline's quad
  } cases[] = {
      {"plain", font, 12, 0, "Hi there, 42!", 1},
      {"bold, italic, underlined", font, 17, kFontBold | kFontItalic | kFontUnderline, "a_b Ijf", 2},
      {"high bytes left out", font, 14, 0, "A\xe9" "b\xff", 1},
      {"blanks only, underlined", font, 14, kFontUnderline, "   ", 1},
      {"shadow", shadow, 20, kFontUnderline, "Wg", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextRenderer* r = c.font->AddRef(c.size, c.flags);
    std::vector<int> lists, batched;
    BothWays(r, c.text, &lists, &batched);
    EXPECT_EQ(batched, lists);
    EXPECT_TRUE(std::any_of(batched.begin(), batched.end(), [](int v) { return v > 0; }));

    window.BeginFrame();
    TextBatch batch;
    r->Print(7, 9, c.text, Color(1, 1, 1, 1), &batch);  // builds
    int64_t calls = GetGlCallTotal(), draws = GetGlDrawTotal();
    r->Print(7, 9, c.text, Color(1, 1, 1, 1), &batch);
    EXPECT_EQ(GetGlDrawTotal() - draws, c.draws);
    // The calls around the one draw, the text fog for the shadow, and the underline's quads: a few dozen at most.
    EXPECT_LE(GetGlCallTotal() - calls, 32);
    r->Release();
  }

  // Glyphs made of quad strips go through the display lists, with the same pixels.
  TextRenderer* r = gradient.AddRef(24, 0);
  TextBatch batch;
  r->Print(7, 9, "Ig", Color(1, 1, 1, 1), &batch);
  EXPECT_NE(r->GetDisplayListBase(), 0u);
  EXPECT_EQ(batch.GetVertexCount(), 0);
  std::vector<int> lists, batched;
  BothWays(r, "Ig", &lists, &batched);
  EXPECT_EQ(batched, lists);
  r->Release();
  delete shadow;
}

TEST_F(FontBatchTest, ARendererPrintingOnlyThroughBatchesCompilesNoDisplayLists) {
  TextRenderer* r = font->AddRef(15, kFontUnderline);
  TextBatch batch;
  r->Print(2, 2, "lists", Color(1, 1, 1, 1), &batch);
  r->Print(2, 2, "lists", Color(1, 1, 1, 1), &batch);
  EXPECT_EQ(r->GetDisplayListBase(), 0u);
  r->Release();
}

TEST_F(FontBatchTest, ABatchIsBuiltAgainOnlyForANewTextOrRenderer) {
  FontFace* bold_face = FontFace::Load(InputStream(test_support::kDejaVuSansBold));
  ASSERT_NE(bold_face, nullptr);
  Font other(bold_face, true);
  TextRenderer* small = font->AddRef(12, 0);
  TextRenderer* large = font->AddRef(20, 0);
  TextRenderer* bold = other.AddRef(12, 0);
  TextBatch batch;
  // Each step: the renderer and text printed, then the builds so far. The picture must be the display lists'.
  struct Step {
    TextRenderer* renderer;
    std::string text;
    int builds;
  } steps[] = {{small, "score 10", 1}, {small, "score 10", 1}, {small, "score 11", 2}, {large, "score 11", 3},
               {large, "score 11", 3}, {bold, "score 11", 4},  {small, "score 11", 5}, {small, "", 6},
               {small, "score 11", 7}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text + " at " + std::to_string(step.renderer->GetSize()));
    window.BeginFrame();
    step.renderer->Print(3, 4, step.text, Color(1, 1, 1, 1));
    std::vector<int> expected = Pixels();
    window.BeginFrame();
    step.renderer->Print(3, 4, step.text, Color(1, 1, 1, 1), &batch);
    EXPECT_EQ(Pixels(), expected);
    EXPECT_EQ(batch.GetBuildCount(), step.builds);
  }

  // A renderer made after another was freed can sit at the same address; the batch still tells them apart.
  small->Release();
  TextRenderer* again = font->AddRef(12, 0);
  window.BeginFrame();
  again->Print(3, 4, "score 11", Color(1, 1, 1, 1), &batch);
  EXPECT_EQ(batch.GetBuildCount(), 8);
  again->Release();
  large->Release();
  bold->Release();
}

// Texts in different colours one after another in a frame, as marked-up text draws its runs, then a rectangle:
// each text shows its own colour, the batches are not built again for a colour, and the rectangle is untextured.
TEST_F(FontBatchTest, TextsInTurnShowTheirOwnColoursAndLeaveTexturingOffForWhatFollows) {
  TextRenderer* r = font->AddRef(14, 0);
  const Color colours[] = {Color(1, 1, 1, 1), Color(1, 0.3f, 0.3f, 1), Color(0.2f, 0.9f, 0.4f, 0.5f),
                           Color(1, 1, 1, 1)};
  const char* texts[] = {"even run", "odd run"};
  TextBatch batches[2];
  auto draw = [&](int turn, bool batched) {
    window.BeginFrame();
    for (int i = 0; i < 4; i++) {
      const Color& colour = colours[(i + turn) % 4];
      if (batched)
        r->Print(3, 2 + 12 * i, texts[i % 2], colour, &batches[i % 2]);
      else
        r->Print(3, 2 + 12 * i, texts[i % 2], colour);
    }
    glColor4f(0.5f, 0.5f, 1, 1);
    FillRectangle(50, 50, 60, 60);
    return Pixels();
  };
  // The colours turn round, so each batch prints in colours it did not have before.
  for (int turn = 0; turn < 4; turn++) {
    SCOPED_TRACE(turn);
    std::vector<int> expected = draw(turn, false);
    EXPECT_EQ(draw(turn, true), expected);
    EXPECT_EQ(window.At(55, 55, 2), 255);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
  EXPECT_EQ(batches[0].GetBuildCount(), 1);
  EXPECT_EQ(batches[1].GetBuildCount(), 1);
  r->Release();
}

TEST_F(FontBatchTest, TheScenesFogAndClientArraysAreLeftAloneAndDoNotReachTheText) {
  TextRenderer* r = font->AddRef(16, 0);
  window.BeginFrame();
  r->Print(5, 5, "Fog", Color(1, 1, 1, 1));
  std::vector<int> expected = Pixels();

  // The scene has fog on, and a colour array of a single red entry enabled beside its vertex array.
  const GLfloat fog_colour[4] = {0.25f, 0.5f, 0.75f, 1};
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, fog_colour);
  glFogf(GL_FOG_START, -5);
  glFogf(GL_FOG_END, -4);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  static const GLfloat red[4] = {1, 0, 0, 1};
  static const GLfloat corner[2] = {0, 0};
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, red);
  glVertexPointer(2, GL_FLOAT, 0, corner);

  window.BeginFrame();
  TextBatch batch;
  r->Print(5, 5, "Fog", Color(1, 1, 1, 1), &batch);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLfloat colour[4], start, end;
  GLint mode;
  glGetFloatv(GL_FOG_COLOR, colour);
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetIntegerv(GL_FOG_MODE, &mode);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(colour[i], fog_colour[i]);
  EXPECT_FLOAT_EQ(start, -5);
  EXPECT_FLOAT_EQ(end, -4);
  EXPECT_EQ(mode, GL_LINEAR);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  GLvoid* pointer = nullptr;
  glGetPointerv(GL_COLOR_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, static_cast<const void*>(red));
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, static_cast<const void*>(corner));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // White text, neither fogged nor coloured by the scene's array.
  EXPECT_EQ(Pixels(), expected);

  glDisable(GL_FOG);
  glDisableClientState(GL_COLOR_ARRAY);
  r->Release();
}

}  // namespace
