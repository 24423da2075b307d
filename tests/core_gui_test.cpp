// The GL holder classes on a real GL context (SDL2 window under the X display): generation, deferred deletion
// in queue order, the holders' script interface and the script layer's checkerboard.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/GlTestWindow.h"
#include "support/ReadBack.h"
#include "Vell/Base.h"
#include "core.h"
#include "LuaRun.h"

namespace {

// The checkerboard test works from these sizes: the board centre 512,384 is half of each, and a
// square's side is 1024 / 20 = 51.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Collects every line the engine logs. It is cleared in each SetUp, so the first test can expect
// exactly one line, the texture's.
std::vector<std::string> gLines;

class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    LogToFunction([](const std::string& line) { gLines.push_back(line); }, false);
  }
};
// gtest takes ownership of the environment and runs its SetUp once, before any test.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// ---- Recording the deletion calls ------------------------------------------------------------------------------

// Every GL delete call as (kind, name), in call order. The recorders sit in front of libepoxy's resolved
// entry points, so the real deletion still happens.
std::vector<std::pair<std::string, GLuint>> gDeleted;

// These hold the resolved entry points that InstallRecorders swapped out. Each recorder calls its
// saved pointer after noting the call.
PFNGLDELETELISTSPROC gRealDeleteLists;
PFNGLDELETESHADERPROC gRealDeleteShader;
PFNGLDELETEPROGRAMPROC gRealDeleteProgram;
PFNGLDELETEFRAMEBUFFERSPROC gRealDeleteFramebuffers;
PFNGLDELETERENDERBUFFERSPROC gRealDeleteRenderbuffers;
PFNGLDELETETEXTURESPROC gRealDeleteTextures;

// A range expands to one entry per name, so deleting list 7 with range 2 records 7 and 8.
void RecordDeleteLists(GLuint list, GLsizei range) {
  for (GLsizei i = 0; i < range; ++i) gDeleted.emplace_back("list", list + i);
  gRealDeleteLists(list, range);
}
void RecordDeleteShader(GLuint name) {
  gDeleted.emplace_back("shader", name);
  gRealDeleteShader(name);
}
void RecordDeleteProgram(GLuint name) {
  gDeleted.emplace_back("program", name);
  gRealDeleteProgram(name);
}
// Array deletes record one entry per name, in array order.
void RecordDeleteFramebuffers(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) gDeleted.emplace_back("framebuffer", names[i]);
  gRealDeleteFramebuffers(n, names);
}
void RecordDeleteRenderbuffers(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) gDeleted.emplace_back("renderbuffer", names[i]);
  gRealDeleteRenderbuffers(n, names);
}
void RecordDeleteTextures(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) gDeleted.emplace_back("texture", names[i]);
  gRealDeleteTextures(n, names);
}

// The static flag keeps the swap to once per process. A second swap would save the recorders
// themselves as the real functions, and every delete would then recurse without end.
void InstallRecorders() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The first call through each pointer makes libepoxy resolve it; deleting nothing is harmless.
  glDeleteLists(0, 0);
  glDeleteShader(0);
  glDeleteProgram(0);
  glDeleteFramebuffers(0, nullptr);
  glDeleteRenderbuffers(0, nullptr);
  glDeleteTextures(0, nullptr);
  // This must come after the dummy calls, so that what is saved is the entry point those calls
  // resolved.
  gRealDeleteLists = std::exchange(epoxy_glDeleteLists, &RecordDeleteLists);
  gRealDeleteShader = std::exchange(epoxy_glDeleteShader, &RecordDeleteShader);
  gRealDeleteProgram = std::exchange(epoxy_glDeleteProgram, &RecordDeleteProgram);
  gRealDeleteFramebuffers = std::exchange(epoxy_glDeleteFramebuffers, &RecordDeleteFramebuffers);
  gRealDeleteRenderbuffers = std::exchange(epoxy_glDeleteRenderbuffers, &RecordDeleteRenderbuffers);
  gRealDeleteTextures = std::exchange(epoxy_glDeleteTextures, &RecordDeleteTextures);
}

// ---- Fixture: a window with a GL context, and a Lua state with the core classes ----------------------------------

class GlHolders : public ::testing::Test {
 protected:
  // Creates the window first, because the GL context it provides is needed by InstallRecorders and
  // by the holders. On a fatal failure, L stays null, and TearDown's check skips lua_close. Both
  // logs are cleared last, so that only what the test body does is counted.
  void SetUp() override {
    window_.Create(kWidth, kHeight);
    if (HasFatalFailure()) return;
    InstallRecorders();
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterCoreApi(L);
    gLines.clear();
    gDeleted.clear();
  }
  // Closes the state before flushing, so that every holder still alive is queued and then deleted
  // while window_, a member destroyed after TearDown, still holds the GL context.
  void TearDown() override {
    if (L) lua_close(L);
    FlushDeletionQueues();
  }

