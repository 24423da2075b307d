// Font: FreeType faces, glyph atlases, text renderers with one display list per character or one vertex array
// per text (TextBatch), and the shadow and gradient variants. The variants darken through fog: Print sets linear
// fog from depth 0 to 1 towards black, so a vertex drawn at depth 1 - b shows the text colour scaled by the
// brightness b.
#include "Vell/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "Vell/Base.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/Stream.h"

// --- Constants ---

namespace {

// Atlases and renderers alive, for statistics.
int gLiveBitmaps = 0;
int gLiveRenderers = 0;

// Italic shear in 16.16 fixed point: x' = x + 0.3 y.
constexpr FT_Fixed kItalicShear = 19660;
constexpr int kFirstAtlasSide = 64;
// An image buffer is never lower than this, so the atlas stops shrinking there.
constexpr int kMinAtlasHeight = 4;
// A glyph bitmap wider or taller than this many times the size, plus the margin, comes from a broken font; it is
// left out like a glyph that fails to render, so a hostile file cannot make the atlas huge.
constexpr int kMaxGlyphSideFactor = 5;
constexpr int kMaxGlyphSideMargin = 64;
// Pixels a glyph's ink may lie from the pen; farther comes from a broken font.
constexpr long kMaxGlyphOffset = 1L << 24;
// The smallest fraction of a size an atlas is rasterised at, before the size is given up.
constexpr int kMaxShrink = 1 << 12;

// --- State ---

FT_Library gLibrary = nullptr;
int gOpenFaces = 0;
// ShutDownFontLibrary came while faces were open; the last face to close releases the library.
bool gLibraryReleasePending = false;

// Live fonts by handle. Handles count up from 1 and are not reused.
std::unordered_map<uint32_t, Font*>& LiveFonts() {
  static auto* fonts = new std::unordered_map<uint32_t, Font*>;
  return *fonts;
}
uint32_t gLastFontHandle = 0;

// --- Helpers ---

FT_Library GetLibrary() {
  gLibraryReleasePending = false;
  if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) gLibrary = nullptr;
  return gLibrary;
}

void ReleaseLibrary() {
  if (gLibrary) FT_Done_FreeType(gLibrary);
  gLibrary = nullptr;
  gLibraryReleasePending = false;
}

// Copies a rendered glyph into rows packed at its width, top row first. False for pixel modes other than 8-bit
// grey and 1-bit mono (embedded colour or 2- and 4-bit strikes).
bool CopyGlyphBitmap(const FT_Bitmap& bitmap, std::vector<unsigned char>* out) {
  int width = int(bitmap.width), rows = int(bitmap.rows);
  out->assign(size_t(width) * rows, 0);
  if (width == 0 || rows == 0) return true;
  if (!bitmap.buffer) return false;
  size_t stride = size_t(std::abs(bitmap.pitch));
  for (int r = 0; r < rows; r++) {
    // A negative pitch stores the rows bottom-up.
    const unsigned char* src = bitmap.buffer + size_t(bitmap.pitch >= 0 ? r : rows - 1 - r) * stride;
    unsigned char* dst = out->data() + size_t(r) * width;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      if (stride < size_t(width)) return false;
      memcpy(dst, src, width);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      if (stride * 8 < size_t(width)) return false;
      for (int i = 0; i < width; i++) dst[i] = (src[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
    } else {
      return false;
    }
  }
  return true;
}

// Characters from 128 up have no table entries; measuring and printing leave them out.
const std::string& WithoutHighBytes(const std::string& text, std::string* storage) {
  auto high = [](char c) { return static_cast<unsigned char>(c) >= kFontCharCount; };
  if (std::none_of(text.begin(), text.end(), high)) return text;
  storage->clear();
  for (char c : text)
    if (!high(c)) storage->push_back(c);
  return *storage;
}

// Text fog: linear from depth 0 to 1 towards opaque black. Glyphs drawn at depth 0 keep their colour; the
// variants draw parts at depth 1 - brightness to darken them. The attribute stack keeps the scene's own fog
// settings, so nothing is read back from GL.
void BeginTextFog() {
  glPushAttrib(GL_FOG_BIT);
  glEnable(GL_FOG);
  static const GLfloat kOpaqueBlack[4] = {0, 0, 0, 1};
  glFogfv(GL_FOG_COLOR, kOpaqueBlack);
  glFogf(GL_FOG_START, 0);
  glFogf(GL_FOG_END, 1);
  glFogi(GL_FOG_MODE, GL_LINEAR);
}

void EndTextFog() { glPopAttrib(); }

// Glyphs at depth 0 are left alone by the text fog, so the plain quads of a batch draw with fog off instead: the
// same pixels for less work per pixel. The scene's own fog must not reach the text either way.
void BeginNoFog() {
  glPushAttrib(GL_FOG_BIT);
  glDisable(GL_FOG);
}

// One GL_T2F_V3F vertex.
void AddVertex(std::vector<float>* out, float u, float v, float x, float y, float z) {
  out->insert(out->end(), {u, v, x, y, z});
}

// The quad from (x1, y1) to (x2, y2) with the character's whole atlas box, corners in RenderChar's order.
void AddQuad(std::vector<float>* out, float x1, float y1, float x2, float y2, float z, float u1, float v1, float u2,
             float v2) {
  AddVertex(out, u1, v1, x1, y1, z);
  AddVertex(out, u2, v1, x2, y1, z);
  AddVertex(out, u2, v2, x2, y2, z);
  AddVertex(out, u1, v2, x1, y2, z);
}

uint64_t gLastRendererSerial = 0;

}  // namespace

