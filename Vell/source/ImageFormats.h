// ImageFormats: the per-format sniffers and decoders behind Image::Load (internal to the image module;
// the tests and fuzzers call them directly).
#pragma once

#include <cstddef>

#include "Vell/Image.h"

namespace image_formats {

// Decoders refuse pictures whose padded buffer would exceed this, so a few bytes of header can never make
// the game allocate gigabytes. The fuzz build sets a smaller limit to keep each run fast.
#ifndef VELL_MAX_IMAGE_BYTES
#define VELL_MAX_IMAGE_BYTES (size_t(256) << 20)
#endif
constexpr size_t kMaxImageBytes = VELL_MAX_IMAGE_BYTES;

// Whether a picture of this size fits under kMaxImageBytes once padded.
bool FitsInMemory(int width, int height, int bytes_per_pixel);

bool IsBmp(const InputStream& stream);
bool IsGif(const InputStream& stream);
bool IsJpeg(const InputStream& stream);
bool IsTga(const InputStream& stream);
bool IsPng(const InputStream& stream);

Image* LoadBmp(const InputStream& stream);
Image* LoadGif(const InputStream& stream);
Image* LoadJpeg(const InputStream& stream);
Image* LoadTga(const InputStream& stream);
Image* LoadPng(const InputStream& stream);

}  // namespace image_formats
