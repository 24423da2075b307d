// DefaultViews: the default look of every widget family. Depends on the 2-D drawing routines of OpenGl and on
// the global window for window-relative sizes.
//
// Fractions are single-precision values multiplied in double precision before truncation, so that a product
// that is mathematically a whole number but lands just below it in single precision (10 x 0.35, 600 x 0.03)
// truncates the way it always has in this library: down.
#include "Vell/DefaultViews.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "Vell/Font.h"
#include "Vell/OpenGl.h"
#include "Vell/System.h"
#include "Vell/VellFrameText.h"
#include "Vell/VellWindow.h"

// ---------------------------------------------------------------------------------------------------------------
// Module state

namespace {

// Shared default views built by MakeDefaultViews. All are null before that and again after
// ForgetDefaultViews.
struct Defaults {
  DefaultInputBoxView* input_box = nullptr;
  DefaultArrowView* arrow = nullptr;
  DefaultWindowView* window = nullptr;
  DefaultButtonView* button = nullptr;
  DefaultSliderView* slider = nullptr;
  DefaultTextPromptView* text_prompt = nullptr;
  DefaultMenuView* menu = nullptr;
  DefaultDialogView* dialog = nullptr;
};
Defaults gDefaults;

int Fraction(float fraction, int scale) { return (int)(double(fraction) * scale); }

void SetColor(const Color& color) { glColor4fv(color.GetData()); }

// One filled triangle in immediate mode with integer vertices.
void Triangle(int ax, int ay, int bx, int by, int cx, int cy) {
  glBegin(GL_TRIANGLES);
  glVertex2i(ax, ay);
  glVertex2i(bx, by);
  glVertex2i(cx, cy);
  glEnd();
}

}  // namespace

// The shorter window side, used as the base for sizes given as fractions. It is 0 without a
// window, which makes every such fraction 0. An 800 x 600 window gives 600.
int GetStyleScale() {
  VellWindow* window = GetWindow();
  return window ? std::min(window->GetWidth(), window->GetHeight()) : 0;
}

// The slider and the dialog receive views built before them, so this order matters. The menu
// builds its own text prompt view instead of using the shared one. The font pointer is only passed
// on.
void MakeDefaultViews(Font* font) {
  gDefaults.input_box = new DefaultInputBoxView();
  gDefaults.arrow = new DefaultArrowView();
  gDefaults.window = new DefaultWindowView(font);
  gDefaults.button = new DefaultButtonView();
  gDefaults.slider = new DefaultSliderView(gDefaults.arrow, gDefaults.button);
  gDefaults.text_prompt = new DefaultTextPromptView(font);
  gDefaults.menu = new DefaultMenuView(font);
  gDefaults.dialog = new DefaultDialogView(font, gDefaults.text_prompt, gDefaults.input_box, gDefaults.window,
                                           gDefaults.button, gDefaults.slider);
}

// Only resets the pointers; the views are not deleted here. The getters return null until
// MakeDefaultViews runs again.
void ForgetDefaultViews() { gDefaults = Defaults(); }

InputBoxView* GetDefaultInputBoxView() { return gDefaults.input_box; }
ArrowView* GetDefaultArrowView() { return gDefaults.arrow; }
WindowView* GetDefaultWindowView() { return gDefaults.window; }
ButtonView* GetDefaultButtonView() { return gDefaults.button; }
SliderView* GetDefaultSliderView() { return gDefaults.slider; }
TextPromptView* GetDefaultTextPromptView() { return gDefaults.text_prompt; }
MenuView* GetDefaultMenuView() { return gDefaults.menu; }
DialogView* GetDefaultDialogView() { return gDefaults.dialog; }

// Outlines the box in the border colour and fills its inside with highlight. It then paints shadow
// along the bottom edge (right pixels tall) and the right edge (right pixels wide), each closed by
// a triangle that makes a diagonal join. Example: box (0,0)-(20,10) with left = right = 3 gives a
// bottom strip (3,8)-(19,9) and a right strip (18,3)-(19,9).
void DrawBevel(int x1, int y1, int x2, int y2, int left, int right, const Color& border, const Color& highlight,
               const Color& shadow) {
  SetColor(border);
  DrawRectangle(x1, y1, x2, y2);
  SetColor(highlight);
  FillRectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  SetColor(shadow);
  FillRectangle(x1 + left, y2 - right + 1, x2 - 1, y2 - 1);
  Triangle(x1 + 1, y2, x1 + left, y2 - right + 1, x1 + left, y2);
  FillRectangle(x2 - right + 1, y1 + left, x2 - 1, y2 - 1);
  Triangle(x2 - right + 1, y1 + left, x2, y1 + 1, x2, y1 + left);
}

