// Image: a decoded picture in 8-bit channels, padded to power-of-two sides so it can go to GL as it is.
// Loaders sniff PNG, JPEG, BMP, GIF and TGA by content; every loader returns a new image the caller owns,
// or null when the input is unreadable, unrecognised or malformed.
#pragma once

#include <string>
#include <vector>

#include "Vell/Color.h"
#include "Vell/Stream.h"

// The smallest power of two that is at least n and at least 4.
int NextPow2(int n);

class Image {
 public:
  // A blank image, zero everywhere.
  Image(int width, int height, int bpp);
  // For a decoder that writes every pixel of the picture before anything reads it: only the border beyond the
  // picture is zeroed, which saves a pass over a large picture. The result is that of the blank image once the
  // picture is written; call RepeatEdges after.
  struct Unfilled {};
  Image(int width, int height, int bpp, Unfilled);
  // Copies tightly packed rows (top row first) and repeats the last column and row into the border.
  Image(const unsigned char* pixels, int width, int height, int bpp);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetInternalWidth() const { return internal_width_; }
  int GetInternalHeight() const { return internal_height_; }
  // 8: alpha; 16: luminance, alpha; 24: red, green, blue; 32: red, green, blue, alpha.
  int GetBpp() const { return bpp_; }
  // Rows of internal width pixels, top row first.
  unsigned char* GetPixels() { return pixels_; }
  const unsigned char* GetPixels() const { return pixels_; }
  // After writing the picture through GetPixels: copies its last column and row into the border again.
  void RepeatEdges();

  // Decodes from the stream's current position; null on failure.
  static Image* Load(const InputStream& stream);
  // Loads at 32 bits and makes the pixels within tolerance (sum of channel distances) of the colour transparent.
  static Image* Load(const InputStream& stream, const Color& transparent, int tolerance);

 private:
  unsigned char* pixels_;
  int width_;
  int height_;
  int internal_width_;
  int internal_height_;
  int bpp_;
};

// Nearest-neighbour scaling with a change of pixel format; the source is untouched.
Image* Resample(const Image* source, int new_width, int new_height, int new_bpp);

// Gives fully transparent pixels the average colour of their 3 x 3 neighbourhood, so filtering across an
// alpha edge does not pull in black. 16- and 32-bit images only.
void BleedTransparentColors(Image* image);

// "libpng <version>" as loaded and "libjpeg-turbo <version> (libjpeg <API version>)" as built.
std::vector<std::string> GetImageLibraryVersions();
