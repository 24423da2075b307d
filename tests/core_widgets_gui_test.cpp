// The widgets for scripts, end to end: the real executable on fixture stages, driven with xdotool (or headless
// where no input is needed). Each stage prints what its callbacks and UI_Key saw; the tests read the lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"

namespace {

using namespace engine_test;
namespace fs = std::filesystem;

// Prepended to every stage: UI_Key prints what reaches it (releases left out), and `report(name, widget)` prints
// a widget's rectangle as "rect NAME x y width height".
const char kPrelude[] = R"(
function UI_Key(name, character, kind)
  if kind ~= "release" then print("key " .. (name ~= "" and name or character) .. " " .. kind) end
end
function report(name, widget)
  local x, y, w, h = widget:GetRect()
  print("rect " .. name .. " " .. tostring(x) .. " " .. tostring(y) .. " " .. tostring(w) .. " " .. tostring(h))
end
-- Runs f on the frame numbered n (counting UI_Loop calls), then says "ready".
local after = {}
function on_frame(n, f) after[n] = f end
local frames = 0
function UI_Loop()
  frames = frames + 1
  if after[frames] then after[frames]() print("ready " .. frames) end
end
)";

// A rectangle in window pixels, as a stage reports it with report(name, widget). CentreX and
// CentreY give the centre as strings ready for xdotool arguments, using integer division: x 100
// and width 41 give 100 + 20 = "120".
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  std::string CentreX() const { return std::to_string(x + width / 2); }
  std::string CentreY() const { return std::to_string(y + height / 2); }
};

// The rectangle a stage reported with report(name, widget).
Rect FindRect(const std::string& log, const std::string& name) {
  // The trailing space in the prefix stops one name from matching a longer one: "rect ok " does
  // not match a line "rect okay 1 2 3 4".
  std::vector<std::string> lines = Messages(log, "rect " + name + " ");
  // EXPECT rather than ASSERT, so a missing report fails the test but still returns an all-zero
  // rectangle to the caller.
  EXPECT_FALSE(lines.empty()) << name << "\n" << log;
  Rect r;
  if (!lines.empty()) {
    // Skips "rect " (5 characters), the name and the space after it before reading the four
    // numbers. For "rect ok 10 20 30 40" that is 6 + 2 = 8 characters. The latest report wins when
    // a stage reported more than once.
    EXPECT_EQ(sscanf(lines.back().c_str() + 6 + name.size(), "%d %d %d %d", &r.x, &r.y, &r.width, &r.height), 4)
        << lines.back();
  }
  // Stays at all zeros when the stage never reported this name.
  return r;
}

// The messages starting with prefix, in order.
std::vector<std::string> Lines(const std::string& log, const std::string& prefix) { return Messages(log, prefix); }

// Runs the engine on a stage with the prelude's UI_Key, report and on_frame before it, and adds
// the waits, clicks and quitting that every widget test uses.
class WidgetRun : public EngineRun {
 public:
  // The prelude comes first so that stage code can call on_frame and report and can wrap the
  // prelude's UI_Key.
  explicit WidgetRun(const std::string& stage) { Standard(kPrelude + stage); }
  // Waits for a message; the run's log on failure.
  void Expect(const std::string& text, size_t count = 1) {
    // Polls the log until the message has appeared count times. The ASSERT then checks the final
    // log again, so a timeout fails with the text and the whole log. Because it is an ASSERT
    // inside a helper, it leaves only Expect, not the calling test.
    WaitForLog([&](const std::string& log) { return Messages(log, text).size() >= count; });
    ASSERT_GE(Messages(Log(), text).size(), count) << text << "\n" << Log();
  }
  void Click(const Rect& r, const std::string& button = "1") {
    // Moves the pointer to the rectangle's centre, relative to the game window, and clicks the
    // given button number ("1" is the left button).
    Xdotool({"mousemove", "--window", "%1", r.CentreX(), r.CentreY(), "click", button});
  }
  void Quit() {
    // Escape only ends a run whose stage wraps UI_Key to call TriggerExit on "escape". Every stage
    // that uses Quit does so, and the exit code must then be 0.
    Xdotool({"key", "Escape"}, true);
    EXPECT_EQ(Wait(), 0) << Log();
  }
};

// ---- Buttons and keys -----------------------------------------------------------------------------------------

