// The widget gallery end to end: the real program under the display, driven by xdotool, read through the lines
// it writes to standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HeldKeys.h"
#include "host_test_support.h"

extern char** environ;

namespace {

using host_test::ReadFile;
using host_test::SplitLines;

const std::string kGallery = ZERBO_BINARY_DIR "/examples/gallery/gallery";

struct Rect {
  int x, y, width, height;
  int CenterX() const { return x + width / 2; }
  int CenterY() const { return y + height / 2; }
};

int Spawn(std::vector<std::string> args, const std::string& output = "") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Runs a program to its end; its exit code, -1 when it could not run, died of a signal or had to be killed after
// a minute (xdotool waiting for a window that is gone).
int RunProgram(std::vector<std::string> args) {
  pid_t pid = Spawn(std::move(args));
  if (pid < 0) return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run of the gallery.
class Gallery {
 public:
  Gallery() : log_(host_test::MakeTempDir() + "/gallery.log") {}
  ~Gallery() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void Start() {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "this test needs an X display (DISPLAY)";
    host_test::ReleaseHeldKeys();  // whatever an earlier test left down
    pid_ = Spawn({kGallery}, log_);
    ASSERT_GT(pid_, 0);
  }

  // The end of everything it wrote, for failure messages.
  std::string Tail() const {
    std::string text = ReadFile(log_);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }

  // The gallery's own lines (the library's log lines start with "[").
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(ReadFile(log_)))
      if (!line.empty() && line[0] != '[') lines.push_back(line);
    return lines;
  }
  bool Has(const std::function<bool(const std::string&)>& match) const {
    for (const std::string& line : Lines())
      if (match(line)) return true;
    return false;
  }
  bool HasLine(const std::string& text) const {
    return Has([&](const std::string& line) { return line == text; });
  }