void ShutDownFontLibrary() {
  if (gOpenFaces > 0)
    gLibraryReleasePending = true;
  else
    ReleaseLibrary();
}

std::string GetFontLibraryVersion() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return "FreeType unknown";
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  FT_Done_FreeType(library);
  return Format("FreeType %d.%d.%d", major, minor, patch);
}

// --- FontBitmap ---

// The rasterised glyphs of one size and style, before packing.
struct FontBitmap::Glyphs {
  int shrink = 1;  // ink pixels per bitmap texel
  bool has[kFontCharCount];
  int x1[kFontCharCount], y1[kFontCharCount], x2[kFontCharCount], y2[kFontCharCount];
  int advance[kFontCharCount];
  int width[kFontCharCount], rows[kFontCharCount];    // of the bitmap, in texels
  std::vector<unsigned char> pixels[kFontCharCount];  // rows packed at the bitmap width

  // Characters without a glyph keep an empty ink box at the pen and no advance.
  Glyphs() {
    for (int c = 0; c < kFontCharCount; c++) {
      has[c] = false;
      x1[c] = y1[c] = 0;
      x2[c] = y2[c] = -1;
      advance[c] = width[c] = rows[c] = 0;
    }
  }
};

namespace {

// Shelf packing in character order into an atlas of the given sides: calls place(c, x, y) for every glyph and
// answers true, or answers false as soon as a glyph does not fit. Leaves the used height in *used_height.
template <typename Place>
bool PackShelves(const bool* has, const int* widths, const int* rows, int atlas_width, int atlas_height,
                 int* used_height, Place place) {
  int x = 0, y = 0, shelf = 0;
  for (int c = 0; c < kFontCharCount; c++) {
    if (!has[c]) continue;
    int w = widths[c], h = rows[c];
    if (x + w > atlas_width) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (y + h > atlas_height || x + w > atlas_width) return false;
    place(c, x, y);
    x += w;
    shelf = std::max(shelf, h);
  }
  *used_height = y + shelf;
  return true;
}

}  // namespace

void FontBitmap::GetPackedSize(const Glyphs& glyphs, int* width, int* height) {
  // Both sides double until every glyph fits, then the height halves while the used part fits in half of it.
  int used_height = 0;
  *width = *height = kFirstAtlasSide;
  while (!PackShelves(glyphs.has, glyphs.width, glyphs.rows, *width, *height, &used_height, [](int, int, int) {})) {
    *width *= 2;
    *height *= 2;
  }
  while (*height / 2 >= kMinAtlasHeight && used_height <= *height / 2) *height /= 2;
}

FontBitmap::FontBitmap(const Glyphs& glyphs) : shrink_(glyphs.shrink) {
  gLiveBitmaps++;
  for (int c = 0; c < kFontCharCount; c++) {
    atlas_x_[c] = atlas_y_[c] = -1;
    x1_[c] = glyphs.x1[c];
    y1_[c] = glyphs.y1[c];
    x2_[c] = glyphs.x2[c];
    y2_[c] = glyphs.y2[c];
    advance_[c] = glyphs.advance[c];
    if (!glyphs.has[c]) continue;
    descent_ = std::max(descent_, y2_[c]);
    ascent_ = std::max(ascent_, -y1_[c]);
  }
  underline_position_ = descent_ / 3;
  underline_height_ = std::max(descent_ / 2 - descent_ / 3, 1);

  GetPackedSize(glyphs, &atlas_width_, &atlas_height_);
  image_ = new Image(atlas_width_, atlas_height_, 8);
  unsigned char* pixels = image_->GetPixels();
  int used_height = 0;
  bool placed = PackShelves(glyphs.has, glyphs.width, glyphs.rows, atlas_width_, atlas_height_, &used_height,
                            [&](int c, int x, int y) {
                              atlas_x_[c] = x;
                              atlas_y_[c] = y;
                              int w = glyphs.width[c];
                              // A glyph of zero width with rows has no pixel storage at all.
                              for (int row = 0; w > 0 && row < glyphs.rows[c]; row++)
                                memcpy(pixels + size_t(y + row) * atlas_width_ + x,
                                       glyphs.pixels[c].data() + size_t(row) * w, w);
                            });
  int pass = placed ? 0 : 1;  // a glyph can fail to fit only while the size is being found
  ASSERT(pass == 0);
  // Glyphs are rasterised at the size they are drawn, so their texels land on pixels one to one, where linear and
  // nearest filtering give the same pixels; nearest costs a software rasteriser far less per pixel. Text that a
  // script scales shows whole texels rather than blended ones. Glyphs from a shrunken atlas are magnified, where
  // linear filtering keeps their edges smooth.
  int filter = shrink_ > 1 ? GL_LINEAR : GL_NEAREST;
  texture_ = new Texture(image_, filter, filter);
}