// A click presses the button once (nothing reaches UI_Key); Enter presses the focused button; a click beside it,
// letters and F-keys go on to UI_Key.
TEST(Widgets, AClickPressesTheButtonOnceAndOtherKeysReachUIKey) {
  // The wrapped UI_Key keeps the prelude's printing and adds exit on Escape. Presses are counted
  // so the log shows each press exactly once.
  WidgetRun run(R"(
    local presses = 0
    local ok = Button_Make("Press me", function(b)
      presses = presses + 1
      print("pressed " .. presses .. " " .. b:GetText())
    end)
    ok:Show(0.5, 0.5)
    on_frame(3, function() report("ok", ok) end)
    local old_key = UI_Key
    function UI_Key(name, character, kind) old_key(name, character, kind) if name == "escape" then TriggerExit() end end
  )");
  run.Start();
  // Frame 3 is when the stage reports the button's rectangle. Waiting for "ready 3" makes sure the
  // rectangle is in the log before FindRect reads it.
  run.Expect("ready 3");
  Rect ok = FindRect(run.Log(), "ok");
  // Checks that the button has a real size before clicking its centre; an all-zero rectangle would
  // send the click to the window's corner.
  EXPECT_GT(ok.width, 20);
  EXPECT_GT(ok.height, 10);
  run.Click(ok);
  run.Expect("pressed 1 Press me");
  // No mousemove here: the second click lands where the first one did. The pause keeps the two
  // clicks from arriving back to back.
  run.Xdotool({"sleep", "0.3", "click", "1"});  // the pointer is still over the button
  run.Expect("pressed 2 Press me");
  // The point (20, 20) lies away from the centred button, so this click is not the button's and
  // reaches UI_Key as "mouse_left".
  run.Xdotool({"mousemove", "--window", "%1", "20", "20", "click", "1"});
  run.Expect("key mouse_left press");
  run.Xdotool({"key", "Return"});
  run.Expect("pressed 3 Press me");
  run.Xdotool({"key", "a"});
  run.Expect("key a press");
  run.Xdotool({"key", "F2"});
  run.Expect("key f2 press");
  run.Quit();
  const std::string log = run.Log();
  // Three presses (two clicks and one Return) and a single mouse_left line show that the clicks on
  // the button were consumed and the click beside it was not.
  EXPECT_EQ(Lines(log, "pressed ").size(), 3u) << log;
  EXPECT_EQ(Lines(log, "key mouse_left").size(), 1u) << log;
  EXPECT_TRUE(Lines(log, "key enter").empty()) << log;
}

// ---- Sliders, prompts, menus ----------------------------------------------------------------------------------

// The arrow keys step the focused slider and a drag moves its tab; every new position is reported.
TEST(Widgets, ArrowKeysAndADragMoveTheSlider) {
  // A total of 110 and a tab of 10, as the argument check in MisuseRaisesLuaErrors describes. The
  // callback prints both the position it was given and GetPosition, so the two can be compared.
  WidgetRun run(R"(
    local slider = Slider_Make(110, 10, function(s, position) print("moved " .. position .. " " .. s:GetPosition()) end)
    slider:Show(0.5, 0.5)
    on_frame(3, function() report("slider", slider) end)
    local old_key = UI_Key
    function UI_Key(name, character, kind) old_key(name, character, kind) if name == "escape" then TriggerExit() end end
  )");
  run.Start();
  run.Expect("ready 3");
  Rect slider = FindRect(run.Log(), "slider");
  // Each arrow key steps the focused slider by one from its start at 0: Right gives 1, Right again
  // gives 2, and Left goes back to 1.
  run.Xdotool({"key", "Right"});
  run.Expect("moved 1 1");
  run.Xdotool({"key", "Right"});
  run.Expect("moved 2 2");
  run.Xdotool({"key", "Left"});
  run.Expect("moved 1 1");
  // The tab begins after the left arrow button, a square as high as the bar.
  const int grab_x = slider.x + slider.height + 4, y = slider.y + slider.height / 2;
  // Drags in two 60-pixel steps with pauses between them, so the engine sees motion while the
  // button is held before the release.
  run.Xdotool({"mousemove", "--window", "%1", std::to_string(grab_x), std::to_string(y), "mousedown", "1",
               "sleep", "0.1", "mousemove", "--window", "%1", std::to_string(grab_x + 60), std::to_string(y),
               "sleep", "0.1", "mousemove", "--window", "%1", std::to_string(grab_x + 120), std::to_string(y),
               "sleep", "0.2", "mouseup", "1"});
  int last = 0;
  // Keeps the latest reported position; atoi after "moved " (6 characters) reads its first number.
  // Waiting stops once the position reaches 30.
  run.WaitForLog([&](const std::string& log) {
    std::vector<std::string> moved = Lines(log, "moved ");
    if (!moved.empty()) last = std::atoi(moved.back().c_str() + 6);
    return last >= 30;
  });
  // Loose bounds, because how far 120 pixels moves the tab depends on the slider's drawn width.
  EXPECT_GE(last, 30) << run.Log();
  EXPECT_LE(last, 100) << run.Log();
  run.Quit();
  const std::string log = run.Log();
  // The arrow keys and the drag's press went to the slider, so UI_Key never saw them.
  EXPECT_TRUE(Lines(log, "key arrow").empty()) << log;
  EXPECT_TRUE(Lines(log, "key mouse_left").empty()) << log;
}

