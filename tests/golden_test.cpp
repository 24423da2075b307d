// scripts/golden.sh on the shipped game: its goldens match exactly on the renderer that made them; the game
// drawing its paddle one pixel off or a different digit fails; a golden picture with one changed block fails
// with a difference picture that shows the block, and --update brings the goldens back in step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "support/Png.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kGolden = ZERBO_SOURCE_DIR "/tests/golden/glowbreak";
const std::string kRecording = ZERBO_SOURCE_DIR "/tests/golden/glowbreak.rec";

// Runs golden.sh with the engine of this build; its output goes to *output.
int RunGolden(std::vector<std::string> args, std::string* output) {
  args.insert(args.begin(), ZERBO_SOURCE_DIR "/scripts/golden.sh");
  std::string out_file = host_test::MakeTempDir() + "/out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The game draws with shaders and framebuffers, which leaves blocks of Mesa's driver that is unloaded before
  // the sanitizer's leak check and so cannot be suppressed by name: the replayed engine skips the leak check.
  std::vector<std::string> environment{"ZERBO_ENGINE=" ZERBO_BINARY_DIR "/ovrel"};
  bool has_asan_options = false;
  for (char** e = environ; *e; ++e) {
    environment.push_back(*e);
    if (environment.back().starts_with("ASAN_OPTIONS=")) {
      environment.back() += ":detect_leaks=0";
      has_asan_options = true;
    }
  }
  if (!has_asan_options) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  *output = host_test::ReadFile(out_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Golden, TheShippedGameMatchesItsGoldenPicturesExactly) {
  std::string out = host_test::MakeTempDir();
  std::string output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, kGolden, "--out=" + out}, &output), 0) << output;
  EXPECT_NE(output.find("all 7 shots match"), std::string::npos) << output;
  // The goldens were drawn by this renderer, and nothing was let through.
  const std::string made_by = host_test::ReadFile(kGolden + "/renderer.txt");
  ASSERT_FALSE(made_by.empty());
  EXPECT_NE(output.find("== comparing exactly; drawn by " + made_by), std::string::npos) << output;
  EXPECT_EQ(output.find("golden pictures were drawn by"), std::string::npos) << output;
  EXPECT_NE(output.find("frame-000074.png: 0 of 786432 pixels differ (exact comparison)"), std::string::npos)
      << output;
}

// Small changes of what the game draws, each undone after the drawing (render changes nothing, so the replay
// stays in step): the paddle one pixel to the right, the score one higher (one digit changes). Both fail.
TEST(Golden, APaddleOnePixelOffAndAChangedDigitFail) {
  const struct {
    const char* name;
    const char* change;  // applied with d = 1 before drawing and d = -1 after
  } cases[] = {
      {"the paddle one pixel to the right", "G.paddle.x = G.paddle.x + d"},
      {"the score one higher", "G.score = G.score + d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string game = host_test::MakeTempDir() + "/game";
    fs::copy(ZERBO_SOURCE_DIR "/game", game, fs::copy_options::recursive);
    std::string stage = host_test::ReadFile(game + "/data/stage.lua");
    stage += std::string("\nlocal draw_unchanged = render\n"
                         "function render()\n"
                         "  local G = package.loaded.game.state()\n"
                         "  local function change(d) ") + c.change + " end\n"
             "  change(1)\n"
             "  local result = draw_unchanged()\n"
             "  change(-1)\n"
             "  return result\n"
             "end\n";
    host_test::WriteFile(game + "/data/stage.lua", stage);
    // Frame 74 alone, in play (paddle and score drawn), so the replay stops there.
    const std::string golden = host_test::MakeTempDir();
    for (const char* file : {"frame-000074.png", "renderer.txt"}) fs::copy_file(kGolden + "/" + file, golden + "/" + file);
    std::string out = host_test::MakeTempDir();
    std::string output;
    EXPECT_EQ(RunGolden({game, kRecording, golden, "--out=" + out}, &output), 1) << output;
    EXPECT_TRUE(
        host_test::RegexSearch(output, "frame-000074.png: [1-9][0-9]* of 786432 pixels differ .* - MISMATCH"))
        << output;
  }
}

TEST(Golden, AChangedBlockFailsWithADifferencePictureAndUpdateBringsItBack) {
  // Two of the goldens (the replay then stops at frame 74), one of them changed.
  std::string golden = host_test::MakeTempDir();
  for (const char* file : {"frame-000010.png", "frame-000074.png", "renderer.txt"})
    fs::copy_file(kGolden + "/" + file, golden + "/" + file);
  const std::string changed = golden + "/frame-000074.png";
  png_io::Picture picture;
  ASSERT_TRUE(png_io::Read(changed, &picture));
  // A 40 x 40 block at (200, 300) turns white.
  const unsigned x0 = 200, y0 = 300, side = 40;
  for (unsigned y = y0; y < y0 + side; ++y)
    for (unsigned x = x0; x < x0 + side; ++x) memset(picture.At(x, y), 255, 4);
  ASSERT_TRUE(png_io::Write(changed, picture));

  std::string out = host_test::MakeTempDir();
  std::string output;
  ASSERT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, golden, "--out=" + out}, &output), 1) << output;
  EXPECT_NE(output.find("1 of 2 shots differ"), std::string::npos) << output;
  EXPECT_NE(output.find("frame-000074.png: 1600 of 786432 pixels differ (exact comparison) - MISMATCH"),
            std::string::npos)
      << output;
  // The difference picture marks exactly the block.
  png_io::Picture diff;
  ASSERT_TRUE(png_io::Read(out + "/diff-frame-000074.png", &diff)) << output;
  unsigned red_inside = 0, red_outside = 0;
  for (unsigned y = 0; y < diff.height; ++y)
    for (unsigned x = 0; x < diff.width; ++x) {
      const uint8_t* p = diff.At(x, y);
      bool red = p[0] >= 128 && p[1] == 0 && p[2] == 0;
      bool inside = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
      (inside ? red_inside : red_outside) += red;
    }
  EXPECT_EQ(red_inside, side * side);
  EXPECT_EQ(red_outside, 0u);
  EXPECT_FALSE(fs::exists(out + "/diff-frame-000022.png"));

  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, golden, "--update", "--out=" + out}, &output), 0) << output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, golden, "--out=" + out}, &output), 0) << output;
  png_io::Picture updated, original;
  ASSERT_TRUE(png_io::Read(changed, &updated));
  ASSERT_TRUE(png_io::Read(kGolden + "/frame-000074.png", &original));
  EXPECT_TRUE(updated.rgba == original.rgba);
  EXPECT_EQ(host_test::ReadFile(golden + "/renderer.txt"), host_test::ReadFile(kGolden + "/renderer.txt"));
}

TEST(Golden, MisuseIsAnErrorWithExitCode2) {
  std::string empty = host_test::MakeTempDir();
  std::string output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording}, &output), 2) << output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, empty}, &output), 2) << output;
  EXPECT_NE(output.find("holds no frame-NNNNNN.png"), std::string::npos) << output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", empty + "/missing.rec", kGolden}, &output), 2) << output;
}

}  // namespace