FontBitmap::~FontBitmap() {
  gLiveBitmaps--;
  delete texture_;
  delete image_;
}

void FontBitmap::GetTexCoords(int c, float* u1, float* v1, float* u2, float* v2) const {
  float w = float(atlas_width_), h = float(atlas_height_);
  *u1 = float(GetAtlasX(c)) / w;
  *v1 = float(GetAtlasY(c)) / h;
  *u2 = float(GetAtlasX(c) + (GetX2(c) - GetX1(c) + 1) / shrink_) / w;
  *v2 = float(GetAtlasY(c) + (GetY2(c) - GetY1(c) + 1) / shrink_) / h;
}

// --- FontFace ---

FontFace* FontFace::Load(const InputStream& stream) {
  if (!stream.IsValid()) return nullptr;
  unsigned char* bytes = nullptr;
  int length = stream.ReadAllBytes(&bytes);
  if (!bytes) return nullptr;
  FT_Library library = GetLibrary();
  FT_Face face = nullptr;
  if (library && FT_New_Memory_Face(library, bytes, length, 0, &face) == 0) {
    if (FT_IS_SCALABLE(face)) return new FontFace(face, bytes);
    FT_Done_Face(face);
  }
  free(bytes);
  return nullptr;
}

FontFace::FontFace(FT_FaceRec_* face, unsigned char* bytes) : face_(face), bytes_(bytes) { gOpenFaces++; }

FontFace::~FontFace() {
  const auto* bm_map = &bitmaps_;
  ASSERT(bm_map->size() == 0);
  FT_Done_Face(face_);
  free(bytes_);
  if (--gOpenFaces == 0 && gLibraryReleasePending) ReleaseLibrary();
}

FontBitmap* FontFace::AddRef(int size, int flags) {
  std::pair<int, int> key(size, flags & ~kFontUnderline);
  auto found = bitmaps_.find(key);
  if (found != bitmaps_.end()) {
    found->second->reference_count_++;
    return found->second;
  }
  FontBitmap* bitmap = Build(size, key.second);
  bitmaps_[key] = bitmap;
  return bitmap;
}

void FontFace::Release(int size, int flags) {
  std::pair<int, int> key(size, flags & ~kFontUnderline);
  const auto* bm_map = &bitmaps_;
  ASSERT(bm_map->count(key) > 0);
  FontBitmap* bitmap = bitmaps_[key];
  if (--bitmap->reference_count_ > 0) return;
  bitmaps_.erase(key);
  delete bitmap;
}

FontBitmap* FontFace::Build(int size, int flags) {
  int side_limit = kMaxFontAtlasSide;
  if (GetMaxTextureSize() > 0) side_limit = std::min(side_limit, GetMaxTextureSize());
  // The glyphs at the largest fraction of the size (1, 1/2, 1/4, ...) whose bitmaps and atlas stay in the limits.
  for (int shrink = 1;; shrink *= 2) {
    auto glyphs = std::make_unique<FontBitmap::Glyphs>();
    bool fits = Rasterise(size, flags, shrink, glyphs.get());
    int width = 0, height = 0;
    if (fits) {
      FontBitmap::GetPackedSize(*glyphs, &width, &height);
      fits = width <= side_limit && height <= side_limit && long(width) * height <= kMaxFontAtlasBytes;
    }
    if (fits && shrink == 1) return new FontBitmap(*glyphs);
    const char* style = (flags & kFontBold) ? ((flags & kFontItalic) ? " bold italic" : " bold")
                                            : ((flags & kFontItalic) ? " italic" : "");
    if (fits) {
      LOGF("font: the glyph atlas of size %d%s would be larger than %d x %d pixels or %ld MB; its glyphs are "
           "rasterised at 1/%d of the size (a %d x %d atlas) and drawn magnified",
           size, style, side_limit, side_limit, kMaxFontAtlasBytes >> 20, shrink, width, height);
      return new FontBitmap(*glyphs);
    }
    if (shrink >= kMaxShrink) {
      LOGF("font: no glyph atlas of size %d%s fits in %d x %d pixels or %ld MB; its text is measured but not drawn",
           size, style, side_limit, side_limit, kMaxFontAtlasBytes >> 20);
      glyphs = std::make_unique<FontBitmap::Glyphs>();
      return new FontBitmap(*glyphs);
    }
  }
}

