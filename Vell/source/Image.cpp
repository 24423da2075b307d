// Image: the padded picture record, format sniffing, the TGA, JPEG (libjpeg) and PNG (libpng) decoders,
// resampling, the colour key and the transparent-colour bleed. BMP and GIF live in ImageBmpGif.cpp.
#include "Vell/Image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "ImageFormats.h"
#include "Vell/Base.h"

using namespace image_formats;

// --- The record ---

int NextPow2(int n) {
  ASSERT(n >= 0 && n <= (1 << 30));  // beyond that the doubling would never end
  // Starts at 4, so every n up to 4 (0 included) gives 4; above that it is the first power of two
  // at or above n. For example, 5 gives 8 and 64 gives 64.
  unsigned value = 4;
  while (value < unsigned(n)) value *= 2;
  return int(value);
}

// Zero-fills the whole padded buffer, picture and border alike. For example, 5x3 at 24 bits holds
// 8x4 pixels, which is 96 bytes.
Image::Image(int width, int height, int bpp)
    : width_(width), height_(height), internal_width_(NextPow2(width)), internal_height_(NextPow2(height)),
      bpp_(bpp) {
  ASSERT(bpp_ > 0 && bpp_ <= 32 && bpp%8 == 0);
  ASSERT(width >= 0 && height >= 0);
  size_t size = size_t(internal_width_) * internal_height_ * (bpp_ / 8);
  pixels_ = new unsigned char[size]();
}

// Leaves the picture area uninitialised and zeroes only the padding right of each row and the rows
// below the picture. The caller must write every picture pixel and then call RepeatEdges.
Image::Image(int width, int height, int bpp, Unfilled)
    : width_(width), height_(height), internal_width_(NextPow2(width)), internal_height_(NextPow2(height)),
      bpp_(bpp) {
  ASSERT(bpp_ > 0 && bpp_ <= 32 && bpp%8 == 0);
  ASSERT(width >= 0 && height >= 0);
  const size_t b = size_t(bpp_ / 8), row = size_t(internal_width_) * b, picture_row = size_t(width) * b;
  pixels_ = new unsigned char[row * internal_height_];
  if (row > picture_row)
    for (int y = 0; y < height; y++) memset(pixels_ + y * row + picture_row, 0, row - picture_row);
  memset(pixels_ + size_t(height) * row, 0, (internal_height_ - height) * row);
}

// The source is read as tightly packed rows of width*bpp/8 bytes, which are copied into the wider
// padded rows. The border is zeroed first and then takes the edge copies.
Image::Image(const unsigned char* pixels, int width, int height, int bpp)
    : width_(width), height_(height), internal_width_(NextPow2(width)), internal_height_(NextPow2(height)),
      bpp_(bpp) {
  ASSERT(bpp_ > 0 && bpp_ <= 32 && bpp%8 == 0);
  ASSERT(width >= 0 && height >= 0);
  const size_t b = size_t(bpp_ / 8);
  const size_t row = size_t(internal_width_) * b, source_row = size_t(width) * b;
  pixels_ = new unsigned char[row * internal_height_];
  // An empty picture has no edge to repeat; it is all border.
  if (width == 0 || height == 0) {
    memset(pixels_, 0, row * internal_height_);
    return;
  }
  if (internal_width_ > width) {
    for (int y = 0; y < height; y++) {
      unsigned char* target = pixels_ + y * row;
      memcpy(target, pixels + y * source_row, source_row);
      memset(target + source_row, 0, row - source_row);
    }
  } else {
    // When the padded width equals the picture width, both sides are contiguous rows of the same
    // length, so one copy moves every row.
    memcpy(pixels_, pixels, row * height);
  }
  if (internal_height_ > height) memset(pixels_ + height * row, 0, (internal_height_ - height) * row);
  RepeatEdges();
}

