// The script API that needs no window: Texture's search order and null result, the texture wrapper's reads,
// the directory globals under XDG, and the argument errors. Textures upload only once a GL context exists, so
// everything here works on the decoded image.
#include "core_api.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bind.h"
#include "host_test_support.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"
#include "os.h"
#include "LuaRun.h"

namespace {

namespace fs = std::filesystem;

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new host_test::EngineLoggingEnvironment);

// An RGBA PNG whose pixel (x, y) is Pixel(x, y, seed).
uint32_t Pixel(int x, int y, int seed) { return uint32_t(x * 40 + seed) | uint32_t(y * 50) << 8 | 0x8000u << 8 | 0xC0u << 24; }

void WritePng(const std::string& path, int width, int height, int seed = 0) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) rgba.push_back(uint8_t(Pixel(x, y, seed) >> (8 * c)));
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << path;
}

int CountLogLines() { return int(GetLogHistory().size()); }

// A scratch working directory with "data/" and a Lua state with the script API.
class ScriptApi : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = host_test::MakeTempDir();
    fs::create_directory(dir_ + "/data");
    fs::current_path(dir_);
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterScriptApi(L);
  }
  void TearDown() override {
    lua_close(L);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // Runs a chunk returning one value: its tostring, or "error: " and the message.
  std::string Run(const std::string& code) { return lua_test::Run(L, code); }

  lua_State* L = nullptr;
  fs::path old_cwd_;
  std::string dir_;
};

// ---- Texture ------------------------------------------------------------------------------------------------

// Each candidate file has its own width, so the width tells which one loaded. The loader recognises images by
// content, so PNG data under a ".jpg" name loads too; only the order of the names is under test here.
TEST_F(ScriptApi, TextureSearchesDataPngDataJpgThenWorkingDirectory) {
  const char* const kCandidates[] = {"data/%s.png", "data/%s.jpg", "%s.png", "%s.jpg"};
  struct Case {
    const char* name;
    std::vector<int> present;  // candidate indices with a good file
    std::vector<int> corrupt;  // candidate indices with a file that does not decode
    int expected_width;        // 0: nil
  } cases[] = {
      {"all", {0, 1, 2, 3}, {}, 5},
      {"no_data_png", {1, 2, 3}, {}, 6},
      {"cwd_only", {2, 3}, {}, 7},
      {"cwd_jpg", {3}, {}, 8},
      {"data_png_beats_cwd_png", {0, 2}, {}, 5},
      {"corrupt_first", {1}, {0}, 6},
      {"empty_and_corrupt", {3}, {0, 1, 2}, 8},
      {"only_corrupt", {}, {0, 3}, 0},
      {"missing", {}, {}, 0},
  };
  for (const Case& c : cases) {
    for (int i : c.present) WritePng(Format(kCandidates[i], c.name), 5 + i, 2);
    for (int i : c.corrupt) host_test::WriteFile(Format(kCandidates[i], c.name), i == 2 ? "" : "\x89PNG\r\n\x1a\nxx");
  }
  for (const Case& c : cases) {
    int lines = CountLogLines();
    std::string width = Run(Format("local t = Texture('%s') return t and t:GetWidth()", c.name));
    EXPECT_EQ(width, c.expected_width ? std::to_string(c.expected_width) : "nil") << c.name;
    if (c.expected_width == 0) {
      EXPECT_EQ(CountLogLines(), lines) << c.name << ": a missing texture logs nothing";
    }
  }
}

// A real JPEG under "data/" (the fuzz corpus's baseline file) loads through the ".jpg" candidate.
TEST_F(ScriptApi, TextureLoadsARealJpeg) {
  fs::copy_file(ZERBO_SOURCE_DIR "/fuzz/corpus/jpeg/base.jpg", "data/photo.jpg");
  Image* image = Image::Load(InputStream("data/photo.jpg"));
  ASSERT_NE(image, nullptr);
  std::string size = Format("%dx%d", image->GetWidth(), image->GetHeight());
  delete image;
  EXPECT_EQ(Run("local t = Texture('photo') return t and (t:GetWidth() .. 'x' .. t:GetHeight())"), size);
}

TEST_F(ScriptApi, WrapperReadsSizesPixelsAndName) {
  WritePng("data/pic.png", 5, 3, 7);
  ASSERT_EQ(Run("t = Texture('pic') return t ~= nil"), "true");
  EXPECT_EQ(Run("return t:GetWidth() .. 'x' .. t:GetHeight()"), "5x3");
  EXPECT_EQ(Run("return t:GetInternalWidth() .. 'x' .. t:GetInternalHeight()"), "8x4");
  EXPECT_EQ(Run("return tostring(t)"), "<texture \"pic\">");
  EXPECT_EQ(Run("return tostring(Texture('data/pic'))"), "<texture \"data/pic\">");  // the name as passed
  // Red in the lowest byte; rows are internal-width apart.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(Run(Format("return string.format('%%08x', t:GetPixel(%d, %d))", x, y)),
                Format("%08x", Pixel(x, y, 7)))
          << x << ", " << y;
}

