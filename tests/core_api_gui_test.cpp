// The script API on a real window (needs DISPLAY): screenshots read back through the image loader, the texture
// wrapper's GL state, textures outliving their Lua values, and the script-owned text frames.
#include "core_api.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "bind.h"
#include "core.h"
#include "host_test_support.h"
#include "LuaRun.h"
#include "TestFrames.h"
#include "support/WindowFixture.h"

namespace {

namespace fs = std::filesystem;

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new host_test::EngineLoggingEnvironment);

constexpr int kWidth = 1024, kHeight = 768;

using test_support::Rgb;

// The test picture, in window coordinates (y down): four quadrants, and a 3 x 2 magenta mark at (10, 20).
Rgb Expected(int x, int y) {
  if (x >= 10 && x < 13 && y >= 20 && y < 22) return {255, 0, 255};
  bool right = x >= kWidth / 2, bottom = y >= kHeight / 2;
  if (!right && !bottom) return {255, 0, 0};
  if (right && !bottom) return {0, 255, 0};
  if (!right) return {0, 0, 255};
  return {255, 255, 255};
}

// Fills a window rectangle (y down) with a colour.
void Fill(int x, int y, int w, int h, Rgb c) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, kHeight - y - h, w, h);
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Draws the test picture over the window; it may also run an action once from inside its rendering.
class PictureFrame : public test_frames::Box {
 public:
  PictureFrame() : Box(-1, -1) {}
  void Render() const override {
    Fill(0, 0, kWidth / 2, kHeight / 2, Expected(0, 0));
    Fill(kWidth / 2, 0, kWidth / 2, kHeight / 2, Expected(kWidth - 1, 0));
    Fill(0, kHeight / 2, kWidth / 2, kHeight / 2, Expected(0, kHeight - 1));
    Fill(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, Expected(kWidth - 1, kHeight - 1));
    Fill(10, 20, 3, 2, Expected(10, 20));
    if (during_render) std::exchange(during_render, nullptr)();
  }
  mutable std::function<void()> during_render;
};

