// Image decoding speed: PNG and JPEG through Image::Load against libpng and libjpeg decoding the same files
// into a plain buffer, and the library's own BMP and GIF decoders. The files are generated here, once.
#include "Vell/Image.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<unsigned char>;
// Side of the square test picture in pixels; every file here is 2048 by 2048, and each decode is
// checked against this width.
constexpr int kSide = 2048;

// A picture with smooth gradients, hard edges and a little noise, like game art.
Bytes MakePicture() {
  Bytes rgb(size_t(kSide) * kSide * 3);
  // A fixed seed with a linear congruential step, so the picture, and so every encoded file, comes
  // out the same on each run.
  unsigned seed = 12345;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      seed = seed * 1103515245 + 12345;
      unsigned char* p = &rgb[(size_t(y) * kSide + x) * 3];
      // Bits 16 to 18 of the state give noise from 0 to 7.
      int noise = (seed >> 16) & 7;
      // x / 8 runs from 0 to 255 across the width, so with noise the sum can pass 255 and wraps on
      // the cast.
      p[0] = (unsigned char)((x / 8) + noise);
      p[1] = (unsigned char)((y / 8) + noise);
      // Blue is a checkerboard of 64-pixel squares: at x = 100, y = 10 the sum 1 + 0 is odd, so
      // blue is 160 plus noise, while even squares get only the noise.
      p[2] = (unsigned char)(((x / 64 + y / 64) % 2) * 160 + noise);
    }
  return rgb;
}

const Bytes& Picture() {
  // Built on the first call only; every encoder takes its rows from this one picture.
  static const Bytes picture = MakePicture();
  return picture;
}

void PngWriteToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

