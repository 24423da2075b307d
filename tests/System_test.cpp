// The system object without a display: frame pacing and the fps ring on a test clock, the log stamps, the
// directory listings and the icon builder of the platform layer.
#include "Vell/System.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Vell/Os.h"
#include "Vell/VellWindow.h"

namespace {

std::vector<std::string> gLines;

class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LogToFunction([](const std::string& line) { gLines.push_back(line); }, false);
  }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// A system running on a clock the test moves.
class SystemOnTestClock : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.now_ms = 1000;
    OsSetTestHooks(&clock_);
    System::Init();
  }
  void TearDown() override {
    System::ShutDown();
    OsSetTestHooks(nullptr);
  }
  OsTestHooks clock_;
};

TEST_F(SystemOnTestClock, VSyncPacesToTheRefreshPeriod) {
  clock_.refresh_rate = 60;
  GetWindow()->SetVSync(true);
  EXPECT_EQ(GetSystem()->Think(), 16);  // 1000 / 60
  EXPECT_EQ(clock_.sleeps, std::vector<int>{16});
  clock_.now_ms += 5;  // part of the frame already spent
  EXPECT_EQ(GetSystem()->Think(), 16);
  EXPECT_EQ(clock_.sleeps.back(), 11);
  clock_.now_ms += 30;  // a slow frame is not compensated later
  EXPECT_EQ(GetSystem()->Think(), 30);
  EXPECT_EQ(GetSystem()->Think(), 16);
}

TEST_F(SystemOnTestClock, RefreshRateIsReadAgainOnlyAfterASecond) {
  clock_.refresh_rate = 50;
  GetWindow()->SetVSync(true);
  EXPECT_EQ(GetSystem()->Think(), 20);
  clock_.refresh_rate = 0;  // a display that reports no rate adds no period
  int total = 20;
  while (total < 1000) total += GetSystem()->Think();
  EXPECT_EQ(GetSystem()->GetRefreshRate(), 50);
  EXPECT_EQ(GetSystem()->Think(), 0);  // countdown ran out: rate re-read as 0
  EXPECT_EQ(GetSystem()->GetRefreshRate(), 0);
  EXPECT_EQ(GetSystem()->Think(), 0);
}

TEST_F(SystemOnTestClock, WithoutVSyncThinkNeverSleeps) {
  clock_.refresh_rate = 60;
  EXPECT_EQ(GetSystem()->Think(), 0);
  clock_.now_ms += 3;
  EXPECT_EQ(GetSystem()->Think(), 3);
  EXPECT_TRUE(clock_.sleeps.empty());
  EXPECT_EQ(GetSystem()->GetFrameCount(), 2);
  EXPECT_EQ(GetSystem()->GetRefreshRate(), 0);  // not even read
}

TEST_F(SystemOnTestClock, FpsRingSamplesEvery50MsAndKeepsTheLast20) {
  GetSystem()->Think();  // first sample: no rate yet
  EXPECT_EQ(GetSystem()->GetFps(), 0);
  clock_.now_ms += 49;
  GetSystem()->Think();  // too close to the first sample
  EXPECT_EQ(GetSystem()->GetFps(), 0);
  clock_.now_ms += 1;
  GetSystem()->Think();  // 2 frames over 50 ms
  EXPECT_FLOAT_EQ(GetSystem()->GetFps(), 40);
  for (int i = 0; i < 18; ++i) {
    clock_.now_ms += 50;
    GetSystem()->Think();
  }
  // Slot 19 written, the ring is full from here; averaged from the first sample on: 20 frames in 950 ms.
  EXPECT_FLOAT_EQ(GetSystem()->GetFps(), 20 * 1000.0f / 950);
  for (int i = 0; i < 19; ++i) {
    clock_.now_ms += 100;
    GetSystem()->Think();
  }
  // Only the 20 newest samples count: 19 intervals of one frame and 100 ms.
  EXPECT_FLOAT_EQ(GetSystem()->GetFps(), 10);
}

