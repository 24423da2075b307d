// ReadBack: the pixels of the current GL context's back buffer, top row first, for tests that draw and look at
// what was drawn. Mesa's software swap copies the back buffer out, so after a swap it still holds the frame just
// shown (the X server's copy of the front buffer is not readable under Xvfb).
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace test_support {

// An 8-bit colour of the read-back; {-1, -1, -1} for a pixel outside it.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class ReadBack {
 public:
  ReadBack() = default;
  // Reads the lower-left width x height pixels of the back buffer (the whole window when it is that size),
  // after every GL command so far has finished.
  ReadBack(int width, int height) : width_(width), height_(height), rgba_(size_t(width) * height * 4) {
    glFinish();
    std::vector<uint8_t> rows(rgba_.size());
    GLint pack_alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
      std::copy_n(rows.data() + size_t(height - 1 - y) * row, row, rgba_.data() + size_t(y) * row);
  }

  // One pixel of a back buffer height rows high, in window coordinates (y down), without reading the rest.
  static Rgb Pixel(int x, int y, int height) {
    uint8_t rgba[4] = {};
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  int width() const { return width_; }
  int height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // A channel, 0 red to 3 alpha; -1 outside.
  int Channel(int x, int y, int channel) const {
    return Inside(x, y) ? rgba_[(size_t(y) * width_ + x) * 4 + channel] : -1;
  }
  Rgb At(int x, int y) const { return {Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2)}; }
  // Anything but black.
  bool Lit(int x, int y) const {
    const Rgb c = At(x, y);
    return c.r > 0 || c.g > 0 || c.b > 0;
  }
  // Rows top first, four bytes a pixel.
  const std::vector<uint8_t>& rgba() const { return rgba_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgba_;
};

}  // namespace test_support
