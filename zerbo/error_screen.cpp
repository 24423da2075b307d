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
  SetWindowGlDefaults(width, height);
  for (GLenum capability : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FOG, GL_COLOR_LOGIC_OP,
                            GL_TEXTURE_1D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_2D})
    glDisable(capability);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  LoadWindowPixelMatrices(width, height);
}

}  // namespace

ErrorScreen::ErrorScreen(Font* font) : font_(font) { glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer_); }

ErrorScreen::~ErrorScreen() {
  Clear();
  delete background_;
  delete background_image_;
  for (TextRenderer* renderer : renderers_) renderer->Release();
}

TextRenderer* ErrorScreen::Renderer(int size) const {
  for (TextRenderer* renderer : renderers_)
    if (renderer->GetSize() == size) return renderer;
  renderers_.push_back(font_->AddRef(size, 0));
  return renderers_.back();
}

void ErrorScreen::ShowErrors(const std::vector<std::string>& errors) {
  if (errors_.empty() && idle_frames_ > 0) CaptureShownFrame();
  errors_.insert(errors_.end(), errors.begin(), errors.end());
  laid_out_width_ = -1;
}

void ErrorScreen::Clear() {
  errors_.clear();
  idle_frames_ = 0;
  laid_out_width_ = -1;
}

// The front buffer holds the frame shown last. Where it cannot be read, or reads black (Mesa's software renderer
// under GLX keeps no front buffer to read, but keeps the back buffer across the swap), the back buffer is read:
// the frame drawn last, or as far as the scripts drew it when the error came while drawing.
void ErrorScreen::CaptureShownFrame() {
  VellWindow* window = ::GetWindow();
  if (window == nullptr || !window->IsCreated()) return;
  const int width = window->GetWidth(), height = window->GetHeight();
  if (width < 2 || height < 2) return;
  EndOpenPrimitive();
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
  std::vector<unsigned char> pixels;
  ReadFramePixels(width, height, GL_FRONT, &pixels);
  bool black = true;
  for (size_t i = 0; i < pixels.size() && black; i += 4) black = (pixels[i] | pixels[i + 1] | pixels[i + 2]) == 0;
  if (glGetError() != GL_NO_ERROR || black) {
    ReadFramePixels(width, height, GL_BACK, &pixels);
    if (glGetError() != GL_NO_ERROR) return;
  }
  delete background_;
  delete background_image_;
  // Each pixel of the image is the average of four, dimmed; GL's rows come bottom up, the image's top down.
  const int half_width = width / 2, half_height = height / 2;
  background_image_ = new Image(half_width, half_height, 24, Image::Unfilled());
  const size_t stride = size_t(background_image_->GetInternalWidth()) * 3, row = size_t(width) * 4;
  for (int y = 0; y < half_height; ++y) {
    const unsigned char* upper = &pixels[size_t(height - 1 - 2 * y) * row];
    const unsigned char* lower = upper - row;
    unsigned char* out = background_image_->GetPixels() + size_t(y) * stride;
    for (int x = 0; x < half_width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sum = upper[8 * x + c] + upper[8 * x + 4 + c] + lower[8 * x + c] + lower[8 * x + 4 + c];
        out[3 * x + c] = (unsigned char)(float(sum) / 4 * kErrorBackgroundBrightness);
      }
    }
  }
  background_image_->RepeatEdges();
  background_ = new Texture(background_image_, GL_LINEAR, GL_LINEAR);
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
    ++idle_frames_;
    return;
  }
  const VellWindow* window = ::GetWindow();
  if (window == nullptr) return;
  const int width = window->GetWidth(), height = window->GetHeight();
  ResetDrawingState(width, height, draw_buffer_);

  if (background_) {
    RenderTexture(0, 0, width - 1, height - 1, 0, 0,
                  float(background_->GetWidth()) / float(background_->GetInternalWidth()),
                  float(background_->GetHeight()) / float(background_->GetInternalHeight()), false, background_,
                  Color(1, 1, 1, 1));
  } else {
    glColor4fv(Color(0, 0, 0, 1).GetData());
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