  // The chunk name "=test" makes error messages start with "test:1:", which is the prefix the
  // argument-error cases expect.
  std::string Run(const std::string& code) { return lua_test::Run(L, code, "=test"); }
  // std::stoul throws if the chunk returns text such as an error message, so a failed chunk fails
  // the test.
  GLuint Number(const std::string& code) { return GLuint(std::stoul(Run(code))); }

  GlTestWindow window_;
  lua_State* L = nullptr;
};

// Both the log and the queue are checked for the same name. The log line must contain "] zerbo
// texid <name>" followed by a newline.
TEST_F(GlHolders, TextureNameIsLoggedAndDeletedOnlyAtTheFlush) {
  GLuint name = Number("tex = GlTexture() return tex:get()");
  EXPECT_NE(name, 0u);
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_NE(gLines[0].find("] zerbo texid " + std::to_string(name) + "\n"), std::string::npos);

  // Bound once, so GL knows it as a texture; collecting the holder only queues the name.
  glBindTexture(GL_TEXTURE_2D, name);
  glBindTexture(GL_TEXTURE_2D, 0);
  Run("tex = nil collectgarbage() collectgarbage() return 0");
  EXPECT_TRUE(gDeleted.empty());
  EXPECT_EQ(GetDeletionQueues().textures, std::vector<unsigned>{name});
  EXPECT_TRUE(glIsTexture(name));

  FlushDeletionQueues();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(gDeleted, (std::vector<std::pair<std::string, GLuint>>{{"texture", name}}));
  EXPECT_TRUE(GetDeletionQueues().textures.empty());
}

// Six kinds, two of each, make the twelve deletions counted at the end.
TEST_F(GlHolders, OneFrameOfCollectionsIsDeletedInQueueOrder) {
  // Two of each kind, created in an order unlike the flush order.
  Run("held = {} for i = 1, 2 do for _, make in ipairs{"
      "  GlTexture, GlRenderbuffer, GlFramebuffer, GlProgram, GlListID,"
      "  function() return GlShader(i == 1 and 'VERTEX_SHADER' or 'FRAGMENT_SHADER') end} do"
      "  held[#held + 1] = make() end end return 0");
  // The first chunk returns the first holder whose metatable __index is the class table, and the
  // second chunk returns the second. The pair therefore comes back in creation order.
  auto names = [&](const char* cls) {
    return std::vector<GLuint>{Number(Format("for _, h in ipairs(held) do if getmetatable(h).__index == %s then "
                                             "return h:get() end end",
                                             cls)),
                               Number(Format("local first = true for _, h in ipairs(held) do "
                                             "if getmetatable(h).__index == %s then "
                                             "if not first then return h:get() end first = false end end",
                                             cls))};
  };
  // This is the flush order the test checks: lists, shaders, programs, framebuffers,
  // renderbuffers, textures.
  std::vector<std::pair<const char*, const char*>> order = {{"list", "GlListID"},
                                                            {"shader", "GlShader"},
                                                            {"program", "GlProgram"},
                                                            {"framebuffer", "GlFramebuffer"},
                                                            {"renderbuffer", "GlRenderbuffer"},
                                                            {"texture", "GlTexture"}};
  std::vector<std::pair<std::string, GLuint>> expected;
  for (auto [kind, cls] : order)
    for (GLuint name : names(cls)) expected.emplace_back(kind, name);

  // The collector frees them in its own order; the flush deletes kind by kind, each kind oldest first.
  Run("for i = #held, 1, -1 do held[i] = nil end collectgarbage() collectgarbage() return 0");
  EXPECT_TRUE(gDeleted.empty());
  FlushDeletionQueues();
  std::vector<std::string> kinds;
  for (auto& [kind, name] : gDeleted) kinds.push_back(kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"list", "list", "shader", "shader", "program", "program", "framebuffer",
                                             "framebuffer", "renderbuffer", "renderbuffer", "texture", "texture"}));
  // Within a kind the collector's order decides; compare as sets per kind.
  for (size_t i = 0; i < expected.size(); i += 2) {
    auto a = std::minmax(gDeleted[i].second, gDeleted[i + 1].second);
    auto b = std::minmax(expected[i].second, expected[i + 1].second);
    EXPECT_EQ(a, b) << expected[i].first;
  }
  // expected[2] and expected[4] are the first shader and first program. This checks GL's own
  // state, not just the recorded calls.
  EXPECT_FALSE(glIsShader(expected[2].second));
  EXPECT_FALSE(glIsProgram(expected[4].second));
  FlushDeletionQueues();  // empty queues delete nothing more
  EXPECT_EQ(gDeleted.size(), 12u);
}