// Typing goes into the focused prompt, never to UI_Key; the integer prompt keeps its value within its limits.
TEST(Widgets, TypingEditsThePromptsAndTheIntegerPromptKeepsItsLimits) {
  // The text prompt starts empty with a length of 12. The integer prompt starts at 0 and is kept
  // from -50 to 100. Both callbacks print the value they were given and the value the widget's
  // getter reads.
  WidgetRun run(R"(
    local text = StringPrompt_Make("", 12, function(p, t) print("text " .. t .. " " .. p:GetText()) end)
    local number = IntegerPrompt_Make(0, -50, 100, function(p, v) print("value " .. v .. " " .. p:GetValue()) end)
    text:Show(0.5, 0.3)
    number:Show(0.5, 0.6)
    on_frame(3, function() end)
    local old_key = UI_Key
    function UI_Key(name, character, kind) old_key(name, character, kind) if name == "escape" then TriggerExit() end end
  )");
  run.Start();
  run.Expect("ready 3");
  run.Xdotool({"type", "--delay", "60", "hello"});
  run.Expect("text hello hello");
  // Tab moves focus to the integer prompt and selects all of it, so typing "150" replaces the 0.
  // The prompt reports 1, then 15, then 100, because 150 is above the limit.
  run.Xdotool({"key", "Tab", "type", "--delay", "60", "150"});  // focus gained: all selected, typing replaces
  run.Expect("value 100 100");
  // The backspaces take 100 down to 10, then 1, then 0. Next, "minus" alone makes no callback, "7"
  // gives -7, and "0" gives -70, which is kept at the lower limit -50.
  run.Xdotool({"key", "--delay", "60", "BackSpace", "BackSpace", "BackSpace"});
  run.Xdotool({"key", "--delay", "60", "minus", "7", "0"});
  run.Expect("value -50 -50");
  run.Quit();
  const std::string log = run.Log();
  EXPECT_EQ(Lines(log, "text "), (std::vector<std::string>{"text h h", "text he he", "text hel hel", "text hell hell",
                                                           "text hello hello"}))
      << log;
  EXPECT_EQ(Lines(log, "value "), (std::vector<std::string>{"value 1 1", "value 15 15", "value 100 100",
                                                            "value 10 10", "value 1 1", "value 0 0", "value -7 -7",
                                                            "value -50 -50"}))
      << log;
  // Only the final Escape reached UI_Key; every typed key went to a prompt.
  EXPECT_TRUE(Lines(log, "key ").size() == 1 && Lines(log, "key ")[0] == "key escape press") << log;
}

// Enter confirms the selected item, a double click the item under the pointer; a single click only selects.
TEST(Widgets, AMenuConfirmsByEnterAndByDoubleClick) {
  // Three items, with the first one selected. The callback prints the confirmed index and item,
  // and GetSelection, so the three can be compared.
  WidgetRun run(R"(
    local menu = Menu_Make({"Alpha", "Beta", "Gamma"}, 1, function(m, index, item)
      print("confirmed " .. index .. " " .. item .. " " .. m:GetSelection())
    end)
    menu:Show(0.5, 0.5)
    on_frame(3, function() report("menu", menu) end)
    local old_key = UI_Key
    function UI_Key(name, character, kind) old_key(name, character, kind) if name == "escape" then TriggerExit() end end
  )");
  run.Start();
  run.Expect("ready 3");
  Rect menu = FindRect(run.Log(), "menu");
  // Down moves the selection from 1 to 2, and Return confirms it.
  run.Xdotool({"key", "Down", "key", "Return"});
  run.Expect("confirmed 2 Beta 2");
  // Each item takes a third of the menu's height, so 5/6 of the height is the centre of the third
  // item and 1/6 the centre of the first. With y 100 and height 90: 175 and 115.
  const std::string x = menu.CentreX(), third = std::to_string(menu.y + menu.height * 5 / 6);
  // Two clicks 60 ms apart on the third item count as a double click.
  run.Xdotool({"mousemove", "--window", "%1", x, third, "click", "--repeat", "2", "--delay", "60", "1"});
  run.Expect("confirmed 3 Gamma 3");
  // A single click on the first item only selects it. After the pause, Return confirms that
  // selection, giving "confirmed 1 Alpha 1".
  run.Xdotool({"mousemove", "--window", "%1", x, std::to_string(menu.y + menu.height / 6), "click", "1", "sleep",
               "0.4", "key", "Return"});
  run.Expect("confirmed 1 Alpha 1");
  run.Quit();
  const std::string log = run.Log();
  // Exactly three confirmations: the single click on Alpha did not confirm anything by itself.
  EXPECT_EQ(Lines(log, "confirmed ").size(), 3u) << log;
  EXPECT_TRUE(Lines(log, "key enter").empty() && Lines(log, "key arrow_down").empty()) << log;
}

// ---- Dialogs --------------------------------------------------------------------------------------------------

