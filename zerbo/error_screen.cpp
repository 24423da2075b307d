// error_screen: the script error over the last frame, laid out in the main font.
#include "error_screen.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "LuaGL_common.h"
#include "Vell/Base.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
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
  const int version = epoxy_gl_version();
  if (version >= 20) glUseProgram(0);
  if (version >= 13) glActiveTexture(GL_TEXTURE0);
  if (version >= 14) glBlendEquation(GL_FUNC_ADD);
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
  // After the window closed there is no context: its textures went with it.
  if (frame_texture_ != 0 && IsGlInitialized()) glDeleteTextures(1, &frame_texture_);
}

TextRenderer* ErrorScreen::Renderer(int size) const {
  for (TextRenderer* renderer : renderers_)
    if (renderer->GetSize() == size) return renderer;
  renderers_.push_back(font_->AddRef(size, 0));
  return renderers_.back();
}

void ErrorScreen::ShowErrors(const std::vector<std::string>& errors) {
  errors_.insert(errors_.end(), errors.begin(), errors.end());
  laid_out_width_ = -1;
}

void ErrorScreen::Clear() {
  errors_.clear();
  laid_out_width_ = -1;
}

// The frame is read where the scripts left it, in the window's back buffer; their read state goes back as it was.
// Its GL calls are left out of the frame's statistics (GetStats), which read the same with and without watching.
void ErrorScreen::KeepFrame() const {
  const VellWindow* window = ::GetWindow();
  if (window == nullptr) return;
  const int width = window->GetWidth(), height = window->GetHeight();
  if (width <= 0 || height <= 0) return;
  const int64_t calls = GetGlCallTotal(), draws = GetGlDrawTotal();
  const bool has_fbo = HasFramebufferObjects();
  GLint read_framebuffer = 0, read_buffer = GL_BACK, texture = 0, unpack_buffer = 0;
  if (has_fbo) {
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glReadBuffer(draw_buffer_ != 0 ? GLenum(draw_buffer_) : GL_BACK);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  if (frame_texture_ == 0 || width > texture_width_ || height > texture_height_) {
    if (frame_texture_ == 0) glGenTextures(1, &frame_texture_);
    texture_width_ = NextPow2(width);
    texture_height_ = NextPow2(height);
    glBindTexture(GL_TEXTURE_2D, frame_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // No pixels to send: a buffer a script left bound for unpacking must not be read instead.
    if (epoxy_gl_version() >= 21) {
      glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texture_width_, texture_height_, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    if (epoxy_gl_version() >= 21) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpack_buffer));
  } else {
    glBindTexture(GL_TEXTURE_2D, frame_texture_);
  }
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  frame_width_ = width;
  frame_height_ = height;
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  glReadBuffer(GLenum(read_buffer));
  if (has_fbo) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_framebuffer));
  LeaveOutOfGlStatsFrame(GetGlCallTotal() - calls, GetGlDrawTotal() - draws);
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
      lines.push_back({piece, size, color, y, {}});
      y += step;
    }
  };
  auto gap = [&](int base_size) { y += Scaled(base_size, height) / 2; };

  add(kErrorScreenTitle, kTitleSize, kErrorTitleColor);
  gap(kTitleSize);
  // A long message leaves half the room to its traceback.
  const int message_step = int(Scaled(kMessageSize, height) * kLineSpacing);
  for (const std::string& error : errors_) {
    const ScriptErrorText text = ParseScriptError(error);
    const int message_bottom = text.frames.empty() ? bottom : y + (bottom - y) / 2;
    for (const std::string& line : text.message) {
      if (y + 2 * message_step > message_bottom) {
        add("...", kMessageSize, kErrorMessageColor);
        break;
      }
      add(line, kMessageSize, kErrorMessageColor);
    }
    for (const ScriptErrorFrame& frame : text.frames) add("    " + DescribeFrame(frame), kFrameSize, kErrorFrameColor);
    gap(kMessageSize);
  }
  if (cut) lines.push_back({kCutLine, cut_size, kErrorFrameColor, std::min(y, bottom), {}});
  lines.push_back({kErrorScreenHint, hint_size, kErrorHintColor, hint_y, {}});
  return lines;
}

void ErrorScreen::Render() const {
  if (errors_.empty()) {
    KeepFrame();
    return;
  }
  const VellWindow* window = ::GetWindow();
  if (window == nullptr) return;
  const int width = window->GetWidth(), height = window->GetHeight();
  ResetDrawingState(width, height, draw_buffer_);

  if (frame_texture_ != 0 && frame_width_ > 0) {
    // Rows come bottom up: the top of the window takes the top of the frame.
    const float u = float(frame_width_) / float(texture_width_), v = float(frame_height_) / float(texture_height_);
    const float b = kErrorBackgroundBrightness;
    glColor4f(b, b, b, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, frame_texture_);
    glBegin(GL_QUADS);
    glTexCoord2f(0, v);
    glVertex2i(0, 0);
    glTexCoord2f(u, v);
    glVertex2i(width, 0);
    glTexCoord2f(u, 0);
    glVertex2i(width, height);
    glTexCoord2f(0, 0);
    glVertex2i(0, height);
    glEnd();
    glDisable(GL_TEXTURE_2D);
  } else {
    glColor4f(0, 0, 0, 1);
    FillRectangle(0, 0, width - 1, height - 1);
  }
  if (width != laid_out_width_ || height != laid_out_height_) {
    lines_ = LayOut(width, height);
    laid_out_width_ = width;
    laid_out_height_ = height;
  }
  const int margin = Scaled(kMargin, height);
  for (Line& line : lines_) Renderer(line.size)->Print(margin, line.y, line.text, line.color, &line.batch);
}