bool FontFace::Rasterise(int size, int flags, int shrink, FontBitmap::Glyphs* glyphs) {
  glyphs->shrink = shrink;
  // A height of size * 80 in 26.6 at 72 dpi: an em of 1.25 * size pixels.
  bool sized = FT_Set_Char_Size(face_, 0, FT_F26Dot6(size) * 80, 0, 0) == 0;
  int max_side = kMaxGlyphSideFactor * std::max(size, 0) + kMaxGlyphSideMargin;
  long bytes = 0;
  for (int c = 0; sized && c < kFontCharCount; c++) {
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_DEFAULT) != 0) continue;
    FT_GlyphSlot slot = face_->glyph;
    if ((flags & kFontItalic) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Matrix shear = {0x10000, kItalicShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Refused before rendering: FreeType would allocate and clear the whole bitmap first.
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      if ((double(box.xMax) - double(box.xMin)) / 64 > max_side ||
          (double(box.yMax) - double(box.yMin)) / 64 > max_side)
        continue;
      if (shrink > 1) {
        FT_Matrix scale = {0x10000 / shrink, 0, 0, 0x10000 / shrink};
        FT_Outline_Transform(&slot->outline, &scale);
      }
    } else if (shrink > 1) {
      continue;  // a bitmap strike cannot be rasterised smaller
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bitmap = slot->bitmap;
    long width = long(bitmap.width), rows = long(bitmap.rows);
    if (width * shrink > max_side || rows * shrink > max_side) continue;
    // Ink far off the pen comes from a broken font too, and its box in pixels must stay well inside int.
    long left = long(slot->bitmap_left) * shrink, top = long(slot->bitmap_top) * shrink;
    if (std::abs(left) > kMaxGlyphOffset || std::abs(top) > kMaxGlyphOffset) continue;
    bytes += width * rows;
    if (bytes > kMaxFontAtlasBytes) return false;
    if (!CopyGlyphBitmap(bitmap, &glyphs->pixels[c])) continue;
    glyphs->has[c] = true;
    glyphs->width[c] = int(width);
    glyphs->rows[c] = int(rows);
    glyphs->x1[c] = int(left);
    glyphs->y1[c] = int(-top);
    glyphs->x2[c] = int(left + width * shrink - 1);
    glyphs->y2[c] = int(-top + rows * shrink - 1);
    glyphs->advance[c] = int(slot->advance.x / 64);
  }

  if (flags & kFontBold) {
    // Smear every row e texels to the right, e growing with the tallest glyph, so every stem thickens by e.
    int e = 0;
    for (int c = 0; c < kFontCharCount; c++)
      if (glyphs->has[c]) e = std::max(e, (glyphs->rows[c] - 1) / 30 + 1);
    for (int c = 0; c < kFontCharCount; c++) {
      if (!glyphs->has[c]) continue;
      int w = glyphs->width[c], h = glyphs->rows[c];
      int wide = w + e;
      std::vector<unsigned char> smeared(size_t(wide) * h);
      for (int row = 0; row < h; row++) {
        // Output byte i sums the input bytes max(0, i - e) to min(i, w - 1): a sliding window.
        const unsigned char* in = glyphs->pixels[c].data() + size_t(row) * w;
        int sum = 0;
        for (int i = 0; i < wide; i++) {
          if (i < w) sum += in[i];
          if (i - e - 1 >= 0 && i - e - 1 < w) sum -= in[i - e - 1];
          smeared[size_t(row) * wide + i] = static_cast<unsigned char>(std::min(sum, 255));
        }
      }
      glyphs->pixels[c].swap(smeared);
      glyphs->width[c] = wide;
      glyphs->advance[c] += e * shrink;
      glyphs->x2[c] += e * shrink;
    }
  }
  return true;
}

// --- Text renderer display lists ---

// One list per character: the glyph, then the pen moved past it.
class TextRendererDisplayLists : public DisplayLists {
 public:
  TextRendererDisplayLists(const Font* font, const FontBitmap* bitmap, const Texture* texture)
      : DisplayLists(kFontCharCount), font_(font), bitmap_(bitmap), texture_(texture) {}

  void Render(int index) override {
    font_->RenderChar(bitmap_, texture_, index);
    glTranslatef(float(font_->GetCharAdvance(bitmap_, index)), 0, 0);
  }

 private:
  const Font* font_;
  const FontBitmap* bitmap_;
  const Texture* texture_;
};

// --- Font ---

Font* Font::Load(const InputStream& stream) {
  FontFace* face = FontFace::Load(stream);
  return face ? new Font(face, true) : nullptr;
}

Font::Font(FontFace* face, bool owns_face) : face_(face), owns_face_(owns_face) {
  // Zero stays free (an empty handle text reads as zero); after 2^32 fonts, skip any handle still alive.
  do {
    ++gLastFontHandle;
  } while (gLastFontHandle == 0 || LiveFonts().count(gLastFontHandle) > 0);
  handle_ = gLastFontHandle;
  LiveFonts()[handle_] = this;
}

