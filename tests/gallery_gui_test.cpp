// The widget gallery end to end: the real program under the display (a ChildProgram), driven by xdotool, read
// through the lines it writes to standard error. Each input is sent once, after the gallery has logged that its
// window has the focus.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProgram.h"

namespace {

using test_support::Lines;

const std::string kGallery = ZERBO_BINARY_DIR "/examples/gallery/gallery";

struct Rect {
  int x, y, width, height;
  int CenterX() const { return x + width / 2; }
  int CenterY() const { return y + height / 2; }
};

// One run of the gallery.
class Gallery : public test_support::ChildProgram {
 public:
  Gallery() : ChildProgram(kGallery, "Widget gallery") {}

  void Start() {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "this test needs an X display (DISPLAY)";
    ChildProgram::Start();
  }

  // The end of everything it wrote, for failure messages.
  std::string Tail() const {
    std::string text = Log();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }

  // The gallery's own lines (the library's log lines start with "[").
  std::vector<std::string> OwnLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(Log()))
      if (!line.empty() && line[0] != '[') lines.push_back(line);
    return lines;
  }
  bool Has(const std::function<bool(const std::string&)>& match) const {
    for (const std::string& line : OwnLines())
      if (match(line)) return true;
    return false;
  }
  bool HasLine(const std::string& text) const {
    return Has([&](const std::string& line) { return line == text; });
  }
  // Waits for one of its own lines, with a deadline.
  bool WaitForOwnLine(const std::function<bool(const std::string&)>& match) {
    return WaitForLog([&](const std::string&) { return Has(match); });
  }
  bool WaitForOwnLine(const std::string& text) {
    return WaitForOwnLine([&](const std::string& line) { return line == text; });
  }
  bool WaitFor(const std::function<bool()>& condition) {
    return WaitForLog([&](const std::string&) { return condition(); });
  }

  std::map<std::string, Rect> Widgets() const {
    std::map<std::string, Rect> widgets;
    for (const std::string& line : OwnLines()) {
      std::istringstream in(line);
      std::string word, name;
      Rect r;
      if (in >> word >> name >> r.x >> r.y >> r.width >> r.height && word == "widget") widgets[name] = r;
    }
    return widgets;
  }

  // xdotool addressing the gallery's window.
  void OnWindow(std::vector<std::string> commands) { Xdotool(commands); }
  void MoveTo(int x, int y) { OnWindow({"mousemove", "--window", "%1", std::to_string(x), std::to_string(y)}); }
  // Buttons and the wheel as real devices press them, wherever the pointer is.
  void Mouse(std::vector<std::string> commands) { XdotoolAnywhere(commands); }
};

TEST(Gallery, ListsItsWidgetsAndReportsWhatTheUserDoes) {
  Gallery gallery;
  gallery.Start();
  ASSERT_TRUE(gallery.WaitFor([&] { return gallery.Widgets().size() >= 17; }));
  std::map<std::string, Rect> widgets = gallery.Widgets();
  for (const char* name : {"alpha", "beta", "gamma", "slider", "text", "name", "level", "fruit", "message", "okay",
                           "okaycancel", "yesno", "yesnocancel", "string", "stringcancel", "integer",
                           "integercancel"}) {
    ASSERT_TRUE(widgets.count(name)) << name;
    const Rect& r = widgets[name];
    EXPECT_GT(r.width, 0) << name;
    EXPECT_GT(r.height, 0) << name;
    EXPECT_GE(r.x, 0) << name;
    EXPECT_GE(r.y, 0) << name;
    EXPECT_LE(r.x + r.width, 1024) << name;
    EXPECT_LE(r.y + r.height, 700) << name;
  }

  // A click on a button.
  const Rect& alpha = widgets["alpha"];
  gallery.MoveTo(alpha.CenterX(), alpha.CenterY());
  gallery.Mouse({"click", "1"});
  EXPECT_TRUE(gallery.WaitForOwnLine("pressed alpha")) << gallery.Tail();

  // A drag of the slider's tab from its start to the middle of the track. The bar's buttons are as long as the
  // bar is thick, so the tab starts one thickness in. The button stays down until the gallery reports the move:
  // events that reach a slow program together could otherwise end the drag before it saw the pointer move.
  const Rect& slider = widgets["slider"];
  gallery.MoveTo(slider.x + slider.height + 3, slider.CenterY());
  gallery.Mouse({"mousedown", "1"});
  gallery.MoveTo(slider.CenterX(), slider.CenterY());
  ASSERT_TRUE(gallery.WaitForOwnLine([](const std::string& line) { return line.rfind("slider slider ", 0) == 0; }))
      << gallery.Tail();
  gallery.Mouse({"mouseup", "1"});
  std::string last;
  for (const std::string& line : gallery.OwnLines())
    if (line.rfind("slider slider ", 0) == 0) last = line;
  int value = std::stoi(last.substr(14));
  EXPECT_GT(value, 30);
  EXPECT_LT(value, 60);

  // A hot key presses its button wherever the focus is.
  gallery.OnWindow({"key", "g"});
  EXPECT_TRUE(gallery.WaitForOwnLine("pressed gamma")) << gallery.Tail();

  // The wheel over the text scrolls it.
  const Rect& text = widgets["text"];
  gallery.MoveTo(text.CenterX(), text.CenterY());
  gallery.Mouse({"click", "5"});
  EXPECT_TRUE(gallery.WaitForOwnLine([](const std::string& line) { return line.rfind("scrolled text ", 0) == 0; }))
      << gallery.Tail();

  // Escape ends it.
  EXPECT_EQ(gallery.Quit(), 0) << gallery.Tail();
  EXPECT_FALSE(gallery.HasLine("pressed beta"));
}