class ScriptApiGui : public test_support::WindowFixture {
 protected:
  int WindowWidth() const override { return kWidth; }
  int WindowHeight() const override { return kHeight; }
  void SetUp() override {
    dir_ = host_test::MakeTempDir();
    old_cwd_ = fs::current_path();
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(IsGlInitialized());  // the window uploads textures while its context exists
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterScriptApi(L);
  }
  void TearDown() override {
    if (L) lua_close(L);
    ReleaseScriptTextures();  // as the engine does once a state is closed: the next test starts with none
    FlushDeletionQueues();
    WindowFixture::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  std::string Run(const std::string& code) { return lua_test::Run(L, code); }

  // Draws the test picture, from a frame of the window, every frame.
  PictureFrame* ShowPicture() {
    auto* picture = new PictureFrame;
    GetWindow()->AddFrame(picture, 0, 0, 0, 0, 0);
    NextFrame();
    return picture;
  }

  // One window step, after which a driver that discards the back buffer at the swap would have left it blank:
  // this stands in for one, so only a shot read before the swap shows the picture.
  void NextFrame() {
    GetWindow()->Think(16);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // The PNG at path is the test picture.
  void ExpectPicture(const std::string& path) {
    std::unique_ptr<Image> image(Image::Load(InputStream(path)));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), kWidth);
    ASSERT_EQ(image->GetHeight(), kHeight);
    ASSERT_EQ(image->GetBpp(), 32);
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const unsigned char* p = image->GetPixels() + (size_t(y) * image->GetInternalWidth() + x) * 4;
        Rgb got{p[0], p[1], p[2]};
        if (got != Expected(x, y) && mismatches++ < 5) ADD_FAILURE() << x << ", " << y << ": " << got;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  lua_State* L = nullptr;
  std::string dir_;
  fs::path old_cwd_;
};

// ---- Screenshots ----------------------------------------------------------------------------------------------

TEST_F(ScriptApiGui, ScreenshotIsTheNextFrameTopRowFirstReadBeforeTheSwap) {
  PictureFrame* picture = ShowPicture();
  const std::string path = dir_ + "/shot.png";
  ASSERT_EQ(Run("return ScreenshotTo('" + path + "')"), "true");  // as from UI_Loop, between two frames
  EXPECT_EQ(fs::file_size(path), 0u);  // written when the next frame has been drawn
  // Read state a script may have left behind neither disturbs the picture nor gets lost.
  glPixelStorei(GL_PACK_ROW_LENGTH, 7);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  glReadBuffer(GL_FRONT);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  size_t lines = GetLogHistory().size();
  NextFrame();
  GLint row_length = 0, alignment = 0, read_buffer = 0, bound = 0;
  GLfloat red_scale = 0;
  glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetFloatv(GL_RED_SCALE, &red_scale);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  EXPECT_EQ(row_length, 7);
  EXPECT_EQ(alignment, 8);
  EXPECT_EQ(red_scale, 0.5f);
  EXPECT_EQ(GLuint(bound), framebuffer);
  EXPECT_EQ(read_buffer, GL_FRONT);
  glDeleteFramebuffers(1, &framebuffer);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelTransferf(GL_RED_SCALE, 1);
  glReadBuffer(GL_BACK);
  ASSERT_GT(GetLogHistory().size(), lines);
  EXPECT_NE(GetLogHistory().back().find("screeny 1024x768"), std::string::npos) << GetLogHistory().back();
  ExpectPicture(path);

  // Asked for during a frame (from UI_Key or render), the shot is that frame.
  const std::string during = dir_ + "/during.png";
  picture->during_render = [this, during] { EXPECT_EQ(Run("return ScreenshotTo('" + during + "')"), "true"); };
  NextFrame();
  ExpectPicture(during);
}

// A shot asked for in the frame that closes the window (ScreenshotTo, then TriggerExit) gets the next frame drawn
// for it before the window goes; with the window object gone as well, it is dropped and leaves no file.
TEST_F(ScriptApiGui, ScreenshotBeforeTheWindowClosesIsStillTaken) {
  ShowPicture();
  const std::string last = dir_ + "/last.png", dropped = dir_ + "/dropped.png";
  ASSERT_EQ(Run("return ScreenshotTo('" + last + "')"), "true");
  GetWindow()->Destroy();
  ExpectPicture(last);

  ASSERT_TRUE(GetWindow()->Create(kWidth, kHeight, false, WindowSettings()));
  NextFrame();
  ASSERT_EQ(Run("return ScreenshotTo('" + dropped + "')"), "true");
  System::ShutDown();
  EXPECT_FALSE(fs::exists(dropped));
}

TEST_F(ScriptApiGui, ScreenshotThatCannotBeOpenedIsFalseAndWritesNothing) {
  ShowPicture();
  EXPECT_EQ(Run("return ScreenshotTo('" + dir_ + "/missing/shot.png')"), "false");
  EXPECT_EQ(Run("return ScreenshotTo('" + dir_ + "')"), "false");  // a directory
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

// ---- Textures -------------------------------------------------------------------------------------------------

TEST_F(ScriptApiGui, SetTextureBindsWithTheHalfTexelShiftAndSetNoTextureUndoesIt) {
  fs::current_path(ZERBO_TEST_DATA "/pngsuite");
  WrappedTex* texture = LoadScriptTexture("basn6a08");  // 32 x 32 RGBA
  fs::current_path(dir_);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->GetTexture()->GetGlId(), 0u);
  bind::PushObject(L, texture, &bind::gClass<WrappedTex>, false);
  lua_setglobal(L, "t");

  ASSERT_EQ(Run("t:SetTexture() return 0"), "0");
  GLint bound = 0, mode = 0, mag = 0, min = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  GLfloat matrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(GLuint(bound), texture->GetTexture()->GetGlId());
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(mag, GL_NEAREST);
  EXPECT_EQ(min, GL_LINEAR);
  EXPECT_FLOAT_EQ(matrix[12], -0.5f / 32);
  EXPECT_FLOAT_EQ(matrix[13], -0.5f / 32);
  EXPECT_FLOAT_EQ(matrix[0], 1);
  EXPECT_FLOAT_EQ(matrix[5], 1);

  ASSERT_EQ(Run("SetNoTexture() return 0"), "0");
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(mode, GL_MODELVIEW);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(ScriptApiGui, TextureOutlivesItsLuaValueAndTheFrameFlush) {
  fs::copy_file(ZERBO_TEST_DATA "/pngsuite/basn2c08.png", dir_ + "/pic.png");
  fs::path old_cwd = fs::current_path();
  fs::current_path(dir_);
  ASSERT_EQ(Run("t = Texture('pic') return t:GetWidth()"), "32");
  fs::current_path(old_cwd);
  lua_getglobal(L, "t");
  auto* texture = static_cast<WrappedTex*>(static_cast<bind::Box*>(lua_touserdata(L, -1))->ptr);
  lua_pop(L, 1);
  GLuint name = texture->GetTexture()->GetGlId();
  ASSERT_TRUE(glIsTexture(name));
  ASSERT_EQ(Run("t = nil collectgarbage() collectgarbage() return 0"), "0");
  lua_close(L);
  L = nullptr;
  FlushDeletionQueues();
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_EQ(texture->GetTexture()->GetGlId(), name);
}

TEST_F(ScriptApiGui, TexturesLoadedByAStateAreFreedWhenTheStateCloses) {
  // As the engine runs it: a reload closes the state, and nothing of the closed state can reach its textures.
  fs::current_path(dir_);
  fs::create_directories("zerbo");
  fs::create_directories("data");
  fs::copy_file(ZERBO_TEST_DATA "/pngsuite/basn2c08.png", "data/pic.png");
  std::ofstream("zerbo/wrap.lua") << "function generic_wrap(f, ...) return f(...) end function wrap_init() end";
  std::ofstream("data/stage.lua") << "a, b = Texture('pic'), Texture('pic')";
  LuaHostSeams& seams = GetLuaHostSeams();
  seams.register_api = &RegisterScriptApi;
  seams.release_closed_state = &ReleaseScriptTextures;
  static char arg0[] = "ovrel";
  static char* argv[] = {arg0, nullptr};
  std::vector<GLuint> names;
  for (int load = 0; load < 3; ++load) {
    InitLua(1, argv);
    ASSERT_EQ(GetNumScriptTextures(), 2);
    for (const char* global : {"a", "b"}) {
      lua_getglobal(GetLuaState(), global);
      auto* texture = static_cast<WrappedTex*>(static_cast<bind::Box*>(lua_touserdata(GetLuaState(), -1))->ptr);
      lua_pop(GetLuaState(), 1);
      names.push_back(texture->GetTexture()->GetGlId());
      EXPECT_TRUE(glIsTexture(names.back()));
    }
    CloseLua();
    EXPECT_EQ(GetNumScriptTextures(), 0);
    for (GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << name;
  }
  seams.register_api = nullptr;
  seams.release_closed_state = nullptr;
}

// ---- Text frames ----------------------------------------------------------------------------------------------

TEST_F(ScriptApiGui, TextFrameIsPlacedSizedAndDrawnByTheScript) {
  ASSERT_EQ(Run("f = TextFrame_Make('Hello') f:UpdateSize(500, 500) "
                "f:SetPosition(100, 200, 0, 0, 1023, 767) return f:GetText()"),
            "Hello");
  EXPECT_EQ(Run("return f:GetX() .. ',' .. f:GetY()"), "100,200");
  EXPECT_EQ(Run("return f:GetClipX1() .. ',' .. f:GetClipY1() .. ',' .. f:GetClipX2() .. ',' .. f:GetClipY2()"),
            "0,0,1023,767");
  const int width = std::stoi(Run("return f:GetWidth()")), height = std::stoi(Run("return f:GetHeight()"));
  EXPECT_GT(width, 20);
  EXPECT_GT(height, 10);

  // Red text on black: every lit pixel is red and inside the frame.
  ASSERT_EQ(Run("Text_SetColor(f, 1, 0, 0, 1) return 0"), "0");
  GetWindow()->Think(0);  // nothing added to the window: clears and shows an empty frame
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(Run("f:Render() return 0"), "0");
  const test_support::ReadBack frame = Read();
  int lit = 0, outside = 0, not_red = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb p = frame.At(x, y);
      if (!frame.Lit(x, y)) continue;
      ++lit;
      if (x < 100 || x >= 100 + width || y < 200 || y >= 200 + height) ++outside;
      if (p.g > p.r / 4 || p.b > p.r / 4) ++not_red;
    }
  }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(not_red, 0);

  // A bigger size shows at the next size update.
  EXPECT_GT(std::stoi(Run("f:SetTextSize(0.05) f:UpdateSize(500, 500) return f:GetHeight()")), height * 3 / 2);
  ASSERT_EQ(Run("f:SetText('Hi') return f:GetText()"), "Hi");
}

TEST_F(ScriptApiGui, FancyTextFrameHasItsOwnMethodSet) {
  ASSERT_EQ(Run("g = FancyTextFrame_Make('one two three') g:UpdateSize(300, 300) "
                "g:SetPosition(5, 6, 0, 0, 1023, 767) g:Render() return g:GetText()"),
            "one two three");
  EXPECT_EQ(Run("return g:GetX() .. ',' .. g:GetY()"), "5,6");
  EXPECT_GT(std::stoi(Run("return g:GetHeight()")), 5);
  EXPECT_EQ(Run("return g.GetWidth"), "nil");
  EXPECT_EQ(Run("return g.SetColor"), "nil");
  EXPECT_EQ(Run("g:SetText('four') return g:GetText()"), "four");
  EXPECT_EQ(Run("return g:GetClipX2() .. ',' .. g:GetClipY2()"), "1023,767");
}

TEST_F(ScriptApiGui, TextFramesAreOwnedByLuaAndArgumentsAreChecked) {
  ASSERT_EQ(Run("f, g = TextFrame_Make('a'), FancyTextFrame_Make('b') return 0"), "0");
  for (const char* global : {"f", "g"}) {
    lua_getglobal(L, global);
    EXPECT_TRUE(static_cast<bind::Box*>(lua_touserdata(L, -1))->owned) << global;
    lua_pop(L, 1);
  }
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"TextFrame_Make()", "TextFrame_Make(string)"},
      {"TextFrame_Make(1)", "TextFrame_Make(string)"},
      {"FancyTextFrame_Make({})", "FancyTextFrame_Make(string)"},
      {"f:SetColor(1, 0, 0, 1)", "SetColor(TextFrame_Make&, Color)"},
      {"f:SetPosition(1, 2, 3)", "SetPosition(TextFrame_Make&, int, int, int, int, int, int)"},
      {"f:UpdateSize('a', 1)", "UpdateSize(TextFrame_Make&, int, int)"},
      {"f:SetTextSize()", "SetTextSize(TextFrame_Make&, float)"},
      {"g:SetText(1)", "SetText(FancyTextFrame_Make&, string)"},
      {"Text_SetColor(g, 1, 0, 0, 1)", "Text_SetColor(TextFrame_Make, float, float, float, float)"},
      {"Text_SetColor(f, 1, 0, 0)", "Text_SetColor(TextFrame_Make, float, float, float, float)"},
  };
  for (const Case& c : cases) {
    std::string error = Run(c.code);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.code << ": " << error;
  }
  // Collected frames are deleted (the sanitizer build checks nothing leaks or is used after).
  EXPECT_EQ(Run("f, g = nil, nil collectgarbage() collectgarbage() return 0"), "0");
}