Font* Font::FromHandle(uint32_t handle) {
  auto found = LiveFonts().find(handle);
  return found == LiveFonts().end() ? nullptr : found->second;
}

Font::~Font() {
  LiveFonts().erase(handle_);
  // Checked before the face goes, so a font dropped with renderers held says so rather than blaming its atlases.
  const auto* rend_map = &renderers_;
  ASSERT(rend_map->size() == 0);
  if (owns_face_) delete face_;
}

TextRenderer* Font::AddRef(int size, int flags) {
  std::pair<int, int> key(size, flags);
  auto found = renderers_.find(key);
  if (found != renderers_.end()) {
    found->second->reference_count_++;
    return found->second;
  }
  FontBitmap* bitmap = face_->AddRef(size, flags & ~kFontUnderline);
  TextRenderer* renderer = new TextRenderer(this, bitmap, size, flags);
  renderers_[key] = renderer;
  return renderer;
}

void Font::Release(int size, int flags) {
  std::pair<int, int> key(size, flags);
  const auto* rend_map = &renderers_;
  ASSERT(rend_map->count(key) > 0);
  TextRenderer* renderer = renderers_[key];
  if (--renderer->reference_count_ > 0) return;
  renderers_.erase(key);
  delete renderer;
  face_->Release(size, flags & ~kFontUnderline);
}

int Font::GetCharX1(const FontBitmap* bitmap, int c) const { return bitmap->GetX1(c); }
int Font::GetCharX2(const FontBitmap* bitmap, int c) const { return bitmap->GetX2(c); }
int Font::GetCharAdvance(const FontBitmap* bitmap, int c) const { return bitmap->GetAdvance(c); }
int Font::GetAscent(const FontBitmap* bitmap) const { return bitmap->GetAscent(); }
int Font::GetDescent(const FontBitmap* bitmap) const { return bitmap->GetDescent(); }

void Font::RenderChar(const FontBitmap* bitmap, const Texture*, int c) const {
  if (!bitmap->HasGlyph(c)) return;
  float u1, v1, u2, v2;
  bitmap->GetTexCoords(c, &u1, &v1, &u2, &v2);
  int x1 = bitmap->GetX1(c), y1 = bitmap->GetY1(c), x2 = bitmap->GetX2(c), y2 = bitmap->GetY2(c);
  glBegin(GL_QUADS);
  glTexCoord2f(u1, v1);
  glVertex2i(x1, y1);
  glTexCoord2f(u2, v1);
  glVertex2i(x2 + 1, y1);
  glTexCoord2f(u2, v2);
  glVertex2i(x2 + 1, y2 + 1);
  glTexCoord2f(u1, v2);
  glVertex2i(x1, y2 + 1);
  glEnd();
}

void Font::RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const {
  int top = y + bitmap->GetUnderlinePosition();
  FillRectangle(x, top, x + width - 1, top + bitmap->GetUnderlineHeight() - 1);
}

// A blank's ink box is empty: its quad would cover no pixel.
static bool HasInk(const FontBitmap* bitmap, int c) {
  return bitmap->HasGlyph(c) && bitmap->GetX2(c) >= bitmap->GetX1(c) && bitmap->GetY2(c) >= bitmap->GetY1(c);
}

bool Font::AddCharQuads(const FontBitmap* bitmap, int c, float pen_x, std::vector<float>* out) const {
  if (!HasInk(bitmap, c)) return true;
  float u1, v1, u2, v2;
  bitmap->GetTexCoords(c, &u1, &v1, &u2, &v2);
  AddQuad(out, pen_x + float(bitmap->GetX1(c)), float(bitmap->GetY1(c)), pen_x + float(bitmap->GetX2(c) + 1),
          float(bitmap->GetY2(c) + 1), 0, u1, v1, u2, v2);
  return true;
}

// --- TextRenderer ---

TextRenderer::TextRenderer(Font* font, FontBitmap* bitmap, int size, int flags)
    : serial_(++gLastRendererSerial),
      lists_(new TextRendererDisplayLists(font, bitmap, bitmap->GetTexture())),
      font_(font),
      bitmap_(bitmap),
      size_(size),
      flags_(flags) {
  gLiveRenderers++;
}

TextRenderer::~TextRenderer() {
  gLiveRenderers--;
  delete lists_;
}

int GetNumFontBitmaps() { return gLiveBitmaps; }
int GetNumTextRenderers() { return gLiveRenderers; }

void TextRenderer::Release() { font_->Release(size_, flags_); }

unsigned TextRenderer::GetDisplayListBase() const { return lists_->GetBase(); }

int TextRenderer::GetAscent() const { return font_->GetAscent(bitmap_); }
int TextRenderer::GetDescent() const { return font_->GetDescent(bitmap_); }

