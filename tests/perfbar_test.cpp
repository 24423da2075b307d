// The performance bar without a window: nested scopes become spans with their depths, colours and times; the
// geometry of the bars from given spans; the reset that happens whether or not the bar draws; the script
// interface (Perfbar_Init, Destroy, Perfbar_Set); and the fatal checks on scopes ended out of order or left open.
#include "perfbar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "Vell/Base.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "host_test_support.h"


namespace {

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new host_test::EngineLoggingEnvironment);

// The system object gives the clock, steered by the library's test clock (time moves only through OsSleep);
// every test starts from an empty span list.
class PerfbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.now_ms = 1000;
    OsSetTestHooks(&clock_);
    System::Init();
    ResetPerfbar();
    SetPerfbarEnabled(false);
  }
  void TearDown() override {
    System::ShutDown();
    OsSetTestHooks(nullptr);
  }
  OsTestHooks clock_;
};

TEST_F(PerfbarTest, NestedScopesBecomeSpansInTheOrderTheyEnd) {
  const int64_t origin = GetPerfFrameOrigin();
  {
    PerfScope outer(0, 0, 0.5f);
    OsSleep(1);
    {
      PerfScope middle(0, 0.5f, 0);
      EXPECT_EQ(GetNumOpenPerfScopes(), 2);
      OsSleep(1);
      {
        PerfScope inner(0.5f, 0, 0);
        OsSleep(3);
      }
      OsSleep(1);
    }
    PerfScope sibling(1, 1, 0);
    OsSleep(2);
  }
  EXPECT_EQ(GetNumOpenPerfScopes(), 0);

  const std::vector<PerfSpan>& spans = GetPerfSpans();
  ASSERT_EQ(spans.size(), 4u);
  struct Expected {
    int64_t start_ms, end_ms;
    int depth;
    float r, g, b;
  } expected[] = {
      {2, 5, 2, 0.5f, 0, 0},   // inner
      {1, 6, 1, 0, 0.5f, 0},   // middle
      {6, 8, 1, 1, 1, 0},      // sibling of middle
      {0, 8, 0, 0, 0, 0.5f},   // outer
  };
  for (size_t i = 0; i < spans.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spans[i].start - origin, expected[i].start_ms * 1000);
    EXPECT_EQ(spans[i].end - origin, expected[i].end_ms * 1000);
    EXPECT_EQ(spans[i].depth, expected[i].depth);
    EXPECT_EQ(spans[i].r, expected[i].r);
    EXPECT_EQ(spans[i].g, expected[i].g);
    EXPECT_EQ(spans[i].b, expected[i].b);
  }

  // Columns: depth 0 at the right edge, each deeper scope one hundredth further left.
  std::vector<PerfQuad> quads = BuildPerfbarQuads(spans, origin);
  ASSERT_EQ(quads.size(), 5u);
  const float right_edges[] = {0.97f, 0.98f, 0.98f, 0.99f};
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_FLOAT_EQ(quads[i].x2, right_edges[i]) << i;
    EXPECT_FLOAT_EQ(quads[i].x1, right_edges[i] - 0.009f) << i;
  }
  EXPECT_FLOAT_EQ(quads[4].x1, 0.96f);  // the budget mark spans all three columns
}

TEST_F(PerfbarTest, SpansLandInOneColumnPerDepthWithTheBudgetMarkBesideThem) {
  // Times relative to an origin far from zero: the geometry only depends on the difference.
  const int64_t origin = 5'000'000'000;
  std::vector<PerfSpan> spans = {
      {origin + 1000, origin + 3000, 0, 1, 0, 1},
      {origin + 0, origin + 16667, 1, 0, 0, 0},
      {origin + 17000, origin + 25000, 0, 0, 1, 0},  // runs past the bottom edge
  };
  std::vector<PerfQuad> quads = BuildPerfbarQuads(spans, origin);
  ASSERT_EQ(quads.size(), 4u);

  struct Expected {
    float x1, y1, x2, y2, r, g, b;
  } expected[] = {
      {0.971f, 1000 * 5.142857e-05f, 0.98f, 3000 * 5.142857e-05f, 0, 1, 0},
      {0.981f, 0, 0.99f, 16667 * 5.142857e-05f, 1, 0, 0},
      {0.981f, 17000 * 5.142857e-05f, 0.99f, 25000 * 5.142857e-05f, 0, 0, 1},
      {0.97f, 0.85714287f, 1, 0.86614287f, 1, 1, 1},  // two columns
  };
  for (size_t i = 0; i < quads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(quads[i].x1, expected[i].x1);
    EXPECT_FLOAT_EQ(quads[i].x2, expected[i].x2);
    EXPECT_FLOAT_EQ(quads[i].y1, expected[i].y1);
    EXPECT_FLOAT_EQ(quads[i].y2, expected[i].y2);
    EXPECT_EQ(quads[i].r, expected[i].r);
    EXPECT_EQ(quads[i].g, expected[i].g);
    EXPECT_EQ(quads[i].b, expected[i].b);
  }
  EXPECT_NEAR(quads[1].y2, 6.0f / 7, 1e-4);  // one 60 fps frame reaches the budget mark
  EXPECT_GT(quads[2].y2, 1.0f);
}

