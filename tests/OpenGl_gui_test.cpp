// Textures and display lists across window re-creation, and the pixels the 2-D drawing routines cover.
// Runs against a real GL context (SDL2 under X, Mesa) and reads the frame back.
#include "Vell/OpenGl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/GlTestWindow.h"
#include "support/GlWitnesses.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"

namespace {

class DeathTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DeathTestEnvironment);

const Color kWhite(1, 1, 1, 1);

using PixelSet = std::set<std::pair<int, int>>;

PixelSet LitPixels(const GlTestWindow& window) {
  PixelSet lit;
  for (int y = 0; y < window.Height(); y++)
    for (int x = 0; x < window.Width(); x++)
      if (window.Lit(x, y)) lit.insert({x, y});
  return lit;
}

PixelSet Block(int left, int top, int right, int bottom) {
  PixelSet block;
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++) block.insert({x, y});
  return block;
}

// Tightly packed pixels where every byte differs, so a wrong row or column shows.
std::vector<unsigned char> Pattern(int width, int height, int bytes_per_pixel) {
  std::vector<unsigned char> pixels(size_t(width) * height * bytes_per_pixel);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<unsigned char>(17 + 29 * i);
  return pixels;
}

std::vector<unsigned char> TextureLevel(GLuint name, GLenum format, int bytes) {
  std::vector<unsigned char> level(bytes);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, level.data());
  return level;
}

GLint LevelParameter(GLuint name, int level, GLenum parameter) {
  GLint value = -1;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
  return value;
}

// Fills one pixel per list and counts how often it was recorded.
class CountingList : public DisplayList {
 public:
  void Render() override {
    renders++;
    FillRectangle(1, 1, 1, 1);
  }
  int renders = 0;
};

class CountingLists : public DisplayLists {
 public:
  CountingLists() : DisplayLists(3) {}
  void Render(int index) override {
    renders++;
    FillRectangle(index, 0, index, 0);
  }
  int renders = 0;
};

class OpenGlTest : public ::testing::Test {
 protected:
  void SetUp() override { window.Create(64, 48); }
  GlTestWindow window;
};

// --- Textures ---

TEST(TextureLifecycle, MadeBeforeTheWindowUploadsOnEachCreationFromTheSamePixels) {
  std::vector<unsigned char> source = Pattern(10, 3, 3);
  Image image(source.data(), 10, 3, 24);
  Texture texture(&image, GL_LINEAR, GL_LINEAR);
  EXPECT_EQ(texture.GetGlId(), 0u);
  EXPECT_EQ(texture.GetInternalWidth(), 16);
  EXPECT_EQ(texture.GetInternalHeight(), 4);

  GlTestWindow window;
  ASSERT_NO_FATAL_FAILURE(window.Create(32, 32));
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    GLuint name = texture.GetGlId();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_HEIGHT), 4);
    // The full mipmap chain ends at 1 x 1 on level 4.
    EXPECT_EQ(LevelParameter(name, 4, GL_TEXTURE_WIDTH), 1);
    // The whole padded buffer, border included, went up unchanged.
    std::vector<unsigned char> expected(image.GetPixels(), image.GetPixels() + 16 * 4 * 3);
    EXPECT_EQ(TextureLevel(name, GL_RGB, 16 * 4 * 3), expected);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    window.Destroy();
    EXPECT_EQ(texture.GetGlId(), 0u);
    window.Create(32, 32);
  }
}

TEST_F(OpenGlTest, TextureMadeWhileTheWindowIsOpenUploadsAtOnceAndDeletesItsName) {
  std::vector<unsigned char> source = Pattern(5, 5, 1);
  Image image(source.data(), 5, 5, 8);
  GLuint name;
  {
    Texture texture(&image, GL_LINEAR, GL_LINEAR);
    name = texture.GetGlId();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 8);
    std::vector<unsigned char> expected(image.GetPixels(), image.GetPixels() + 8 * 8);
    EXPECT_EQ(TextureLevel(name, GL_ALPHA, 8 * 8), expected);
  }
  EXPECT_FALSE(glIsTexture(name));
  // The caller's image is untouched by the texture's end.
  EXPECT_EQ(image.GetPixels()[0], source[0]);
  EXPECT_EQ(image.GetWidth(), 5);
}