Bytes EncodePng() {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows come straight from the RGB picture, three bytes per pixel, matching PNG_COLOR_TYPE_RGB.
  for (int y = 0; y < kSide; y++) png_write_row(png, const_cast<png_bytep>(&Picture()[size_t(y) * kSide * 3]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes EncodeJpeg() {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size as it writes; the bytes are copied into the
  // vector and the buffer freed below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kSide;
  cinfo.image_height = kSide;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&Picture()[size_t(cinfo.next_scanline) * kSide * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

// Both helpers write little-endian, as the BMP and GIF headers need.
void Put16(Bytes& f, int v) { f.insert(f.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); }
void Put32(Bytes& f, uint32_t v) {
  for (int i = 0; i < 4; i++) f.push_back((unsigned char)(v >> (8 * i)));
}

Bytes EncodeBmp() {
  Bytes f = {'B', 'M'};
  const size_t row = size_t(kSide) * 3;
  // 54 is the 14-byte file header plus the 40-byte info header, where the pixels start; a row is
  // 6144 bytes, a multiple of four, so rows need no padding.
  Put32(f, uint32_t(54 + row * kSide)), Put32(f, 0), Put32(f, 54), Put32(f, 40);
  Put32(f, kSide), Put32(f, kSide), Put16(f, 1), Put16(f, 24), Put32(f, 0);
  // Zero-fills the remaining info-header fields up to the pixel offset.
  f.resize(54, 0);
  // A positive height means bottom-up rows, so the last picture row is written first, each pixel
  // in blue, green, red order.
  for (int y = kSide - 1; y >= 0; y--)
    for (int x = 0; x < kSide; x++) {
      const unsigned char* p = &Picture()[(size_t(y) * kSide + x) * 3];
      f.insert(f.end(), {p[2], p[1], p[0]});
    }
  return f;
}

// A real LZW encoder for the GIF picture: 8-bit indices quantised from the picture, full 12-bit table.
Bytes EncodeGif() {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(f, kSide), Put16(f, kSide);
  f.insert(f.end(), {0xF7, 0, 0});
  // Entry i expands the same bit packing the indices use below, so entry 207 is red 192, green 96,
  // blue 192.
  for (int i = 0; i < 256; i++) f.insert(f.end(), {(unsigned char)(i & 0xE0), (unsigned char)((i << 3) & 0xE0),
                                                   (unsigned char)((i << 6) & 0xC0)});
  f.push_back(0x2C);
  Put16(f, 0), Put16(f, 0), Put16(f, kSide), Put16(f, kSide);
  // 8 is the LZW minimum code size, so 256 is the clear code, 257 the end code, and new codes
  // start at 258.
  f.insert(f.end(), {0, 8});
  Bytes data;
  uint32_t bits = 0;
  int count = 0, width = 9;
  // Packs codes least significant bit first; count stays below 8 between calls and width is at
  // most 12, so bits never holds more than 19 bits.
  auto emit = [&](int code) {
    bits |= uint32_t(code) << count;
    count += width;
    while (count >= 8) data.push_back((unsigned char)bits), bits >>= 8, count -= 8;
  };
  // Maps a prefix code and the next index, packed as code << 8 | index, to the code of the longer
  // string.
  std::unordered_map<uint32_t, int> table;
  int next = 258;
  emit(256);
  int current = -1;
  for (size_t i = 0; i < size_t(kSide) * kSide; i++) {
    const unsigned char* p = &Picture()[i * 3];
    // Top three bits of red and green and top two of blue: pixel (200, 100, 255) gives 192 | 12 |
    // 3 = 207.
    int index = (p[0] & 0xE0) | ((p[1] >> 3) & 0x1C) | (p[2] >> 6);
    if (current < 0) {
      current = index;
      continue;
    }
    // The current string keeps growing while the table knows it, so only the longest known string
    // is emitted.
    auto found = table.find(uint32_t(current) << 8 | uint32_t(index));
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    emit(current);
    if (next < 4096) {
      table[uint32_t(current) << 8 | uint32_t(index)] = next++;
      // Width stays 9 until code 512 has been assigned, making next 513; then it grows, up to 12.
      if (next > (1 << width) && width < 12) width++;
    } else {
      // With all 4096 codes in use the table is not extended; a clear code resets the table and
      // the width instead.
      emit(256);
      table.clear();
      next = 258;
      width = 9;
    }
    current = index;
  }
  emit(current);
  emit(257);
  if (count > 0) data.push_back((unsigned char)bits);
  // Image data goes out in sub-blocks of at most 255 bytes, each led by its length.
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    f.push_back((unsigned char)n);
    f.insert(f.end(), data.begin() + i, data.begin() + i + n);
  }
  // A zero-length block ends the data and 0x3B ends the file.
  f.insert(f.end(), {0, 0x3B});
  return f;
}

InputStream MemoryStream(const Bytes& bytes) {
  // The stream does not own the data, so the copy stays out of the timing.
  return InputStream(new MemoryInputStreamController(bytes.data(), int(bytes.size()), false));
}

// Each iteration decodes the whole file through Image::Load; a missing result or a wrong width or
// bit depth skips the benchmark.
void DecodeWithImage(benchmark::State& state, const Bytes& file, int expected_bpp) {
  for (auto _ : state) {
    Image* image = Image::Load(MemoryStream(file));
    if (!image || image->GetWidth() != kSide || image->GetBpp() != expected_bpp) {
      state.SkipWithError("decode failed");
      delete image;
      return;
    }
    benchmark::DoNotOptimize(image->GetPixels());
    delete image;
  }
  // Counts decoded bytes: at 32 bits per pixel that is 2048 * 2048 * 4 bytes per iteration,
  // computed in 64 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * expected_bpp / 8);
}

const Bytes& PngFile() {
  // Encoded once, on first use, and shared by the Image::Load and plain libpng benchmarks.
  static const Bytes file = EncodePng();
  return file;
}
const Bytes& JpegFile() {
  static const Bytes file = EncodeJpeg();
  return file;
}

void BM_PngImageLoad(benchmark::State& state) { DecodeWithImage(state, PngFile(), 32); }

struct PngMemory {
  const Bytes* file;
  size_t position;
};
void PngReadMemory(png_structp png, png_bytep data, size_t length) {
  auto* in = static_cast<PngMemory*>(png_get_io_ptr(png));
  // Raises a libpng error rather than reading past the end of the file.
  if (in->position + length > in->file->size()) png_error(png, "unexpected EOF");
  memcpy(data, in->file->data() + in->position, length);
  in->position += length;
}

// libpng alone, with the same RGBA output, into a new plain buffer.
void BM_PngLibpngPlain(benchmark::State& state) {
  std::vector<png_bytep> rows(kSide);
  for (auto _ : state) {
    // A fresh buffer each iteration, so the allocation is timed as it is inside Image::Load.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t(kSide) * kSide * 4]);
    for (int y = 0; y < kSide; y++) rows[y] = &pixels[size_t(y) * kSide * 4];
    PngMemory in{&PngFile(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &in, PngReadMemory);
    png_read_info(png, info);
    // Adds an opaque alpha byte after each RGB pixel, giving the same four bytes per pixel as the
    // 32-bit image.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_JpegImageLoad(benchmark::State& state) { DecodeWithImage(state, JpegFile(), 24); }

// libjpeg alone, from memory, into a new plain buffer.
void BM_JpegLibjpegPlain(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t(kSide) * kSide * 3]);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, JpegFile().data(), JpegFile().size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &pixels[size_t(cinfo.output_scanline) * kSide * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}

void BM_BmpImageLoad(benchmark::State& state) {
  // Encoded on the first call, before the timing loop in DecodeWithImage begins.
  static const Bytes file = EncodeBmp();
  DecodeWithImage(state, file, 24);
}

void BM_GifImageLoad(benchmark::State& state) {
  static const Bytes file = EncodeGif();
  DecodeWithImage(state, file, 24);
}

}  // namespace

BENCHMARK(BM_PngImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
