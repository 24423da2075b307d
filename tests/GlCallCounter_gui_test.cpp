// The GL call counter on a real context (needs DISPLAY): counts by function, draws (a display-list call counts
// each list it runs), calls through pointers libepoxy has not resolved yet, and nothing once stopped.
#include "Vell/GlCallCounter.h"

#include <gtest/gtest.h>

#include "GlTestWindow.h"

namespace {

class GlCallCounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Create(32, 32);
    GlCallCounter::Reset();
  }
  void TearDown() override { GlCallCounter::Stop(); }
  GlTestWindow window;
};

TEST_F(GlCallCounterTest, CountsEachFunctionAndTheDraws) {
  GLuint lists = glGenLists(3);
  for (int i = 0; i < 3; i++) {
    glNewList(lists + i, GL_COMPILE);
    glEnd();
    glEndList();
  }
  static const GLubyte offsets[3] = {0, 1, 2};

  GlCallCounter::Start();
  EXPECT_TRUE(GlCallCounter::IsCounting());
  glEnable(GL_BLEND);
  glDisable(GL_BLEND);
  glEnable(GL_BLEND);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(1, 0);
  glVertex2i(1, 1);
  glVertex2i(0, 1);
  glEnd();
  glListBase(lists);
  glCallLists(3, GL_UNSIGNED_BYTE, offsets);
  // Probably never called before in this process: libepoxy resolves it now, and it is still counted after.
  glLineStipple(2, 0x0F0F);
  glLineStipple(3, 0x00FF);
  GLint repeat = 0;
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
  GlCallCounter::Stop();
  EXPECT_FALSE(GlCallCounter::IsCounting());

  EXPECT_EQ(repeat, 3) << "the wrapped calls reach GL";
  EXPECT_EQ(GlCallCounter::Get("glEnable"), 2u);
  EXPECT_EQ(GlCallCounter::Get("glVertex2i"), 4u);
  EXPECT_EQ(GlCallCounter::Get("glLineStipple"), 2u);
  EXPECT_EQ(GlCallCounter::Get("glNoSuchFunction"), 0u);
  EXPECT_EQ(GlCallCounter::GetTotal(), 14u) << GlCallCounter::Describe();
  EXPECT_EQ(GlCallCounter::GetDraws(), 1u + 3u);  // the glBegin, and the three lists
  ASSERT_FALSE(GlCallCounter::GetCalled().empty());
  EXPECT_STREQ(GlCallCounter::GetCalled()[0].name, "glVertex2i");

  // Stopped: GL still works and nothing more is counted; Reset clears the counts.
  glEnable(GL_BLEND);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GlCallCounter::GetTotal(), 14u);
  GlCallCounter::Reset();
  EXPECT_EQ(GlCallCounter::GetTotal(), 0u);
  EXPECT_EQ(GlCallCounter::GetDraws(), 0u);
  EXPECT_TRUE(GlCallCounter::GetCalled().empty());
  glDeleteLists(lists, 3);
}

}  // namespace