// Every kind of dialog answered by keys and by the mouse, one after the other in one run. UI_Key gets nothing
// while a dialog is up; UI_Loop and render keep running.
TEST(Widgets, EachDialogKindAnswersByKeysAndByMouse) {
  using Commands = std::vector<std::vector<std::string>>;  // xdotool command lines ("type" takes the rest)
  // One dialog to open and answer: the Lua arguments for Dialog_Show, the xdotool commands to
  // send, an optional button label to click after them, and the expected "result value" text. In
  // the table, 0 is yes, 1 is no, 2 is okay and 3 is cancel; the integer answer "42" is kept at
  // the maximum 10.
  struct Case {
    const char* open;    // Lua: the Dialog_Show call, without on_result
    Commands keys;       // keys, then
    const char* click;   // the button to click, if any
    const char* answer;  // "result value"
  } cases[] = {
      {"'message', 'Note'", {{"key", "Return"}}, nullptr, "2 nil"},
      {"'message', 'Note'", {{"key", "Escape"}}, nullptr, "3 nil"},
      {"'message', 'Note'", {}, "Okay", "2 nil"},
      {"'okay', 'Read this'", {{"key", "Return"}}, nullptr, "2 nil"},
      {"'okaycancel', 'Go?'", {{"key", "Escape"}}, nullptr, "3 nil"},
      {"'okaycancel', 'Go?'", {}, "Cancel", "3 nil"},
      {"'yesno', 'Sure?'", {{"key", "y"}}, nullptr, "0 nil"},
      {"'yesno', 'Sure?'", {{"key", "n"}}, nullptr, "1 nil"},
      {"'yesno', 'Sure?'", {}, "Yes", "0 nil"},
      {"'yesnocancel', 'Save?'", {{"key", "Escape"}}, nullptr, "3 nil"},
      {"'yesnocancel', 'Save?'", {}, "No", "1 nil"},
      {"'string', 'Name?', 'x', 8", {{"type", "--delay", "60", "abc"}, {"key", "Return"}}, nullptr, "2 abc"},
      {"'string', 'Name?', 'x', 8", {{"type", "--delay", "60", "zz"}}, "Cancel", "3 zz"},
      {"'integer', 'Count?', 5, 0, 10", {{"type", "--delay", "60", "42"}, {"key", "Return"}}, nullptr, "2 10"},
      {"'integer', 'Count?', 5, 0, 10", {}, "Okay", "2 5"},
  };
  // Builds a Lua table with one function per case; each opens its dialog with f as on_result.
  std::string list = "local cases = {\n";
  for (const Case& c : cases) list += std::string("  function(f) Dialog_Show(") + c.open + ", f) end,\n";
  list += "}\n";
  // open_next opens the cases one at a time, and each answer opens the next. After the last case
  // it prints "all answered" and exits. The loop and render counters are reset for each dialog, so
  // "after frames true" shows that both ran while that dialog was up.
  WidgetRun run(list + R"(
    local index, loops, renders = 0, 0, 0
    local function open_next()
      index = index + 1
      if not cases[index] then print("all answered") TriggerExit() return end
      loops, renders = 0, 0
      print("open " .. index)
      cases[index](function(result, value)
        print("answer " .. index .. ": " .. result .. " " .. tostring(value) .. " after frames " ..
              tostring(loops > 0 and renders > 0))
        open_next()
      end)
    end
    local old_loop = UI_Loop
    function UI_Loop() old_loop() loops = loops + 1 end
    function render() renders = renders + 1 return false end
    on_frame(3, open_next)
  )");
  run.Start();
  // Drives the cases in the same order as the Lua table, so case i is the dialog "open i+1".
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string n = std::to_string(i + 1);
    SCOPED_TRACE(c.open);
    run.Expect("open " + n);
    // Each laid-out dialog logs one "dialog: " line with its buttons. Waiting for the (i+1)-th
    // line means this dialog's buttons are in the log before anything is clicked.
    run.Expect("dialog: ", i + 1);  // laid out: its buttons are logged
    if (i == 0) run.Xdotool({"key", "a", "mousemove", "--window", "%1", "5", "5", "click", "1"});  // not for UI_Key
    for (const std::vector<std::string>& command : c.keys) run.Xdotool(command);
    if (c.click) {
      // Reads the button's rectangle from this dialog's line, which holds entries like "; Cancel
      // 300 200 80 24". Those four numbers become the rectangle to click.
      const std::string line = Lines(run.Log(), "dialog: ").back();
      std::smatch m;
      ASSERT_TRUE(std::regex_search(line, m, std::regex(std::string("; ") + c.click + " (\\d+) (\\d+) (\\d+) (\\d+)")))
          << line;
      Rect r{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
      run.Click(r);
    }
    // Waits for this case's answer before the next dialog is opened and driven.
    run.Expect("answer " + n + ": " + c.answer + " after frames true");
  }
  run.Expect("all answered");
  // The stage calls TriggerExit after the last answer, so the run ends by itself with code 0.
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_TRUE(Lines(run.Log(), "key ").empty()) << run.Log();
}

// ---- Geometry -------------------------------------------------------------------------------------------------

