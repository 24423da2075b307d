// Png: reading and writing whole RGBA pictures through libpng's simplified interface, for the golden-picture
// tool and the tests that make or inspect pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace png_io {

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top first, four bytes a pixel

  uint8_t* At(unsigned x, unsigned y) { return &rgba[4 * (size_t(y) * width + x)]; }
  const uint8_t* At(unsigned x, unsigned y) const { return &rgba[4 * (size_t(y) * width + x)]; }
};

// False on failure, with libpng's reason in *error when given.
inline bool Read(const std::string& path, Picture* picture, std::string* error = nullptr) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  picture->width = image.width;
  picture->height = image.height;
  picture->rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

inline bool Write(const std::string& path, const Picture& picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

}  // namespace png_io