// Fills only one border column and one border row. Column width_ gets each row's last pixel, and
// row height_ gets the whole last padded row, that new column included, so it also takes the
// corner pixel. Padding further out keeps its old contents. For example, width 5 in 8 columns
// copies column 4 into column 5 and leaves columns 6 and 7 as they were.
void Image::RepeatEdges() {
  if (width_ == 0 || height_ == 0) return;
  const size_t b = size_t(bpp_ / 8), row = size_t(internal_width_) * b;
  if (internal_width_ > width_)
    for (int y = 0; y < height_; y++) memcpy(pixels_ + y * row + width_ * b, pixels_ + y * row + (width_ - 1) * b, b);
  if (internal_height_ > height_) memcpy(pixels_ + height_ * row, pixels_ + (height_ - 1) * row, row);
}

Image::~Image() { delete[] pixels_; }

// --- Sniffing ---

namespace image_formats {

// Rejects zero and negative sizes, so no decoder that uses this makes an empty image. The padded
// byte count is computed in 64 bits. The 1 << 30 cap also keeps NextPow2 within its assertion.
bool FitsInMemory(int width, int height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0 || width > (1 << 30) || height > (1 << 30)) return false;
  return uint64_t(NextPow2(width)) * uint64_t(NextPow2(height)) * uint64_t(bytes_per_pixel) <= kMaxImageBytes;
}

namespace {

// Peeks n bytes at the position without moving it.
bool Peek(const InputStream& stream, int n, unsigned char* bytes) { return stream.ReadDataAt(0, n, 1, bytes) == 1; }

}  // namespace

bool IsBmp(const InputStream& stream) {
  unsigned char b[2];
  return Peek(stream, 2, b) && b[0] == 'B' && b[1] == 'M';
}

bool IsGif(const InputStream& stream) {
  unsigned char b[6];
  return Peek(stream, 6, b) && memcmp(b, "GIF", 3) == 0 &&
         (memcmp(b + 3, "87a", 3) == 0 || memcmp(b + 3, "89a", 3) == 0);
}

