// VellFrameDecorations: boxes, input boxes, pictures, arrows and windows. Depends on the layout frames, the text
// frames for window titles, and OpenGl's textures and 2-D drawing routines.
#include "Vell/VellFrameDecorations.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "Vell/Base.h"
#include "Vell/Image.h"
#include "Vell/OpenGl.h"
#include "Vell/Stream.h"
#include "Vell/VellFrameText.h"

namespace {

void SetColor(const Color& color) { glColor4fv(color.GetData()); }

Texture* CheckTexture(Texture* texture) {
  ASSERT(texture != 0);
  return texture;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Boxes

SolidBoxFrame::SolidBoxFrame(VellFrame* frame, const Color& inner_color)
    : has_outline_(false), inner_color_(inner_color) {
  SetChild(frame);
}

SolidBoxFrame::SolidBoxFrame(VellFrame* frame, const Color& inner_color, const Color& outline_color)
    : has_outline_(true), inner_color_(inner_color), outline_color_(outline_color) {
  SetChild(frame);
}

// Without a child the box takes the whole recommended size. Otherwise the child is offered the
// size less the border and the box wraps it. For example, an outlined box recommended 100x50 asks
// its child for 98x48; if the child settles at 80x20, the box becomes 82x22.
void SolidBoxFrame::RecomputeSize(int rec_width, int rec_height) {
  VellFrame* child = GetChild();
  if (!child) {
    width_ = rec_width;
    height_ = rec_height;
    return;
  }
  int o = has_outline_ ? 1 : 0;
  child->UpdateSize(rec_width - 2 * o, rec_height - 2 * o);
  width_ = child->GetWidth() + 2 * o;
  height_ = child->GetHeight() + 2 * o;
}

// The child is shifted inside the one-pixel outline when there is one. The clip rectangle is
// passed on unchanged.
void SolidBoxFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  int o = has_outline_ ? 1 : 0;
  if (GetChild()) GetChild()->SetPosition(screen_x + o, screen_y + o, clip_x1, clip_y1, clip_x2, clip_y2);
}

void SolidBoxFrame::Render() const {
  // x2 and y2 are inclusive corners: a box 82 wide at x 10 ends at 91.
  int x2 = GetX() + GetWidth() - 1, y2 = GetY() + GetHeight() - 1;
  // The fill comes first so that the outline covers its edge pixels. SingleParentFrame::Render
  // then draws the child over both.
  SetColor(inner_color_);
  FillRectangle(GetX(), GetY(), x2, y2);
  if (has_outline_) {
    SetColor(outline_color_);
    DrawRectangle(GetX(), GetY(), x2, y2);
  }
  SingleParentFrame::Render();
}

HollowBoxFrame::HollowBoxFrame(VellFrame* frame, const Color& color) : color_(color) { SetChild(frame); }

// Same sizing as SolidBoxFrame, but the border is always one pixel on each side.
void HollowBoxFrame::RecomputeSize(int rec_width, int rec_height) {
  VellFrame* child = GetChild();
  if (!child) {
    width_ = rec_width;
    height_ = rec_height;
    return;
  }
  child->UpdateSize(rec_width - 2, rec_height - 2);
  width_ = child->GetWidth() + 2;
  height_ = child->GetHeight() + 2;
}

void HollowBoxFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild()) GetChild()->SetPosition(screen_x + 1, screen_y + 1, clip_x1, clip_y1, clip_x2, clip_y2);
}

// Only the outline is drawn, so whatever lies behind shows through the inside.
void HollowBoxFrame::Render() const {
  SetColor(color_);
  DrawRectangle(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1);
  SingleParentFrame::Render();
}

// The zero padding is only a starting value; RecomputeSize replaces it with the view's padding
// each time.
InputBoxFrame::InputBoxFrame(VellFrame* frame, InputBoxView* view) : view_(view) {
  SetChild(new PaddedFrame(frame, 0, 0, 0, 0));
}

void InputBoxFrame::RecomputeSize(int rec_width, int rec_height) {
  int left, top, right, bottom;
  // The view's padding may depend on the recommended size, so it is asked again on every
  // recompute. It must be set before the base class lays out the child with it.
  view_->GetPadding(rec_width, rec_height, &left, &top, &right, &bottom);
  Padded()->SetPadding(left, top, right, bottom);
  SingleParentFrame::RecomputeSize(rec_width, rec_height);
}

void InputBoxFrame::Render() const {
  // This method never calls SingleParentFrame::Render itself; drawing the padded child is left to
  // the view, which is handed it.
  view_->Render(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, Padded());
}

// ---------------------------------------------------------------------------------------------------------------
// Pictures

TextureFrame::TextureFrame(const InputStream& stream, const Color& transparent, int tolerance, const Color& color)
    : is_texture_owned_(true),
      texture_(CheckTexture(Texture::Load(stream, transparent, tolerance, GL_LINEAR, GL_LINEAR))),
      color_(color) {}

// The three constructors that load or build the texture set is_texture_owned_ and delete it in the
// destructor. The Texture* constructor only borrows its texture, which must outlive the frame.
TextureFrame::TextureFrame(const InputStream& stream, const Color& color)
    : is_texture_owned_(true),
      texture_(CheckTexture(Texture::Load(stream, GL_LINEAR, GL_LINEAR))),
      color_(color) {}

TextureFrame::TextureFrame(Image* image, const Color& color)
    : is_texture_owned_(true), texture_(new Texture(image, GL_LINEAR, GL_LINEAR)), color_(color) {}

TextureFrame::TextureFrame(Texture* texture, const Color& color)
    : is_texture_owned_(false), texture_(CheckTexture(texture)), color_(color) {}

