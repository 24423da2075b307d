// error_screen: the script error over the last frame, laid out in the main font.
#include "error_screen.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "LuaGL_common.h"
#include "Vell/Base.h"
#include "Vell/Font.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "core_api.h"
#include "script_error.h"

namespace {

// Sizes in pixels for a window 768 pixels high; other heights scale them.
constexpr int kReferenceHeight = 768;
constexpr int kTitleSize = 30;
constexpr int kMessageSize = 20;
constexpr int kFrameSize = 17;
constexpr int kHintSize = 20;
constexpr int kMinTextSize = 9;
constexpr float kLineSpacing = 1.3f;
constexpr int kMargin = 36;
constexpr char kCutLine[] = "... (the whole error is in the log)";
// A line longer than this is cut before it is laid out.
constexpr size_t kMaxLineBytes = 4096;

int Scaled(int size, int height) {
  return std::max(kMinTextSize, int(std::lround(double(size) * height / kReferenceHeight)));
}

// What the font can draw: tabs become spaces, other control characters one space.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "    ";
    else if (c >= 0 && c < ' ')
      out += ' ';
    else
      out += c;
  }
  return out;
}

// Breaks text into at most max_lines lines at most max_width wide, at spaces where it can, anywhere in a word
// longer than a line. Linear in the text: an error may carry a megabyte of it.
std::vector<std::string> Wrap(TextRenderer* renderer, const std::string& text, int max_width, size_t max_lines) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (lines.size() < max_lines && (start < text.size() || lines.empty())) {
    int width = 0;
    size_t end = start, space = std::string::npos;
    for (; end < text.size(); ++end) {
      const int advance = renderer->GetCharWidth(text[end], end == start, false);
      if (end > start && width + advance > max_width) break;
      if (text[end] == ' ') space = end;
      width += advance;
    }
    if (end < text.size() && space != std::string::npos && space > start) end = space;
    lines.push_back(text.substr(start, end - start));
    start = end;
    if (start < text.size() && text[start] == ' ') ++start;
  }
  return lines;
}

bool HasFramebufferObjects() {
  return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
}

// Window pixels, everything a failed script may have left switched on switched off, and the window's defaults.
void ResetDrawingState(int width, int height, int draw_buffer) {
  EndOpenPrimitive();
  GLint list = 0;
  glGetIntegerv(GL_LIST_INDEX, &list);
  if (list != 0) glEndList();
  GLint render_mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &render_mode);
  if (render_mode != GL_RENDER) glRenderMode(GL_RENDER);
  if (HasFramebufferObjects()) glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (draw_buffer != 0) glDrawBuffer(GLenum(draw_buffer));
  if (epoxy_gl_version() >= 20) glUseProgram(0);
  if (epoxy_gl_version() >= 13) glActiveTexture(GL_TEXTURE0);
  if (epoxy_gl_version() >= 14) glBlendEquation(GL_FUNC_ADD);
  SetWindowGlDefaults(width, height);
  for (GLenum capability : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FOG, GL_COLOR_LOGIC_OP,
                            GL_TEXTURE_1D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_2D})
    glDisable(capability);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glTranslatef(-1, 1, -1);
  glScalef(2.0f / float(width), -2.0f / float(height), 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

ErrorScreen::ErrorScreen(Font* font) : font_(font) { glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer_); }

ErrorScreen::~ErrorScreen() {
  Clear();
  for (TextRenderer* renderer : renderers_) renderer->Release();
}

TextRenderer* ErrorScreen::Renderer(int size) const {
  for (TextRenderer* renderer : renderers_)
    if (renderer->GetSize() == size) return renderer;
  renderers_.push_back(font_->AddRef(size, 0));
  return renderers_.back();
}

void ErrorScreen::ShowErrors(const std::vector<std::string>& errors) {
  if (errors_.empty()) CaptureShownFrame();
  errors_.insert(errors_.end(), errors.begin(), errors.end());
  laid_out_width_ = -1;
}

void ErrorScreen::Clear() {
  errors_.clear();
  delete background_;
  background_ = nullptr;
  delete background_image_;
  background_image_ = nullptr;
  idle_frames_ = 0;
  laid_out_width_ = -1;
}

