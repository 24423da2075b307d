// DefaultViews: the frame style's own looks, one view per family, made by InitDefaultFrameStyle and deleted with
// the style. Sizes given as fractions are of the smaller side of the global window. A program may make more of
// these with other values; like every view they belong to the style.
#pragma once

#include <vector>

#include "Vell/Color.h"
#include "Vell/FrameStyle.h"
#include "Vell/VellFrameButtons.h"
#include "Vell/VellFrameDecorations.h"
#include "Vell/VellFrameDialogs.h"
#include "Vell/VellFrameMenus.h"
#include "Vell/VellFramePrompts.h"

class Font;

// The smaller side of the global window's client area; 0 without a window.
int GetStyleScale();

class DefaultInputBoxView : public InputBoxView {
 public:
  explicit DefaultInputBoxView(const Color& background = Color(1, 1, 1, 1),
                               const Color& border = Color(0.2f, 0.2f, 0.2f, 1));
  void GetPadding(int rec_width, int rec_height, int* left, int* top, int* right, int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, const VellFrame* inner) override;

  Color background, border;
};

class DefaultArrowView : public ArrowView {
 public:
  explicit DefaultArrowView(const Color& color = Color(0, 0, 0, 1));
  // A square of the smaller recommended side.
  void GetSize(int rec_width, int rec_height, int direction, int* width, int* height) override;
  void Render(int x1, int y1, int x2, int y2, int direction) override;

  Color color;
};

class DefaultWindowView : public WindowView {
 public:
  // The title in black at the default text size in the font.
  explicit DefaultWindowView(Font* font);
  const TextStyle& GetTitleStyle() override { return title_style; }
  void GetPadding(int rec_width, int rec_height, bool has_title, int* title_left, int* title_top, int* title_right,
                  int* title_bottom, int* content_left, int* content_top, int* content_right,
                  int* content_bottom) override;
  void Render(int x1, int y1, int x2, int y2, const VellFrame* title, const VellFrame* content) override;

  Color light = Color(0.9f, 0.9f, 0.95f, 1);
  Color dark = Color(0.6f, 0.6f, 0.7f, 1);
  Color interior = Color(0.8f, 0.8f, 0.8f, 1);
  TextStyle title_style;
};

class DefaultButtonView : public ButtonView {
 public:
  DefaultButtonView() = default;
  // Pressing moves the content one pixel right and down; the button keeps its size.
  void GetPadding(int rec_width, int rec_height, bool is_down, int* left, int* top, int* right,
                  int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, bool is_down, bool is_primary_focus,
              const PaddedFrame* inner) override;

  float border_size = 0.003f;
  Color focus = Color(0, 0, 1, 1);
  Color border = Color(0.2f, 0.2f, 0.2f, 1);
  Color highlight = Color(1, 1, 1, 1);
  Color shadow = Color(0.5f, 0.5f, 0.5f, 1);
  Color face = Color(0.9f, 0.9f, 0.9f, 1);
  Color pressed_face = Color(0.75f, 0.75f, 0.77f, 1);
};

class DefaultSliderView : public SliderView {
 public:
  DefaultSliderView(ArrowView* arrow_view, ButtonView* button_view);
  ArrowView* GetArrowView() override { return arrow_view_; }
  ButtonView* GetButtonView() override { return button_view_; }
  int GetBarWidth(int rec_width, int rec_height, bool is_horizontal) override;
  int GetMinTabLength(int width, int height, bool is_horizontal) override;
  void Render(int x1, int y1, int x2, int y2, bool is_horizontal, bool is_primary_focus, int tab_x1, int tab_y1,
              int tab_x2, int tab_y2, const VellFrame* dec_button, const VellFrame* inc_button) override;

  float bar_width = 0.03f;
  float border_size = 0.003f;
  Color track = Color(0.7f, 0.7f, 0.7f, 1);
  Color track_border = Color(0.2f, 0.2f, 0.2f, 1);
  Color tab_border = Color(0.2f, 0.2f, 0.2f, 1);
  Color tab_highlight = Color(1, 1, 1, 1);
  Color tab_shadow = Color(0.5f, 0.5f, 0.5f, 1);
  Color tab_face = Color(0.9f, 0.9f, 0.9f, 1);

