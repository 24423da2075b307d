// A hidden SDL window with a compatibility-profile GL context (the shared GlTestWindow, with GL's own default
// state) and a Lua state holding the `gl` table, for the tests of the script GL binding. Needs DISPLAY (Xvfb with
// Mesa's software GL in CI).
// ZERBO_TEST_JIT runs the same tests with LuaJIT's compiler in another state (tests/CMakeLists.txt registers
// each program three times): "eager" compiles a function from its second call and a loop from its first
// iteration, so the calls of every test run compiled; "off" runs everything in the interpreter; unset keeps
// LuaJIT's own thresholds, as a game has them.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LuaGL_common.h"
#include "Vell/OpenGl.h"
#include "support/GlTestWindow.h"

class LuaGlFixture : public ::testing::Test {
 public:  // also used outside a test body, in death-test children
  static constexpr int kSize = 64;

  void SetUp() override {
    test_support::GlWindowOptions options;
    options.major_version = 2;
    options.minor_version = 1;
    options.depth_bits = 24;
    options.stencil_bits = 8;
    options.alpha_bits = 8;
    options.library_state = false;  // the binding's tests see GL's own defaults
    options.quit_video = false;
    gl_window_.Create(kSize, kSize, options);
    ASSERT_FALSE(HasFatalFailure());
    window_ = gl_window_.sdl_window();
    context_ = gl_window_.context();
    InstallGlStats();  // as in the game: the binding bounds some ranges by what the statistics saw
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterGl(L);
    RegisterGlExt(L);
    SetJitMode(L);
    glViewport(0, 0, kSize, kSize);
  }

  void TearDown() override {
    if (L) lua_close(L);
    if (context_) ForgetGlObjects();  // the context goes
    gl_window_.Destroy();
    L = nullptr;
    context_ = nullptr;
    window_ = nullptr;
  }

  // Runs a chunk; returns "" on success, else the error message.
  std::string Run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == 0) {
      lua_settop(L, 0);
      return "";
    }
    std::string message = lua_tostring(L, -1);
    lua_settop(L, 0);
    return message;
  }

  // Runs `return <expr>` and leaves its results on the stack.
  int Eval(const std::string& expr) {
    lua_settop(L, 0);
    EXPECT_EQ(luaL_dostring(L, ("return " + expr).c_str()), 0) << lua_tostring(L, -1);
    return lua_gettop(L);
  }

  static void SetJitMode(lua_State* L) {
    const char* mode = std::getenv("ZERBO_TEST_JIT");
    if (!mode || !*mode) return;
    const std::string code = std::string(mode) == "eager" ? "jit.opt.start('hotloop=1', 'hotexit=1')"
                             : std::string(mode) == "off" ? "jit.off()"
                                                          : "error('ZERBO_TEST_JIT: eager, off or unset')";
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
  }

  static void ClearGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
  }

  lua_State* L = nullptr;
  GlTestWindow gl_window_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
