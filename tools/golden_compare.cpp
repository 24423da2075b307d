// golden_compare: compares a shot with its golden picture, exactly or within a tolerance, for scripts/golden.sh.
//
//   golden_compare GOLDEN SHOT DIFF [CHANNEL_TOLERANCE [PIXEL_SHARE_PERCENT]]
//
// Without a tolerance the pictures must be identical: the same renderer draws the same bytes. A tolerance is for
// comparing with pictures another renderer made: a pixel then differs when one of its four channels differs by
// more than CHANNEL_TOLERANCE, and the pictures match when at most PIXEL_SHARE_PERCENT of the pixels differ. On a
// mismatch DIFF is written: the golden picture dimmed, with each differing pixel in red, brighter the more it
// differs. Exit code 0 for a match, 1 for a mismatch, 2 when a picture cannot be read or an argument is bad.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/Png.h"

namespace {

bool ParseNumber(const char* text, double* value) {
  char* end = nullptr;
  *value = strtod(text, &end);
  return end != text && *end == '\0' && *value >= 0;
}

bool Read(const char* path, png_io::Picture* picture) {
  std::string error;
  if (png_io::Read(path, picture, &error)) return true;
  fprintf(stderr, "golden_compare: cannot read %s: %s\n", path, error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  double channel_tolerance = 0, allowed_percent = 0;
  if (argc < 4 || argc > 6 || (argc > 4 && !ParseNumber(argv[4], &channel_tolerance)) ||
      (argc > 5 && !ParseNumber(argv[5], &allowed_percent))) {
    fprintf(stderr, "usage: golden_compare GOLDEN SHOT DIFF [CHANNEL_TOLERANCE [PIXEL_SHARE_PERCENT]]\n");
    return 2;
  }
  png_io::Picture golden, shot;
  if (!Read(argv[1], &golden) || !Read(argv[2], &shot)) return 2;
  if (golden.width != shot.width || golden.height != shot.height) {
    printf("%s: the shot is %ux%u, the golden picture %ux%u - MISMATCH\n", argv[2], shot.width, shot.height,
           golden.width, golden.height);
    return 1;
  }

  png_io::Picture diff = golden;
  size_t differing = 0;
  const size_t pixels = size_t(golden.width) * golden.height;
  for (size_t i = 0; i < pixels; ++i) {
    int largest = 0;
    for (int c = 0; c < 4; ++c)
      largest = std::max(largest, std::abs(int(golden.rgba[4 * i + c]) - int(shot.rgba[4 * i + c])));
    uint8_t* out = &diff.rgba[4 * i];
    if (largest > channel_tolerance) {
      ++differing;
      out[0] = uint8_t(128 + largest / 2);
      out[1] = out[2] = 0;
    } else {
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(out[c] / 4);
    }
    out[3] = 255;
  }
  const double percent = pixels ? 100.0 * double(differing) / double(pixels) : 0;
  const bool exact = channel_tolerance == 0 && allowed_percent == 0;
  const bool match = exact ? differing == 0 : percent <= allowed_percent;
  if (exact) {
    printf("%s: %zu of %zu pixels differ (exact comparison)%s\n", argv[2], differing, pixels,
           match ? "" : " - MISMATCH");
  } else {
    printf("%s: %zu of %zu pixels differ by more than %g (%.3f %%, %.3f %% allowed)%s\n", argv[2], differing,
           pixels, channel_tolerance, percent, allowed_percent, match ? "" : " - MISMATCH");
  }
  if (match) return 0;
  if (!png_io::Write(argv[3], diff)) {
    fprintf(stderr, "golden_compare: cannot write %s\n", argv[3]);
    return 2;
  }
  printf("  difference picture: %s\n", argv[3]);
  return 1;
}