TextureFrame::~TextureFrame() {
  if (is_texture_owned_) delete texture_;
}

ImageFrame::ImageFrame(const InputStream& stream, const Color& transparent, int tolerance, const Color& color)
    : TextureFrame(stream, transparent, tolerance, color) {}
ImageFrame::ImageFrame(const InputStream& stream, const Color& color) : TextureFrame(stream, color) {}
ImageFrame::ImageFrame(Image* image, const Color& color) : TextureFrame(image, color) {}
ImageFrame::ImageFrame(Texture* texture, const Color& color) : TextureFrame(texture, color) {}

void ImageFrame::RecomputeSize(int rec_width, int rec_height) {
  // The aspect ratio handed to SetToMaxSize is width over height: a 64x32 texture gives 2.0.
  SetToMaxSize(rec_width, rec_height, float(texture_->GetWidth()) / texture_->GetHeight());
}

void ImageFrame::Render() const {
  // The texture may be larger inside than the picture, so the far texture coordinates stop at the
  // picture's share: 100 pixels in 128 gives 0.78125.
  RenderTexture(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, 0, 0,
                float(texture_->GetWidth()) / texture_->GetInternalWidth(),
                float(texture_->GetHeight()) / texture_->GetInternalHeight(), true, texture_, color_);
}

TiledTextureFrame::TiledTextureFrame(const InputStream& stream, const Color& transparent, int tolerance,
                                     const Color& color)
    : TextureFrame(stream, transparent, tolerance, color) {}
TiledTextureFrame::TiledTextureFrame(const InputStream& stream, const Color& color) : TextureFrame(stream, color) {}
TiledTextureFrame::TiledTextureFrame(Image* image, const Color& color) : TextureFrame(image, color) {}
TiledTextureFrame::TiledTextureFrame(Texture* texture, const Color& color) : TextureFrame(texture, color) {}

void TiledTextureFrame::Render() const {
  int x1 = GetX(), y1 = GetY(), x2 = x1 + GetWidth() - 1, y2 = y1 + GetHeight() - 1;
  int w = texture_->GetWidth(), h = texture_->GetHeight();
  if (w == texture_->GetInternalWidth() && h == texture_->GetInternalHeight()) {
    // The texture repeats by itself.
    RenderTexture(x1, y1, x2, y2, 0, 0, float(x2 - x1 + 1) / w, float(y2 - y1 + 1) / h, false, texture_, color_);
    return;
  }
  // The texture holds the picture padded to powers of two, so wrapping would repeat the padding too: one quad
  // per copy instead, the last ones cut short.
  float u = float(w) / texture_->GetInternalWidth(), v = float(h) / texture_->GetInternalHeight();
  // For example, w 100 inside an internal width of 128 over an area 250 wide gives copies at x1,
  // x1+100 and x1+200. The last copy is 50 columns wide and runs u up to 0.78125*50/100 =
  // 0.390625.
  for (int y = y1; y <= y2; y += h) {
    int rows = std::min(h, y2 - y + 1);
    for (int x = x1; x <= x2; x += w) {
      int columns = std::min(w, x2 - x + 1);
      RenderTexture(x, y, x + columns - 1, y + rows - 1, 0, 0, u * columns / w, v * rows / h, true, texture_,
                    color_);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Arrows and windows

ArrowFrame::ArrowFrame(int direction, ArrowView* view) : direction_(direction), view_(view) {}

void ArrowFrame::RecomputeSize(int rec_width, int rec_height) {
  // The view alone decides the arrow's size from the recommended size and the direction, writing
  // width_ and height_ directly.
  view_->GetSize(rec_width, rec_height, direction_, &width_, &height_);
}

void ArrowFrame::Render() const {
  view_->Render(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, direction_);
}

WindowFrame::WindowFrame(VellFrame* frame, WindowView* view)
    : content_frame_(new PaddedFrame(frame, 0, 0, 0, 0)), view_(view) {
  SetChild(content_frame_);
}

WindowFrame::WindowFrame(VellFrame* frame, const std::string& title, WindowView* view)
    : title_text_(new TextFrame(title, view->GetTitleStyle())),
      title_frame_(new PaddedFrame(title_text_, 0, 0, 0, 0)),
      content_frame_(new PaddedFrame(frame, 0, 0, 0, 0)),
      view_(view) {
  // The column has the title on top, left-justified and centred vertically. The content goes below
  // and takes the remaining height.
  ColFrame* column = new ColFrame(2);
  column->GetTable()->SetCell(0, 0, title_frame_, CellSize(), CellSize(), 0.0f, 0.5f);
  column->GetTable()->SetCell(0, 1, content_frame_, CellSize(), CellSize{CellSize::kRemainder, 0});
  SetChild(column);
}

void WindowFrame::RecomputeSize(int rec_width, int rec_height) {
  int tl, tt, tr, tb, cl, ct, cr, cb;
  // The view picks both paddings at once, knowing whether a title exists. They must be set before
  // the base class lays out the column.
  view_->GetPadding(rec_width, rec_height, title_frame_ != nullptr, &tl, &tt, &tr, &tb, &cl, &ct, &cr, &cb);
  if (title_frame_) title_frame_->SetPadding(tl, tt, tr, tb);
  content_frame_->SetPadding(cl, ct, cr, cb);
  SingleParentFrame::RecomputeSize(rec_width, rec_height);
}

void WindowFrame::Render() const {
  // As with input boxes, the view draws the window and is handed both padded frames to place its
  // decorations around.
  view_->Render(GetX(), GetY(), GetX() + GetWidth() - 1, GetY() + GetHeight() - 1, title_frame_, content_frame_);
}