// ---------------------------------------------------------------------------------------------------------------
// Input box

DefaultInputBoxView::DefaultInputBoxView(const Color& background_color, const Color& border_color)
    : background(background_color), border(border_color) {}

// One pixel on each side leaves room for the outline that Render draws.
void DefaultInputBoxView::GetPadding(int, int, int* left, int* top, int* right, int* bottom) {
  *left = *top = *right = *bottom = 1;
}

// Outline first, then the background inside it, then the inner frame on top.
void DefaultInputBoxView::Render(int x1, int y1, int x2, int y2, const VellFrame* inner) {
  SetColor(border);
  DrawRectangle(x1, y1, x2, y2);
  SetColor(background);
  FillRectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  if (inner && inner->IsVisible()) inner->Render();
}

// ---------------------------------------------------------------------------------------------------------------
// Arrow

DefaultArrowView::DefaultArrowView(const Color& arrow_color) : color(arrow_color) {}

// A square whose side is the smaller recommended side.
void DefaultArrowView::GetSize(int rec_width, int rec_height, int, int* width, int* height) {
  *width = *height = std::min(rec_width, rec_height);
}

// e is 35% of the box width, rounded to nearest. The centre sits one pixel right of and below the
// integer midpoint. Example: x1 = 0, x2 = 19 gives width 20, e = 7 and cx = 10. Unknown directions
// draw nothing.
void DefaultArrowView::Render(int x1, int y1, int x2, int y2, int direction) {
  int e = (int)((x2 - x1 + 1) * double(0.35f) + 0.5);
  int cx = x1 + (x2 - x1) / 2 + 1, cy = y1 + (y2 - y1) / 2 + 1;
  SetColor(color);
  switch (direction) {
    case kArrowUp: Triangle(cx + e + 1, cy + e, cx - e - 1, cy + e, cx, cy - e - 2); break;
    case kArrowRight: Triangle(cx - e - 1, cy + e + 1, cx - e - 1, cy - e - 1, cx + e + 1, cy); break;
    case kArrowDown: Triangle(cx - e - 1, cy - e - 1, cx + e + 1, cy - e - 1, cx, cy + e + 1); break;
    case kArrowLeft: Triangle(cx + e, cy - e - 1, cx + e, cy + e + 1, cx - e - 2, cy); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Window

DefaultWindowView::DefaultWindowView(Font* font) : title_style(Color(0, 0, 0, 1), kDefaultTextSize, font, 0) {}

// The content inset of 3 on every side matches the three nested outlines and the fill that Render
// draws below the title.
void DefaultWindowView::GetPadding(int, int, bool, int* title_left, int* title_top, int* title_right,
                                   int* title_bottom, int* content_left, int* content_top, int* content_right,
                                   int* content_bottom) {
  *title_left = *title_top = 2;
  *title_right = *title_bottom = 0;
  *content_left = *content_top = *content_right = *content_bottom = 3;
}

void DefaultWindowView::Render(int x1, int y1, int x2, int y2, const VellFrame* title, const VellFrame* content) {
  // t is the title height, or 0 without a title. Every ring below starts under the title band.
  int t = title ? title->GetHeight() : 0;
  if (title) {
    // Light at the band's top edge, dark a quarter down, light again at its bottom edge.
    int top = y1 + 1, middle = y1 + t / 4, bottom = y1 + t + 1;
    // Two quads share the middle edge, and each vertex takes the colour set before it, so the band
    // runs light to dark to light.
    glBegin(GL_QUADS);
    SetColor(light);
    glVertex2i(x1 + 1, top);
    glVertex2i(x2, top);
    SetColor(dark);
    glVertex2i(x2, middle);
    glVertex2i(x1 + 1, middle);
    glVertex2i(x1 + 1, middle);
    glVertex2i(x2, middle);
    SetColor(light);
    glVertex2i(x2, bottom);
    glVertex2i(x1 + 1, bottom);
    glEnd();
  }
  // A dark outline around the whole window, then a light ring, a dark ring and the interior, inset
  // by 1, 2 and 3 below the title.
  SetColor(dark);
  DrawRectangle(x1, y1, x2, y2);
  SetColor(light);
  DrawRectangle(x1 + 1, y1 + t + 1, x2 - 1, y2 - 1);
  SetColor(dark);
  DrawRectangle(x1 + 2, y1 + t + 2, x2 - 2, y2 - 2);
  SetColor(interior);
  FillRectangle(x1 + 3, y1 + t + 3, x2 - 3, y2 - 3);
  if (title && title->IsVisible()) title->Render();
  if (content && content->IsVisible()) content->Render();
}

// ---------------------------------------------------------------------------------------------------------------
// Button

void DefaultButtonView::GetPadding(int, int, bool is_down, int* left, int* top, int* right, int* bottom) {
  // b is border_size times the style scale. Pressing moves one pixel from the right and bottom
  // padding to the left and top, so the content shifts down and right by one. Example: b = 2 gives
  // left 3 and right 4 when up, and 4 and 3 when down.
  int b = Fraction(border_size, GetStyleScale());
  int d = is_down ? 1 : 0;
  *left = *top = b + 1 + d;
  *right = *bottom = b + 2 - d;
}

void DefaultButtonView::Render(int x1, int y1, int x2, int y2, bool is_down, bool is_primary_focus,
                               const PaddedFrame* inner) {
  // The content's own paddings: this view pads the top as the left and the bottom as the right.
  int l = inner->GetLeftPadding(), r = inner->GetRightPadding();
  // A pressed button is flat (an outline over a shadow fill), while a released one gets the bevel.
  // Either way, the face colour chosen here fills the area inside the paddings.
  if (is_down) {
    SetColor(border);
    DrawRectangle(x1, y1, x2, y2);
    SetColor(shadow);
    FillRectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    SetColor(pressed_face);
  } else {
    DrawBevel(x1, y1, x2, y2, l, r, border, highlight, shadow);
    SetColor(face);
  }
  FillRectangle(x1 + l, y1 + l, x2 - r, y2 - r);
  if (inner->IsVisible()) inner->Render();
  // Focus draws a solid outline over the border and a dotted one just outside the content. Stipple
  // 0x5555 lights every other pixel, and the pattern is set back to solid before stippling is
  // disabled.
  if (is_primary_focus) {
    SetColor(focus);
    DrawRectangle(x1, y1, x2, y2);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x5555);
    DrawRectangle(x1 + l - 1, y1 + l - 1, x2 - r + 1, y2 - r + 1);
    glLineStipple(1, 0xFFFF);
    glDisable(GL_LINE_STIPPLE);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Slider

DefaultSliderView::DefaultSliderView(ArrowView* arrow_view, ButtonView* button_view)
    : arrow_view_(arrow_view), button_view_(button_view) {}

// At least 2 pixels, even with no window.
int DefaultSliderView::GetBarWidth(int, int, bool) { return std::max(2, Fraction(bar_width, GetStyleScale())); }

// 6 pixels, or less when the slider's long side is shorter.
int DefaultSliderView::GetMinTabLength(int width, int height, bool is_horizontal) {
  return std::min(6, is_horizontal ? width : height);
}

// e, f, g and h are the tab's corners. The buttons draw first, then the track between them, then
// the tab over it, and the track's two long edges last.
void DefaultSliderView::Render(int x1, int y1, int x2, int y2, bool is_horizontal, bool, int e, int f, int g,
                               int h, const VellFrame* dec_button, const VellFrame* inc_button) {
  if (dec_button->IsVisible()) dec_button->Render();
  if (inc_button->IsVisible()) inc_button->Render();
  // The track lies between the buttons; the tab reaches one pixel further at each end.
  if (is_horizontal) {
    x1 += dec_button->GetWidth();
    x2 -= inc_button->GetWidth();
    e -= 1;
    g += 1;
  } else {
    y1 += dec_button->GetHeight();
    y2 -= inc_button->GetHeight();
    f -= 1;
    h += 1;
  }
  SetColor(track);
  FillRectangle(x1, y1, x2, y2);
  // r is the bevel size: the border fraction plus 2, capped at half the tab's smaller inner side
  // so opposite bevels cannot cross. Example: a border fraction of 2 and a tab spanning 10 by 6
  // give min(4, min(8, 4) / 2) = 2.
  int r = std::min(Fraction(border_size, GetStyleScale()) + 2, std::min(g - e - 2, h - f - 2) / 2);
  DrawBevel(e, f, g, h, r, r, tab_border, tab_highlight, tab_shadow);
  SetColor(tab_face);
  FillRectangle(e + r, f + r, g - r, h - r);
  SetColor(track_border);
  // Lines run only along the track's two long sides.
  if (is_horizontal) {
    DrawLine(x1, y1, x2, y1);
    DrawLine(x1, y2, x2, y2);
  } else {
    DrawLine(x1, y1, x1, y2);
    DrawLine(x2, y1, x2, y2);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Text prompt

DefaultTextPromptView::DefaultTextPromptView(Font* font, const Color& selection_color)
    : selection(selection_color), text_style(Color(0, 0, 0.5f, 1), kDefaultTextSize, font, 0) {}

// The right padding is the width of the cursor glyph minus one, so a cursor after the last
// character stays inside. It is 0 without a renderer.
void DefaultTextPromptView::GetPadding(int, int, const TextFrame* text, int* left, int* top, int* right,
                                       int* bottom) {
  *left = 1;
  *top = *bottom = 0;
  const TextRenderer* renderer = text->GetRenderer();
  *right = renderer ? renderer->GetCharWidth('|', true, true) - 1 : 0;
}

// A blink cycle of 1000 ticks: shown up to 400, fading out to 500, hidden up to 900 and fading in
// to 1000. Example: t = 450 and t = 950 both give 0.5.
float DefaultTextPromptView::CursorAlpha(int t) {
  if (t <= 400) return 1;
  if (t <= 500) return 1 - (t - 400) / 100.0f;
  if (t <= 900) return 0;
  return (t - 900) / 100.0f;
}

void DefaultTextPromptView::Render(int x1, int y1, int, int y2, int cursor_pos, int* blink_timer, int start,
                                   int end, bool is_in_focus, const TextFrame* text) {
  const std::string& s = text->GetText();
  TextRenderer* renderer = text->GetRenderer();
  int n = (int)s.size();
  // pos[i] is the x offset of character i from the text start, and pos[n] is the full width,
  // measured with first and last flags as in GetTextWidth.
  std::vector<int> pos(n + 1, 0);
  for (int i = 0; i < n; i++)
    pos[i + 1] = pos[i] + (renderer ? renderer->GetCharWidth(s[i], i == 0, i == n - 1) : 0);
  *blink_timer %= 1000;
  Color cursor_color = cursor;
  cursor_color.a *= CursorAlpha(*blink_timer);
  // Clamping to 0..n keeps every index within pos's n + 1 entries.
  start = std::clamp(start, 0, n);
  end = std::clamp(end, 0, n);
  // The selection is drawn before the text, so the text shows over it. Its right edge stops one
  // pixel before pos[end].
  if (start != end) {
    SetColor(selection);
    FillRectangle(text->GetX() + pos[start], y1, text->GetX() + pos[end] - 1, y2);
  }
  if (text->IsVisible()) text->Render();
  // The cursor is a '|' glyph printed at x1 plus the offset, not at the text frame's x, with alpha
  // taken from the blink phase.
  if (is_in_focus && renderer) renderer->Print(x1 + pos[std::clamp(cursor_pos, 0, n)], y1, "|", cursor_color);
}

// ---------------------------------------------------------------------------------------------------------------
// Menu

DefaultMenuView::DefaultMenuView(Font* font)
    : text_style(Color(0, 0, 0, 1), kDefaultTextSize, font, 0),
      text_prompt_view_(new DefaultTextPromptView(font, Color(0.75f, 0.75f, 1, 1))) {}

void DefaultMenuView::GetItemPadding(int, int, int* left, int* top, int* right, int* bottom) {
  *left = *top = *right = *bottom = 1;
}

// The first four coordinates go unused; sx1 to sy2 bound the selected item's cell.
void DefaultMenuView::Render(int, int, int, int, int sx1, int sy1, int sx2, int sy2, bool is_in_focus,
                             const std::vector<const VellFrame*>& visible_items) {
  // No background of its own; the selection is a coloured cell.
  SetColor(is_in_focus ? selection : unfocused_selection);
  FillRectangle(sx1, sy1, sx2, sy2);
  for (const VellFrame* item : visible_items)
    if (item->IsVisible()) item->Render();
}

// ---------------------------------------------------------------------------------------------------------------
// Dialog

DefaultDialogView::DefaultDialogView(Font* font, TextPromptView* text_prompt_view, InputBoxView* input_box_view,
                                     WindowView* window_view, ButtonView* button_view, SliderView* slider_view)
    : text_style(Color(0, 0, 0, 1), kDefaultTextSize, font, 0),
      button_text_style(Color(0, 0, 0.25f, 1), kDefaultTextSize, font, 0),
      text_prompt_view_(text_prompt_view),
      input_box_view_(input_box_view),
      window_view_(window_view),
      button_view_(button_view),
      slider_view_(slider_view) {}

// padding holds left, top, right and bottom, in that order.
void DefaultDialogView::GetPadding(float* left, float* top, float* right, float* bottom) {
  *left = padding[0];
  *top = padding[1];
  *right = padding[2];
  *bottom = padding[3];
}
