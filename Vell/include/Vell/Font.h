// Font: text drawn from glyph atlases that FreeType rasterises from a scalable font file.
// A Font wraps one font file (a FontFace). Each size and glyph style asked for gets one atlas (FontBitmap: an
// 8-bit alpha texture with the characters 0 to 127), and each size and style one TextRenderer that measures and
// prints with one display list per character, or, for a caller that keeps a TextBatch, with the whole text's
// glyph quads in one vertex array drawn by one call. Both are shared by reference count. ShadowFont and
// GradientFont change only how glyphs and underlines are drawn.
// Coordinates are window pixels, x right, y down; glyph metrics are relative to the pen on the baseline, so ink
// above the baseline has negative y. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Vell/Color.h"

class Image;
class InputStream;
class Texture;
class TextBatch;
class TextRenderer;
class TextRendererDisplayLists;
struct FT_FaceRec_;

// Style flags, passed with every size. Underlining does not change the glyphs, so atlases ignore it.
constexpr int kFontBold = 1;
constexpr int kFontItalic = 2;
constexpr int kFontUnderline = 4;
// Characters with table entries; bytes from 128 up have no glyph.
constexpr int kFontCharCount = 128;

// Releases the process-wide FreeType library; the system object calls it when it shuts down. If faces are still
// open the release waits for the last of them to close. A later font load starts the library again.
void ShutDownFontLibrary();
// "FreeType <major.minor.patch>", as loaded.
std::string GetFontLibraryVersion();

// Glyph atlases and text renderers alive in the process, for statistics.
int GetNumFontBitmaps();
int GetNumTextRenderers();

// Glyph atlases are kept within these: sides at most the context's GL_MAX_TEXTURE_SIZE (kMaxFontAtlasSide
// without a context), at most kMaxFontAtlasBytes in all, and the glyph bitmaps rasterised for one atlas at most as
// many bytes. A size whose atlas would be larger is rasterised at a half, a quarter, ... of its size and its
// glyphs drawn magnified by that factor (GetShrink), with an error logged; its metrics stay those of the size.
constexpr int kMaxFontAtlasSide = 16384;
constexpr long kMaxFontAtlasBytes = 64L << 20;

// One glyph atlas with the metrics of its characters. Lookups of characters outside 0 to 127 answer "no glyph":
// an empty ink box (x2 = x1 - 1, y2 = y1 - 1) at the pen and no advance.
class FontBitmap {
 public:
  bool HasGlyph(int c) const { return InRange(c) && atlas_x_[c] >= 0; }
  int GetX1(int c) const { return InRange(c) ? x1_[c] : 0; }
  int GetY1(int c) const { return InRange(c) ? y1_[c] : 0; }
  int GetX2(int c) const { return InRange(c) ? x2_[c] : -1; }
  int GetY2(int c) const { return InRange(c) ? y2_[c] : -1; }
  int GetAdvance(int c) const { return InRange(c) ? advance_[c] : 0; }
  int GetAtlasX(int c) const { return InRange(c) ? atlas_x_[c] : -1; }
  int GetAtlasY(int c) const { return InRange(c) ? atlas_y_[c] : -1; }
  // The character's corners in the atlas as texture coordinates.
  void GetTexCoords(int c, float* u1, float* v1, float* u2, float* v2) const;

  int GetAscent() const { return ascent_; }
  int GetDescent() const { return descent_; }
  int GetUnderlinePosition() const { return underline_position_; }
  int GetUnderlineHeight() const { return underline_height_; }
  // Pixels of ink per atlas texel in each direction: 1, or a power of two for a size whose atlas would have been
  // too large. Ink boxes are in pixels, whole multiples of it.
  int GetShrink() const { return shrink_; }
  int GetAtlasWidth() const { return atlas_width_; }
  int GetAtlasHeight() const { return atlas_height_; }
  int GetReferenceCount() const { return reference_count_; }
  Texture* GetTexture() const { return texture_; }
  Image* GetImage() const { return image_; }

 private:
  friend class FontFace;
  struct Glyphs;
  explicit FontBitmap(const Glyphs& glyphs);
  ~FontBitmap();
  FontBitmap(const FontBitmap&) = delete;
  FontBitmap& operator=(const FontBitmap&) = delete;
  static bool InRange(int c) { return c >= 0 && c < kFontCharCount; }
  // The sides the shelf packing gives the glyphs: powers of two, at least 64 wide.
  static void GetPackedSize(const Glyphs& glyphs, int* width, int* height);

  int reference_count_ = 1;
  int shrink_ = 1;
  Texture* texture_ = nullptr;
  Image* image_ = nullptr;
  int atlas_width_ = 64, atlas_height_ = 64;
  int atlas_x_[kFontCharCount], atlas_y_[kFontCharCount];
  int x1_[kFontCharCount], y1_[kFontCharCount], x2_[kFontCharCount], y2_[kFontCharCount];
  int advance_[kFontCharCount];
  int descent_ = 0, ascent_ = 0;
  int underline_position_ = 0, underline_height_ = 1;
};