// lua_close finalizes the three holders, queuing one name each. L is set to null so TearDown does
// not close the state twice.
TEST_F(GlHolders, ClosingTheStateQueuesEveryHolder) {
  Run("a, b, c = GlProgram(), GlShader('FRAGMENT_SHADER'), GlListID() return 0");
  lua_close(L);
  L = nullptr;
  const DeletionQueues& q = GetDeletionQueues();
  EXPECT_EQ(q.programs.size() + q.shaders.size() + q.lists.size(), 3u);
  EXPECT_TRUE(gDeleted.empty());
  FlushDeletionQueues();
  EXPECT_EQ(gDeleted.size(), 3u);
}

TEST_F(GlHolders, BadArgumentsRaiseLuaErrors) {
  // The candidate list is appended to this prefix, for example "GlShader(string)".
  const std::string no_match = "error: test:1: No matching overload found, candidates:\n";
  struct Case {
    const char* code;
    std::string expected;
  } cases[] = {
      {"local s = GlShader('GEOMETRY_SHADER') return s",
       "error: test:1: GlShader: unknown shader type 'GEOMETRY_SHADER' (VERTEX_SHADER or FRAGMENT_SHADER expected)"},
      {"local s = GlShader() return s", no_match + "GlShader(string)"},
      {"local s = GlShader(0x8B31) return s", no_match + "GlShader(string)"},
      {"local t = GlTexture(1) return t", no_match + "GlTexture()"},
      {"local t = GlTexture.get(GlProgram()) return t", no_match + "int get(GlTexture&)"},
      {"local t = GlListID.get() return t", no_match + "int get(GlListID&)"},
      {"local t = GlFramebuffer():get(1) return t", no_match + "int get(GlFramebuffer&)"},
  };
  // The chunk's code is printed with any mismatch.
  for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
  // The shader that failed to construct left nothing to delete.
  Run("collectgarbage() collectgarbage() return 0");
  EXPECT_TRUE(GetDeletionQueues().shaders.empty());
}

TEST_F(GlHolders, RenderReturningTrueDrawsTheCheckerboard) {
  // The layer's render step runs in the engine's own state, started from scripts in a temporary directory.
  std::filesystem::path old_cwd = std::filesystem::current_path();
  // mkdtemp replaces the XXXXXX in place, which is why dir.data() is passed; dir then holds the
  // created path.
  std::string dir = ::testing::TempDir() + "checker_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // The script files below are written relative to this new working directory.
  std::filesystem::current_path(dir);
  std::filesystem::create_directories("zerbo");
  std::filesystem::create_directories("data");
  std::ofstream("zerbo/wrap.lua") << "function generic_wrap(f, ...) return f(...) end function wrap_init() end";
  // render() returns the global draw, which each case below sets before rendering.
  std::ofstream("data/stage.lua") << "function render() return draw end";
  // Static arrays keep argv alive and writable for InitLua.
  static char arg0[] = "ovrel";
  static char* argv[] = {arg0, nullptr};
  InitLua(1, argv);

  // The orthographic projection puts 0,0 at the top left with y growing downwards, the same
  // convention the pixel lambda uses.
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // This packs the colour as 0xRRGGBB so it compares directly with the constants below.
  auto pixel = [](int x, int y) {  // window coordinates, y downwards
    const test_support::Rgb c = test_support::ReadBack::Pixel(x, y, kHeight);
    return (c.r << 16) | (c.g << 8) | c.b;
  };
  constexpr int kBlue = 0x0000ff, kWhite = 0xffffff, kRed = 0xff0000;

  struct Case {
    const char* draw;
    bool drawn;
  } cases[] = {{"false", false}, {"1", false}, {"true", true}};
  for (const Case& c : cases) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    luaL_dostring(GetLuaState(), (std::string("draw = ") + c.draw).c_str());
    RenderScriptLayer(kWidth, kHeight);
    glFinish();
    const int side = kWidth / 20;  // 51
    // The loops sample the centre of each of the 10 by 4 squares around 512,384. For i = -5, j =
    // -2 the sample is at x 512 - 255 + 25 = 282, y 384 - 102 + 25 = 307. Since (-7) % 2 is -1 in
    // C++, not 0, that square must be red; i = 0, j = 0 must be white.
    for (int i = -5; i <= 4; ++i) {
      for (int j = -2; j <= 1; ++j) {
        int expected = !c.drawn ? kBlue : (i + j) % 2 == 0 ? kWhite : kRed;
        EXPECT_EQ(pixel(512 + i * side + side / 2, 384 + j * side + side / 2), expected)
            << c.draw << " square " << i << "," << j;
      }
    }
    // Just outside the board on every side.
    EXPECT_EQ(pixel(512 - 5 * side - 3, 384), kBlue);
    EXPECT_EQ(pixel(512 + 5 * side + 3, 384), kBlue);
    EXPECT_EQ(pixel(512, 384 - 2 * side - 3), kBlue);
    EXPECT_EQ(pixel(512, 384 + 2 * side + 3), kBlue);
  }

  // The engine state is closed before the working directory is restored and the temporary scripts
  // are removed.
  CloseLua();
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
}

}  // namespace