TEST_F(ScriptApiGui, CollectingATextFrameGivesBackItsFontRenderers) {
  const int before = font_->GetRendererCount();
  for (const char* make : {"TextFrame_Make", "FancyTextFrame_Make"}) {
    // A sized frame holds a renderer of the default font; only deleting the frame gives it back.
    ASSERT_EQ(Run(std::string("f = ") + make + "('held text') f:UpdateSize(500, 500) return 0"), "0") << make;
    EXPECT_GT(font_->GetRendererCount(), before) << make;
    ASSERT_EQ(Run("collectgarbage() collectgarbage() return 0"), "0");
    EXPECT_GT(font_->GetRendererCount(), before) << make << " was collected while a global held it";
    ASSERT_EQ(Run("f = nil collectgarbage() collectgarbage() return 0"), "0");
    EXPECT_EQ(font_->GetRendererCount(), before) << make;
  }
}

TEST_F(ScriptApiGui, SettingTheSameTextKeepsTheMeasuredSize) {
  // A smaller window shrinks the text's pixel size, but only a frame whose size is dirty measures again.
  for (const char* make : {"TextFrame_Make", "FancyTextFrame_Make"}) {
    ASSERT_EQ(Run(std::string("same, changed = ") + make + "('Hello'), " + make +
                  "('Hello') same:UpdateSize(500, 500) changed:UpdateSize(500, 500) return 0"),
              "0")
        << make;
    const std::string height = Run("return same:GetHeight()");
    ASSERT_EQ(Run("return changed:GetHeight()"), height) << make;
    ASSERT_TRUE(GetWindow()->Create(kWidth, kHeight / 2, false, WindowSettings()));
    ASSERT_EQ(GetWindow()->GetHeight(), kHeight / 2);
    EXPECT_EQ(Run("same:SetText('Hello') same:UpdateSize(500, 500) return same:GetHeight()"), height) << make;
    EXPECT_EQ(Run("return same:GetText()"), "Hello") << make;
    const int shrunk = std::stoi(Run("changed:SetText('Hello!') changed:UpdateSize(500, 500) "
                                     "changed:SetText('Hello') changed:UpdateSize(500, 500) "
                                     "return changed:GetHeight()"));
    EXPECT_LT(shrunk, std::stoi(height) * 3 / 4) << make;
    ASSERT_TRUE(GetWindow()->Create(kWidth, kHeight, false, WindowSettings()));
  }
}

