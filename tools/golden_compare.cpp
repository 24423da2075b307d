// golden_compare: compares a shot with its golden picture within a tolerance, for scripts/golden.sh.
//
//   golden_compare GOLDEN SHOT DIFF [CHANNEL_TOLERANCE [PIXEL_SHARE_PERCENT]]
//
// A pixel differs when one of its four channels differs by more than CHANNEL_TOLERANCE (default 16); the
// pictures match when at most PIXEL_SHARE_PERCENT of the pixels differ (default 0.1). Both leave room for another
// software renderer's edge pixels and rounding, not for a changed picture. On a mismatch DIFF is written: the
// golden picture dimmed, with each differing pixel in red, brighter the more it differs. Exit code 0 for a match,
// 1 for a mismatch, 2 when a picture cannot be read.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<png_byte> rgba;
};

bool Read(const char* path, Picture* picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    fprintf(stderr, "golden_compare: cannot read %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  picture->width = image.width;
  picture->height = image.height;
  picture->rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
    fprintf(stderr, "golden_compare: cannot read %s: %s\n", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

bool Write(const char* path, const Picture& picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path, 0, picture.rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    fprintf(stderr, "usage: golden_compare GOLDEN SHOT DIFF [CHANNEL_TOLERANCE [PIXEL_SHARE_PERCENT]]\n");
    return 2;
  }
  const int channel_tolerance = argc > 4 ? atoi(argv[4]) : 16;
  const double allowed_percent = argc > 5 ? atof(argv[5]) : 0.1;
  Picture golden, shot;
  if (!Read(argv[1], &golden) || !Read(argv[2], &shot)) return 2;
  if (golden.width != shot.width || golden.height != shot.height) {
    printf("%s: the shot is %ux%u, the golden picture %ux%u\n", argv[2], shot.width, shot.height, golden.width,
           golden.height);
    return 1;
  }

  Picture diff = golden;
  size_t differing = 0;
  const size_t pixels = size_t(golden.width) * golden.height;
  for (size_t i = 0; i < pixels; ++i) {
    int largest = 0;
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(golden.rgba[4 * i + c]) - int(shot.rgba[4 * i + c])));
    png_byte* out = &diff.rgba[4 * i];
    if (largest > channel_tolerance) {
      ++differing;
      out[0] = png_byte(128 + largest / 2);
      out[1] = out[2] = 0;
    } else {
      for (int c = 0; c < 3; ++c) out[c] = png_byte(out[c] / 4);
    }
    out[3] = 255;
  }
  const double percent = pixels ? 100.0 * double(differing) / double(pixels) : 0;
  const bool match = percent <= allowed_percent;
  printf("%s: %zu of %zu pixels differ by more than %d (%.3f %%, %.3f %% allowed)%s\n", argv[2], differing, pixels,
         channel_tolerance, percent, allowed_percent, match ? "" : " - MISMATCH");
  if (match) return 0;
  if (!Write(argv[3], diff)) {
    fprintf(stderr, "golden_compare: cannot write %s\n", argv[3]);
    return 2;
  }
  printf("  difference picture: %s\n", argv[3]);
  return 1;
}