// The front buffer holds the frame shown last. A surface without one (off screen) shows its back buffer, which
// then still holds that frame.
void ErrorScreen::CaptureShownFrame() {
  VellWindow* window = ::GetWindow();
  if (idle_frames_ == 0 || window == nullptr || !window->IsCreated()) return;
  const int width = window->GetWidth(), height = window->GetHeight();
  if (width <= 0 || height <= 0) return;
  EndOpenPrimitive();
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
  std::vector<unsigned char> pixels;
  ReadFramePixels(width, height, GL_FRONT, &pixels);
  if (glGetError() != GL_NO_ERROR) {
    ReadFramePixels(width, height, GL_BACK, &pixels);
    if (glGetError() != GL_NO_ERROR) return;
  }
  // Rows come bottom up; the image wants them top down, dimmed, without alpha.
  background_image_ = new Image(width, height, 24, Image::Unfilled());
  unsigned char* out = background_image_->GetPixels();
  const int stride = background_image_->GetInternalWidth() * 3;
  for (int y = 0; y < height; ++y) {
    const unsigned char* in = &pixels[size_t(height - 1 - y) * size_t(width) * 4];
    unsigned char* row = out + size_t(y) * size_t(stride);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = (unsigned char)(in[x * 4 + c] * kErrorBackgroundBrightness);
  }
  background_image_->RepeatEdges();
  background_ = new Texture(background_image_, GL_NEAREST, GL_NEAREST);
}

std::vector<ErrorScreen::Line> ErrorScreen::LayOut(int width, int height) const {
  std::vector<Line> lines;
  const int margin = Scaled(kMargin, height);
  const int text_width = std::max(1, width - 2 * margin);
  // The hint stays at the bottom; what does not fit above it (and the line saying so) is cut.
  const int hint_size = Scaled(kHintSize, height);
  const int hint_y = height - margin - hint_size;
  const int cut_size = Scaled(kFrameSize, height);
  const int bottom = hint_y - hint_size / 2 - int(cut_size * kLineSpacing);
  int y = margin;
  bool cut = false;
  auto add = [&](const std::string& text, int base_size, const Color& color) {
    const int size = Scaled(base_size, height);
    const int step = int(size * kLineSpacing);
    if (cut || y + step > bottom) {
      cut = true;
      return;
    }
    const size_t room = size_t((bottom - y) / step);
    const std::string printable = Printable(text.substr(0, kMaxLineBytes));
    for (const std::string& piece : Wrap(Renderer(size), printable, text_width, room + 1)) {
      if (y + step > bottom) {
        cut = true;
        return;
      }
      lines.push_back({piece, size, color, y});
      y += step;
    }
  };
  auto gap = [&](int base_size) { y += Scaled(base_size, height) / 2; };

  add(kErrorScreenTitle, kTitleSize, kErrorTitleColor);
  gap(kTitleSize);
  for (const std::string& error : errors_) {
    const ScriptErrorText text = ParseScriptError(error);
    for (const std::string& line : text.message) add(line, kMessageSize, kErrorMessageColor);
    for (const ScriptErrorFrame& frame : text.frames) add("    " + DescribeFrame(frame), kFrameSize, kErrorFrameColor);
    gap(kMessageSize);
  }
  if (cut) lines.push_back({kCutLine, cut_size, kErrorFrameColor, std::min(y, bottom)});
  lines.push_back({kErrorScreenHint, hint_size, kErrorHintColor, hint_y});
  return lines;
}

void ErrorScreen::Render() const {
  if (errors_.empty()) {
    ++idle_frames_;
    return;
  }
  const VellWindow* window = ::GetWindow();
  if (window == nullptr) return;
  const int width = window->GetWidth(), height = window->GetHeight();
  ResetDrawingState(width, height, draw_buffer_);

  glColor4f(0, 0, 0, 1);
  FillRectangle(0, 0, width - 1, height - 1);
  if (background_) {
    RenderTexture(0, 0, width - 1, height - 1, 0, 0,
                  float(background_->GetWidth()) / float(background_->GetInternalWidth()),
                  float(background_->GetHeight()) / float(background_->GetInternalHeight()), true, background_,
                  Color(1, 1, 1, 1));
  }
  if (width != laid_out_width_ || height != laid_out_height_) {
    lines_ = LayOut(width, height);
    laid_out_width_ = width;
    laid_out_height_ = height;
  }
  const int margin = Scaled(kMargin, height);
  for (const Line& line : lines_) Renderer(line.size)->Print(margin, line.y, line.text, line.color);
}