// GetRect is where the widget is drawn: the outline of each (set to red) lies exactly on its rectangle, on a
// background the stage paints blue, whatever GL state render leaves behind; render's state is its own again
// afterwards. Headless: no input needed.
TEST(Widgets, GetRectIsWhereTheWidgetIsDrawn) {
  // Red outlines for each widget; focus is red as well, so the outline colour does not depend on
  // which widget has focus. A label that was never shown must give no rectangle ("hidden nil").
  // render clears to blue and then leaves scissor, colour mask, texture, depth, blend and matrix
  // state that would spoil drawing. Frame 3 reports the rectangles and takes the screenshot; frame
  // 4 checks that render's own state is still set; frame 5 exits.
  WidgetRun run(R"(
    local red = {1, 0, 0}
    local button = Button_Make("Button", function() end)
    button:SetColors{border = red, focus = red}
    button:Show(0.3, 0.3)
    local prompt = StringPrompt_Make("text", 10, function() end)
    prompt:SetColors{border = red}
    prompt:Show(0.7, 0.3)
    local slider = Slider_Make(10, 2, function() end)
    slider:SetColors{border = red, focus = red}
    slider:SetWidth(0.4)
    slider:Show(0.3, 0.7)
    local window = Window_Make("Window", Label_Make("inside"))
    window:SetColors{dark = red}
    window:Show(0.7, 0.7)
    print("hidden " .. tostring(Label_Make("loose"):GetRect()))
    function render()
      gl.Disable("SCISSOR_TEST")
      gl.ColorMask(true, true, true, true)
      gl.ClearColor(0, 0, 1, 1)
      gl.Clear("COLOR_BUFFER_BIT")
      -- State that would spoil the widgets' drawing if the engine did not set its own.
      gl.Enable("SCISSOR_TEST") gl.Scissor(0, 0, 1, 1)
      gl.ColorMask(false, true, true, true)
      gl.Enable("TEXTURE_2D") gl.Enable("DEPTH_TEST") gl.FrontFace("CCW")
      gl.BlendFunc("ZERO", "ONE")
      gl.MatrixMode("PROJECTION") gl.LoadIdentity() gl.MatrixMode("MODELVIEW") gl.Translate(37, 21, 0)
      return false
    end
    on_frame(4, function()
      print("state kept " .. tostring(gl.IsEnabled("SCISSOR_TEST")) .. " " .. tostring(gl.IsEnabled("DEPTH_TEST")) ..
            " " .. tostring(gl.GetError()))
    end)
    on_frame(3, function()
      report("button", button) report("prompt", prompt) report("slider", slider) report("window", window)
      print("shot " .. tostring(ScreenshotTo("shot.png")))
    end)
    on_frame(5, TriggerExit)
  )");
  // With DISPLAY cleared the run cannot use an X server, so it has to work headless.
  run.SetEnv("DISPLAY", std::nullopt);
  run.Start({"--headless"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(Lines(log, "hidden "), std::vector<std::string>{"hidden nil"}) << log;
  EXPECT_EQ(Lines(log, "state kept "), std::vector<std::string>{"state kept true true NO_ERROR"}) << log;
  // The screenshot was written into the run's directory on frame 3, after the rectangles were
  // reported.
  std::unique_ptr<Image> shot(Image::Load(InputStream(run.dir() + "/shot.png")));
  ASSERT_TRUE(shot) << log;
  // Bytes per pixel from the bit depth: 24 gives 3 and 32 gives 4.
  const int bytes = shot->GetBpp() / 8;
  auto colour = [&](int x, int y) {
    // Rows are GetInternalWidth pixels long. With an internal width of 1024, 4 bytes per pixel and
    // the point (10, 2), the offset is (2 * 1024 + 10) * 4 = 8232. Only the first three bytes are
    // read, taken as red, green and blue.
    const uint8_t* p = shot->GetPixels() + (size_t(y) * shot->GetInternalWidth() + x) * bytes;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> red{255, 0, 0}, blue{0, 0, 255};
  // For each widget, all four corners of its rectangle must be red and the pixels just outside it
  // blue. This pins the outline to exactly the rectangle GetRect returns.
  for (const char* name : {"button", "prompt", "slider", "window"}) {
    SCOPED_TRACE(name);
    Rect r = FindRect(log, name);
    ASSERT_GT(r.width, 4);
    ASSERT_GT(r.height, 4);
    // The last pixel inside the rectangle: x 100 and width 50 give x2 = 149.
    const int x2 = r.x + r.width - 1, y2 = r.y + r.height - 1;
    for (auto [x, y] : {std::pair{r.x, r.y}, {x2, r.y}, {r.x, y2}, {x2, y2}}) EXPECT_EQ(colour(x, y), red) << x << "," << y;
    // One pixel beyond the left, top, right and bottom edges, which must still show the blue
    // background.
    for (auto [x, y] : {std::pair{r.x - 1, r.y}, {r.x, r.y - 1}, {x2 + 1, y2}, {x2, y2 + 1}})
      EXPECT_EQ(colour(x, y), blue) << x << "," << y;
  }
}

// ---- Life -----------------------------------------------------------------------------------------------------

// F12 with widgets and a dialog up: each load shows the same widgets, and the counts come back where they were;
// the closed state's dialog is gone with it. Headless reloads: the stage asks for none, so keys do it.
TEST(Widgets, ReloadsLeaveNoWidgetOrDialogBehind) {
  // The load count is carried across reloads by a pair of functions that turn it into a string and
  // read it back plus one. Eight widgets stay alive: the window with its column, slider, prompt,
  // row, button and label (seven) plus the shown menu. The unshown "dropped" button is collected.
  // Each load opens one dialog and prints the stats; the fourth load exits.
  WidgetRun run(R"(
    local loads = 1
    function fuckshit() return tostring(loads) end
    function de_fuckshit(s) loads = tonumber(s) + 1 end
    local kept = Window_Make("Settings", Column_Make(Slider_Make(10, 1, function() end),
                                                     StringPrompt_Make("", 5, function() end),
                                                     Row_Make(Button_Make("OK", function() end), Label_Make("x"))))
    kept:Show(0.5, 0.5)
    Menu_Make({"a", "b"}, 2, function() end):Show(0.2, 0.2)  -- kept by the state while shown
    Button_Make("dropped", function() end)                   -- collected
    on_frame(3, function()
      collectgarbage() collectgarbage()
      Dialog_Show("yesno", "Quit?", function() end)
      local s = GetStats()
      print("load " .. loads .. " widgets " .. s.widgets .. " dialogs " .. s.dialogs .. " text " .. s.textframes ..
            " fancy " .. s.fancytextframes)
      if loads == 4 then TriggerExit() end
    end)
  )");
  run.Start();
  // F12 after each of the first three loads' stats line; the fourth load ends the run itself.
  for (int load = 1; load <= 3; ++load) {
    run.Expect("load " + std::to_string(load) + " ");
    run.Xdotool({"key", "F12"}, load == 3);
  }
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  std::vector<std::string> loads = Lines(run.Log(), "load ");
  ASSERT_EQ(loads.size(), 4u) << run.Log();
  for (size_t i = 0; i < loads.size(); ++i) {
    // substr(7) drops "load N " (7 characters for one digit), so every load must report the same
    // widget, dialog and text frame counts as the first.
    EXPECT_EQ(loads[i].substr(7), loads[0].substr(7)) << run.Log();
    EXPECT_NE(loads[i].find(" widgets 8 dialogs 1 "), std::string::npos) << loads[i];
  }
}

// A recorded session of widget use (clicks, typing, a dialog) replayed headless: the same callbacks with the same
// values, in the same order.
TEST(Widgets, ARecordedSessionReplaysWithTheSameCallbacks) {
  // The stage is shared by the live run and the replay so the two logs can be compared. The
  // prompt, the button and each dialog answer print "cb: " lines, and so does every key UI_Key
  // sees, releases included.
  const std::string stage = R"(
    local name = StringPrompt_Make("", 10, function(p, t) print("cb: text " .. t) end)
    local go = Button_Make("Go", function()
      print("cb: go " .. name:GetText())
      Dialog_Show("yesno", "Again?", function(result) print("cb: answer " .. result) end)
    end)
    Column_Make(name, go):Show(0.5, 0.5)
    on_frame(3, function() report("go", go) end)
    local old_key = UI_Key
    function UI_Key(n, c, k) old_key(n, c, k) print("cb: key " .. n .. " " .. k) if n == "escape" then TriggerExit() end end
  )";
  // The recording lives outside both runs' directories so the replay can read what the live run
  // wrote.
  const std::string recording = host_test::MakeTempDir() + "/widgets.rec";
  WidgetRun live(stage);
  live.Start({"--record=" + recording});
  live.Expect("ready 3");
  Rect go = FindRect(live.Log(), "go");
  // Typing goes into the prompt, giving "cb: text z" up to "cb: text zerbo".
  live.Xdotool({"type", "--delay", "60", "zerbo"});
  live.Expect("cb: text zerbo");
  live.Click(go);
  live.Expect("dialog: ");
  live.Xdotool({"key", "n"});
  live.Expect("cb: answer 1");
  live.Click(go);
  // The second dialog logs a second "dialog: " line; waiting for it keeps "y" from reaching a
  // dialog that is not up yet.
  live.Expect("dialog: ", 2);
  live.Xdotool({"key", "y"});
  live.Expect("cb: answer 0");
  live.Quit();

  WidgetRun replay(stage);
  replay.SetEnv("DISPLAY", std::nullopt);
  replay.Start({"--headless", "--replay=" + recording});
  ASSERT_EQ(replay.Wait(), 0) << replay.Log();
  // Five text lines, two go lines, two answers and at least the Escape press give the floor of 10.
  // The replay must match those lines one for one.
  const std::vector<std::string> played = Lines(live.Log(), "cb: "), replayed = Lines(replay.Log(), "cb: ");
  EXPECT_GE(played.size(), 10u) << live.Log();
  EXPECT_EQ(replayed, played) << replay.Log();
}

// The guide's settings window, as printed there, driven by keys: S opens it with the music slider focused, the
// arrows move it, Escape closes it, Escape again asks and Y leaves.
TEST(Widgets, TheGuidesSettingsWindowWorks) {
  // Runs the settings example exactly as the guide prints it, so the guide and the engine cannot
  // drift apart.
  std::string guide = ReadFile(ZERBO_SOURCE_DIR "/docs/script-api.md");
  const size_t heading = guide.find("### Example: a settings window");
  ASSERT_NE(heading, std::string::npos);
  // start + 7 skips the "```lua\n" fence, and the closing fence is searched for only after it.
  const size_t start = guide.find("```lua\n", heading), end = guide.find("```\n", start + 7);
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
  // Wraps the guide's UI_Key so that each press logs the live widget count and each release is
  // logged, without changing what the guide's code does.
  WidgetRun run(guide.substr(start + 7, end - start - 7) + R"(
    local guide_key = UI_Key
    function UI_Key(name, character, kind)
      guide_key(name, character, kind)
      if kind == "press" or kind == "press_double" then
        print("after " .. name .. " widgets " .. GetStats().widgets)
      end
      if kind == "release" then print("released " .. name) end
    end
    on_frame(3, function() end)
  )");
  run.Start();
  run.Expect("ready 3");
  run.Xdotool({"key", "s"});
  run.Expect("after s widgets ");
  run.Xdotool({"key", "Right"});
  // "music 7" is the guide's own output when its slider moves.
  run.Expect("music 7");
  run.Xdotool({"key", "Escape"});
  // Waits for Escape's release so the second Escape arrives as a new press.
  run.Expect("released escape");
  run.Xdotool({"key", "Escape"});
  run.Expect("dialog: yesno open");
  run.Xdotool({"key", "y"}, true);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  const std::string log = run.Log();
  // Counted once, after S opened the window.
  EXPECT_EQ(Lines(log, "after s widgets "), std::vector<std::string>{"after s widgets 12"}) << log;
  EXPECT_EQ(Lines(log, "music "), std::vector<std::string>{"music 7"}) << log;
  // Both Escape presses reached UI_Key while no dialog was up.
  EXPECT_EQ(Lines(log, "after escape ").size(), 2u) << log;  // the window was closed, then the question asked
}

// ---- Misuse ---------------------------------------------------------------------------------------------------

// Wrong arguments, a destroyed widget and widgets in the wrong place raise Lua errors that say what is wrong.
TEST(Widgets, MisuseRaisesLuaErrors) {
  // try runs one line of Lua under pcall. It prints "ok" or the error with its "chunk:line: "
  // prefix removed and newlines turned into " | ", so multi-line errors stay on one log line.
  WidgetRun run(R"lua(
    f = function() end
    local function try(code)
      local ok, message = pcall(loadstring(code))
      print("try " .. code .. " => " .. (ok and "ok" or message:gsub("^[^\n]-:%d+: ", ""):gsub("\n", " | ")))
    end
    b = Button_Make("b", f)
    m = Menu_Make({"a", "b", "c"}, 1, f)
    gone = Label_Make("gone") gone:Destroy()
    inner = Button_Make("inner", f) row = Row_Make(inner)
    shown = Button_Make("shown", f) shown:Show(0.5, 0.5)
    for _, code in ipairs({
      "Button_Make(1, f)", "Button_Make('x')", "Slider_Make(10, 20, f)", "Menu_Make({'a', 2}, 1, f)",
      "Menu_Make({}, 1, f)", "Row_Make()", "Row_Make(b, 5)", "Row_Make(b, b)", "Row_Make(shown)",
      "Window_Make('t', inner)", "b:Show('x', 1)", "b:Show(2, 0.5)", "inner:Show(0.5, 0.5)",
      "m:SetSelection(4)", "b:SetColors{nope = {1, 1, 1}}", "b:SetColors{text = {1, 1}}", "b:SetTextSize(0)",
      "gone:Show(0.5, 0.5)", "gone:GetText()", "gone:Destroy()", "Row_Make(gone)",
      "Dialog_Show('nope', 't', f)", "Dialog_Show('string', 't', f)", "Dialog_Show('okay', 't', 'x', 3, f)",
    }) do try(code) end
    on_frame(2, TriggerExit)
  )lua");
  // Headless: nothing here needs input, and the run exits itself on frame 2.
  run.SetEnv("DISPLAY", std::nullopt);
  run.Start({"--headless"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  // The overload error lists its candidates on new lines, which try turned into " | ".
  const std::string no_match = "No matching overload found, candidates: | ";
  const std::vector<std::string> expected = {
      "Button_Make(1, f) => " + no_match + "Button_Make(string, function)",
      "Button_Make('x') => " + no_match + "Button_Make(string, function)",
      "Slider_Make(10, 20, f) => Slider_Make: the total must be 1 or more and the tab from 1 to the total",
      "Menu_Make({'a', 2}, 1, f) => Menu_Make: item 2 is a number, not a string",
      "Menu_Make({}, 1, f) => Menu_Make: the list of items is empty",
      "Row_Make() => " + no_match + "Row_Make(widget, ...)",
      "Row_Make(b, 5) => " + no_match + "Row_Make(widget, ...)",
      "Row_Make(b, b) => Row_Make: argument 2 (a Button_Make) is given twice",
      "Row_Make(shown) => Row_Make: argument 1 (a Button_Make) is shown; hide it first",
      "Window_Make('t', inner) => Window_Make: argument 2 (a Button_Make) is already inside a Row_Make",
      "b:Show('x', 1) => " + no_match + "void Show(Button_Make&, float, float)",
      "b:Show(2, 0.5) => Button_Make:Show: the position is a fraction of the window, from 0 to 1 on each axis",
      "inner:Show(0.5, 0.5) => Button_Make:Show: the widget is inside a Row_Make; show that instead",
      "m:SetSelection(4) => Menu_Make:SetSelection: item 4 is not from 1 to 3",
      "b:SetColors{nope = {1, 1, 1}} => Button_Make:SetColors: no colour is called \"nope\" (arrow, background, "
      "border, cursor, dark, face, focus, highlight, interior, light, pressed, selection, selection_unfocused, "
      "shadow, tab, text, title, track)",
      "b:SetColors{text = {1, 1}} => Button_Make:SetColors: text is not a list of 3 or 4 numbers",
      "b:SetTextSize(0) => Button_Make:SetTextSize: the size is a fraction of the window's height, above 0 and at "
      "most 1",
      "gone:Show(0.5, 0.5) => Label_Make:Show: the widget was destroyed",
      "gone:GetText() => Label_Make:GetText: the widget was destroyed",
      "gone:Destroy() => ok",
      "Row_Make(gone) => Row_Make: argument 1 (a Label_Make) was destroyed",
      "Dialog_Show('nope', 't', f) => Dialog_Show: there is no dialog kind \"nope\" (\"message\", \"okay\", "
      "\"okaycancel\", \"yesno\", \"yesnocancel\", \"string\", \"integer\")",
      "Dialog_Show('string', 't', f) => Dialog_Show: a \"string\" dialog takes a default text and a maximum length: "
      "Dialog_Show(\"string\", text, default, max_length, on_result)",
      "Dialog_Show('okay', 't', 'x', 3, f) => Dialog_Show: only a \"string\" dialog takes a default text and a "
      "maximum length",
  };
  std::vector<std::string> tried;
  // Drops "try " so each entry starts with the code that was tried.
  for (const std::string& line : Lines(run.Log(), "try ")) tried.push_back(line.substr(4));
  EXPECT_EQ(tried, expected);
}

// A callback's error takes the script error path: the state is saved, the log holds the error with the shipped
// wrap layer's traceback through the callback, and the engine stops; a watched game halts and shows the error
// instead, and Escape then quits.
TEST(Widgets, ACallbackErrorEndsThroughTheScriptErrorPathWithItsTraceback) {
  // The same stage runs twice: unwatched, the error must end the engine with code 1; with --watch,
  // the scripts halt and Escape then quits with code 0.
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "--watch" : "unwatched");
    // A plain EngineRun without the prelude, so the stage defines its own UI_Loop and prints
    // "ready" itself. The shipped wrap.lua is copied in so the traceback runs through it.
    EngineRun run;
    run.AddFont();
    fs::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", run.dir() + "/zerbo/wrap.lua");
    run.Write("data/stage.lua",
              "local frames = 0\n"
              "local button = Button_Make('Boom', function(b)\n"
              "  error('the button exploded')\n"
              "end)\n"
              "button:Show(0.5, 0.5)\n"
              "function saving() print('state saved') end\n"
              "function UI_Loop() frames = frames + 1 if frames == 3 then print('ready') end end\n");
    run.Start(watched ? std::vector<std::string>{"--watch"} : std::vector<std::string>{});
    ASSERT_TRUE(run.WaitFor("ready")) << run.Log();
    // Return presses the only, focused button, whose callback raises the error.
    run.Xdotool({"key", "Return"}, true);
    if (watched) {
      ASSERT_TRUE(run.WaitFor("scripts halted")) << run.Log();
      run.Xdotool({"key", "Escape"});
    }
    EXPECT_EQ(run.Wait(), watched ? 0 : 1) << run.Log();
    const std::string log = run.Log();
    EXPECT_TRUE(host_test::RegexSearch(
        log, "data/stage.lua:3: the button exploded\nstack traceback:\n[^\n]*data/stage.lua:3: in function"))
        << log;
    if (watched)
      EXPECT_TRUE(log.find("] state saved\n") != std::string::npos &&
                  log.find("scripts halted: quitting\n") != std::string::npos)
          << log;
    else
      EXPECT_TRUE(host_test::RegexSearch(log, "\\] state saved\n[^\n]*Error at [^\n]*- 0\n")) << log;
  }
}

}  // namespace