// One font file, opened from memory, with the atlases built from it.
class FontFace {
 public:
  // Null for an invalid stream, a file FreeType cannot open, or a font that is not scalable.
  static FontFace* Load(const InputStream& stream);
  // Every atlas must have been released.
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The atlas for size and flags (the underline flag is ignored), built on first request.
  FontBitmap* AddRef(int size, int flags);
  // Gives back one reference; the last one deletes the atlas.
  void Release(int size, int flags);
  int GetBitmapCount() const { return int(bitmaps_.size()); }

 private:
  FontFace(FT_FaceRec_* face, unsigned char* bytes);
  FontBitmap* Build(int size, int flags);
  // The glyphs of size and flags rasterised at 1/shrink of the size; false when their bitmaps pass the limit.
  bool Rasterise(int size, int flags, int shrink, FontBitmap::Glyphs* glyphs);

  std::map<std::pair<int, int>, FontBitmap*> bitmaps_;
  FT_FaceRec_* face_;
  unsigned char* bytes_;  // from malloc; FreeType reads it for the face's life
};

// A font file with the text renderers handed out for it. Derived classes change how glyphs are drawn.
class Font {
 public:
  // Null when the face cannot be loaded.
  static Font* Load(const InputStream& stream);
  Font(FontFace* face, bool owns_face);
  // Every renderer must have been released.
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The renderer for size and flags, made on first request; each call holds one more reference.
  TextRenderer* AddRef(int size, int flags);
  // Gives back one reference on the renderer of size and flags (TextRenderer::Release does this).
  void Release(int size, int flags);
  FontFace* GetFace() const { return face_; }
  int GetRendererCount() const { return int(renderers_.size()); }

  // A small number naming this font for as long as it lives, never given to another font in this process. Text
  // markup names fonts by it (written in lower-case hex), so text never carries an address.
  uint32_t GetHandle() const { return handle_; }
  // The live font with this handle, or null.
  static Font* FromHandle(uint32_t handle);

  // c is the character's byte taken as unsigned.
  virtual int GetCharX1(const FontBitmap* bitmap, int c) const;
  virtual int GetCharX2(const FontBitmap* bitmap, int c) const;
  virtual int GetCharAdvance(const FontBitmap* bitmap, int c) const;
  virtual int GetAscent(const FontBitmap* bitmap) const;
  virtual int GetDescent(const FontBitmap* bitmap) const;
  // Draws one glyph at the pen (the model-view origin), the atlas texture bound.
  virtual void RenderChar(const FontBitmap* bitmap, const Texture* texture, int c) const;
  // Draws the underline of a run of text whose baseline is at y, texturing off.
  virtual void RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const;
  // Appends what RenderChar draws for c, moved pen_x to the right, as GL_QUADS vertices in GL_T2F_V3F layout
  // (u, v, x, y, z). False when the glyph is not made of such quads: the text then goes through the display
  // lists. A class that changes RenderChar must change this too.
  virtual bool AddCharQuads(const FontBitmap* bitmap, int c, float pen_x, std::vector<float>* out) const;
  // Whether glyphs or underlines are drawn below depth 0, to be darkened by the text fog (see Print).
  virtual bool DrawsBelowDepth0() const { return false; }

 private:
  std::map<std::pair<int, int>, TextRenderer*> renderers_;
  FontFace* face_;
  bool owns_face_;
  uint32_t handle_;
};

// Measures and prints text in one font, size and style. Bytes from 128 up have no glyph: they are skipped, as if
// the text did not contain them, when measuring and printing.
class TextRenderer {
 public:
  // Gives one reference back; the last one deletes the renderer.
  void Release();

  int GetAscent() const;
  int GetDescent() const;
  // The advance, widened to the ink's right edge for the last character and starting at the ink's left edge for
  // the first.
  int GetCharWidth(char c, bool is_first, bool is_last) const;
  // The sum of GetCharWidth over the text; the first and last characters count as such when the flags say so.
  int GetTextWidth(const std::string& text, bool full_first, bool full_last) const;
  // Draws the text with its top edge at y and the first character's ink starting at x.
  void Print(int x, int y, const std::string& text, const Color& color);
  // The same pixels from the batch's vertex array in one draw call. The batch is built again only when the text
  // or the renderer differ from the ones it was built for; in the steady state this allocates nothing.
  void Print(int x, int y, const std::string& text, const Color& color, TextBatch* batch);

  Font* GetFont() const { return font_; }
  FontBitmap* GetBitmap() const { return bitmap_; }
  int GetSize() const { return size_; }
  int GetFlags() const { return flags_; }
  int GetReferenceCount() const { return reference_count_; }
  unsigned GetDisplayListBase() const;