 private:
  ArrowView* arrow_view_;
  ButtonView* button_view_;
};

class DefaultTextPromptView : public TextPromptView {
 public:
  // The text in dark blue at the default text size in the font.
  DefaultTextPromptView(Font* font, const Color& selection_color = Color(0.6f, 0.6f, 1, 1));
  const TextStyle& GetTextStyle() override { return text_style; }
  // One pixel left of the text, room for the cursor bar right of it.
  void GetPadding(int rec_width, int rec_height, const TextFrame* text, int* left, int* top, int* right,
                  int* bottom) override;
  // The cursor is fully visible for 400 ms after it moved, fades out by 500, stays hidden until 900 and fades
  // back in by 1000; then again.
  void Render(int x1, int y1, int x2, int y2, int cursor, int* blink_timer, int selection_start, int selection_end,
              bool is_in_focus, const TextFrame* text) override;
  // The cursor's opacity after so many milliseconds of a blink period.
  static float CursorAlpha(int blink_ms);

  Color selection;
  Color cursor = Color(0, 0, 0.75f, 1);
  TextStyle text_style;
};

class DefaultMenuView : public MenuView {
 public:
  // Makes its own text-prompt view, with a lighter selection than the default one.
  explicit DefaultMenuView(Font* font);
  const TextStyle& GetTextStyle() override { return text_style; }
  TextPromptView* GetTextPromptView() override { return text_prompt_view_; }
  void GetItemPadding(int rec_width, int rec_height, int* left, int* top, int* right, int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, int selection_x1, int selection_y1, int selection_x2, int selection_y2,
              bool is_in_focus, const std::vector<const VellFrame*>& visible_items) override;

  TextStyle text_style;
  Color selection = Color(0.55f, 0.55f, 0.9f, 1);
  Color unfocused_selection = Color(0.7f, 0.7f, 0.95f, 1);

 private:
  TextPromptView* text_prompt_view_;
};

class DefaultDialogView : public DialogView {
 public:
  DefaultDialogView(Font* font, TextPromptView* text_prompt_view, InputBoxView* input_box_view,
                    WindowView* window_view, ButtonView* button_view, SliderView* slider_view);
  TextPromptView* GetTextPromptView() override { return text_prompt_view_; }
  InputBoxView* GetInputBoxView() override { return input_box_view_; }
  WindowView* GetWindowView() override { return window_view_; }
  ButtonView* GetButtonView() override { return button_view_; }
  SliderView* GetSliderView() override { return slider_view_; }
  const TextStyle& GetTextStyle() override { return text_style; }
  const TextStyle& GetButtonTextStyle() override { return button_text_style; }
  float GetVertPosition() override { return vert_position; }
  float GetRecWidth() override { return rec_width; }
  float GetRecHeight() override { return rec_height; }
  float GetTextHorzJustify() override { return text_horz_justify; }
  float GetButtonsHorzJustify() override { return buttons_horz_justify; }
  void GetPadding(float* left, float* top, float* right, float* bottom) override;
  float GetButtonSpacing() override { return button_spacing; }
  float GetRowSpacing() override { return row_spacing; }

  TextStyle text_style, button_text_style;
  float vert_position = 0.4f, rec_width = 0.7f, rec_height = 0.6f;
  float text_horz_justify = 0.0f, buttons_horz_justify = 0.5f;
  float padding[4] = {0.02f, 0.02f, 0.02f, 0.02f};
  float button_spacing = 0.03f, row_spacing = 0.03f;

 private:
  TextPromptView* text_prompt_view_;
  InputBoxView* input_box_view_;
  WindowView* window_view_;
  ButtonView* button_view_;
  SliderView* slider_view_;
};

// Called by the frame style: makes the default views with the font, and forgets them once they are deleted.
void MakeDefaultViews(Font* font);
void ForgetDefaultViews();

// Bevelled box shared by the button face and the slider tab: border outline, highlight, then shadow on the
// right and bottom r pixels (with triangles at the two corners where they meet the highlight).
void DrawBevel(int x1, int y1, int x2, int y2, int left, int right, const Color& border, const Color& highlight,
               const Color& shadow);
