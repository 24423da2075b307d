// The widget gallery: one window showing every widget of the frame library, laid out with the layout frames.
// It is how a person looks at the widgets and how tests drive them. On standard error it writes, besides the
// library's log (lines that start with "["):
//   widget NAME X Y WIDTH HEIGHT   once, after the first layout, for each interactive widget (window pixels)
//   pressed NAME                   a button was clicked
//   slider NAME VALUE              a slider moved
//   scrolled NAME Y                a scrolling frame scrolled
// Escape or closing the window ends it with exit code 0.
//
//   gallery [font file]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/Image.h"
#include "Vell/Input.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameWidgets.h"
#include "Vell/VellWindow.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

const char kStory[] =
    "A scrolling frame shows part of a larger frame. This one holds marked-up text, wrapped to the width it is "
    "offered and much taller than its view, so a bar appears at its right.\n\n"
    "\x01" "Cc02020" "\x01" "Scroll it" "\x01" "C000000" "\x01"
    " with the wheel, the bar's arrows, its tab, the page keys, or the arrow keys while it has the focus. "
    "Tab moves the focus from widget to widget; the focused button shows a dotted frame.\n\n"
    "Every widget draws through a view, so a program can change how widgets look without touching how they "
    "behave. The views here are the frame style's defaults: grey bevelled buttons, a grey track with a light "
    "tab, white input boxes and a window with a shaded title bar.\n\n"
    "The buttons above have hot keys: A, B and G press them wherever the focus is.";

// Everything the gallery reports on, by name.
struct Widgets {
  std::vector<std::pair<std::string, ButtonFrame*>> buttons;
  std::vector<std::pair<std::string, SliderFrame*>> sliders;
  std::vector<std::pair<std::string, UnfocusableScrollingFrame*>> scrollers;
  // Frames whose rectangles are listed after the first layout.
  std::vector<std::pair<std::string, const VellFrame*>> listed;
};

TextFrame* Label(const std::string& text) { return new TextFrame(text, TextStyle(Color(0.1f, 0.1f, 0.2f, 1))); }

// A row of frames with a little room between them, each centred vertically.
RowFrame* Row(const std::vector<VellFrame*>& frames) {
  RowFrame* row = new RowFrame((int)frames.size());
  row->GetTable()->SetPadding(0.02f, 0);
  for (size_t i = 0; i < frames.size(); i++) row->GetTable()->SetCell((int)i, 0, frames[i], {}, {}, 0.0f, 0.5f);
  return row;
}

// A gradient picture: red to blue across, darker downwards.
Image* MakePicture() {
  const int w = 96, h = 64;
  std::vector<unsigned char> pixels;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      float shade = 1.0f - 0.6f * y / h;
      pixels.insert(pixels.end(), {(unsigned char)(255 * shade * (w - x) / w), (unsigned char)(60 * shade),
                                   (unsigned char)(255 * shade * x / w), 255});
    }
  return new Image(pixels.data(), w, h, 32);
}

// An 8 by 8 checker tile.
Image* MakeTile() {
  std::vector<unsigned char> pixels;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      unsigned char v = ((x < 4) != (y < 4)) ? 230 : 150;
      pixels.insert(pixels.end(), {v, v, (unsigned char)(v / 2 + 100)});
    }
  return new Image(pixels.data(), 8, 8, 24);
}

