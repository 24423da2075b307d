// error_screen: where a script error goes while watching (--watch) instead of the crash path. A frame of the root
// tableau that draws nothing until an error comes; then the error's message and its Lua traceback, each frame as
// "file:line: function", in the main font over the last frame shown, dimmed, with the keys that go on from
// there. It draws with the engine's own code only, never through the scripts, so nothing it does can raise
// another script error, and it first undoes what a script that failed halfway may have left open in GL (a
// primitive, a display list, a framebuffer, a shader program).
#pragma once

#include <string>
#include <vector>

#include "Vell/Color.h"
#include "Vell/Font.h"
#include "Vell/VellFrameBase.h"

class Image;
class Texture;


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
  void CaptureShownFrame();

  // The frame shown when the error came, dimmed, at half its size (drawn stretched: a background needs no more,
  // and its texture is made in a moment). Kept after the screen is cleared: when the reload fails at once, the
  // screen shows over the same frame again.
  Image* background_image_ = nullptr;
  Texture* background_ = nullptr;
  // Frames drawn without an error since the last Clear: until one was, the window still shows this screen.
  mutable int idle_frames_ = 0;
  int draw_buffer_ = 0;  // the window's, as it was before any script ran
  mutable std::vector<TextRenderer*> renderers_;
  mutable std::vector<Line> lines_;
  mutable int laid_out_width_ = -1, laid_out_height_ = -1;
};
