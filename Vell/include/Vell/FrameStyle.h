// FrameStyle: the process-wide look of the frame library. The default text style that text frames take when
// none is given, and the registries of view objects, which supply the sizes and decoration of widgets. Every
// view registers itself with its family when it is made and is deleted with the style, so frames that point at
// views must go before ClearFrameStyle. Main thread only.
#pragma once

#include "Vell/Color.h"

class Font;

// How text looks; copied by value into every frame that uses it.
struct TextStyle {
  // A copy of the default text style.
  TextStyle();
  // The default size, font and flags.
  explicit TextStyle(const Color& color);
  // The default font and flags.
  TextStyle(const Color& color, float size);
  // The default flags.
  TextStyle(const Color& color, float size, Font* font);
  TextStyle(const Color& color, float size, Font* font, int flags);

  bool operator==(const TextStyle&) const = default;

  Color color;
  float size;   // text height as a fraction of the window's client height
  Font* font;   // not owned
  int flags;    // kFontBold, kFontItalic, kFontUnderline
};

// Values of the default text style after InitDefaultFrameStyle.
constexpr float kDefaultTextSize = 0.025f;

const TextStyle& GetDefaultTextStyle();

// Empties the style, then sets the default text style to black, kDefaultTextSize, the font and no flags, and
// makes the default views. The system object calls it with no font, the engine again with its game font.
void InitDefaultFrameStyle(Font* font);
// Deletes every registered view, family by family in the order of ViewFamily, and forgets the default font: the
// font is the program's, which may delete it next (the system object's shutdown clears the style before the
// program's font goes), so a text style made later has no font and fails its check instead of using a freed one.
void ClearFrameStyle();

// View families, in the order ClearFrameStyle deletes them.
enum class ViewFamily { kInputBox, kTextPrompt, kArrow, kButton, kSlider, kWindow, kMenu, kDialog };
constexpr int kNumViewFamilies = 8;

// The base of every view family. Views are owned by the style: a program may make views of its own, and they
// are deleted by ClearFrameStyle (deleting one earlier only takes it out of its registry).
class FrameView {
 public:
  virtual ~FrameView();
  FrameView(const FrameView&) = delete;
  FrameView& operator=(const FrameView&) = delete;
  ViewFamily GetFamily() const { return family_; }

 protected:
  // Appends the view to its family's registry.
  explicit FrameView(ViewFamily family);

 private:
  ViewFamily family_;
};

int GetNumRegisteredViews(ViewFamily family);