  // Waits for a condition with a deadline.
  bool WaitFor(const std::function<bool()>& condition, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline || HasExited()) return condition();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Does the action until the condition holds: the step that sees the window gain the focus drops its input,
  // so the first try may go unnoticed.
  bool Until(const std::function<void()>& action, const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 4; attempt++) {
      action();
      if (WaitFor(condition, 5)) return true;
    }
    return false;
  }

  std::map<std::string, Rect> Widgets() const {
    std::map<std::string, Rect> widgets;
    for (const std::string& line : Lines()) {
      std::istringstream in(line);
      std::string word, name;
      Rect r;
      if (in >> word >> name >> r.x >> r.y >> r.width >> r.height && word == "widget") widgets[name] = r;
    }
    return widgets;
  }

  // xdotool addressing the gallery's window: focused first, then the commands.
  // A key that ends the program may leave xdotool no window to send its release to: may_fail then.
  void OnWindow(std::vector<std::string> commands, bool may_fail = false) {
    std::vector<std::string> args{"xdotool", "search", "--sync",      "--all", "--pid", std::to_string(pid_),
                                  "--name",  "Widget gallery", "windowfocus", "--sync", "%1"};
    args.insert(args.end(), commands.begin(), commands.end());
    int result = RunProgram(args);
    if (result != 0) host_test::ReleaseHeldKeys();  // what the failed command line left down
    if (!may_fail) {
      EXPECT_EQ(result, 0) << "xdotool failed";
    }
  }
  void MoveTo(int x, int y) { OnWindow({"mousemove", "--window", "%1", std::to_string(x), std::to_string(y)}); }
  // Buttons and the wheel as real devices press them, wherever the pointer is.
  void Mouse(std::vector<std::string> commands) {
    commands.insert(commands.begin(), "xdotool");
    EXPECT_EQ(RunProgram(commands), 0) << "xdotool failed";
  }

  // Presses Escape until the gallery ends (the step that sees a focus change drops its input); the exit code,
  // -1 for a signal or a timeout.
  int Quit() {
    for (int attempt = 0; attempt < 4; attempt++) {
      OnWindow({"key", "Escape"}, true);
      if (WaitFor([this] { return HasExited(); }, 10)) break;
    }
    return Wait();
  }

  // The exit code, -1 for a signal or a timeout.
  int Wait() {
    if (!WaitFor([this] { return HasExited(); })) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  bool HasExited() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = 0;
      return true;
    }
    return false;
  }

  std::string log_;
  pid_t pid_ = 0;
  int status_ = 0;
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
  EXPECT_TRUE(gallery.Until(
      [&] {
        gallery.MoveTo(alpha.CenterX(), alpha.CenterY());
        gallery.Mouse({"click", "1"});
      },
      [&] { return gallery.HasLine("pressed alpha"); }));

  // A drag of the slider's tab from its start to the middle of the track. The bar's buttons are as long as the
  // bar is thick, so the tab starts one thickness in. The button stays down until the gallery reports the move:
  // events that reach a slow program together could otherwise end the drag before it saw the pointer move.
  const Rect& slider = widgets["slider"];
  auto moved = [&] {
    return gallery.Has([](const std::string& line) { return line.rfind("slider slider ", 0) == 0; });
  };
  ASSERT_TRUE(gallery.Until(
      [&] {
        gallery.Mouse({"mouseup", "1"});  // what an unnoticed attempt left held
        gallery.MoveTo(slider.x + slider.height + 3, slider.CenterY());
        gallery.Mouse({"mousedown", "1"});
        gallery.MoveTo(slider.CenterX(), slider.CenterY());
      },
      moved));
  gallery.Mouse({"mouseup", "1"});
  std::string last;
  for (const std::string& line : gallery.Lines())
    if (line.rfind("slider slider ", 0) == 0) last = line;
  int value = std::stoi(last.substr(14));
  EXPECT_GT(value, 30);
  EXPECT_LT(value, 60);

  // A hot key presses its button wherever the focus is.
  EXPECT_TRUE(gallery.Until([&] { gallery.OnWindow({"key", "g"}); },
                            [&] { return gallery.HasLine("pressed gamma"); }));

  // The wheel over the text scrolls it.
  const Rect& text = widgets["text"];
  EXPECT_TRUE(gallery.Until(
      [&] {
        gallery.MoveTo(text.CenterX(), text.CenterY());
        gallery.Mouse({"click", "5"});
      },
      [&] { return gallery.Has([](const std::string& line) { return line.rfind("scrolled text ", 0) == 0; }); }));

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

  // Typing over the string prompt's whole text. Selecting it all first makes a retry type the same again.
  const Rect& name = widgets["name"];
  ASSERT_TRUE(gallery.Until(
      [&] {
        gallery.MoveTo(name.CenterX(), name.CenterY());
        gallery.Mouse({"click", "1"});
        gallery.OnWindow({"key", "End", "shift+Home"});
        gallery.OnWindow({"type", "Bob"});
      },
      [&] { return gallery.HasLine("prompt name Bob"); }));
  EXPECT_FALSE(gallery.HasLine("pressed beta")) << "a letter typed into a prompt pressed a button";

  // The integer prompt keeps its upper limit of 100.
  const Rect& level = widgets["level"];
  gallery.MoveTo(level.CenterX(), level.CenterY());
  gallery.Mouse({"click", "1"});
  gallery.OnWindow({"key", "End", "shift+Home"});
  gallery.OnWindow({"type", "500"});
  EXPECT_TRUE(gallery.WaitFor([&] { return gallery.HasLine("prompt level 100"); }));
  EXPECT_FALSE(gallery.HasLine("prompt level 500"));

  // A menu item out of view, chosen by its first letter and confirmed with Enter.
  const Rect& fruit = widgets["fruit"];
  gallery.MoveTo(fruit.CenterX(), fruit.CenterY());
  gallery.Mouse({"click", "1"});
  gallery.OnWindow({"key", "K"});
  gallery.OnWindow({"key", "Return"});
  EXPECT_TRUE(gallery.WaitFor([&] { return gallery.HasLine("menu fruit Kiwi"); }));

  // A string dialog: typed into and confirmed with Enter.
  const Rect& string = widgets["string"];
  gallery.MoveTo(string.CenterX(), string.CenterY());
  gallery.Mouse({"click", "1"});
  ASSERT_TRUE(gallery.WaitFor([&] { return gallery.HasLine("pressed string"); }));
  gallery.OnWindow({"type", "Zed"});
  gallery.OnWindow({"key", "Return"});
  EXPECT_TRUE(gallery.WaitFor([&] { return gallery.HasLine("dialog string Zed"); }));

  // A yes/no dialog answered by its hot key N.
  const Rect& yesno = widgets["yesno"];
  gallery.MoveTo(yesno.CenterX(), yesno.CenterY());
  gallery.Mouse({"click", "1"});
  ASSERT_TRUE(gallery.WaitFor([&] { return gallery.HasLine("pressed yesno"); }));
  gallery.OnWindow({"key", "n"});
  EXPECT_TRUE(gallery.WaitFor([&] { return gallery.HasLine("dialog yesno 1"); }));

  EXPECT_EQ(gallery.Quit(), 0) << gallery.Tail();
}

}  // namespace
