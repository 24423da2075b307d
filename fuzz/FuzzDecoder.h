// FuzzDecoder: the shared body of the decoder fuzz targets. The input is handed over in a buffer of exactly its
// size, so any read past the end is caught by AddressSanitizer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ImageFormats.h"

inline void FuzzDecoder(Image* (*decode)(const InputStream&), const uint8_t* data, size_t size) {
  if (size > (1 << 24)) return;
  void* copy = malloc(size ? size : 1);
  if (size) memcpy(copy, data, size);
  InputStream stream(new MemoryInputStreamController(copy, int(size), true));
  Image* image = decode(stream);
  if (image) {
    // Touch the whole padded buffer so a short allocation shows.
    const unsigned char* p = image->GetPixels();
    size_t bytes = size_t(image->GetInternalWidth()) * image->GetInternalHeight() * (image->GetBpp() / 8);
    volatile unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 61) sum = sum + p[i];
    (void)sum;
    if (bytes) sum = sum + p[bytes - 1];
  }
  delete image;
}