TEST_F(OpenGlTest, GreyAlphaAndRgbaImagesUploadInTheirFormats) {
  for (auto [bpp, format] : {std::pair{16, GL_LUMINANCE_ALPHA}, std::pair{32, GL_RGBA}}) {
    std::vector<unsigned char> source = Pattern(4, 4, bpp / 8);
    Image image(source.data(), 4, 4, bpp);
    Texture texture(&image, GL_NEAREST, GL_NEAREST);
    EXPECT_EQ(LevelParameter(texture.GetGlId(), 0, GL_TEXTURE_INTERNAL_FORMAT), int(format)) << bpp;
    EXPECT_EQ(TextureLevel(texture.GetGlId(), format, 4 * 4 * bpp / 8), source) << bpp;
  }
}

TEST_F(OpenGlTest, LoadedTexturesOwnTheirImageAndUndecodableStreamsGiveNull) {
  // The image is released with the texture; the sanitizer build would report a leak otherwise.
  Texture* texture = Texture::Load(InputStream(ZERBO_TEST_DATA "/pngsuite/basn2c08.png"), GL_LINEAR, GL_LINEAR);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 32);
  EXPECT_EQ(texture->GetImage()->GetBpp(), 32);
  EXPECT_NE(texture->GetGlId(), 0u);
  delete texture;

  Texture* keyed =
      Texture::Load(InputStream(ZERBO_TEST_DATA "/pngsuite/basn2c08.png"), Color(1, 1, 1), 0, GL_LINEAR, GL_LINEAR);
  ASSERT_NE(keyed, nullptr);
  delete keyed;

  EXPECT_EQ(Texture::Load(InputStream(ZERBO_TEST_DATA "/pngsuite/xcrn0g04.png"), GL_LINEAR, GL_LINEAR), nullptr);
  EXPECT_EQ(Texture::Load(InputStream("/no/such/file.png"), GL_LINEAR, GL_LINEAR), nullptr);
  EXPECT_EQ(Texture::Load(InputStream("/no/such/file.png"), Color(), 0, GL_LINEAR, GL_LINEAR), nullptr);
}

// --- Display lists ---

TEST_F(OpenGlTest, DisplayListRecordsAndDrawsOnFirstCallAndRecompilesAfterRecreation) {
  CountingList list;
  EXPECT_EQ(list.GetGlName(), 0u);
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    for (int call = 0; call < 2; call++) {
      window.BeginFrame();
      list.Call();
      window.ReadBack();
      EXPECT_TRUE(window.Lit(1, 1)) << "call " << call;  // the recording call draws too
      EXPECT_FALSE(window.Lit(0, 0));
      EXPECT_EQ(list.renders, round + 1);
      EXPECT_TRUE(glIsList(list.GetGlName()));
    }
    window.Recreate();
    EXPECT_EQ(list.GetGlName(), 0u);
  }
}

TEST_F(OpenGlTest, DisplayListBlockCompilesEveryListOnceAndCallsByOffset) {
  CountingLists lists;
  const unsigned char offsets[] = {0, 2};
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    window.BeginFrame();
    lists.Call(2, GL_UNSIGNED_BYTE, offsets);
    lists.Call(2, GL_UNSIGNED_BYTE, offsets);
    window.ReadBack();
    EXPECT_EQ(LitPixels(window), (PixelSet{{0, 0}, {2, 0}}));
    EXPECT_EQ(lists.renders, 3 * (round + 1));
    GLuint base = lists.GetBase();
    ASSERT_NE(base, 0u);
    EXPECT_TRUE(glIsList(base) && glIsList(base + 2));

    window.Destroy();
    EXPECT_EQ(lists.GetBase(), 0u);
    window.Create(64, 48);
  }
}

