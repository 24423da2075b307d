// error_screen: where a script error goes while watching (--watch) instead of the crash path. A frame of the root
// tableau, drawn after the script layer: until an error comes it only keeps a copy of the frame the scripts drew
// (in a texture, copied on the GPU), then it shows the error's message and its Lua traceback, each frame as
// "file:line: function", in the main font over that last frame, dimmed, with the keys that go on from there. It
// draws with the engine's own code only, never through the scripts, so nothing it does can raise another script
// error, and it first undoes what a script that failed halfway may have left open in GL (a primitive, a display
// list, a framebuffer, a shader program).
#pragma once

#include <string>
#include <vector>

#include "Vell/Color.h"
#include "Vell/Font.h"
#include "Vell/VellFrameBase.h"


constexpr char kErrorScreenTitle[] = "Script error";
constexpr char kErrorScreenHint[] = "fix the script and save, F12 to retry, Escape to quit";
// Colours of the text: the title, the message, the traceback and the hint.
const Color kErrorTitleColor(1.0f, 0.45f, 0.4f);
const Color kErrorMessageColor(1.0f, 1.0f, 1.0f);
const Color kErrorFrameColor(0.75f, 0.75f, 0.75f);
const Color kErrorHintColor(1.0f, 0.85f, 0.3f);
// How bright the last frame shows behind the text.
constexpr float kErrorBackgroundBrightness = 0.3f;

class ErrorScreen : public VellFrame {
 public:
  // The font must outlive the screen (the engine's main font does).
  explicit ErrorScreen(Font* font);
  ~ErrorScreen() override;
  std::string GetType() const override { return "ErrorScreen"; }
  void Render() const override;

  // Shows the errors, each as the scripts raised it. Errors that come while it shows are added below.
  void ShowErrors(const std::vector<std::string>& errors);
  // Draws nothing again: the scripts reloaded.
  void Clear();
  bool IsShowing() const { return !errors_.empty(); }

  struct Line {
    std::string text;
    int size;  // pixels
    Color color;
    int y;  // top edge
    TextBatch batch;  // the line's glyphs, drawn in one call
  };
  // The text as it is drawn in a window of this size.
  std::vector<Line> LayOut(int width, int height) const;

 private:
  TextRenderer* Renderer(int size) const;

  Font* font_;
  std::vector<std::string> errors_;
  // Copies the frame drawn so far (the scripts' picture) into frame_texture_.
  void KeepFrame() const;

  // The last frame the scripts drew: a texture of power-of-two sides, the frame in its lower left corner, rows
  // bottom up as GL copies them. Not updated while an error shows.
  mutable unsigned frame_texture_ = 0;
  mutable int texture_width_ = 0, texture_height_ = 0;
  mutable int frame_width_ = 0, frame_height_ = 0;
  int draw_buffer_ = 0;  // the window's, as it was before any script ran
  mutable std::vector<TextRenderer*> renderers_;
  mutable std::vector<Line> lines_;
  mutable int laid_out_width_ = -1, laid_out_height_ = -1;
};
