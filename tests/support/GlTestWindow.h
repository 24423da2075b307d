// GlTestWindow: a hidden SDL2 window with a compatibility GL context, set up the way the game window sets up
// its context (default state, the 2-D pixel projection, GlInitAll and GlShutdownAll), for tests that draw and
// read the pixels back. Needs an X display (Xvfb in CI; Mesa renders in software).
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "Vell/OpenGl.h"
#include "Vell/VellWindow.h"

class GlTestWindow {
 public:
  GlTestWindow() = default;
  ~GlTestWindow() {
    Destroy();
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Opens the window; a failure is reported through gtest with SDL's message.
  void Create(int width, int height) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display: set DISPLAY (e.g. Xvfb :99 &)";
    if (!sdl_started_) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
      sdl_started_ = true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("gl test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window_, context_), 0) << SDL_GetError();
    width_ = width;
    height_ = height;
    SetWindowGlDefaults(width_, height_);  // the state the game window gives every new context
    GlInitAll();
    BeginFrame();
  }

  void Destroy() {
    if (!window_) return;
    GlShutdownAll();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    context_ = nullptr;
  }

  void Recreate() {
    int width = width_, height = height_;
    Destroy();
    Create(width, height);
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

  // Reads the back buffer into RGBA rows, top row first.
  void ReadBack() {
    glFinish();
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    std::vector<uint8_t> rows(pixels_.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height_; y++)
      std::copy_n(rows.data() + size_t(height_ - 1 - y) * width_ * 4, width_ * 4,
                  pixels_.data() + size_t(y) * width_ * 4);
  }

  // A channel of the last read-back, 0 red to 3 alpha.
  int At(int x, int y, int channel = 0) const { return pixels_[(size_t(y) * width_ + x) * 4 + channel]; }
  bool Lit(int x, int y) const { return At(x, y, 0) > 0 || At(x, y, 1) > 0 || At(x, y, 2) > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};