int TextRenderer::GetCharWidth(char c, bool is_first, bool is_last) const {
  int ch = static_cast<unsigned char>(c);
  if (ch >= kFontCharCount) return 0;
  int width = font_->GetCharAdvance(bitmap_, ch);
  // Ink running past the advance counts for the last character; the first starts at its first ink column.
  if (is_last) width = std::max(width, font_->GetCharX2(bitmap_, ch) + 1);
  if (is_first) width -= font_->GetCharX1(bitmap_, ch);
  return width;
}

int TextRenderer::GetTextWidth(const std::string& text, bool full_first, bool full_last) const {
  std::string storage;
  const std::string& chars = WithoutHighBytes(text, &storage);
  int width = 0, last = int(chars.size()) - 1;
  for (int i = 0; i <= last; i++) width += GetCharWidth(chars[i], i == 0 && full_first, i == last && full_last);
  return width;
}

void TextRenderer::Print(int x, int y, const std::string& text, const Color& color) {
  std::string storage;
  const std::string& chars = WithoutHighBytes(text, &storage);
  if (chars.empty()) return;

  // Texts come one after another (a page of labels, the runs of marked-up text), so texturing goes on first and
  // off only as a GL call other than the next text's comes in: turning it off and on between two texts would make
  // Mesa's llvmpipe store its whole fragment state again for the second one, some 37 kB copied each time.
  bool underline = flags_ & kFontUnderline;
  if (!underline) SetTexture(bitmap_->GetTexture());
  BeginTextFog();
  int first_x1 = font_->GetCharX1(bitmap_, static_cast<unsigned char>(chars[0]));
  int ascent = font_->GetAscent(bitmap_);
  glColor4fv(color.GetData());
  if (underline) {
    glDisable(GL_TEXTURE_2D);
    font_->RenderUnderline(bitmap_, x - first_x1, y + ascent, GetTextWidth(chars, true, true));
    SetTexture(bitmap_->GetTexture());
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(float(x - first_x1), float(y + ascent), 0);
  lists_->Call(int(chars.size()), GL_BYTE, chars.data());
  glPopMatrix();
  EndTextFog();
  DisableTextureSoon();
}

void TextRenderer::Build(const std::string& text, TextBatch* batch) const {
  batch->renderer_serial_ = serial_;
  batch->text_ = text;
  batch->vertices_.clear();
  batch->colours_.clear();
  batch->build_count_++;
  std::string storage;
  const std::string& chars = WithoutHighBytes(text, &storage);
  batch->empty_ = chars.empty();
  batch->quads_ = true;
  batch->fog_ = font_->DrawsBelowDepth0();
  if (chars.empty()) return;
  batch->first_x1_ = font_->GetCharX1(bitmap_, static_cast<unsigned char>(chars[0]));
  batch->underline_width_ = (flags_ & kFontUnderline) ? GetTextWidth(chars, true, true) : 0;
  // The pen moves by whole pixels as the display lists' translations do, so every vertex lands on the same spot.
  int pen = 0;
  for (char ch : chars) {
    int c = static_cast<unsigned char>(ch);
    if (!font_->AddCharQuads(bitmap_, c, float(pen), &batch->vertices_)) {
      batch->quads_ = false;
      batch->vertices_.clear();
      return;
    }
    pen += font_->GetCharAdvance(bitmap_, c);
  }
}

void TextRenderer::Print(int x, int y, const std::string& text, const Color& color, TextBatch* batch) {
  if (batch->renderer_serial_ != serial_ || batch->text_ != text) Build(text, batch);
  if (batch->empty_) return;
  if (!batch->quads_) {
    Print(x, y, text, color);
    return;
  }

  bool underline = flags_ & kFontUnderline;
  if (!underline) SetTexture(bitmap_->GetTexture());
  if (batch->fog_) {
    BeginTextFog();
  } else {
    BeginNoFog();
  }
  int ascent = font_->GetAscent(bitmap_);
  glColor4fv(color.GetData());
  if (underline) {
    glDisable(GL_TEXTURE_2D);
    font_->RenderUnderline(bitmap_, x - batch->first_x1_, y + ascent, batch->underline_width_);
    SetTexture(bitmap_->GetTexture());
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(float(x - batch->first_x1_), float(y + ascent), 0);
  if (!batch->vertices_.empty()) {
    size_t colour_floats = size_t(batch->GetVertexCount()) * 4;
    if (batch->colours_.size() != colour_floats || !(batch->colour_ == color)) {
      batch->colours_.resize(colour_floats);
      for (size_t i = 0; i < colour_floats; i += 4) std::copy_n(color.GetData(), 4, &batch->colours_[i]);
      batch->colour_ = color;
    }
    // The scene's client arrays are set aside: an array it left enabled would otherwise be read for our vertices.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_T2F_V3F, 0, batch->vertices_.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, batch->colours_.data());
    glDrawArrays(GL_QUADS, 0, batch->GetVertexCount());
    glPopClientAttrib();
  }
  glPopMatrix();
  EndTextFog();
  DisableTextureSoon();
}

// --- ShadowFont ---

ShadowFont* ShadowFont::Load(const InputStream& stream, float shadow_x, float shadow_y, float shadow_brightness) {
  FontFace* face = FontFace::Load(stream);
  return face ? new ShadowFont(face, true, shadow_x, shadow_y, shadow_brightness) : nullptr;
}

ShadowFont::ShadowFont(FontFace* face, bool owns_face, float shadow_x, float shadow_y, float shadow_brightness)
    : Font(face, owns_face), shadow_x_(shadow_x), shadow_y_(shadow_y), shadow_brightness_(shadow_brightness) {}

int ShadowFont::GetShadowOffset(int ascent, float ratio) {
  float v = float(ascent) * ratio;
  return v >= 0 ? int(v + 1) : int(v - 1);
}

int ShadowFont::GetCharX1(const FontBitmap* bitmap, int c) const {
  return bitmap->GetX1(c) + std::min(GetShadowOffset(bitmap->GetAscent(), shadow_x_), 0);
}

int ShadowFont::GetCharX2(const FontBitmap* bitmap, int c) const {
  return bitmap->GetX2(c) + std::max(GetShadowOffset(bitmap->GetAscent(), shadow_x_), 0);
}

int ShadowFont::GetAscent(const FontBitmap* bitmap) const {
  return bitmap->GetAscent() + std::max(-GetShadowOffset(bitmap->GetAscent(), shadow_y_), 0);
}

int ShadowFont::GetDescent(const FontBitmap* bitmap) const {
  return bitmap->GetDescent() + std::max(GetShadowOffset(bitmap->GetAscent(), shadow_y_), 0);
}

void ShadowFont::RenderChar(const FontBitmap* bitmap, const Texture*, int c) const {
  if (!bitmap->HasGlyph(c)) return;
  float u1, v1, u2, v2;
  bitmap->GetTexCoords(c, &u1, &v1, &u2, &v2);
  int x1 = bitmap->GetX1(c), y1 = bitmap->GetY1(c), x2 = bitmap->GetX2(c), y2 = bitmap->GetY2(c);
  float dx = float(GetShadowOffset(bitmap->GetAscent(), shadow_x_));
  float dy = float(GetShadowOffset(bitmap->GetAscent(), shadow_y_));
  float depth = 1 - shadow_brightness_;
  glBegin(GL_QUADS);
  glTexCoord2f(u1, v1);
  glVertex3f(x1 + dx, y1 + dy, depth);
  glTexCoord2f(u2, v1);
  glVertex3f(x2 + 1 + dx, y1 + dy, depth);
  glTexCoord2f(u2, v2);
  glVertex3f(x2 + 1 + dx, y2 + 1 + dy, depth);
  glTexCoord2f(u1, v2);
  glVertex3f(x1 + dx, y2 + 1 + dy, depth);
  glTexCoord2f(u1, v1);
  glVertex2i(x1, y1);
  glTexCoord2f(u2, v1);
  glVertex2i(x2 + 1, y1);
  glTexCoord2f(u2, v2);
  glVertex2i(x2 + 1, y2 + 1);
  glTexCoord2f(u1, v2);
  glVertex2i(x1, y2 + 1);
  glEnd();
}

bool ShadowFont::AddCharQuads(const FontBitmap* bitmap, int c, float pen_x, std::vector<float>* out) const {
  if (!HasInk(bitmap, c)) return true;
  float u1, v1, u2, v2;
  bitmap->GetTexCoords(c, &u1, &v1, &u2, &v2);
  float x1 = pen_x + float(bitmap->GetX1(c)), y1 = float(bitmap->GetY1(c));
  float x2 = pen_x + float(bitmap->GetX2(c) + 1), y2 = float(bitmap->GetY2(c) + 1);
  float dx = float(GetShadowOffset(bitmap->GetAscent(), shadow_x_));
  float dy = float(GetShadowOffset(bitmap->GetAscent(), shadow_y_));
  AddQuad(out, x1 + dx, y1 + dy, x2 + dx, y2 + dy, 1 - shadow_brightness_, u1, v1, u2, v2);
  AddQuad(out, x1, y1, x2, y2, 0, u1, v1, u2, v2);
  return true;
}

void ShadowFont::RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const {
  float dx = float(GetShadowOffset(bitmap->GetAscent(), shadow_x_));
  float dy = float(GetShadowOffset(bitmap->GetAscent(), shadow_y_));
  float depth = 1 - shadow_brightness_;
  float left = float(x), right = float(x + width);
  float top = float(y + bitmap->GetUnderlinePosition());
  float bottom = top + float(bitmap->GetUnderlineHeight());
  glBegin(GL_QUADS);
  glVertex3f(left + dx, top + dy, depth);
  glVertex3f(right + dx, top + dy, depth);
  glVertex3f(right + dx, bottom + dy, depth);
  glVertex3f(left + dx, bottom + dy, depth);
  glVertex3f(left, top, 0);
  glVertex3f(right, top, 0);
  glVertex3f(right, bottom, 0);
  glVertex3f(left, bottom, 0);
  glEnd();
}

// --- GradientFont ---

GradientFont* GradientFont::Load(const InputStream& stream, float top_brightness, float bottom_brightness,
                                 const std::vector<float>& mid_pos, const std::vector<float>& mid_brightness) {
  FontFace* face = FontFace::Load(stream);
  return face ? new GradientFont(face, true, top_brightness, bottom_brightness, mid_pos, mid_brightness) : nullptr;
}

GradientFont::GradientFont(FontFace* face, float top_brightness, float bottom_brightness,
                           const std::vector<float>& mid_pos, const std::vector<float>& mid_brightness)
    : Font(face, false) {
  SetStops(top_brightness, bottom_brightness, mid_pos, mid_brightness);
}

GradientFont::GradientFont(FontFace* face, float top_brightness, float bottom_brightness, float mid_pos,
                           float mid_brightness)
    : Font(face, false) {
  SetStops(top_brightness, bottom_brightness, {mid_pos}, {mid_brightness});
}

GradientFont::GradientFont(FontFace* face, float top_brightness, float bottom_brightness) : Font(face, false) {
  SetStops(top_brightness, bottom_brightness, {}, {});
}

GradientFont::GradientFont(FontFace* face, bool owns_face, float top_brightness, float bottom_brightness,
                           const std::vector<float>& mid_pos, const std::vector<float>& mid_brightness)
    : Font(face, owns_face) {
  SetStops(top_brightness, bottom_brightness, mid_pos, mid_brightness);
}

void GradientFont::SetStops(float top_brightness, float bottom_brightness, const std::vector<float>& mid_pos,
                            const std::vector<float>& mid_brightness) {
  ASSERT(mid_pos.size() == mid_brightness.size());
  positions_ = {-1};
  brightnesses_ = {top_brightness};
  for (size_t i = 0; i < mid_pos.size(); i++) {
    ASSERT(mid_pos[i] > -1 && mid_pos[i] < 1);
    ASSERT(i == 0 || mid_pos[i] > mid_pos[i - 1]);
    positions_.push_back(mid_pos[i]);
    brightnesses_.push_back(mid_brightness[i]);
  }
  positions_.push_back(1);
  brightnesses_.push_back(bottom_brightness);
}

std::vector<GradientFont::Sample> GradientFont::GetSamples(int ascent, int descent, int top, int bottom) const {
  std::vector<Sample> samples;
  int previous_row = 0;
  float previous_brightness = 0;
  for (size_t i = 0; i < positions_.size(); i++) {
    float position = positions_[i];
    int row = int(position * float(position < 0 ? ascent : descent));
    float brightness = brightnesses_[i];
    auto at = [&](int r) {
      if (i == 0 || row == previous_row) return brightness;
      return previous_brightness +
             (brightness - previous_brightness) * float(r - previous_row) / float(row - previous_row);
    };
    if (samples.empty() && row > top) samples.push_back({top, at(top)});
    if (row >= top && row <= bottom) samples.push_back({row, brightness});
    if (row > bottom) {
      samples.push_back({bottom, at(bottom)});
      break;
    }
    previous_row = row;
    previous_brightness = brightness;
  }
  return samples;
}

void GradientFont::RenderChar(const FontBitmap* bitmap, const Texture*, int c) const {
  if (!bitmap->HasGlyph(c)) return;
  float u1, v1, u2, v2;
  bitmap->GetTexCoords(c, &u1, &v1, &u2, &v2);
  int x1 = bitmap->GetX1(c), y1 = bitmap->GetY1(c), x2 = bitmap->GetX2(c), y2 = bitmap->GetY2(c);
  std::vector<Sample> samples = GetSamples(bitmap->GetAscent(), bitmap->GetDescent(), y1, y2);
  glBegin(GL_QUAD_STRIP);
  for (size_t i = 0; i < samples.size(); i++) {
    // Every sample after the first closes the row it names.
    int row = samples[i].row;
    float y = float(i == 0 ? row : row + 1);
    float t = y1 == y2 ? v1 : v1 + (v2 - v1) * float(row - y1) / float(y2 - y1);
    float depth = 1 - samples[i].brightness;
    glTexCoord2f(u1, t);
    glVertex3f(float(x1), y, depth);
    glTexCoord2f(u2, t);
    glVertex3f(float(x2 + 1), y, depth);
  }
  glEnd();
}

void GradientFont::RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const {
  int position = bitmap->GetUnderlinePosition();
  std::vector<Sample> samples =
      GetSamples(bitmap->GetAscent(), bitmap->GetDescent(), position, position + bitmap->GetUnderlineHeight() - 1);
  glBegin(GL_QUAD_STRIP);
  for (size_t i = 0; i < samples.size(); i++) {
    float row = float(y + (i == 0 ? samples[i].row : samples[i].row + 1));
    float depth = 1 - samples[i].brightness;
    glVertex3f(float(x), row, depth);
    glVertex3f(float(x + width), row, depth);
  }
  glEnd();
}