TEST(Gallery, TypingMenusAndDialogsAreReported) {
  Gallery gallery;
  gallery.Start();
  const char* kNames[] = {"name", "level", "fruit", "string", "yesno"};
  ASSERT_TRUE(gallery.WaitFor([&] {
    std::map<std::string, Rect> widgets = gallery.Widgets();
    for (const char* name : kNames)
      if (!widgets.count(name)) return false;
    return true;
  }));
  std::map<std::string, Rect> widgets = gallery.Widgets();

  // Typing over the string prompt's whole text.
  const Rect& name = widgets["name"];
  gallery.MoveTo(name.CenterX(), name.CenterY());
  gallery.Mouse({"click", "1"});
  gallery.OnWindow({"key", "End", "shift+Home"});
  gallery.OnWindow({"type", "Bob"});
  ASSERT_TRUE(gallery.WaitForOwnLine("prompt name Bob")) << gallery.Tail();
  EXPECT_FALSE(gallery.HasLine("pressed beta")) << "a letter typed into a prompt pressed a button";

  // The integer prompt keeps its upper limit of 100.
  const Rect& level = widgets["level"];
  gallery.MoveTo(level.CenterX(), level.CenterY());
  gallery.Mouse({"click", "1"});
  gallery.OnWindow({"key", "End", "shift+Home"});
  gallery.OnWindow({"type", "500"});
  EXPECT_TRUE(gallery.WaitForOwnLine("prompt level 100")) << gallery.Tail();
  EXPECT_FALSE(gallery.HasLine("prompt level 500"));

  // A menu item out of view, chosen by its first letter and confirmed with Enter.
  const Rect& fruit = widgets["fruit"];
  gallery.MoveTo(fruit.CenterX(), fruit.CenterY());
  gallery.Mouse({"click", "1"});
  gallery.OnWindow({"key", "K"});
  gallery.OnWindow({"key", "Return"});
  EXPECT_TRUE(gallery.WaitForOwnLine("menu fruit Kiwi")) << gallery.Tail();

  // A string dialog: typed into and confirmed with Enter.
  const Rect& string = widgets["string"];
  gallery.MoveTo(string.CenterX(), string.CenterY());
  gallery.Mouse({"click", "1"});
  ASSERT_TRUE(gallery.WaitForOwnLine("pressed string")) << gallery.Tail();
  gallery.OnWindow({"type", "Zed"});
  gallery.OnWindow({"key", "Return"});
  EXPECT_TRUE(gallery.WaitForOwnLine("dialog string Zed")) << gallery.Tail();

  // A yes/no dialog answered by its hot key N.
  const Rect& yesno = widgets["yesno"];
  gallery.MoveTo(yesno.CenterX(), yesno.CenterY());
  gallery.Mouse({"click", "1"});
  ASSERT_TRUE(gallery.WaitForOwnLine("pressed yesno")) << gallery.Tail();
  gallery.OnWindow({"key", "n"});
  EXPECT_TRUE(gallery.WaitForOwnLine("dialog yesno 1")) << gallery.Tail();

  EXPECT_EQ(gallery.Quit(), 0) << gallery.Tail();
}

}  // namespace