TEST_F(ScriptApi, GetPixelOutsideThePictureRaisesALuaError) {
  WritePng("data/pic.png", 5, 3);
  ASSERT_EQ(Run("t = Texture('pic') return 0"), "0");
  // (5, 0) and (0, 3) are inside the padded buffer but outside the picture.
  for (const char* args : {"-1, 0", "0, -1", "5, 0", "0, 3", "7, 3", "8, 4", "100000, 100000", "-2147483648, 0"}) {
    std::string error = Run(Format("return t:GetPixel(%s)", args));
    EXPECT_EQ(error.rfind("error: GetPixel: pixel (", 0), 0u) << args << ": " << error;
  }
  EXPECT_EQ(Run("return t:GetPixel(4, 2) ~= nil"), "true");
  // Outside a tail call the message carries the calling script's position, as luaL_error's do.
  EXPECT_EQ(Run("local v = t:GetPixel(-1, 0)\nreturn v"),
            "error: [string \"local v = t:GetPixel(-1, 0)...\"]:1: GetPixel: pixel (-1, 0) is outside the 5x3 picture");
}

TEST_F(ScriptApi, TextureValuesAreNotOwnedByLua) {
  WritePng("data/pic.png", 5, 3);
  ASSERT_EQ(Run("t = Texture('pic') return 0"), "0");
  lua_getglobal(L, "t");
  auto* box = static_cast<bind::Box*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->owned);
  auto* texture = static_cast<WrappedTex*>(box->ptr);
  ASSERT_EQ(Run("t = nil collectgarbage() collectgarbage() return 0"), "0");
  lua_close(L);
  L = luaL_newstate();
  // Still whole after its value was collected and its state closed (the sanitizer build would see a free).
  EXPECT_EQ(texture->GetWidth(), 5);
  EXPECT_EQ(texture->GetName(), "pic");
  EXPECT_EQ(texture->GetPixel(1, 1), Pixel(1, 1, 0));
}

// ---- Directories ----------------------------------------------------------------------------------------------

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) {
      old_ = old;
      had_ = true;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST_F(ScriptApi, ConfigDirectoryFollowsXdgAndIsMadeSilently) {
  ScopedEnv config("XDG_CONFIG_HOME", dir_ + "/deep/config");
  const std::string expected = dir_ + "/deep/config/Ovrel Tamsk/";
  EXPECT_EQ(Run("return GetConfigDirectory()"), expected);
  EXPECT_EQ(Run("return GetConfigDirectory():match('([^/]+)/$')"), "Ovrel Tamsk");
  EXPECT_FALSE(fs::exists(expected));
  int lines = CountLogLines();
  EXPECT_EQ(Run("MakeConfigDirectory() MakeConfigDirectory() return select('#', MakeConfigDirectory())"), "0");
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(CountLogLines(), lines);
  // A file written there by a script lands in the directory.
  EXPECT_EQ(Run("local f = io.open(GetConfigDirectory() .. 'save.txt', 'w') f:write('x') f:close() return 0"), "0");
  EXPECT_TRUE(fs::exists(expected + "save.txt"));
}

TEST_F(ScriptApi, DesktopDirectoryHasNoTrailingDelimiter) {
  ScopedEnv home("HOME", dir_);
  ScopedEnv config("XDG_CONFIG_HOME", dir_ + "/cfg");
  fs::create_directory(dir_ + "/cfg");
  EXPECT_EQ(Run("return GetDesktopDirectory()"), dir_ + "/Desktop");
  host_test::WriteFile(dir_ + "/cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau/\"\n");
  EXPECT_EQ(Run("return GetDesktopDirectory()"), dir_ + "/Bureau");
}

// ---- Argument errors ------------------------------------------------------------------------------------------

TEST_F(ScriptApi, WrongArgumentsRaiseLuaErrorsNamingTheFunction) {
  WritePng("data/pic.png", 5, 3);
  ASSERT_EQ(Run("t = Texture('pic') return 0"), "0");
  struct Case {
    const char* code;
    const char* function;
  } cases[] = {
      {"Texture()", "Texture"},
      {"Texture(1)", "Texture"},
      {"Texture('pic', 1)", "Texture"},
      {"ScreenshotTo()", "ScreenshotTo"},
      {"ScreenshotTo(false)", "ScreenshotTo"},
      {"GetConfigDirectory(1)", "GetConfigDirectory"},
      {"MakeConfigDirectory('x')", "MakeConfigDirectory"},
      {"GetDesktopDirectory({})", "GetDesktopDirectory"},
      {"SetNoTexture(1)", "SetNoTexture"},
      {"t:GetPixel(1)", "GetPixel"},
      {"t:GetPixel('1', 1)", "GetPixel"},
      {"t.GetPixel(5, 1, 1)", "GetPixel"},
      {"t.GetWidth(nil)", "GetWidth"},
      {"t.GetHeight({})", "GetHeight"},
      {"t.SetTexture()", "SetTexture"},
      {"WrappedTex_Internal()", "WrappedTex_Internal"},
  };
  for (const Case& c : cases) {
    std::string error = Run(c.code);
    EXPECT_EQ(error.rfind("error: ", 0), 0u) << c.code;
    EXPECT_NE(error.find(c.function), std::string::npos) << c.code << ": " << error;
  }
}

// With no window there is no picture to read (the GUI test covers files that cannot be opened).
TEST_F(ScriptApi, ScreenshotWithoutAWindowIsFalseAndWritesNothing) {
  EXPECT_EQ(Run("return ScreenshotTo('shot.png')"), "false");
  EXPECT_FALSE(fs::exists("shot.png"));
}

}  // namespace
