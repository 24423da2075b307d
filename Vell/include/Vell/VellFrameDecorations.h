// VellFrameDecorations: frames that decorate other frames or show a picture. Solid and hollow boxes, the input
// box, image and tiled-texture frames, arrows and windows with a title. The input-box, arrow and window frames
// draw through views, whose families are declared here (their default implementations are in DefaultViews).
#pragma once

#include <string>

#include "Vell/Color.h"
#include "Vell/FrameStyle.h"
#include "Vell/VellFrameBase.h"

class Image;
class InputStream;
class Texture;
class TextFrame;

// Arrow directions.
constexpr int kArrowUp = 0, kArrowRight = 1, kArrowDown = 2, kArrowLeft = 3;

// ---------------------------------------------------------------------------------------------------------------
// View families

class InputBoxView : public FrameView {
 public:
  virtual void GetPadding(int rec_width, int rec_height, int* left, int* top, int* right, int* bottom) = 0;
  // Draws the box in its inclusive rectangle and renders the inner frame.
  virtual void Render(int x1, int y1, int x2, int y2, const VellFrame* inner) = 0;

 protected:
  InputBoxView() : FrameView(ViewFamily::kInputBox) {}
};

class ArrowView : public FrameView {
 public:
  virtual void GetSize(int rec_width, int rec_height, int direction, int* width, int* height) = 0;
  virtual void Render(int x1, int y1, int x2, int y2, int direction) = 0;

 protected:
  ArrowView() : FrameView(ViewFamily::kArrow) {}
};

class WindowView : public FrameView {
 public:
  virtual const TextStyle& GetTitleStyle() = 0;
  virtual void GetPadding(int rec_width, int rec_height, bool has_title, int* title_left, int* title_top,
                          int* title_right, int* title_bottom, int* content_left, int* content_top,
                          int* content_right, int* content_bottom) = 0;
  // The title frame is null for a window without a title. Renders both frames.
  virtual void Render(int x1, int y1, int x2, int y2, const VellFrame* title, const VellFrame* content) = 0;

 protected:
  WindowView() : FrameView(ViewFamily::kWindow) {}
};

// The style's default views of these families (null before InitDefaultFrameStyle).
InputBoxView* GetDefaultInputBoxView();
ArrowView* GetDefaultArrowView();
WindowView* GetDefaultWindowView();

// ---------------------------------------------------------------------------------------------------------------
// Boxes

// A filled rectangle behind the frame, with an optional one-pixel outline around it.
class SolidBoxFrame : public SingleParentFrame {
 public:
  SolidBoxFrame(VellFrame* frame, const Color& inner_color);
  SolidBoxFrame(VellFrame* frame, const Color& inner_color, const Color& outline_color);
  std::string GetType() const override { return "SolidBoxFrame"; }
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  bool has_outline_;
  Color inner_color_;
  Color outline_color_;
};

// A one-pixel outline around the frame. Its type name is its base's, "SingleParentFrame".
class HollowBoxFrame : public SingleParentFrame {
 public:
  HollowBoxFrame(VellFrame* frame, const Color& color);
  void Render() const override;
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  Color color_;
};

// A field's box: the view pads the frame and draws around it.
class InputBoxFrame : public SingleParentFrame {
 public:
  explicit InputBoxFrame(VellFrame* frame, InputBoxView* view = GetDefaultInputBoxView());
  std::string GetType() const override { return "InputBoxFrame"; }
  void Render() const override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  PaddedFrame* Padded() const { return static_cast<PaddedFrame*>(GetChild()); }
  InputBoxView* view_;
};

// ---------------------------------------------------------------------------------------------------------------
// Pictures

// Shared by the image and tiled-texture frames: the texture, owned or not, and the modulating colour. Textures
// made here filter linearly both ways.
class TextureFrame : public VellFrame {
 public:
  ~TextureFrame() override;
  const Texture* GetTexture() const { return texture_; }
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }

 protected:
  // Colours within the tolerance of the transparent colour become transparent.
  TextureFrame(const InputStream& stream, const Color& transparent, int tolerance, const Color& color);
  TextureFrame(const InputStream& stream, const Color& color);
  // The image stays the caller's and must outlive the frame.
  TextureFrame(Image* image, const Color& color);
  // Not owned.
  TextureFrame(Texture* texture, const Color& color);

  bool is_texture_owned_;
  Texture* texture_;
  Color color_;
};

// The picture scaled to fit the offered size, keeping its aspect ratio.
class ImageFrame : public TextureFrame {
 public:
  ImageFrame(const InputStream& stream, const Color& transparent, int tolerance,
             const Color& color = Color(1, 1, 1, 1));
  explicit ImageFrame(const InputStream& stream, const Color& color = Color(1, 1, 1, 1));
  explicit ImageFrame(Image* image, const Color& color = Color(1, 1, 1, 1));
  explicit ImageFrame(Texture* texture, const Color& color = Color(1, 1, 1, 1));
  std::string GetType() const override { return "ImageFrame"; }
  void Render() const override;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;
};

// Fills the offered size with copies of the picture at its own size, from the top-left corner.
class TiledTextureFrame : public TextureFrame {
 public:
  TiledTextureFrame(const InputStream& stream, const Color& transparent, int tolerance,
                    const Color& color = Color(1, 1, 1, 1));
  explicit TiledTextureFrame(const InputStream& stream, const Color& color = Color(1, 1, 1, 1));
  explicit TiledTextureFrame(Image* image, const Color& color = Color(1, 1, 1, 1));
  explicit TiledTextureFrame(Texture* texture, const Color& color = Color(1, 1, 1, 1));
  std::string GetType() const override { return "TiledTextureFrame"; }
  void Render() const override;
};

// ---------------------------------------------------------------------------------------------------------------
// Arrows and windows

class ArrowFrame : public VellFrame {
 public:
  // direction: kArrowUp, kArrowRight, kArrowDown or kArrowLeft.
  explicit ArrowFrame(int direction, ArrowView* view = GetDefaultArrowView());
  std::string GetType() const override { return "ArrowFrame"; }
  void Render() const override;
  int GetDirection() const { return direction_; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  int direction_;
  ArrowView* view_;
};

// A framed panel around the content, with a title bar when given a title.
class WindowFrame : public SingleParentFrame {
 public:
  explicit WindowFrame(VellFrame* frame, WindowView* view = GetDefaultWindowView());
  WindowFrame(VellFrame* frame, const std::string& title, WindowView* view = GetDefaultWindowView());
  std::string GetType() const override { return "WindowFrame"; }
  void Render() const override;
  // Null without a title.
  TextFrame* GetTitle() const { return title_text_; }
  PaddedFrame* GetTitleFrame() const { return title_frame_; }
  PaddedFrame* GetContentFrame() const { return content_frame_; }

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  TextFrame* title_text_ = nullptr;
  PaddedFrame* title_frame_ = nullptr;
  PaddedFrame* content_frame_;
  WindowView* view_;
};