TEST(System, ShutDownTwiceAndLogStamps) {
  OsTestHooks clock;
  clock.now_ms = 5000;
  OsSetTestHooks(&clock);
  SetLogFormatter(SystemLogFormatter, false);
  gLines.clear();
  LOGF("before");
  System::Init();
  clock.now_ms += 1500;
  GetSystem()->Think();
  int line = __LINE__ + 1;
  LOGF("during");
  System::ShutDown();
  System::ShutDown();
  EXPECT_EQ(GetSystem(), nullptr);
  EXPECT_EQ(GetWindow(), nullptr);
  LOGF("after");
  OsSetTestHooks(nullptr);
  // The library's own lines (the sound device's) aside.
  std::vector<std::string> lines;
  for (const std::string& l : gLines)
    if (l.find("System_test.cpp") != std::string::npos) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 30), "[(sys uninit)  System_test.cpp");
  EXPECT_EQ(lines[1], Format("[  1f   1.500s System_test.cpp:%4d] during\n", line));
  EXPECT_EQ(lines[2].substr(0, 14), "[(sys uninit) ");
}

// A scratch directory of its own per test.
std::string MakeTempDir() {
  std::string pattern = ::testing::TempDir() + "system_test_XXXXXX";
  char* dir = mkdtemp(pattern.data());
  EXPECT_NE(dir, nullptr);
  return pattern;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(System, ListFilesAndSubdirectories) {
  std::string dir = MakeTempDir();
  for (const char* name : {"a.png", "b.PNG", "c.jpg", ".hidden.png", "png", "xpng", "d.tar.png"})
    std::ofstream(dir + "/" + name) << "x";
  mkdir((dir + "/sub").c_str(), 0700);
  mkdir((dir + "/.git").c_str(), 0700);
  mkdir((dir + "/sub.png").c_str(), 0700);
  System::Init();
  System* system = GetSystem();
  EXPECT_EQ(Sorted(system->ListFiles(dir, {})),
            (std::vector<std::string>{"a.png", "b.PNG", "c.jpg", "d.tar.png", "png", "xpng"}));
  // The name must be longer than the extension with a dot just before it; case counts.
  EXPECT_EQ(Sorted(system->ListFiles(dir + "/", {"png", "jpg"})),
            (std::vector<std::string>{"a.png", "c.jpg", "d.tar.png"}));
  EXPECT_EQ(Sorted(system->ListSubdirectories(dir)), (std::vector<std::string>{"..", "sub", "sub.png"}));
  EXPECT_EQ(system->ListSubdirectories(dir + "/sub"), std::vector<std::string>{".."});
  EXPECT_TRUE(system->ListFiles(dir + "/missing", {}).empty());
  EXPECT_TRUE(system->ListSubdirectories(dir + "/a.png").empty());
  System::ShutDown();
}

TEST(Os, IconIsScaledTo32By32AndTransparentWhereAlphaIsZero) {
  // 16 x 16: left half opaque red, right half fully transparent green.
  std::vector<uint8_t> pixels(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &pixels[4 * (y * 16 + x)];
      if (x < 8) {
        p[0] = 255, p[3] = 255;
      } else {
        p[1] = 255, p[3] = 0;
      }
    }
  std::vector<uint8_t> icon = OsBuildIcon(OsIconPixels{16, 16, pixels.data()});
  ASSERT_EQ(icon.size(), 32u * 32 * 4);
  auto at = [&](int x, int y) { return std::vector<uint8_t>(&icon[4 * (y * 32 + x)], &icon[4 * (y * 32 + x)] + 4); };
  EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(at(15, 31), (std::vector<uint8_t>{255, 0, 0, 255}));  // replicated pixel
  EXPECT_EQ(at(16, 0), (std::vector<uint8_t>{0, 0, 0, 0}));       // transparent becomes black
  EXPECT_EQ(at(31, 31), (std::vector<uint8_t>{0, 0, 0, 0}));
  // An empty image gives a blank icon rather than a read out of bounds.
  EXPECT_EQ(OsBuildIcon(OsIconPixels{0, 0, nullptr}), std::vector<uint8_t>(32 * 32 * 4, 0));
}

}  // namespace
