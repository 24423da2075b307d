// The widget gallery: one window showing every widget of the frame library, laid out with the layout frames.
// It is how a person looks at the widgets and how tests drive them. On standard error it writes, besides the
// library's log (lines that start with "["):
//   widget NAME X Y WIDTH HEIGHT   once, after the first layout, for each interactive widget (window pixels)
//   pressed NAME                   a button was clicked
//   slider NAME VALUE              a slider moved
//   scrolled NAME Y                a scrolling frame scrolled
//   prompt NAME TEXT               a prompt's text changed
//   menu NAME ITEM                 a menu item was confirmed
//   dialog NAME RESULT             a dialog ended: its result code, or the text or number of an Okay-only prompt
//                                  dialog (an Okay/Cancel prompt dialog adds the text or number after the code)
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

constexpr int kWidth = 1024, kHeight = 700;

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

// A menu item that is only a label: confirming it is reported and ends the confirmation at once.
class LabelItem : public GuiMenuItem {
 public:
  LabelItem(const std::string& label, std::vector<std::string>* confirmed)
      : GuiMenuItem(new TextFrame(label, GetDefaultMenuView()->GetTextStyle()), label), confirmed_(confirmed) {}
  void OnConfirmChange(bool is_selected, bool is_confirmed, int* action) override {
    if (!is_selected || !is_confirmed) return;
    confirmed_->push_back(GetText());
    *action = kMenuEndConfirmation;
  }

 private:
  std::vector<std::string>* confirmed_;
};

// The dialog kinds, each behind a button.
enum class DialogKind {
  kMessage, kOkay, kOkayCancel, kYesNo, kYesNoCancel, kString, kStringCancel, kInteger, kIntegerCancel
};
const struct {
  const char* name;
  const char* label;
  DialogKind kind;
} kDialogButtons[] = {
    {"message", "Message", DialogKind::kMessage},
    {"okay", "Okay", DialogKind::kOkay},
    {"okaycancel", "Okay/Cancel", DialogKind::kOkayCancel},
    {"yesno", "Yes/No", DialogKind::kYesNo},
    {"yesnocancel", "Yes/No/Cancel", DialogKind::kYesNoCancel},
    {"string", "String", DialogKind::kString},
    {"stringcancel", "String/Cancel", DialogKind::kStringCancel},
    {"integer", "Integer", DialogKind::kInteger},
    {"integercancel", "Integer/Cancel", DialogKind::kIntegerCancel},
};

// Runs a dialog of the kind (its own loop) and gives what it ended with, as the gallery reports it.
std::string RunDialogOfKind(DialogKind kind) {
  switch (kind) {
    case DialogKind::kMessage:
      return Format("%d", MessageDialog("Message", "A dialog with every button: Y, N, Enter and Escape answer it.",
                                        true, true, true, true));
    case DialogKind::kOkay: return Format("%d", OkayDialog("Okay", "Enter or a click on Okay closes this."));
    case DialogKind::kOkayCancel: return Format("%d", OkayCancelDialog("Okay or Cancel", "Go on?"));
    case DialogKind::kYesNo: return Format("%d", YesNoDialog("Yes or No", "Do you like this gallery?"));
    case DialogKind::kYesNoCancel: return Format("%d", YesNoCancelDialog("Yes, No or Cancel", "Save first?"));
    case DialogKind::kString: return StringPromptOkayDialog("String", "What is your name?", "Name:", "", 20);
    case DialogKind::kStringCancel: {
      std::string text;
      int code = StringPromptOkayCancelDialog("String or Cancel", "What is your quest?", "Quest:", "", 30, &text);
      return Format("%d %s", code, text.c_str());
    }
    case DialogKind::kInteger:
      return Format("%d", IntegerPromptOkayDialog("Integer", "How many (0 to 99)?", "Count:", 5, 0, 99));
    case DialogKind::kIntegerCancel: {
      int value = 0;
      int code = IntegerPromptOkayCancelDialog("Integer or Cancel", "Which level (-10 to 10)?", "Level:", 0, -10, 10,
                                               &value);
      return Format("%d %d", code, value);
    }
  }
  return "";
}

// Everything the gallery reports on, by name.
struct Widgets {
  std::vector<std::pair<std::string, ButtonFrame*>> buttons;
  std::vector<std::pair<std::string, DialogKind>> dialogs;  // by the names of their buttons
  std::vector<std::pair<std::string, BaseTextPromptFrame*>> prompts;
  std::vector<std::string> menu_confirmed;  // labels of the fruit menu's confirmed items, not yet reported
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
  VellFrame* sliders = Row({Label("Slider"), new FocusFrame(new RecWidthFrame(slider, 0.3f))});

  // Text taller than its view.
  ScrollingFrame* scrolling =
      new ScrollingFrame(new FancyTextFrame(kStory, true, 0.0f, TextStyle(Color(0, 0, 0, 1), 0.028f)));
  widgets->scrollers.emplace_back("text", scrolling->GetScroller());
  widgets->listed.emplace_back("text", scrolling);
  VellFrame* scroller = Row({Label("Scrolling"), new RecSizeFrame(scrolling, 0.33f, 0.22f)});