TEST_F(OpenGlTest, ClearedListsAreDeletedAndClearTwiceIsHarmless) {
  CountingList list;
  list.Call();
  GLuint name = list.GetGlName();
  list.Clear();
  list.Clear();
  EXPECT_EQ(list.GetGlName(), 0u);
  EXPECT_FALSE(glIsList(name));
}

// --- 2-D drawing ---

TEST_F(OpenGlTest, FillRectangleCoversTheInclusiveCornersInAnyOrder) {
  struct Case {
    int x1, y1, x2, y2;
    PixelSet expected;
  } cases[] = {
      {5, 5, 5, 5, Block(5, 5, 5, 5)},
      {3, 2, 9, 7, Block(3, 2, 9, 7)},
      {9, 2, 3, 7, Block(3, 2, 9, 7)},
      {9, 7, 3, 2, Block(3, 2, 9, 7)},
      {0, 0, 63, 0, Block(0, 0, 63, 0)},
  };
  for (const Case& c : cases) {
    window.BeginFrame();
    glColor4f(1, 1, 1, 1);
    FillRectangle(c.x1, c.y1, c.x2, c.y2);
    window.ReadBack();
    EXPECT_EQ(LitPixels(window), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(OpenGlTest, DrawLineLightsBothEndPixels) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{2, 3, 8, 3}, {8, 3, 2, 3}, {4, 1, 4, 9}, {1, 1, 7, 5}, {10, 20, 3, 12}, {6, 6, 6, 6}};
  for (const Case& c : cases) {
    window.BeginFrame();
    glColor4f(1, 1, 1, 1);
    DrawLine(c.x1, c.y1, c.x2, c.y2);
    window.ReadBack();
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    EXPECT_TRUE(window.Lit(c.x1, c.y1));
    EXPECT_TRUE(window.Lit(c.x2, c.y2));
    PixelSet lit = LitPixels(window);
    if (c.y1 == c.y2 || c.x1 == c.x2) {
      // Straight lines cover exactly the pixels between their ends.
      EXPECT_EQ(lit, Block(std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2),
                           std::max(c.y1, c.y2)));
    } else {
      // A diagonal lights one pixel per column along its major axis, nothing outside its box.
      EXPECT_EQ(int(lit.size()), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
      for (auto [x, y] : lit) {
        EXPECT_GE(x, std::min(c.x1, c.x2));
        EXPECT_LE(x, std::max(c.x1, c.x2));
      }
    }
  }
}

TEST_F(OpenGlTest, DrawRectangleCoversExactlyTheBorderPixels) {
  for (auto [x1, y1, x2, y2] : {std::tuple{2, 3, 12, 9}, std::tuple{12, 9, 2, 3}, std::tuple{5, 5, 6, 6}}) {
    window.BeginFrame();
    glColor4f(1, 1, 1, 1);
    DrawRectangle(x1, y1, x2, y2);
    window.ReadBack();
    int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    PixelSet border = Block(left, top, right, bottom);
    for (auto inner : Block(left + 1, top + 1, right - 1, bottom - 1)) border.erase(inner);
    EXPECT_EQ(LitPixels(window), border) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
}

TEST_F(OpenGlTest, RenderTextureMapsTexelsToPixelsAndDoesNotMirrorReversedCorners) {
  std::vector<unsigned char> source = Pattern(4, 4, 3);
  Image image(source.data(), 4, 4, 24);
  Texture texture(&image, GL_NEAREST, GL_NEAREST);
  for (auto [x1, y1, x2, y2] : {std::tuple{10, 20, 13, 23}, std::tuple{13, 23, 10, 20}, std::tuple{13, 20, 10, 23}}) {
    for (bool clamp : {false, true}) {
      SCOPED_TRACE(::testing::Message() << x1 << "," << y1 << " " << x2 << "," << y2 << " clamp " << clamp);
      window.BeginFrame();
      RenderTexture(x1, y1, x2, y2, 0, 0, 1, 1, clamp, &texture, kWhite);
      window.ReadBack();
      EXPECT_EQ(LitPixels(window), Block(10, 20, 13, 23));
      for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
          for (int ch = 0; ch < 3; ch++)
            ASSERT_EQ(window.At(10 + x, 20 + y, ch), source[(y * 4 + x) * 3 + ch]) << x << "," << y;
      // Texturing is off again and the wrap modes are back at GL's default.
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
      GLint wrap_s = 0, wrap_t = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
      EXPECT_EQ(wrap_s, GL_REPEAT);
      EXPECT_EQ(wrap_t, GL_REPEAT);
    }
  }
}

TEST_F(OpenGlTest, RenderTextureShowsExactlyThePictureAndTintsWithTheColour) {
  std::vector<unsigned char> source = Pattern(3, 2, 3);
  Image image(source.data(), 3, 2, 24);
  Texture texture(&image, GL_NEAREST, GL_NEAREST);
  float tu2 = float(texture.GetWidth()) / texture.GetInternalWidth();
  float tv2 = float(texture.GetHeight()) / texture.GetInternalHeight();
  RenderTexture(4, 4, 9, 7, 0, 0, tu2, tv2, true, &texture, Color(1, 0, 1, 1));
  window.ReadBack();
  // Twice the picture's size: each texel covers a 2 x 2 block; green is tinted away.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) {
      const unsigned char* texel = &source[((y / 2) * 3 + x / 2) * 3];
      EXPECT_EQ(window.At(4 + x, 4 + y, 0), texel[0]) << x << "," << y;
      EXPECT_EQ(window.At(4 + x, 4 + y, 1), 0) << x << "," << y;
      EXPECT_EQ(window.At(4 + x, 4 + y, 2), texel[2]) << x << "," << y;
    }
}

// Pictures one after another, from two textures, tinted, clamped or not, then a rectangle: each picture shows as
// it does when texturing goes off after every one, the rectangle is untextured, and a run of pictures turns
// texturing off once, after its last picture, and a run of clamped pictures of one texture clamps it once.
TEST_F(OpenGlTest, PicturesInTurnKeepTexturingOnAndLeaveItOffForWhatFollows) {
  std::vector<unsigned char> rgb = Pattern(4, 4, 3), rgba = Pattern(3, 2, 4);
  Image rgb_image(rgb.data(), 4, 4, 24), rgba_image(rgba.data(), 3, 2, 32);
  Texture first(&rgb_image, GL_NEAREST, GL_NEAREST), second(&rgba_image, GL_NEAREST, GL_NEAREST);
  auto draw = [&](bool off_after_each) {
    window.BeginFrame();
    for (int i = 0; i < 6; i++) {
      RenderTexture(2 + 10 * i, 2, 9 + 10 * i, 9, 0, 0, 1, 1, i % 3 == 0, i % 2 ? &first : &second,
                    i % 2 ? kWhite : Color(1, 0.5f, 0.25f, 1));
      if (off_after_each) glDisable(GL_TEXTURE_2D);
    }
    glColor4f(0.5f, 0.5f, 1, 1);
    FillRectangle(20, 20, 30, 30);
    window.ReadBack();
    std::vector<int> pixels;
    for (int y = 0; y < window.Height(); y++)
      for (int x = 0; x < window.Width(); x++)
        for (int ch = 0; ch < 3; ch++) pixels.push_back(window.At(x, y, ch));
    return pixels;
  };
  EXPECT_EQ(draw(false), draw(true));
  EXPECT_EQ(draw(false)[(25 * window.Width() + 25) * 3 + 2], 255);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  // The same texture at twice its coordinates, unclamped after a clamped picture, repeats as it does alone.
  auto twice = [&](bool clamp, bool after_clamped) {
    window.BeginFrame();
    if (after_clamped) RenderTexture(30, 30, 37, 37, 0, 0, 2, 2, true, &first, kWhite);
    RenderTexture(2, 2, 9, 9, 0, 0, 2, 2, clamp, &first, kWhite);
    window.ReadBack();
    std::vector<int> block;
    for (int y = 2; y <= 9; y++)
      for (int x = 2; x <= 9; x++)
        for (int ch = 0; ch < 3; ch++) block.push_back(window.At(x, y, ch));
    return block;
  };
  EXPECT_EQ(twice(false, true), twice(false, false));
  EXPECT_NE(twice(true, false), twice(false, false));

  for (bool clamp : {false, true}) {
    SCOPED_TRACE(clamp);
    int64_t before = GetGlCallTotal();
    RenderTexture(2, 2, 9, 9, 0, 0, 1, 1, clamp, &first, kWhite);
    glFinish();
    // The picture's calls, then glDisable and glFinish (and for a clamped one, two to clamp and two to restore).
    const int64_t one = GetGlCallTotal() - before, once = clamp ? 6 : 2;
    before = GetGlCallTotal();
    for (int i = 0; i < 5; i++) RenderTexture(2 + 10 * i, 2, 9 + 10 * i, 9, 0, 0, 1, 1, clamp, &first, kWhite);
    glFinish();
    EXPECT_EQ(GetGlCallTotal() - before, 5 * (one - once) + once);
  }
}

TEST_F(OpenGlTest, SetTextureBindsAndEnablesTexturing) {
  std::vector<unsigned char> source = Pattern(4, 4, 4);
  Image image(source.data(), 4, 4, 32);
  Texture texture(&image, GL_LINEAR, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  SetTexture(&texture);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), texture.GetGlId());
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDisable(GL_TEXTURE_2D);
}

