// core_api: directory globals, screenshots, script textures and text frames for scripts.
#include "core_api.h"

#include <epoxy/gl.h>
#include <malloc.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Vell/Base.h"
#include "Vell/Color.h"
#include "Vell/Font.h"
#include "Vell/Sound.h"
#include "Vell/FrameStyle.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "bind.h"
#include "core_sound.h"
#include "core_widgets.h"
#include "os.h"
#include "replay.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

// Texture(name) tries these in order: prefix + name + suffix.
struct TexturePath {
  const char* prefix;
  const char* suffix;
};
constexpr TexturePath kTexturePaths[] = {{"data/", ".png"}, {"data/", ".jpg"}, {"", ".png"}, {"", ".jpg"}};

// ---- State ----------------------------------------------------------------------------------------------------

// Every texture the open Lua state loaded (a script may hold any of them); freed when the state closes. Never
// destroyed itself, so a texture left at exit is not freed after the window and its registries are gone.
std::vector<WrappedTex*>* gScriptTextures = new std::vector<WrappedTex*>;

// ---- Helpers --------------------------------------------------------------------------------------------------

// The window's GL context is current while its window is open.
bool HasOpenWindow() {
  VellWindow* window = GetWindow();
  return window != nullptr && window->IsCreated() && window->GetWidth() > 0 && window->GetHeight() > 0;
}

// GL state a script may leave behind that would change what glReadPixels returns, with the value that reads
// the pixels unchanged.
struct ReadState {
  GLenum pname;
  GLfloat neutral;
};
constexpr ReadState kPixelTransfer[] = {
    {GL_RED_SCALE, 1}, {GL_GREEN_SCALE, 1}, {GL_BLUE_SCALE, 1}, {GL_ALPHA_SCALE, 1}, {GL_RED_BIAS, 0},
    {GL_GREEN_BIAS, 0}, {GL_BLUE_BIAS, 0}, {GL_ALPHA_BIAS, 0}, {GL_MAP_COLOR, 0}};
constexpr ReadState kPackStore[] = {
    {GL_PACK_ALIGNMENT, 4}, {GL_PACK_ROW_LENGTH, 0}, {GL_PACK_SKIP_ROWS, 0}, {GL_PACK_SKIP_PIXELS, 0},
    {GL_PACK_SWAP_BYTES, 0}, {GL_PACK_LSB_FIRST, 0}};

bool HasFramebufferObjects() {
  return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
}

}  // namespace

// Set aside and put back explicitly, not with the attribute stacks, which a script may have filled.
void ReadFrameBeforeSwap(int width, int height, std::vector<unsigned char>* pixels) {
  ReadFramePixels(width, height, GL_BACK, pixels);
}

void ReadFramePixels(int width, int height, unsigned buffer, std::vector<unsigned char>* pixels) {
  pixels->assign(size_t(width) * size_t(height) * 4, 0);
  GLint read_framebuffer = 0, read_buffer = GL_BACK;
  const bool has_fbo = HasFramebufferObjects();
  if (has_fbo) {
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  GLfloat transfer[std::size(kPixelTransfer)];
  for (size_t i = 0; i < std::size(kPixelTransfer); ++i) {
    glGetFloatv(kPixelTransfer[i].pname, &transfer[i]);
    glPixelTransferf(kPixelTransfer[i].pname, kPixelTransfer[i].neutral);
  }
  GLint store[std::size(kPackStore)];
  for (size_t i = 0; i < std::size(kPackStore); ++i) {
    glGetIntegerv(kPackStore[i].pname, &store[i]);
    glPixelStorei(kPackStore[i].pname, GLint(kPackStore[i].neutral));
  }
  glReadBuffer(GLenum(buffer));
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
  glReadBuffer(GLenum(read_buffer));
  for (size_t i = 0; i < std::size(kPackStore); ++i) glPixelStorei(kPackStore[i].pname, store[i]);
  for (size_t i = 0; i < std::size(kPixelTransfer); ++i) glPixelTransferf(kPixelTransfer[i].pname, transfer[i]);
  if (has_fbo) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_framebuffer));
}