  // Prompts: a name of at most 16 characters, a level from -10 to 100.
  auto* name = new StringPromptWidget("Ann", 16, 0.2f);
  auto* level = new IntegerPromptWidget(1, -10, 100, 0.08f);
  widgets->prompts.emplace_back("name", name->GetPrompt());
  widgets->prompts.emplace_back("level", level->GetPrompt());
  widgets->listed.emplace_back("name", name);
  widgets->listed.emplace_back("level", level);
  VellFrame* prompts = Row({Label("Prompts"), name, level});

  // A menu taller than its view: page it, type the first letters, confirm with Enter or a second click.
  const char* kFruit[] = {"Apple",  "Apricot", "Banana", "Blueberry", "Cherry",    "Date",  "Elderberry",
                          "Fig",    "Grape",   "Kiwi",   "Lemon",     "Mango",     "Melon", "Nectarine",
                          "Orange", "Peach",   "Pear",   "Plum",      "Raspberry", "Strawberry"};
  auto* menu = new MenuFrame(2, true);
  for (const char* fruit : kFruit) menu->AddItem(new LabelItem(fruit, &widgets->menu_confirmed));
  auto* fruit = new FocusFrame(new RecHeightFrame(new MaxHeightFrame(menu, kRecommended), 0.16f));
  widgets->listed.emplace_back("fruit", fruit);
  VellFrame* menus = Row({Label("Menu"), new SolidBoxFrame(fruit, Color(0.95f, 0.95f, 1, 1))});

  // One button per dialog kind, two in a row.
  TableFrame* dialog_buttons = new TableFrame(2, 5, 0.0f, 0.5f);
  dialog_buttons->SetPadding(0.01f, 0.01f);
  TextStyle small(Color(0, 0, 0, 1), 0.025f);
  for (int i = 0; i < 9; i++) {
    ButtonWidget* button = new ButtonWidget(kDialogButtons[i].label, small);
    widgets->buttons.emplace_back(kDialogButtons[i].name, button->GetButton());
    widgets->dialogs.emplace_back(kDialogButtons[i].name, kDialogButtons[i].kind);
    widgets->listed.emplace_back(kDialogButtons[i].name, button);
    dialog_buttons->SetCell(i % 2, i / 2, button, {}, {}, 0.0f, 0.5f);
  }
  VellFrame* dialogs = Row({Label("Dialogs"), dialog_buttons});

  ColFrame* left = new ColFrame(5);
  left->GetTable()->SetPadding(0, 0.025f);
  VellFrame* left_rows[] = {boxes, pictures, buttons, sliders, scroller};
  for (int i = 0; i < 5; i++) left->GetTable()->SetCell(0, i, left_rows[i], {}, {}, 0.0f, 0.5f);
  ColFrame* right = new ColFrame(3);
  right->GetTable()->SetPadding(0, 0.025f);
  VellFrame* right_rows[] = {prompts, menus, dialogs};
  for (int i = 0; i < 3; i++) right->GetTable()->SetCell(0, i, right_rows[i], {}, {}, 0.0f, 0.5f);
  RowFrame* columns = new RowFrame(2);
  columns->GetTable()->SetPadding(0.04f, 0);
  columns->GetTable()->SetCell(0, 0, left, {}, {}, 0.0f, 0.0f);
  columns->GetTable()->SetCell(1, 0, right, {}, {}, 0.0f, 0.0f);
  return new WindowFrame(new ScalingPaddedFrame(columns, 0.02f, 0.02f, 0.02f, 0.02f), "Widget gallery");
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
  std::vector<std::string> prompt_texts;
  for (auto& [name, prompt] : widgets.prompts) prompt_texts.push_back(prompt->GetText());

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
    std::vector<std::string> clicked;
    for (auto& [name, button] : widgets.buttons)
      if (button->WasClicked()) {
        Report("pressed " + name);
        clicked.push_back(name);
      }
    for (const std::string& text : widgets.menu_confirmed) Report("menu fruit " + text);
    widgets.menu_confirmed.clear();
    for (size_t i = 0; i < widgets.prompts.size(); i++) {
      const std::string& text = widgets.prompts[i].second->GetText();
      if (text != prompt_texts[i]) Report("prompt " + widgets.prompts[i].first + " " + text);
      prompt_texts[i] = text;
    }
    // A dialog runs its own loop until it is answered; the keys that answered it are its own.
    bool dialog_ran = false;
    for (const std::string& name : clicked)
      for (auto& [dialog, kind] : widgets.dialogs)
        if (dialog == name && window->IsCreated()) {
          Report("dialog " + name + " " + RunDialogOfKind(kind));
          dialog_ran = true;
        }
    if (dialog_ran) continue;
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
