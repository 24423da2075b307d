// GlTestWindow: a hidden SDL2 window with a compatibility GL context, without the library's window object, for
// tests that draw with GL directly and read the pixels back. By default the context is set up the way the game
// window sets up its own (default state, the 2-D pixel projection, GlInitAll and GlShutdownAll); the tests of
// the script GL binding ask for bare GL defaults instead. Needs an X display (Xvfb in CI; Mesa renders in
// software).
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Vell/OpenGl.h"
#include "Vell/VellWindow.h"
#include "support/ReadBack.h"

namespace test_support {

struct GlWindowOptions {
  int depth_bits = -1, stencil_bits = -1, alpha_bits = -1;  // -1: SDL's defaults
  int major_version = 0, minor_version = 0;                 // 0: any version
  // The game window's default GL state and the library's GL registries (SetWindowGlDefaults, GlInitAll): off
  // for tests of GL's own defaults.
  bool library_state = true;
  // SDL's video is shut down again with the window object; off, it stays up for the process (the binding's
  // tests saw it fail to come back after SDL_Quit once).
  bool quit_video = true;
};

}  // namespace test_support

class GlTestWindow {
 public:
  GlTestWindow() = default;
  ~GlTestWindow() {
    Destroy();
    if (video_started_ && options_.quit_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;

  // Opens the window; a failure is reported through gtest with SDL's message.
  void Create(int width, int height, const test_support::GlWindowOptions& options = {}) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display: set DISPLAY (e.g. Xvfb :99 &)";
    options_ = options;
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (!video_started_) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
      video_started_ = true;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (options.major_version) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, options.major_version);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.minor_version);
    }
    if (options.depth_bits >= 0) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.depth_bits);
    if (options.stencil_bits >= 0) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, options.stencil_bits);
    if (options.alpha_bits >= 0) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, options.alpha_bits);
    window_ = SDL_CreateWindow("gl test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window_, context_), 0) << SDL_GetError();
    width_ = width;
    height_ = height;
    if (options.library_state) {
      SetWindowGlDefaults(width_, height_);  // the state the game window gives every new context
      GlInitAll();
      BeginFrame();
    } else {
      glViewport(0, 0, width, height);
    }
  }

  void Destroy() {
    if (!window_) return;
    if (options_.library_state) GlShutdownAll();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    context_ = nullptr;
  }

  void Recreate() {
    int width = width_, height = height_;
    Destroy();
    Create(width, height, options_);
  }

  // Clears to opaque black and sets the window's 2-D projection: pixel (0, 0) at the top-left, y down.
  void BeginFrame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(-1, 1, -1);
    glScalef(2.0f / width_, -2.0f / height_, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // Reads the back buffer, top row first.
  void ReadBack() { read_ = test_support::ReadBack(width_, height_); }

  // A channel of the last read-back, 0 red to 3 alpha.
  int At(int x, int y, int channel = 0) const { return read_.Channel(x, y, channel); }
  bool Lit(int x, int y) const { return read_.Lit(x, y); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  SDL_Window* sdl_window() const { return window_; }
  SDL_GLContext context() const { return context_; }

 private:
  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_ = 0, height_ = 0;
  test_support::GlWindowOptions options_;
  test_support::ReadBack read_;
};