namespace {

// Writes bottom-up RGBA rows as a top-down PNG; false when libpng fails.
bool WritePng(FILE* file, int width, int height, const std::vector<unsigned char>& pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int r = 0; r < height; ++r)
    rows[size_t(r)] = const_cast<png_bytep>(pixels.data()) + size_t(height - 1 - r) * size_t(width) * 4;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// ---- WrappedTex -----------------------------------------------------------------------------------------------

WrappedTex::WrappedTex(Image* image, const std::string& name)
    : texture_(new Texture(image, GL_LINEAR, GL_LINEAR)), image_(image), name_(name) {}

WrappedTex::~WrappedTex() {
  delete texture_;
  delete image_;
}

int WrappedTex::GetWidth() const { return image_->GetWidth(); }
int WrappedTex::GetHeight() const { return image_->GetHeight(); }
int WrappedTex::GetInternalWidth() const { return image_->GetInternalWidth(); }
int WrappedTex::GetInternalHeight() const { return image_->GetInternalHeight(); }

void WrappedTex::SetTexture() const {
  ::SetTexture(texture_);  // requires the texture to be uploaded
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(-0.5f / float(GetInternalWidth()), -0.5f / float(GetInternalHeight()), 0);
  glMatrixMode(GL_MODELVIEW);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

uint32_t WrappedTex::GetPixel(int x, int y) const {
  if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight())
    throw std::out_of_range(Format("GetPixel: pixel (%d, %d) is outside the %dx%d picture", x, y, GetWidth(),
                                   GetHeight()));
  const size_t bytes_per_pixel = size_t(image_->GetBpp() / 8);
  const size_t size = size_t(GetInternalWidth()) * size_t(GetInternalHeight()) * bytes_per_pixel;
  const size_t offset = (size_t(x) + size_t(y) * size_t(GetInternalWidth())) * bytes_per_pixel;
  // Narrower pixels read on into the next ones; past the buffer's end the bytes read as 0.
  uint32_t word = 0;
  for (size_t i = 0; i < 4 && offset + i < size; ++i) word |= uint32_t(image_->GetPixels()[offset + i]) << (8 * i);
  return word;
}

std::string WrappedTex::ToString() const { return "<texture \"" + name_ + "\">"; }

// ---- Text frames ----------------------------------------------------------------------------------------------

ScriptTextFrame::ScriptTextFrame(const std::string& text) : TextFrame(text, GetDefaultTextStyle()) {}

ScriptFancyTextFrame::ScriptFancyTextFrame(const std::string& text) : FancyTextFrame(text, GetDefaultTextStyle()) {}

void TextSetColor(ScriptTextFrame* frame, float r, float g, float b, float a) { frame->SetColor(Color(r, g, b, a)); }

// ---- Script functions -----------------------------------------------------------------------------------------

WrappedTex* LoadScriptTexture(const std::string& name) {
  for (const TexturePath& path : kTexturePaths) {
    InputStream stream(path.prefix + name + path.suffix);
    if (!stream.IsValid()) continue;
    if (Image* image = Image::Load(stream)) {
      gScriptTextures->push_back(new WrappedTex(image, name));
      return gScriptTextures->back();
    }
  }
  return nullptr;
}

// A requested screenshot: its file is open from the request on and is written just before the next frame is
// shown. One that never sees a frame (the window closed first) leaves no file behind.
class PendingScreenshot {
 public:
  PendingScreenshot(FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  ~PendingScreenshot() {
    if (file_ == nullptr) return;
    fclose(file_);
    remove(path_.c_str());
    LOGF("screenshot %s dropped: the window closed before showing another frame\n", path_.c_str());
  }
  PendingScreenshot(const PendingScreenshot&) = delete;
  PendingScreenshot& operator=(const PendingScreenshot&) = delete;

  void Take() {
    const int width = GetWindow()->GetWidth(), height = GetWindow()->GetHeight();
    LOGF("screeny %dx%d\n", width, height);
    std::vector<unsigned char> pixels;
    ReadFrameBeforeSwap(width, height, &pixels);
    bool written = WritePng(file_, width, height, pixels);
    written = fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written) LOGF("screenshot %s could not be written\n", path_.c_str());
  }