TEST_F(PerfbarTest, WithoutSpansOnlyTheBudgetMarkIsDrawn) {
  std::vector<PerfQuad> quads = BuildPerfbarQuads({}, 0);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_FLOAT_EQ(quads[0].x1, 0.99f);
  EXPECT_FLOAT_EQ(quads[0].x2, 1.0f);
}

TEST_F(PerfbarTest, TheBarResetsEveryFrameEvenWhenItDoesNotDraw) {
  { PerfScope scope(1, 0, 0); }
  ASSERT_EQ(GetPerfSpans().size(), 1u);
  int64_t before = GetPerfFrameOrigin();
  OsSleep(2);
  Perfbar bar;
  bar.Render();  // drawing is off: no GL is touched
  EXPECT_TRUE(GetPerfSpans().empty());
  EXPECT_EQ(GetPerfFrameOrigin() - before, 2000);
}

// ---- Script interface -----------------------------------------------------------------------------------------

class PerfbarScriptTest : public PerfbarTest {
 protected:
  void SetUp() override {
    PerfbarTest::SetUp();
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    RegisterPerfbarApi(L_);
  }
  void TearDown() override {
    lua_close(L_);
    PerfbarTest::TearDown();
  }
  // Runs a chunk; returns "" or the error message.
  std::string Run(const std::string& code) {
    if (luaL_dostring(L_, code.c_str()) == 0) return "";
    std::string message = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return message;
  }
  lua_State* L_ = nullptr;
};

TEST_F(PerfbarScriptTest, ScriptScopesNestAndDestroyClosesOnce) {
  EXPECT_EQ(Run("outer = Perfbar_Init(0.25, 0.5, 0.75) inner = Perfbar_Init(1, 0, 0)"), "");
  EXPECT_EQ(GetNumOpenPerfScopes(), 2);
  EXPECT_EQ(Run("inner:Destroy() inner:Destroy() outer:Destroy() outer:Destroy()"), "");
  EXPECT_EQ(GetNumOpenPerfScopes(), 0);
  ASSERT_EQ(GetPerfSpans().size(), 2u);
  EXPECT_EQ(GetPerfSpans()[0].depth, 1);
  EXPECT_EQ(GetPerfSpans()[1].depth, 0);
  EXPECT_EQ(GetPerfSpans()[1].g, 0.5f);
  // The collector frees the wrappers; the scopes are long closed.
  EXPECT_EQ(Run("outer, inner = nil, nil collectgarbage()"), "");
  EXPECT_EQ(GetPerfSpans().size(), 2u);
}

TEST_F(PerfbarScriptTest, PerfbarSetSwitchesDrawingAndArgumentsAreChecked) {
  EXPECT_FALSE(IsPerfbarEnabled());
  EXPECT_EQ(Run("Perfbar_Set(true)"), "");
  EXPECT_TRUE(IsPerfbarEnabled());
  EXPECT_EQ(Run("Perfbar_Set(false)"), "");
  EXPECT_FALSE(IsPerfbarEnabled());

  EXPECT_NE(Run("Perfbar_Set()").find("No matching overload found"), std::string::npos);
  EXPECT_NE(Run("Perfbar_Init(1, 0)").find("No matching overload found"), std::string::npos);
  EXPECT_NE(Run("Perfbar_Init('red', 0, 0)").find("No matching overload found"), std::string::npos);
  EXPECT_EQ(GetNumOpenPerfScopes(), 0);
}

// ---- Fatal checks ---------------------------------------------------------------------------------------------

using PerfbarDeathTest = PerfbarTest;

TEST_F(PerfbarDeathTest, AScopeEndedBeforeTheOneInsideItStopsTheEngine) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        std::optional<PerfScope> outer;
        outer.emplace(1, 0, 0);
        PerfScope inner(0, 1, 0);
        outer.reset();
      },
      ::testing::ExitedWithCode(1), "Error at .*perfbar.cpp:[0-9]+ - pstack.top\\(\\).first == this\n");
}

TEST_F(PerfbarDeathTest, AScopeLeftOpenStopsTheEngineWhenTheBarResetsOrDraws) {
  Perfbar bar;
  for (bool drawing : {false, true}) {
    SetPerfbarEnabled(drawing);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          PerfScope open(1, 0, 0);
          bar.Render();  // the check comes before any GL call
        },
        ::testing::ExitedWithCode(1), "Error at .*perfbar.cpp:[0-9]+ - pstack.empty\\(\\)\n")
        << "drawing " << drawing;
  }
}

TEST_F(PerfbarDeathTest, AScriptScopeClosedOutOfOrderOrLeftOpenStopsTheEngine) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        PerfBarManager a(1, 0, 0);
        PerfBarManager b(0, 1, 0);
        a.Destroy();
      },
      ::testing::ExitedWithCode(1), "pstack.top\\(\\).first == this\n");
  // Collected without Destroy: the scope stays open until the bar checks it.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  RegisterPerfbarApi(L);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        luaL_dostring(L, "Perfbar_Init(1, 0, 0) collectgarbage()");
        ResetPerfbar();
      },
      ::testing::ExitedWithCode(1), "pstack.empty\\(\\)\n");
  lua_close(L);
}

}  // namespace
