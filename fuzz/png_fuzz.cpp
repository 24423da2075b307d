// png_fuzz: feeds arbitrary bytes to the PNG decoder; it must return null or an image, never crash or over-read.
#include "FuzzDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDecoder(image_formats::LoadPng, data, size);
  return 0;
}
