// VellFrameText: frames that show text. TextFrame draws one string in one style; FancyTextFrame lays out
// marked-up text, word-wrapped to the width its parent recommends, as one TextFrame per run of equally styled
// text; FpsFrame shows the system's frames per second.
//
// Markup: a tag is enclosed in two kMarkupTag bytes and holds commands with nothing between them:
//   B I U        set bold, italic, underline          /B /I /U   clear them
//   Crrggbb      colour (lower-case hex); Crrggbbaa with alpha
//   Fh           font: h is the font's handle (Font::GetHandle) in lower-case hex, at most 8 digits
//   Jn           justification of the line this tag starts (0 left, 0.5 centred, 1 right)
//   Sn           size: n times the frame's base size
// Anything else in a tag, a font handle naming no live font, or a tag left open is a markup error: the frame
// then shows nothing and measures 0 by 0 until its text changes.
#pragma once

#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/VellFrameBase.h"

constexpr char kMarkupTag = 1;
// Text taller than this is drawn at this pixel size.
constexpr int kMaxTextPixelSize = 2048;

// The pixel size of a style's size: the fraction of the global window's client height, truncated; 0 without a
// window, and kept between 0 and kMaxTextPixelSize.
int GetTextPixelSize(float size);

// Frames alive in the process, for statistics: text frames (the runs of fancy frames included) and fancy frames.
int GetNumTextFrames();
int GetNumFancyTextFrames();

class TextFrame : public VellFrame {
 public:
  // The style's font must not be null.
  TextFrame(const std::string& text, const TextStyle& style);
  ~TextFrame() override;

  std::string GetType() const override { return "TextFrame"; }
  // Draws nothing before the first UpdateSize.
  void Render() const override;

  // An unchanged text does not dirty the size.
  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  void SetTextSize(float size);
  void SetColor(const Color& color);
  TextStyle GetStyle() const { return TextStyle(color_, size_, font_, flags_); }
  // Null until the first UpdateSize.
  TextRenderer* GetRenderer() const { return renderer_; }
  // The glyph quads Render draws from, built again when the text or the renderer changed.
  const TextBatch& GetBatch() const { return batch_; }

 protected:
  // The text's own size; the recommendation is ignored.
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  std::string text_;
  Color color_;
  float size_;
  Font* font_;
  int flags_;
  TextRenderer* renderer_ = nullptr;
  mutable TextBatch batch_;
};

class FancyTextFrame : public MultiParentFrame {
 public:
  // Word-wrapped and centred.
  FancyTextFrame(const std::string& text, const TextStyle& style);
  FancyTextFrame(const std::string& text, bool add_soft_returns, float horz_justify, const TextStyle& style);
  ~FancyTextFrame() override;

  std::string GetType() const override { return "FancyTextFrame"; }
  void SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }

  // The layout of the last size computation: one row per line, each run's frame and place relative to the
  // frame's top-left corner. Empty after a markup error.
  struct RunPosition {
    ListId id;
    int x, y;
  };
  const std::vector<std::vector<RunPosition>>& GetRows() const { return row_positions_; }
  const TextFrame* GetRun(int row, int index) const;

 protected:
  void RecomputeSize(int rec_width, int rec_height) override;

 private:
  struct ParseState;
  // Renderers taken while measuring, all given back when the computation ends.
  class RendererStack;

  // Reads the next character: 0 plain, 1 after tags (the style changed), 2 markup error.
  int ParseNext(const std::string& text, ParseState* state, RendererStack* stack, char* c) const;
  int ParseTag(const std::string& text, ParseState* state) const;
  ParseState InitialState(RendererStack* stack) const;
  // Phase 1: the text with a newline wherever a line breaks; false on a markup error.
  bool BreakLines(int rec_width, RendererStack* stack, std::string* working, int* num_lines) const;
  // Phase 2: the runs of each line with the line's justification; false on a markup error.
  bool MakeRuns(const std::string& working, int num_lines, RendererStack* stack,
                std::vector<std::vector<TextFrame*>>* lines, std::vector<float>* justify) const;
  void LayOut(std::vector<std::vector<TextFrame*>>& lines, const std::vector<float>& justify, int rec_width,
              int rec_height);

  std::string text_;
  float horz_justify_;
  TextStyle base_style_;
  bool add_soft_returns_;
  std::vector<std::vector<RunPosition>> row_positions_;
};

// Shows "<fps> fps" with two decimals, updated in Think.
class FpsFrame : public SingleParentFrame {
 public:
  // The style's font must not be null.
  explicit FpsFrame(const TextStyle& style = TextStyle());
  std::string GetType() const override { return "FpsFrame"; }
  // The child's own Think is not called.
  void Think(int dt) override;
  const std::string& GetText() const;

 private:
  TextFrame* Text() const { return static_cast<TextFrame*>(GetChild()); }
};
