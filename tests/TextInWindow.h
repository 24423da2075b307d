// TextInWindow: the fixture for text frames in a real window (needs DISPLAY), on the shared WindowFixture with
// the library's test clock. The window's height sets the pixel size of text.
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
#include "support/WindowFixture.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr float kSize = 0.05f;  // 24 pixels in a 480-pixel window
const char* const kDejaVu = test_support::kDejaVuSans;
const char* const kDejaVuBold = test_support::kDejaVuSansBold;

struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < 0; }
};

class TextInWindow : public test_support::WindowFixture {
 protected:
  int WindowWidth() const override { return kWidth; }
  int WindowHeight() const override { return kHeight; }
  bool UsesTestClock() const override { return true; }
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    white_ = TextStyle(Color(1, 1, 1, 1), kSize, font_, 0);
  }

  // The back buffer, top row first; pixels_ holds its bytes for comparing whole pictures.
  void ReadBack() {
    read_ = Read();
    pixels_ = read_.rgba();
  }
  int At(int x, int y, int channel) const { return read_.Channel(x, y, channel); }
  bool Lit(int x, int y) const { return read_.Lit(x, y); }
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

  TextStyle white_;
  test_support::ReadBack read_;
  std::vector<unsigned char> pixels_;
};

}  // namespace