TEST_F(ScriptApiGui, TextFrameRenderedInTheScriptRenderStepLandsWherePlaced) {
  // The engine's own state, started from scripts in the temporary directory, with the script API the engine
  // registers; the stage's render places a text frame at (px, py) and draws it in green.
  fs::current_path(dir_);
  fs::create_directories("zerbo");
  fs::create_directories("data");
  std::ofstream("zerbo/wrap.lua") << "function generic_wrap(f, ...) return f(...) end function wrap_init() end";
  std::ofstream("data/stage.lua") << "function render()\n"
                                     "  local f = TextFrame_Make('Placed text')\n"
                                     "  f:UpdateSize(1024, 768)\n"
                                     "  f:SetPosition(px, py, 0, 0, 1023, 767)\n"
                                     "  Text_SetColor(f, 0, 1, 0, 1)\n"
                                     "  f:Render()\n"
                                     "  placed = table.concat({f:GetX(), f:GetY(), f:GetWidth(), f:GetHeight()}, ',')\n"
                                     "end\n";
  GetLuaHostSeams().register_api = &RegisterScriptApi;
  static char arg0[] = "ovrel";
  static char* argv[] = {arg0, nullptr};
  InitLua(1, argv);
  lua_State* engine = GetLuaState();
  ASSERT_NE(engine, nullptr);

  struct Case {
    int x, y;
  } cases[] = {{100, 200}, {600, 500}};
  for (const Case& c : cases) {
    ASSERT_EQ(luaL_dostring(engine, Format("px, py = %d, %d", c.x, c.y).c_str()), 0);
    GetWindow()->Think(0);  // the window's 2-D projection, y down
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderScriptLayer(kWidth, kHeight);
    glFinish();
    lua_getglobal(engine, "placed");
    const std::string placed = lua_tostring(engine, -1) ? lua_tostring(engine, -1) : "";
    lua_pop(engine, 1);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(sscanf(placed.c_str(), "%d,%d,%d,%d", &x, &y, &width, &height), 4) << placed;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_GT(width, 40);
    EXPECT_GT(height, 10);

    const test_support::ReadBack frame = Read();
    int inside = 0, outside = 0;
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        const Rgb p = frame.At(px, py);
        if (!frame.Lit(px, py)) continue;
        if (px >= x && px < x + width && py >= y && py < y + height && p.g > 0 && p.r == 0 && p.b == 0)
          ++inside;
        else
          ++outside;
      }
    }
    EXPECT_GT(inside, 100) << c.x << "," << c.y;
    EXPECT_EQ(outside, 0) << c.x << "," << c.y;
  }
  CloseLua();
  GetLuaHostSeams().register_api = nullptr;
}

}  // namespace
