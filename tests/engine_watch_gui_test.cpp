// The error screen of the developer's loop on the real executable: what it draws over the last frame (in a
// window and headless), and that only F12 and Escape do anything while it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"
#include "support/watched_game.h"

namespace {

using namespace engine_test;
using namespace watched_game;

struct Rgb {
  int r, g, b;
};

// Pixels of the colour (within one step per channel, for rounding), and the topmost row that has one.
int CountColour(const Image& image, Rgb colour, int* top_row = nullptr) {
  const int bytes = image.GetBpp() / 8;
  int count = 0;
  if (top_row) *top_row = image.GetHeight();
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const unsigned char* p = image.GetPixels() + (size_t(y) * image.GetInternalWidth() + x) * bytes;
      if (std::abs(p[0] - colour.r) <= 1 && std::abs(p[1] - colour.g) <= 1 && std::abs(p[2] - colour.b) <= 1) {
        ++count;
        if (top_row && y < *top_row) *top_row = y;
      }
    }
  }
  return count;
}

std::unique_ptr<Image> LoadShot(const std::string& path) { return std::unique_ptr<Image>(Image::Load(InputStream(path))); }

// The stage draws the window green; its render fails in frame 31 halfway through a primitive, with the scissor
// box shrunk to a pixel and every colour masked, and a message far too long for the window. Frame 20 shows the
// game, frame 45 the error screen: the green dimmed behind the text, the message in white, the title and the hint
// at the bottom in their colours.
TEST(ErrorScreen, ShowsTheMessageOverTheLastFrameDimmed) {
  const std::string fault = R"(
function render()
  gl.Disable("TEXTURE_2D")
  gl.Color(0, 1, 0)
  gl.Begin("QUADS")
  gl.Vertex(0, 0) gl.Vertex(GetScreenX(), 0) gl.Vertex(GetScreenX(), GetScreenY()) gl.Vertex(0, GetScreenY())
  gl.End()
  if saved.count == 30 then
    gl.Enable("SCISSOR_TEST") gl.Scissor(0, 0, 1, 1) gl.ColorMask(false, false, false, false)
    gl.MatrixMode("PROJECTION") gl.LoadIdentity()
    gl.Begin("QUADS")
    local lines = {"render broke"}
    for i = 1, 300 do lines[#lines + 1] = "detail " .. i .. " " .. string.rep("wide ", i) end
    error(table.concat(lines, "\n"))
  end
  return false
end
)";
  const std::string stage = Stage("v1", fault);
  for (const bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "in a window");
    EngineRun run;
    Prepare(run, stage, headless);
    std::vector<std::string> args = {"--watch", "--shots=" + run.dir() + "/shots", "--shot-frames=20,45",
                                     "--frames=50"};
    if (headless) args.push_back("--headless");
    run.Start(args);
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    const std::string log = run.Log();
    const std::string located = "data/stage.lua:" + std::to_string(LineOf(stage, "error(table.concat")) + ": render broke";
    EXPECT_EQ(LoggedLinesWith(log, located), 1) << log;
    EXPECT_TRUE(HasLineStartingWith(log, located)) << log;

    std::unique_ptr<Image> game = LoadShot(run.dir() + "/shots/frame-000020.png");
    std::unique_ptr<Image> screen = LoadShot(run.dir() + "/shots/frame-000045.png");
    ASSERT_TRUE(game && screen) << log;
    const int all = game->GetWidth() * game->GetHeight();
    EXPECT_EQ(CountColour(*game, {0, 255, 0}), all);
    // The game dimmed, where no text is.
    const int dimmed = CountColour(*screen, {0, 76, 0});
    EXPECT_GT(dimmed, all / 2);
    EXPECT_LT(dimmed, all);
    int message_top = 0, hint_top = 0, title_top = 0;
    EXPECT_GT(CountColour(*screen, {255, 255, 255}, &message_top), 1000);
    EXPECT_GT(CountColour(*screen, {255, 115, 102}, &title_top), 100);
    EXPECT_GT(CountColour(*screen, {255, 217, 77}, &hint_top), 100);
    EXPECT_LT(title_top, message_top);
    EXPECT_GT(hint_top, 700);  // at the bottom, however long the message
  }
}

// Keys other than F12 and Escape reach nothing while the screen shows, not even the scripts after the reload; F12
// retries with the state saved at the error; Escape on the screen quits with exit code 0.
TEST(ErrorScreen, OnlyF12AndEscapeDoAnything) {
  EngineRun run;
  Prepare(run, R"(
    print("stage loaded")
    function restored(s) print("restored count " .. s.count) end
    function UI_Loop()
      saved.count = (saved.count or 0) + 1
      if saved.count == 20 and not saved.failed then saved.failed = true error("planned failure") end
      if saved.count == 40 then print("running again") end
    end
    function UI_Key(name, character, kind)
      if kind == "press" then print("key " .. name) end
      if name == "b" and kind == "press" then error("b broke") end
    end
  )", false);
  run.Start({"--watch"});
  ASSERT_TRUE(run.WaitFor("scripts halted")) << run.Log();
  run.Xdotool({"key", "--delay", "60", "a", "space", "Return", "F12"});
  ASSERT_TRUE(run.WaitFor("running again")) << run.Log();
  run.Xdotool({"key", "b"});
  ASSERT_TRUE(run.WaitForLog([](const std::string& log) { return Messages(log, "scripts halted: fix").size() == 2; }))
      << run.Log();
  run.Xdotool({"key", "Escape"}, true);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(Messages(log, "restored count 20").size(), 1u) << log;
  EXPECT_EQ(CountMessages(log, "stage loaded"), 2) << log;
  for (const char* key : {"key a", "key ", "key enter"}) EXPECT_EQ(CountMessages(log, key), 0) << key << "\n" << log;
  EXPECT_EQ(CountMessages(log, "key b"), 1) << log;
  EXPECT_EQ(Messages(log, "scripts halted: quitting").size(), 1u) << log;
  EXPECT_EQ(CountMessages(log, "exiting"), 1) << log;
}

// Closing the window while the screen shows ends the game as ever: exit 0, the state of the halted scripts not
// asked for again.
TEST(ErrorScreen, ClosingTheWindowExitsWithZero) {
  EngineRun run;
  Prepare(run, R"(
    function UI_Loop() error("planned failure") end
    function saving() print("saving") end
  )", false);
  run.Start({"--watch"});
  ASSERT_TRUE(run.WaitFor("scripts halted")) << run.Log();
  ASSERT_TRUE(CloseWindowLikeWindowManager(run.FindWindow()));
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(CountMessages(log, "saving"), 1) << log;  // once, at the error
  EXPECT_EQ(CountMessages(log, "exiting"), 1) << log;
}

}  // namespace