// Texturing turned off "soon" is off for whatever GL call comes next (a query, a drawing, a display list being
// recorded), and stays on, untouched, only when that call turns it on itself.
TEST_F(OpenGlTest, TexturingTurnedOffSoonIsOffForTheNextCallUnlessItTurnsItOn) {
  // A black texture: anything drawn with it on comes out black.
  std::vector<unsigned char> black(4 * 4 * 4, 0);
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  Image image(black.data(), 4, 4, 32);
  Texture texture(&image, GL_NEAREST, GL_NEAREST);

  SetTexture(&texture);
  DisableTextureSoon();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  window.BeginFrame();
  SetTexture(&texture);
  DisableTextureSoon();
  glColor4f(1, 1, 1, 1);
  FillRectangle(2, 2, 5, 5);
  window.ReadBack();
  EXPECT_EQ(LitPixels(window), Block(2, 2, 5, 5));
  EXPECT_EQ(window.At(3, 3, 0), 255);

  // Turned on again at once: nothing else runs in between, and it is on.
  SetTexture(&texture);
  DisableTextureSoon();
  const int64_t calls = GetGlCallTotal();
  glEnable(GL_TEXTURE_2D);
  EXPECT_EQ(GetGlCallTotal() - calls, 1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDisable(GL_TEXTURE_2D);

  // Recorded into a display list: the list turns texturing off itself, before it ends.
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  SetTexture(&texture);
  DisableTextureSoon();
  glEndList();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glCallList(list);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glDeleteLists(list, 1);
}

// --- Statistics ---

TEST_F(OpenGlTest, StatsFollowEachKindOfObjectFromCreationToDeletion) {
  const GlStats before = GetGlStats();
  auto delta = [&before] {
    GlStats now = GetGlStats();
    return std::vector<int64_t>{now.textures - before.textures,         now.display_lists - before.display_lists,
                                now.framebuffers - before.framebuffers, now.renderbuffers - before.renderbuffers,
                                now.programs - before.programs,         now.shaders - before.shaders,
                                now.texture_bytes - before.texture_bytes};
  };
  using Counts = std::vector<int64_t>;

  GLuint textures[3];
  glGenTextures(3, textures);
  glBindTexture(GL_TEXTURE_2D, 4242);  // an unused name becomes a texture when bound
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 8, 8, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
  glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);  // holds nothing
  EXPECT_EQ(delta(), (Counts{4, 0, 0, 0, 0, 0, 16 * 8 * 4 + 8 * 4 * 4 + 8 * 8}));
  glBindTexture(GL_TEXTURE_2D, 4242);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);  // replaces level 0
  EXPECT_EQ(delta(), (Counts{4, 0, 0, 0, 0, 0, 4 * 4 * 4 + 8 * 4 * 4 + 8 * 8}));
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLuint bound_name = 4242;
  glDeleteTextures(1, &bound_name);
  glDeleteTextures(3, textures);
  EXPECT_EQ(delta(), (Counts{0, 0, 0, 0, 0, 0, 0}));

  GLuint base = glGenLists(5);
  ASSERT_NE(base, 0u);
  glNewList(base + 100, GL_COMPILE);  // an unused name becomes a list when its recording ends
  glEndList();
  EXPECT_EQ(delta(), (Counts{0, 6, 0, 0, 0, 0, 0}));
  glDeleteLists(base, 2);
  EXPECT_EQ(delta(), (Counts{0, 4, 0, 0, 0, 0, 0}));
  glDeleteLists(1, 1 << 20);  // a range far beyond the names alive is walked through them
  EXPECT_EQ(delta(), (Counts{0, 0, 0, 0, 0, 0, 0}));

  GLuint framebuffers[2], renderbuffer;
  glGenFramebuffers(2, framebuffers);
  glGenRenderbuffers(1, &renderbuffer);
  GLuint program = glCreateProgram(), vertex = glCreateShader(GL_VERTEX_SHADER);
  GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  EXPECT_EQ(delta(), (Counts{0, 0, 2, 1, 1, 2, 0}));
  glDeleteFramebuffers(2, framebuffers);
  glDeleteRenderbuffers(1, &renderbuffer);
  glDeleteProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  EXPECT_EQ(delta(), (Counts{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(OpenGlTest, StatsCountMipmapLevelsBuiltByGluAndForgetTheObjectsOfAClosedContext) {
  const GlStats empty = GetGlStats();
  std::vector<unsigned char> pixels = Pattern(32, 32, 4);
  Image image(pixels.data(), 32, 32, 32);
  {
    Texture texture(&image, GL_LINEAR, GL_LINEAR);
    // The whole chain from 32 x 32 down to 1 x 1, four bytes a texel.
    EXPECT_EQ(GetGlStats().texture_bytes - empty.texture_bytes, (1024 + 256 + 64 + 16 + 4 + 1) * 4);
    EXPECT_EQ(GetGlStats().textures - empty.textures, 1);
    // Left to the closing context on purpose: handed over, so the leak check does not count them.
    GLuint name = 0;
    glGenTextures(1, &name);
    HandOverGlObject(GlObjectKind::kTexture, name);
    const GLuint lists = glGenLists(3);
    for (GLuint list = lists; list < lists + 3; ++list) HandOverGlObject(GlObjectKind::kDisplayList, list);
    window.Recreate();
    // Only what the library uploads again is in the new context.
    EXPECT_EQ(GetGlStats().textures, 1);
    EXPECT_EQ(GetGlStats().display_lists, 0);
    EXPECT_EQ(GetGlStats().texture_bytes, (1024 + 256 + 64 + 16 + 4 + 1) * 4);
  }
  EXPECT_EQ(GetGlStats().textures, 0);
  EXPECT_EQ(GetGlStats().texture_bytes, 0);
}

TEST_F(OpenGlTest, StatsCountTheCallsAndDrawsOfTheLastFrame) {
  GLuint list = glGenLists(1);
  EndGlStatsFrame();
  const int64_t total = GetGlCallTotal(), draws = GetGlDrawTotal();
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; i++) glVertex2i(i, i);
  glEnd();
  glCallList(list);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(GetGlCallTotal() - total, 8);
  EXPECT_EQ(GetGlDrawTotal() - draws, 2);
  EndGlStatsFrame();
  EXPECT_EQ(GetGlStats().gl_calls, 8);
  EXPECT_EQ(GetGlStats().draw_calls, 2);
  // A frame of library drawing: one quad, its vertices and the calls around it.
  std::vector<unsigned char> pixels = Pattern(4, 4, 4);
  Image image(pixels.data(), 4, 4, 32);
  Texture texture(&image, GL_NEAREST, GL_NEAREST);
  EndGlStatsFrame();
  RenderTexture(0, 0, 3, 3, 0, 0, 1, 1, false, &texture, kWhite);
  EndGlStatsFrame();
  EXPECT_GT(GetGlStats().gl_calls, 10);
  EXPECT_EQ(GetGlStats().draw_calls, 1);
  EndGlStatsFrame();
  EXPECT_EQ(GetGlStats().gl_calls, 0);
  glDeleteLists(list, 1);
}

TEST(GlStatsCoverage, EveryGlFunctionTheProgramCallsIsCounted) {
  const std::vector<std::string>& counted = GetCountedGlFunctions();
  const std::set<std::string> names(counted.begin(), counted.end());
  std::set<std::string> missing;
  int seen = 0;
  for (const char* folder : {"/Vell/source", "/Vell/include/Vell", "/zerbo"}) {
    for (const auto& entry : std::filesystem::directory_iterator(ZERBO_SOURCE_DIR + std::string(folder))) {
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      for (size_t at = text.find("gl"); at != std::string::npos; at = text.find("gl", at + 2)) {
        if (at > 0 && (isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
        size_t end = at + 2;
        while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) end++;
        const std::string name = text.substr(at, end - at);
        if (name.size() < 3 || !isupper(static_cast<unsigned char>(name[2]))) continue;
        // A name is a GL function when libepoxy has a dispatch pointer for it.
        if (dlsym(RTLD_DEFAULT, ("epoxy_" + name).c_str()) == nullptr) continue;
        seen++;
        if (!names.contains(name)) missing.insert(name);
      }
    }
  }
  EXPECT_GT(seen, 500);
  EXPECT_TRUE(missing.empty()) << "called but not counted (add them to the list in OpenGlStats.cpp): "
                               << ::testing::PrintToString(missing);
}

// --- Programming errors ---

TEST(OpenGlDeathTest, AssertionsNameTheirConditions) {
  unsigned char pixel[3] = {1, 2, 3};
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Texture texture(nullptr, GL_LINEAR, GL_LINEAR);
      },
      ::testing::ExitedWithCode(255), "OpenGl\\.cpp:\n\nimage != 0\\.");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Image image(pixel, 1, 1, 24);
        Texture texture(&image, GL_LINEAR, GL_LINEAR);
        SetTexture(&texture);  // no window: nothing uploaded
      },
      ::testing::ExitedWithCode(255), "OpenGl\\.cpp:\n\ntexture->gl_id_\\.");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        GlTestWindow window;
        window.Create(8, 8);
        Image image(pixel, 1, 1, 24);
        Texture texture(&image, GL_LINEAR, GL_LINEAR);
        test_support::DropGlWitnessesBeforeDying();
        texture.GlInit();  // already uploaded
      },
      ::testing::ExitedWithCode(255), "OpenGl\\.cpp:\n\ngl_id_ == 0\\.");
}

}  // namespace
