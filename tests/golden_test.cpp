// scripts/golden.sh on the shipped game: its goldens match; a golden picture with one changed block fails with
// a difference picture that shows the block, and --update brings the goldens back in step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kGolden = ZERBO_SOURCE_DIR "/tests/golden/glowbreak";
const std::string kRecording = ZERBO_SOURCE_DIR "/tests/golden/glowbreak.rec";

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<png_byte> rgba;
};

bool ReadPicture(const std::string& path, Picture* picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  picture->width = image.width;
  picture->height = image.height;
  picture->rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr) != 0;
}

bool WritePicture(const std::string& path, const Picture& picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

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

TEST(Golden, TheShippedGameMatchesItsGoldenPictures) {
  std::string out = host_test::MakeTempDir();
  std::string output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, kGolden, "--out=" + out}, &output), 0) << output;
  EXPECT_NE(output.find("all 7 shots match"), std::string::npos) << output;
}

TEST(Golden, AChangedBlockFailsWithADifferencePictureAndUpdateBringsItBack) {
  std::string golden = host_test::MakeTempDir();
  for (const auto& entry : fs::directory_iterator(kGolden)) fs::copy_file(entry.path(), golden / entry.path().filename());
  const std::string changed = golden + "/frame-000074.png";
  Picture picture;
  ASSERT_TRUE(ReadPicture(changed, &picture));
  // A 40 x 40 block at (200, 300) turns white.
  const unsigned x0 = 200, y0 = 300, side = 40;
  for (unsigned y = y0; y < y0 + side; ++y)
    for (unsigned x = x0; x < x0 + side; ++x) memset(&picture.rgba[4 * (y * picture.width + x)], 255, 4);
  ASSERT_TRUE(WritePicture(changed, picture));

  std::string out = host_test::MakeTempDir();
  std::string output;
  ASSERT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, golden, "--out=" + out}, &output), 1) << output;
  EXPECT_NE(output.find("1 of 7 shots differ"), std::string::npos) << output;
  EXPECT_NE(output.find("frame-000074.png: 1600 of 786432 pixels differ"), std::string::npos) << output;
  // The difference picture marks exactly the block.
  Picture diff;
  ASSERT_TRUE(ReadPicture(out + "/diff-frame-000074.png", &diff)) << output;
  unsigned red_inside = 0, red_outside = 0;
  for (unsigned y = 0; y < diff.height; ++y)
    for (unsigned x = 0; x < diff.width; ++x) {
      const png_byte* p = &diff.rgba[4 * (y * diff.width + x)];
      bool red = p[0] >= 128 && p[1] == 0 && p[2] == 0;
      bool inside = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
      (inside ? red_inside : red_outside) += red;
    }
  EXPECT_EQ(red_inside, side * side);
  EXPECT_EQ(red_outside, 0u);
  EXPECT_FALSE(fs::exists(out + "/diff-frame-000022.png"));

  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, golden, "--update", "--out=" + out}, &output), 0) << output;
  EXPECT_EQ(RunGolden({ZERBO_SOURCE_DIR "/game", kRecording, golden, "--out=" + out}, &output), 0) << output;
  Picture updated, original;
  ASSERT_TRUE(ReadPicture(changed, &updated));
  ASSERT_TRUE(ReadPicture(kGolden + "/frame-000074.png", &original));
  EXPECT_TRUE(updated.rgba == original.rgba);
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