VellFrame* Build(Widgets* widgets, Image* picture, Image* tile) {
  TextStyle text(Color(0, 0, 0, 1), 0.03f);

  // Boxes.
  VellFrame* solid = new SolidBoxFrame(new PaddedFrame(Label("solid box"), 6, 4, 6, 4), Color(0.85f, 0.9f, 1, 1),
                                       Color(0.2f, 0.3f, 0.6f, 1));
  VellFrame* hollow = new HollowBoxFrame(new PaddedFrame(Label("hollow box"), 6, 4, 6, 4), Color(0.6f, 0.1f, 0.1f));
  VellFrame* input = new InputBoxFrame(new PaddedFrame(Label("input box"), 4, 2, 40, 2));
  VellFrame* boxes = Row({Label("Boxes"), solid, hollow, input});

  // Pictures and arrows.
  VellFrame* image = new RecHeightFrame(new ImageFrame(picture), 0.09f);
  VellFrame* tiled = new RecSizeFrame(new TiledTextureFrame(tile), 0.12f, 0.09f);
  std::vector<VellFrame*> arrows;
  for (int direction = 0; direction < 4; direction++)
    arrows.push_back(new RecHeightFrame(new ArrowFrame(direction), 0.04f));
  VellFrame* pictures =
      Row({Label("Pictures"), image, tiled, arrows[0], arrows[1], arrows[2], arrows[3]});

  // Buttons with hot keys.
  std::vector<VellFrame*> row{Label("Buttons")};
  const struct {
    const char* name;
    const char* text;
    char key;
  } kButtons[] = {{"alpha", "Alpha (A)", 'a'}, {"beta", "Beta (B)", 'b'}, {"gamma", "Gamma (G)", 'g'}};
  for (const auto& b : kButtons) {
    ButtonWidget* button = new ButtonWidget(b.text, text);
    button->GetButton()->AddHotKey(Key(b.key, kDeviceKeyboard));
    widgets->buttons.emplace_back(b.name, button->GetButton());
    widgets->listed.emplace_back(b.name, button);
    row.push_back(button);
  }
  VellFrame* buttons = Row(row);

  // A slider.
  SliderFrame* slider = new SliderFrame(false, 10, 100, 0);
  widgets->sliders.emplace_back("slider", slider);
  widgets->listed.emplace_back("slider", slider);
  VellFrame* sliders = Row({Label("Slider"), new FocusFrame(new RecWidthFrame(slider, 0.5f))});

  // Text taller than its view.
  ScrollingFrame* scrolling =
      new ScrollingFrame(new FancyTextFrame(kStory, true, 0.0f, TextStyle(Color(0, 0, 0, 1), 0.028f)));
  widgets->scrollers.emplace_back("text", scrolling->GetScroller());
  widgets->listed.emplace_back("text", scrolling);
  VellFrame* scroller = Row({Label("Scrolling"), new RecSizeFrame(scrolling, 0.6f, 0.25f)});

  ColFrame* column = new ColFrame(5);
  column->GetTable()->SetPadding(0, 0.025f);
  VellFrame* rows[] = {boxes, pictures, buttons, sliders, scroller};
  for (int i = 0; i < 5; i++) column->GetTable()->SetCell(0, i, rows[i], {}, {}, 0.0f, 0.5f);
  return new WindowFrame(new ScalingPaddedFrame(column, 0.02f, 0.02f, 0.02f, 0.02f), "Widget gallery");
}

void Report(const std::string& line) {
  fprintf(stderr, "%s\n", line.c_str());
  fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* font_path = argc > 1 ? argv[1] : ZERBO_GALLERY_FONT;
  System::Init();
  VellWindow* window = GetWindow();
  window->SetTitle("Widget gallery");
  window->SetVSync(true);
  if (!window->Create(kWidth, kHeight, false, WindowSettings())) {
    fprintf(stderr, "gallery: could not open a %d x %d window\n", kWidth, kHeight);
    System::ShutDown();
    return 1;
  }
  Font* font = Font::Load(InputStream(font_path));
  if (!font) {
    fprintf(stderr, "gallery: could not load the font %s\n", font_path);
    System::ShutDown();
    return 1;
  }
  InitDefaultFrameStyle(font);
  std::unique_ptr<Image> picture(MakePicture()), tile(MakeTile());

  Widgets widgets;
  window->AddFrame(Build(&widgets, picture.get(), tile.get()), 0.5f, 0.5f, 0.5f, 0.5f, 0);
  std::vector<int> slider_values, scroll_values;
  for (auto& [name, slider] : widgets.sliders) slider_values.push_back(slider->GetTabPosition());
  for (auto& [name, scroller] : widgets.scrollers) scroll_values.push_back(scroller->GetScrollY());

  bool listed = false;
  while (window->IsCreated()) {
    GetSystem()->Think();
    if (!window->IsCreated()) break;
    if (!listed) {
      for (auto& [name, frame] : widgets.listed)
        Report(Format("widget %s %d %d %d %d", name.c_str(), frame->GetX(), frame->GetY(), frame->GetWidth(),
                      frame->GetHeight()));
      listed = true;
    }
    for (auto& [name, button] : widgets.buttons)
      if (button->WasClicked()) Report("pressed " + name);
    for (size_t i = 0; i < widgets.sliders.size(); i++) {
      int value = widgets.sliders[i].second->GetTabPosition();
      if (value != slider_values[i]) Report(Format("slider %s %d", widgets.sliders[i].first.c_str(), value));
      slider_values[i] = value;
    }
    for (size_t i = 0; i < widgets.scrollers.size(); i++) {
      int y = widgets.scrollers[i].second->GetScrollY();
      if (y != scroll_values[i]) Report(Format("scrolled %s %d", widgets.scrollers[i].first.c_str(), y));
      scroll_values[i] = y;
    }
    if (GetInput()->GetKeyState(kKeyEscape)->was_newly_pressed) break;
  }
  // Frames go with the window, before the style's views and the font.
  System::ShutDown();
  delete font;
  return 0;
}