 private:
  friend class Font;
  TextRenderer(Font* font, FontBitmap* bitmap, int size, int flags);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;
  void Build(const std::string& text, TextBatch* batch) const;

  // Names this renderer for batches: never reused, unlike an address.
  uint64_t serial_;
  int reference_count_ = 1;
  TextRendererDisplayLists* lists_;
  Font* font_;
  FontBitmap* bitmap_;
  int size_;
  int flags_;
};

// The glyph quads of one text in one renderer, for a caller that prints the same text again and again (a text
// frame keeps one). Client memory only, so it outlives GL contexts; the atlas texture is bound at every print.
class TextBatch {
 public:
  // Vertices in the array, four per quad; 0 before the first print.
  int GetVertexCount() const { return int(vertices_.size() / 5); }
  // How many times the quads were built, for tests and benchmarks.
  int GetBuildCount() const { return build_count_; }

 private:
  friend class TextRenderer;
  uint64_t renderer_serial_ = 0;  // 0: nothing built
  std::string text_;              // as given, high bytes included
  bool quads_ = false;            // false: the font draws its glyphs otherwise; print through display lists
  bool empty_ = true;             // nothing to print once the high bytes are left out
  bool fog_ = false;              // the font darkens through the text fog
  int first_x1_ = 0;
  int underline_width_ = 0;
  std::vector<float> vertices_;   // GL_T2F_V3F, relative to the pen at the first character's baseline
  // The text colour once per vertex, as a colour array: a colour changing from one draw to the next in GL's
  // current colour would make Mesa's llvmpipe store its fragment state anew for each draw.
  std::vector<float> colours_;
  Color colour_;                  // the colour colours_ holds
  int build_count_ = 0;
};

// Draws every glyph twice: a darkened copy offset in proportion to the ascent, then the glyph.
class ShadowFont : public Font {
 public:
  static ShadowFont* Load(const InputStream& stream, float shadow_x, float shadow_y, float shadow_brightness);
  ShadowFont(FontFace* face, bool owns_face, float shadow_x, float shadow_y, float shadow_brightness);

  // The offset in pixels for a ratio of the ascent: always at least one pixel away from the glyph.
  static int GetShadowOffset(int ascent, float ratio);

  int GetCharX1(const FontBitmap* bitmap, int c) const override;
  int GetCharX2(const FontBitmap* bitmap, int c) const override;
  int GetAscent(const FontBitmap* bitmap) const override;
  int GetDescent(const FontBitmap* bitmap) const override;
  void RenderChar(const FontBitmap* bitmap, const Texture* texture, int c) const override;
  void RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const override;
  bool AddCharQuads(const FontBitmap* bitmap, int c, float pen_x, std::vector<float>* out) const override;
  bool DrawsBelowDepth0() const override { return true; }

 private:
  float shadow_x_;
  float shadow_y_;
  float shadow_brightness_;
};

// Shades every glyph with a vertical brightness gradient between stops: -1 is the top of the font (minus the
// ascent), 0 the baseline, +1 the bottom (the descent).
class GradientFont : public Font {
 public:
  struct Sample {
    int row;  // relative to the baseline
    float brightness;
  };

  static GradientFont* Load(const InputStream& stream, float top_brightness, float bottom_brightness,
                            const std::vector<float>& mid_pos, const std::vector<float>& mid_brightness);
  // Middle stops must lie strictly between -1 and 1, each further down than the one before.
  GradientFont(FontFace* face, float top_brightness, float bottom_brightness, const std::vector<float>& mid_pos,
               const std::vector<float>& mid_brightness);
  GradientFont(FontFace* face, float top_brightness, float bottom_brightness, float mid_pos, float mid_brightness);
  GradientFont(FontFace* face, float top_brightness, float bottom_brightness);
  GradientFont(FontFace* face, bool owns_face, float top_brightness, float bottom_brightness,
               const std::vector<float>& mid_pos, const std::vector<float>& mid_brightness);

  // (row, brightness) samples over the rows top to bottom (inclusive) for a font of this ascent and descent;
  // the first is at top and the last at bottom.
  std::vector<Sample> GetSamples(int ascent, int descent, int top, int bottom) const;
  const std::vector<float>& GetPositions() const { return positions_; }
  const std::vector<float>& GetBrightnesses() const { return brightnesses_; }

  void RenderChar(const FontBitmap* bitmap, const Texture* texture, int c) const override;
  void RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const override;
  // Quad strips: drawn through the display lists.
  bool AddCharQuads(const FontBitmap*, int, float, std::vector<float>*) const override { return false; }
  bool DrawsBelowDepth0() const override { return true; }

 private:
  void SetStops(float top_brightness, float bottom_brightness, const std::vector<float>& mid_pos,
                const std::vector<float>& mid_brightness);

  std::vector<float> positions_;
  std::vector<float> brightnesses_;
};