 private:
  FILE* file_;
  std::string path_;
};

void ReleaseScriptTextures() {
  for (WrappedTex* texture : *gScriptTextures) delete texture;
  gScriptTextures->clear();
}

int GetNumScriptTextures() { return int(gScriptTextures->size()); }

bool ScreenshotTo(const std::string& path) {
  if (!HasOpenWindow()) return false;  // no frame will be shown to take
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  auto shot = std::make_shared<PendingScreenshot>(file, path);
  GetWindow()->RunBeforeNextSwap([shot] { shot->Take(); });
  return true;
}

void SetNoTexture() {
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

bind::Pushed GetStats(lua_State* L) {
  const GlStats gl = GetGlStats();
  SoundManager* sound = GetSoundManager();
  const double lua_kilobytes = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
  lua_createtable(L, 0, 19);
  auto set = [L](const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
  };
  set("textures", gl.textures);
  set("displaylists", gl.display_lists);
  set("framebuffers", gl.framebuffers);
  set("renderbuffers", gl.renderbuffers);
  set("programs", gl.programs);
  set("shaders", gl.shaders);
  set("texturememory", double(gl.texture_bytes));
  set("drawcalls", double(gl.draw_calls));
  set("glcalls", double(gl.gl_calls));
  set("textframes", GetNumTextFrames());
  set("fancytextframes", GetNumFancyTextFrames());
  set("fontatlases", GetNumFontBitmaps());
  set("textrenderers", GetNumTextRenderers());
  set("soundscached", GetSoundCacheSize());
  set("widgets", GetNumScriptWidgets());
  set("dialogs", GetNumScriptDialogs());
  // When a sound ends is the sound device's business, not the run's: a replay gets the recorded count.
  set("channelsplaying", TakeRecordedValue(sound ? sound->GetNumPlayingChannels() : 0));
  set("luamemory", lua_kilobytes);
  // The process's heap in use, the driver's included; how much that is depends on the allocator and the driver,
  // not on the run: a replay gets the recorded value.
  const struct mallinfo2 heap = mallinfo2();
  set("heapmemory", TakeRecordedValue(double((heap.uordblks + heap.hblkhd) / 1024)));
  return {1};
}

void RegisterScriptApi(lua_State* L) {
  bind::Def<&MakeConfigDirectory>(L, "MakeConfigDirectory");
  bind::Def<&GetConfigDirectory>(L, "GetConfigDirectory");
  bind::Def<&GetDesktopDirectory>(L, "GetDesktopDirectory");
  bind::Def<&ScreenshotTo>(L, "ScreenshotTo");
  bind::Def<&SetNoTexture>(L, "SetNoTexture");
  bind::Def<&TextSetColor>(L, "Text_SetColor");
  bind::Def<&LoadScriptTexture>(L, "Texture");
  bind::Def<&GetStats>(L, "GetStats");

  // Scripts cannot make a Color, so SetColor cannot be called with one; it stays registered as it always was.
  // The name is only for argument errors.
  bind::gClass<Color>.desc.name = "Color";
  bind::Class<ScriptFancyTextFrame>(L, "FancyTextFrame_Make")
      .Constructor<const std::string&>()
      .Method<&VellFrame::GetX>("GetX")
      .Method<&VellFrame::GetY>("GetY")
      .Method<&VellFrame::GetClipX1>("GetClipX1")
      .Method<&VellFrame::GetClipY1>("GetClipY1")
      .Method<&VellFrame::GetClipX2>("GetClipX2")
      .Method<&VellFrame::GetClipY2>("GetClipY2")
      .Method<&VellFrame::GetHeight>("GetHeight")
      .Method<&VellFrame::SetPosition>("SetPosition")
      .Method<&VellFrame::UpdateSize>("UpdateSize")
      .Method<&VellFrame::Render>("Render")
      .Method<&FancyTextFrame::SetText>("SetText")
      .Method<&FancyTextFrame::GetText>("GetText");
  bind::Class<ScriptTextFrame>(L, "TextFrame_Make")
      .Constructor<const std::string&>()
      .Method<&VellFrame::GetX>("GetX")
      .Method<&VellFrame::GetY>("GetY")
      .Method<&VellFrame::GetWidth>("GetWidth")
      .Method<&VellFrame::GetHeight>("GetHeight")
      .Method<&VellFrame::GetClipX1>("GetClipX1")
      .Method<&VellFrame::GetClipY1>("GetClipY1")
      .Method<&VellFrame::GetClipX2>("GetClipX2")
      .Method<&VellFrame::GetClipY2>("GetClipY2")
      .Method<&VellFrame::SetPosition>("SetPosition")
      .Method<&VellFrame::UpdateSize>("UpdateSize")
      .Method<&VellFrame::Render>("Render")
      .Method<&TextFrame::SetTextSize>("SetTextSize")
      .Method<&TextFrame::SetColor>("SetColor")
      .Method<&TextFrame::SetText>("SetText")
      .Method<&TextFrame::GetText>("GetText");
  bind::Class<WrappedTex>(L, "WrappedTex_Internal")
      .Method<&WrappedTex::GetWidth>("GetWidth")
      .Method<&WrappedTex::GetHeight>("GetHeight")
      .Method<&WrappedTex::GetInternalWidth>("GetInternalWidth")
      .Method<&WrappedTex::GetInternalHeight>("GetInternalHeight")
      .Method<&WrappedTex::SetTexture>("SetTexture")
      .Method<&WrappedTex::GetPixel>("GetPixel")
      .ToString<&WrappedTex::ToString>();
}
