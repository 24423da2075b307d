// A new game on a display, played as its README says: its window carries the game's title, the arrow keys and
// the mouse move the square, F12 keeps where it is, Escape quits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineRun.h"

namespace {

using namespace engine_test;
using host_test::RegexSearch;

// Where the new game's square is, as it says after each reload.
std::vector<int> SquareAfterReload(EngineRun& run, int reload) {
  std::vector<std::string> groups;
  std::string log;
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    log = run.Log();
    const std::vector<std::string> lines = Messages(log, "restored: the square at ");
    if ((int)lines.size() >= reload &&
        RegexSearch(lines[reload - 1], "at ([0-9]+), ([0-9]+)$", &groups))
      return {std::stoi(groups[1]), std::stoi(groups[2])};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "no reload " << reload << "\n" << log;
  return {-1, -1};
}

TEST(NewGameOnADisplay, ItsTitleArrowsMouseF12AndEscapeWork) {
  const std::string game = host_test::MakeTempDir() + "/Square Game";
  EngineRun make;
  make.EnableReport();  // --new takes no other argument
  make.Start({"--new=" + game});
  ASSERT_EQ(make.Wait(), 0) << make.Log();

  EngineRun run;
  run.SetWindowTitle("Square Game");  // the title setting --new wrote: Xdotool finds the window by it
  run.Start({"--game=" + game});
  // Right for a while: the square starts in the middle, at (480, 352).
  run.Xdotool({"keydown", "Right", "sleep", "0.3", "keyup", "Right", "key", "F12"});
  const std::vector<int> moved = SquareAfterReload(run, 1);
  EXPECT_GT(moved[0], 480);
  EXPECT_EQ(moved[1], 352);
  // A click puts the square's centre under the pointer.
  run.Xdotool({"mousemove", "--window", "%1", "200", "300", "click", "1", "key", "F12"});
  EXPECT_EQ(SquareAfterReload(run, 2), (std::vector<int>{168, 268}));
  run.Xdotool({"key", "Escape"}, true);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
}

}  // namespace
