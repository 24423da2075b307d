// TextInWindow: the fixture for text frames in a real window (needs DISPLAY). The window's height sets the pixel
// size of text; the fixture loads DejaVu Sans, builds the default frame style from it, and reads the back buffer.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameText.h"
#include "Vell/VellWindow.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr float kSize = 0.05f;  // 24 pixels in a 480-pixel window
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < 0; }
};

class TextInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display (DISPLAY)";
    SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, false);
    clock_.now_ms = 1000;
    OsSetTestHooks(&clock_);
    System::Init();
    ASSERT_TRUE(GetWindow()->Create(kWidth, kHeight, false, WindowSettings()));
    ASSERT_EQ(GetWindow()->GetHeight(), kHeight);
    font_ = Font::Load(InputStream(kDejaVu));
    ASSERT_NE(font_, nullptr);
    InitDefaultFrameStyle(font_);
    white_ = TextStyle(Color(1, 1, 1, 1), kSize, font_, 0);
  }
  void TearDown() override {
    System::ShutDown();  // deletes the window's frames, which give their renderers back
    EXPECT_EQ(font_ ? font_->GetRendererCount() : 0, 0);
    delete font_;
    OsSetTestHooks(nullptr);
  }

  // Clears to black and sets the window's pixel projection.
  void BeginFrame() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(-1, 1, -1);
    glScalef(2.0f / kWidth, -2.0f / kHeight, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // The back buffer as RGB rows, top row first.
  void ReadBack() {
    glFinish();
    std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    pixels_.resize(bytes.size());
    for (int y = 0; y < kHeight; y++)
      std::copy_n(&bytes[size_t(kHeight - 1 - y) * kWidth * 3], kWidth * 3, &pixels_[size_t(y) * kWidth * 3]);
  }
  int At(int x, int y, int channel) const { return pixels_[(size_t(y) * kWidth + x) * 3 + channel]; }
  bool Lit(int x, int y) const { return At(x, y, 0) + At(x, y, 1) + At(x, y, 2) > 0; }
  // The lit pixels within the columns x1 to x2 of the whole height.
  Box Ink(int x1 = 0, int x2 = kWidth - 1) const {
    Box box;
    for (int y = 0; y < kHeight; y++)
      for (int x = x1; x <= x2; x++)
        if (Lit(x, y)) {
          box.x1 = std::min(box.x1, x);
          box.y1 = std::min(box.y1, y);
          box.x2 = std::max(box.x2, x);
          box.y2 = std::max(box.y2, y);
        }
    return box;
  }

  // Each row's runs as text.
  static std::vector<std::vector<std::string>> Runs(const FancyTextFrame& frame) {
    std::vector<std::vector<std::string>> rows;
    for (size_t r = 0; r < frame.GetRows().size(); r++) {
      rows.emplace_back();
      for (size_t i = 0; i < frame.GetRows()[r].size(); i++) rows.back().push_back(frame.GetRun(r, i)->GetText());
    }
    return rows;
  }
  TextRenderer* Renderer(float size = kSize, int flags = 0) { return font_->AddRef(GetTextPixelSize(size), flags); }

  OsTestHooks clock_;
  Font* font_ = nullptr;
  TextStyle white_;
  std::vector<unsigned char> pixels_;
};

}  // namespace
