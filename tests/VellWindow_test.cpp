// The window object without a display: the size fitting table and what a closed window does.
#include "Vell/VellWindow.h"

#include <gtest/gtest.h>

#include "TestFrames.h"
#include "Vell/VellFrameBase.h"

namespace {

// min_aspect_ratio and min_inverse_aspect_ratio both at 4:3 leave that one ratio allowed. The
// expected sizes keep the area and round each side on its own: 1000 x 900 has area 900000, and
// sqrt(900000 x 4/3) ≈ 1095.4 gives 1095, while sqrt(900000 x 3/4) ≈ 821.6 gives 822.
TEST(ChooseValidSize, KeepsTheAreaAtAnAllowedAspectRatio) {
  WindowSettings locked;  // the engine's: the aspect ratio of 1024 x 768
  locked.min_aspect_ratio = 1024.0f / 768;
  locked.min_inverse_aspect_ratio = 768.0f / 1024;
  WindowSettings defaults;
  WindowSettings large_minimum;
  large_minimum.min_width = 300;
  large_minimum.min_height = 200;
  struct Case {
    const char* what;
    // A reference is enough, because every case lives only inside this test beside the three
    // settings objects it names.
    const WindowSettings& settings;
    int width, height;
    int expected_width, expected_height;
  } cases[] = {
      {"engine size unchanged", locked, 1024, 768, 1024, 768},
      {"user resize snaps to 4:3 of the same area", locked, 1000, 900, 1095, 822},
      {"too wide for 4:3", locked, 1600, 600, 1131, 849},
      {"below the minimum", defaults, 50, 50, 128, 128},
      {"allowed ratio untouched", defaults, 1000, 768, 1000, 768},
      {"narrowest allowed is 0.4", defaults, 100, 1000, 226, 566},  // 128 x 1000 in area
      {"widest allowed is 1 / 0.225", defaults, 4000, 100, 1508, 339},
      {"minimums raised before the area", large_minimum, 10, 1000, 346, 866},
      {"zero height: widest ratio, minimum height", defaults, 500, 0, 569, 128},
  };
  for (const Case& c : cases) {
    // ChooseValidSize writes its result through the pointers, so copies are passed and the case's
    // inputs stay as they were.
    int width = c.width, height = c.height;
    ChooseValidSize(c.settings, &width, &height);
    EXPECT_EQ(width, c.expected_width) << c.what;
    EXPECT_EQ(height, c.expected_height) << c.what;
  }
}

TEST(VellWindow, AClosedWindowKeepsItsStateAndDrawsNothing) {
  VellWindow window;
  EXPECT_FALSE(window.IsCreated());
  // With no window open, a step does nothing and returns 0 whatever time has passed.
  EXPECT_EQ(window.Think(16), 0);
  window.SetTitle("Ovrel Tamsk");
  EXPECT_EQ(window.GetTitle(), "Ovrel Tamsk");
  window.SetVSync(true);
  EXPECT_TRUE(window.IsVSyncRequested());
  window.Destroy();  // nothing to close

  test_frames::Box* box = new test_frames::Box(10, 10);
  // After the frame come relative x and y, horizontal and vertical justification, and depth. The
  // window takes the frame, as its destruction by RemoveFrame below shows.
  ListId id = window.AddFrame(box, 0.25f, 0.5f, 0.5f, 1, 3);
  EXPECT_EQ(window.GetFrame(id), box);
  EXPECT_EQ(box->GetWindow(), &window);
  window.MoveFrame(id, 0.75f, 0.25f);
  window.SetFrameJustify(id, 0, 0.5f);
  window.SetFrameDepth(id, 7);
  EXPECT_EQ(window.GetFrameRelX(id), 0.75f);
  EXPECT_EQ(window.GetFrameRelY(id), 0.25f);
  EXPECT_EQ(window.GetFrameHorzJustify(id), 0);
  EXPECT_EQ(window.GetFrameVertJustify(id), 0.5f);
  EXPECT_EQ(window.GetFrameDepth(id), 7);
  bool gone = false;
  // Box sets this flag when it is destroyed, so gone shows whether RemoveFrame deleted the frame.
  box->destroyed = &gone;
  window.RemoveFrame(id);
  EXPECT_TRUE(gone);

  // Focus frames register while the window is closed, but nothing is in focus until it opens.
  FocusFrame* focus = new FocusFrame(new test_frames::Box(5, 5));
  window.AddFrame(focus, 0, 0, 0, 0, 0);
  // An added focus frame becomes the current focus at once.
  EXPECT_EQ(window.GetCurrentFocus(), focus);
  EXPECT_FALSE(focus->IsInFocus());
  // Clearing the frames also drops the current focus, so no pointer to a removed frame is left
  // behind.
  window.ClearFrames();
  EXPECT_EQ(window.GetCurrentFocus(), nullptr);
}

}  // namespace