bool IsJpeg(const InputStream& stream) {
  unsigned char b[3];
  return Peek(stream, 3, b) && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool IsTga(const InputStream& stream) {
  unsigned char b[3];
  // Checks only two header fields: colour-map type 0 and image type 2 (uncompressed true-colour)
  // or 10 (run-length true-colour). This is why Load tries TGA after the formats that have longer
  // signatures.
  return Peek(stream, 3, b) && b[1] == 0 && (b[2] == 2 || b[2] == 10);
}

bool IsPng(const InputStream& stream) {
  unsigned char b[8];
  return Peek(stream, 8, b) && png_sig_cmp(b, 0, 8) == 0;
}

// --- TGA ---

namespace {

// ok is sticky: a failed read clears it and returns 0, so the header can be read in full and
// checked once afterwards.
struct Reader {
  const InputStream& stream;
  bool ok = true;

  int Byte() {
    unsigned char b = 0;
    if (stream.ReadData(1, 1, &b) != 1) ok = false;
    return b;
  }
  int Short() {
    unsigned char b[2] = {0, 0};
    if (stream.ReadData(2, 1, b) != 1) ok = false;
    // Little-endian and signed, so a size of 32768 or more reads as negative and FitsInMemory then
    // rejects it.
    return int16_t(b[0] | b[1] << 8);
  }
  void Skip(int n) {
    if (!stream.SkipBytes(n)) ok = false;
  }
};

}  // namespace

Image* LoadTga(const InputStream& stream) {
  Reader in{stream};
  int id_length = in.Byte();
  in.Skip(1);
  int type = in.Byte();
  // Skips the colour-map spec and the x/y origin (9 bytes). The skip after depth then passes the
  // descriptor byte plus the image ID.
  in.Skip(9);
  int width = in.Short(), height = in.Short();
  int depth = in.Byte();
  in.Skip(id_length + 1);
  // The image record knows 8, 16, 24 and 32 bits only.
  if (!in.ok || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) return nullptr;
  const int b = depth / 8;
  if (!FitsInMemory(width, height, b)) return nullptr;
  const size_t count = size_t(width) * height;
  std::vector<unsigned char> pixels(count * b);

  // Type 10 is decoded as run-length. Every other type is read as raw pixels.
  if (type == 10) {
    // Pixels a truncated file cannot supply stay zero; packets never write past the last pixel.
    size_t done = 0;
    unsigned char pixel[4];
    while (done < count) {
      unsigned char header;
      if (stream.ReadData(1, 1, &header) != 1) break;
      if (header >= 128) {
        // A header of 128 or more is a run of header-127 copies of one pixel, e.g. 131 gives 4. A
        // smaller header is header+1 literal pixels. Both are clamped to the pixels still missing.
        size_t n = std::min<size_t>(header - 127, count - done);
        if (stream.ReadData(b, 1, pixel) != 1) break;
        for (size_t i = 0; i < n; i++) memcpy(&pixels[(done + i) * b], pixel, b);
        done += n;
      } else {
        size_t n = std::min<size_t>(header + 1, count - done);
        int got = stream.ReadData(b, int(n), &pixels[done * b]);
        // done moves by the full packet even on a short read. The pixels not delivered keep their
        // zero, and the loop then stops.
        done += n;
        if (size_t(got) < n) break;
      }
    }
  } else {
    // The uncompressed form needs the whole pixel block; any short read fails the load.
    if (stream.ReadData(int(count * b), 1, pixels.data()) != 1) return nullptr;
  }
  // TGA stores blue first, so swapping bytes 0 and 2 gives red-first order. 8- and 16-bit pixels
  // are left as stored.
  if (depth >= 24)
    for (size_t i = 0; i < count; i++) std::swap(pixels[i * b], pixels[i * b + 2]);
  return new Image(pixels.data(), width, height, depth);
}

// --- JPEG ---

namespace {

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

// base must stay the first member: JpegErrorExit casts cinfo->err back to this struct to reach
// jump.
struct JpegErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// Everything the decode touches, kept outside the function that calls setjmp so that a jump back leaves
// nothing indeterminate and nothing leaked.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  jpeg_source_mgr source;
  unsigned char* file = nullptr;
  int file_size = 0;
  bool created = false;
  Image* image = nullptr;
  int width = 0, height = 0, bpp = 0;
};

// Never returns to libjpeg; control resumes at the setjmp in DecodeJpeg, which then returns false.
// The two empty message handlers keep warnings silent.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1); }
void JpegOutputMessage(j_common_ptr) {}
void JpegEmitMessage(j_common_ptr, int) {}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Past the end of the data the decompressor sees end-of-image markers, however often it asks.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  // Running out of data is not an error here. The decoder gets an end-of-image marker, so a
  // truncated file ends early rather than failing.
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

// A skip past the real data uses up refills of the two marker bytes. For example, 100 bytes left
// and a skip of 103 uses the 100, then 2, then 1 byte of the next refill, which leaves 1 byte in
// the buffer.
void JpegSkipInputData(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (size_t(num_bytes) > src->bytes_in_buffer) {
    num_bytes -= long(src->bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  src->next_input_byte += num_bytes;
  src->bytes_in_buffer -= size_t(num_bytes);
}

bool DecodeJpeg(JpegJob* job) {
  jpeg_decompress_struct* cinfo = &job->cinfo;
  // A libjpeg error jumps back here with a nonzero value. job->created then tells LoadJpeg whether
  // jpeg_destroy_decompress is needed.
  if (setjmp(job->error.jump)) return false;
  jpeg_create_decompress(cinfo);
  job->created = true;
  job->source.init_source = JpegInitSource;
  job->source.fill_input_buffer = JpegFillInputBuffer;
  job->source.skip_input_data = JpegSkipInputData;
  job->source.resync_to_restart = jpeg_resync_to_restart;
  job->source.term_source = JpegTermSource;
  job->source.next_input_byte = job->file;
  job->source.bytes_in_buffer = size_t(job->file_size);
  cinfo->src = &job->source;

  jpeg_read_header(cinfo, TRUE);
  job->width = int(cinfo->image_width);
  job->height = int(cinfo->image_height);
  // Only 3- or 4-component images pass the check below, so greyscale JPEGs are rejected.
  job->bpp = 8 * cinfo->num_components;
  // Checked before decompression starts, so a huge declared size allocates nothing.
  if (job->width > 65536 || job->height > 65536 || (job->bpp != 24 && job->bpp != 32) ||
      !FitsInMemory(job->width, job->height, job->bpp / 8))
    return false;
  jpeg_start_decompress(cinfo);
  // The colour conversion must deliver as many channels as the header promised.
  if (int(cinfo->output_components) * 8 != job->bpp || int(cinfo->output_width) != job->width ||
      int(cinfo->output_height) != job->height)
    return false;
  // Scanlines go straight into the padded buffer; the border is filled afterwards.
  job->image = new Image(job->width, job->height, job->bpp, Image::Unfilled());
  const size_t stride = size_t(job->image->GetInternalWidth()) * (job->bpp / 8);
  while (cinfo->output_scanline < cinfo->output_height) {
    // output_scanline is the index of the next row to decode, so each scanline lands on its own
    // padded row.
    JSAMPROW line = job->image->GetPixels() + stride * cinfo->output_scanline;
    jpeg_read_scanlines(cinfo, &line, 1);
  }
  jpeg_finish_decompress(cinfo);
  job->image->RepeatEdges();
  return true;
}

}  // namespace

Image* LoadJpeg(const InputStream& stream) {
  JpegJob job;
  // The error handlers are installed before jpeg_create_decompress, because creation can already
  // report an error.
  job.cinfo.err = jpeg_std_error(&job.error.base);
  job.error.base.error_exit = JpegErrorExit;
  job.error.base.output_message = JpegOutputMessage;
  job.error.base.emit_message = JpegEmitMessage;
  job.file_size = stream.ReadAllBytes(&job.file);
  bool ok = job.file && DecodeJpeg(&job);
  if (job.created) jpeg_destroy_decompress(&job.cinfo);
  // ReadAllBytes hands over a buffer that is released with free. The decoder only pointed into it,
  // so it is freed whether decoding worked or not.
  free(job.file);
  if (!ok) {
    // Removes a half-decoded image when an error jumped out after the Image was made.
    delete job.image;
    return nullptr;
  }
  return job.image;
}

// --- PNG ---

namespace {

// As with JPEG: the state that must survive a jump back lives outside the function calling setjmp.
struct PngJob {
  const InputStream* stream;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Image* image = nullptr;
  std::vector<png_bytep> rows;
};

void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<const InputStream*>(png_get_io_ptr(png));
  // Anything short of the full request goes to png_error and from there to PngError's jump, so
  // libpng never sees partial data. The INT32_MAX test keeps the int conversion exact.
  if (length > size_t(INT32_MAX) || stream->ReadData(1, int(length), data) != int(length))
    png_error(png, "unexpected EOF");
}

// Failures are reported by the null result alone, without text on the console.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(PngJob* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  // Any libpng error or short read lands here and returns false; LoadPng frees the structures
  // either way.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, const_cast<InputStream*>(job->stream), PngRead);
  png_read_info(png, info);
  const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
  if (!FitsInMemory(width, height, 4)) return false;

  // Every image arrives as 8-bit red, green, blue, alpha.
  int color_type = png_get_color_type(png, info);
  int bit_depth = png_get_bit_depth(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (bit_depth == 16) png_set_strip_16(png);
  if (bit_depth < 8) png_set_packing(png);
  // Together with the steps above, every colour type, bit depth and transparency form is widened
  // to four 8-bit channels. Images without alpha get an opaque 0xFF filler.
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(color_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run all interlace passes over the row pointers, so interlaced files fill
  // the same rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Rejects any combination the transforms did not bring to exactly 4 bytes per pixel, before any
  // row is written.
  if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;

  // Rows go straight into the padded buffer; the border is filled afterwards.
  job->image = new Image(width, height, 32);
  job->rows.resize(height);
  const size_t stride = size_t(job->image->GetInternalWidth()) * 4;
  // Each row pointer targets a padded row, so png_read_image fills the picture area and skips the
  // border.
  for (int y = 0; y < height; y++) job->rows[y] = job->image->GetPixels() + y * stride;
  png_read_image(png, job->rows.data());
  job->image->RepeatEdges();
  return true;
}

}  // namespace

Image* LoadPng(const InputStream& stream) {
  PngJob job;
  job.stream = &stream;
  png_structp png_ptr = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  ASSERT(png_ptr);
  png_infop info_ptr = png_create_info_struct(png_ptr);
  ASSERT(info_ptr);
  job.png = png_ptr;
  job.info = info_ptr;
  bool ok = DecodePng(&job);
  // Frees both structures and nulls the pointers, on success and on failure alike.
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  if (!ok) {
    delete job.image;
    return nullptr;
  }
  return job.image;
}

}  // namespace image_formats

// --- Loading ---

Image* Image::Load(const InputStream& stream) {
  if (!stream.IsValid()) return nullptr;
  // A decoder's failure is final: a file that claims a format is not tried as another.
  if (IsBmp(stream)) return LoadBmp(stream);
  if (IsGif(stream)) return LoadGif(stream);
  if (IsJpeg(stream)) return LoadJpeg(stream);
  // The first sniffer that matches picks the decoder.
  if (IsTga(stream)) return LoadTga(stream);
  if (IsPng(stream)) return LoadPng(stream);
  return nullptr;
}

// Copies to 32 bits at the same size, then clears alpha wherever the colour lies within tolerance
// of the key. The key channels are scaled to 0..255 with truncation. Distance is the sum of
// channel differences. For example, key (1,0,1) gives (255,0,255), and pixel (250,3,255) has d =
// 5+3+0 = 8. Only the picture area is tested; a negative tolerance clears nothing.
Image* Image::Load(const InputStream& stream, const Color& transparent, int tolerance) {
  Image* loaded = Load(stream);
  if (!loaded) return nullptr;
  Image* image = Resample(loaded, loaded->GetWidth(), loaded->GetHeight(), 32);
  delete loaded;
  const int kr = int(transparent.r * 255), kg = int(transparent.g * 255), kb = int(transparent.b * 255);
  const size_t row = size_t(image->GetInternalWidth()) * 4;
  for (int y = 0; y < image->GetHeight(); y++) {
    unsigned char* p = image->GetPixels() + y * row;
    for (int x = 0; x < image->GetWidth(); x++, p += 4) {
      int d = abs(p[0] - kr) + abs(p[1] - kg) + abs(p[2] - kb);
      // Pixels that were transparent already (32-bit sources) stay so.
      if (d <= tolerance) p[3] = 0;
    }
  }
  // Recolours the pixels just cleared from their neighbours; their alpha stays 0.
  BleedTransparentColors(image);
  return image;
}

// --- Conversions ---

Image* Resample(const Image* source, int new_width, int new_height, int new_bpp) {
  // Nearest-neighbour sampling. Target row i reads source row i*sh/new_height, computed in 64
  // bits. For example, 10 source rows into 4 read rows 0, 2, 5 and 7.
  ASSERT(new_width >= 0 && new_height >= 0);
  ASSERT(new_bpp > 0 && new_bpp <= 32 && new_bpp % 8 == 0);
  const int sw = source->GetWidth(), sh = source->GetHeight();
  const int sb = source->GetBpp() / 8, tb = new_bpp / 8;
  const size_t source_row = size_t(source->GetInternalWidth()) * sb;
  std::vector<unsigned char> pixels(size_t(new_width) * new_height * tb);
  unsigned char* out = pixels.data();
  for (int i = 0; i < new_height; i++) {
    const unsigned char* source_line = source->GetPixels() + size_t(int64_t(i) * sh / new_height) * source_row;
    for (int j = 0; j < new_width; j++) {
      const unsigned char* p = source_line + size_t(int64_t(j) * sw / new_width) * sb;
      int r, g, b, a;
      switch (sb) {
        // One-byte pixels are taken as alpha over white, two-byte pixels as grey plus alpha, and
        // three-byte pixels as opaque colour.
        case 1: r = g = b = 255, a = p[0]; break;
        case 2: r = g = b = p[0], a = p[1]; break;
        case 3: r = p[0], g = p[1], b = p[2], a = 255; break;
        default: r = p[0], g = p[1], b = p[2], a = p[3]; break;
      }
      switch (tb) {
        case 1: *out++ = (unsigned char)a; break;
        // For two-byte output, grey is the plain mean of red, green and blue, e.g. (30,60,90)
        // gives 60.
        case 2: *out++ = (unsigned char)((r + g + b) / 3), *out++ = (unsigned char)a; break;
        case 3: *out++ = (unsigned char)r, *out++ = (unsigned char)g, *out++ = (unsigned char)b; break;
        default:
          *out++ = (unsigned char)r, *out++ = (unsigned char)g, *out++ = (unsigned char)b, *out++ = (unsigned char)a;
          break;
      }
    }
  }
  // Building through the copying constructor zeroes the padding and repeats the edges.
  Image* result = new Image(pixels.data(), new_width, new_height, new_bpp);
  // With an opaque three-byte source, the only zero-alpha pixels are the zeroed padding, so this
  // bleed rewrites only the border.
  if (sb == 3 && (tb == 2 || tb == 4)) BleedTransparentColors(result);
  return result;
}

void BleedTransparentColors(Image* image) {
  const int bpp_ = image->GetBpp();
  ASSERT(bpp_ == 16 || bpp_ == 32);
  const int b = bpp_ / 8, channels = b - 1;
  // Covers the whole padded buffer, border included, with neighbours wrapping around its edges
  // modulo the padded size.
  const int w = image->GetInternalWidth(), h = image->GetInternalHeight();
  unsigned char* pixels = image->GetPixels();
  auto at = [&](int x, int y) { return pixels + (size_t(y) * w + x) * b; };
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      unsigned char* p = at(x, y);
      // Only fully transparent pixels change, and only their colour channels; alpha, the last
      // byte, stays 0.
      if (p[channels] != 0) continue;
      int sums[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
          const unsigned char* q = at((x + dx + w) % w, (y + dy + h) % h);
          for (int c = 0; c < channels; c++) sums[c] += q[c];
        }
      }
      // Each colour channel becomes the mean of the 3x3 block, the pixel itself included. For
      // example, eight neighbours of red 90 around a red of 0 give 720/9 = 80. Pixels are
      // rewritten in place in raster order, so the neighbours above and to the left already hold
      // their new values.
      for (int c = 0; c < channels; c++) p[c] = (unsigned char)(sums[c] / 9);
    }
  }
}

std::vector<std::string> GetImageLibraryVersions() {
  // libjpeg has no run-time version query; the headers' is the one linked against.
#ifdef LIBJPEG_TURBO_VERSION
#define VELL_STRINGIFY2(x) #x
// The two-step macro expands LIBJPEG_TURBO_VERSION before quoting it, so the string holds its
// value rather than its name.
#define VELL_STRINGIFY(x) VELL_STRINGIFY2(x)
  const std::string jpeg = "libjpeg-turbo " VELL_STRINGIFY(LIBJPEG_TURBO_VERSION) " (libjpeg " +
                           std::to_string(JPEG_LIB_VERSION / 10) + "." + std::to_string(JPEG_LIB_VERSION % 10) + ")";
#else
  // Only the major digit is shown here, e.g. 80 gives libjpeg 8.
  const std::string jpeg = "libjpeg " + std::to_string(JPEG_LIB_VERSION / 10);
#endif
  // The libpng version is queried at run time, unlike the libjpeg one.
  return {std::string("libpng ") + png_get_libpng_ver(nullptr), jpeg};
}
