// ImageBmpGif: the BMP and GIF decoders the library implements itself, without a codec library.
// Both read little-endian fields from the stream's position, decode into tightly packed rows and hand them to
// the image's pixel-copy constructor. Every malformed file gives null; no index or offset taken from the file
// reaches a buffer unchecked.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageFormats.h"

namespace image_formats {

namespace {

// Field reads that remember whether any of them came up short.
struct FieldReader {
  const InputStream& stream;
  bool ok = true;

  uint32_t Bytes(int n) {
    unsigned char b[4] = {0, 0, 0, 0};
    if (stream.ReadData(n, 1, b) != 1) ok = false;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  int U8() { return int(Bytes(1)); }
  int U16() { return int(Bytes(2)); }
  uint32_t U32() { return Bytes(4); }
  void Skip(int n) {
    // Reading rather than seeking, so that running off the end is noticed on any stream.
    unsigned char scratch[256];
    while (n > 0 && ok) {
      int step = std::min(n, int(sizeof(scratch)));
      if (stream.ReadData(step, 1, scratch) != 1) ok = false;
      n -= step;
    }
  }
};

// Moves to an absolute position; false when it lies outside what an int position can express.
bool SeekTo(const InputStream& stream, int64_t target) {
  int64_t delta = target - stream.GetPosition();
  if (target < 0 || target > INT32_MAX || delta < INT32_MIN || delta > INT32_MAX) return false;
  return delta == 0 || stream.SkipBytes(int(delta));
}

// Whether the stream, when it can tell, still holds at least n bytes.
bool MayHold(const InputStream& stream, uint64_t n) {
  int length = stream.GetLength();
  return length < 0 || uint64_t(std::max(0, length - stream.GetPosition())) >= n;
}

struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
};

// --- BMP ---

// One bit-field channel: the masked bits shifted down, then widened (or narrowed) to the full byte range.
struct Channel {
  uint32_t mask = 0, divisor = 1, max = 0;

  explicit Channel(uint32_t m) : mask(m), divisor(m ? (m & (~m + 1)) : 1), max(m / divisor) {}
  unsigned char Get(uint32_t word) const {
    uint32_t value = (word & mask) / divisor;
    if (max == 255 || max == 0) return (unsigned char)value;
    return (unsigned char)((uint64_t(value) * 255 + max / 2) / max);
  }
};

bool DecodeBmpRunLength(const InputStream& stream, bool four_bit, int width, int height, int out_bytes,
                        const Rgb* palette, unsigned char* out) {
  FieldReader in{stream};
  int64_t x = 0, y = height - 1;
  // Pixels outside the picture are dropped rather than refused.
  auto put = [&](int64_t px, int index) {
    if (px < 0 || px >= width || y < 0 || y >= height) return;
    unsigned char* p = out + (size_t(y) * width + size_t(px)) * out_bytes;
    p[0] = palette[index].r, p[1] = palette[index].g, p[2] = palette[index].b;
    if (out_bytes == 4) p[3] = 255;
  };
  for (;;) {
    int n = in.U8();
    if (!in.ok) return false;
    if (n > 0) {
      int v = in.U8();
      if (!in.ok) return false;
      for (int i = 0; i < n; i++) put(x + i, four_bit ? (i % 2 == 0 ? v >> 4 : v & 15) : v);
      x += n;
      continue;
    }
    int c = in.U8();
    if (!in.ok) return false;
    if (c == 0) {
      y--;
      x = 0;
    } else if (c == 1) {
      return true;
    } else if (c == 2) {
      int dx = in.U8(), dy = in.U8();
      if (!in.ok) return false;
      x += dx;
      y -= dy;
      if (x >= width || y < 0) return false;
    } else {
      unsigned char bytes[256];
      int count = four_bit ? (c + 1) / 2 : c;
      if (stream.ReadData(count, 1, bytes) != 1) return false;
      for (int i = 0; i < c; i++) put(x + i, four_bit ? (i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15) : bytes[i]);
      x += c;
      if (count % 2 == 1) {
        in.U8();
        if (!in.ok) return false;
      }
    }
  }
}

}  // namespace

Image* LoadBmp(const InputStream& stream) {
  const int64_t start = stream.GetPosition();
  FieldReader in{stream};
  if (in.U8() != 'B' || in.U8() != 'M' || !in.ok) return nullptr;
  in.Skip(8);
  const uint32_t data_offset = in.U32(), header_size = in.U32();
  int64_t width, height;
  int bits;
  uint32_t compression = 0;
  if (header_size == 12) {
    width = in.U16();
    height = in.U16();
    in.Skip(2);
    bits = in.U16();
  } else {
    width = int32_t(in.U32());
    height = int32_t(in.U32());
    in.Skip(2);
    bits = in.U16();
    compression = in.U32();
    in.Skip(20);
  }
  if (!in.ok) return nullptr;
  // Top-down files (negative height) are refused; an empty picture has nothing to show.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  if (uint32_t(width) > 65536 || height < 0 || height > 65536) return nullptr;
  const int out_bytes = bits == 32 ? 4 : 3;
  if (!FitsInMemory(int(width), int(height), out_bytes)) return nullptr;

  // Files without compression get the standard layouts, whether or not a colour table or a gap precedes the
  // pixels; bit fields come from the file. A 32-bit file without an alpha mask is opaque.
  uint32_t masks[4] = {0, 0, 0, 0};
  bool has_alpha = true;
  if (compression == 0) {
    if (bits == 15 || bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (bits == 24 || bits == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    if (bits == 32) masks[3] = 0xFF000000;
  } else if (bits == 15 || bits == 16 || bits == 32) {
    for (int i = 0; i < 3; i++) masks[i] = in.U32();
    // The alpha mask exists only in the longer headers, or right after the others when declared.
    if (header_size >= 56 || compression == 6) masks[3] = in.U32();
    if (!in.ok) return nullptr;
  }
  if (masks[3] == 0) has_alpha = false;
  const Channel channels[4] = {Channel(masks[0]), Channel(masks[1]), Channel(masks[2]), Channel(masks[3])};

  Rgb palette[256];
  if (bits <= 8) {
    if (!SeekTo(stream, start + 14 + int64_t(header_size))) return nullptr;
    const int entry_size = header_size == 12 ? 3 : 4;
    for (int i = 0; i < (1 << bits); i++) {
      unsigned char e[4];
      if (stream.ReadData(entry_size, 1, e) != 1) return nullptr;
      palette[i].r = e[2], palette[i].g = e[1], palette[i].b = e[0];
    }
  }
  if (!SeekTo(stream, start + int64_t(data_offset))) return nullptr;

  const size_t out_row = size_t(width) * out_bytes;
  if (compression == 1 || compression == 2) {
    std::vector<unsigned char> out(out_row * height);
    if (!DecodeBmpRunLength(stream, compression == 2, int(width), int(height), out_bytes, palette, out.data()))
      return nullptr;
    return new Image(out.data(), int(width), int(height), out_bytes * 8);
  }

  // Uncompressed rows, bottom row first, each padded to a multiple of 4 bytes. 15-bit pixels take 2 bytes.
  const int stored_bits = bits == 15 ? 16 : bits;
  const size_t pixel_bytes = (size_t(width) * stored_bits + 7) / 8;
  const size_t row_bytes = (size_t(width) * stored_bits + 31) / 32 * 4;
  if (height > 0 && !MayHold(stream, row_bytes * (height - 1) + pixel_bytes)) return nullptr;
  std::vector<unsigned char> out(out_row * height);
  std::vector<unsigned char> row(row_bytes);
  const int bytes = stored_bits / 8;
  for (int64_t file_row = 0; file_row < height; file_row++) {
    if (pixel_bytes > 0 && stream.ReadData(int(pixel_bytes), 1, row.data()) != 1) return nullptr;
    if (row_bytes > pixel_bytes) stream.SkipBytes(int(row_bytes - pixel_bytes));
    unsigned char* p = out.data() + size_t(height - 1 - file_row) * out_row;
    if (bits <= 8) {
      const int per_byte = 8 / bits, index_mask = (1 << bits) - 1;
      for (int64_t x = 0; x < width; x++, p += out_bytes) {
        int shift = bits * (per_byte - 1 - int(x % per_byte));
        const Rgb& c = palette[(row[size_t(x / per_byte)] >> shift) & index_mask];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    } else {
      for (int64_t x = 0; x < width; x++, p += out_bytes) {
        // Only the pixel's own bytes make up the word; the rest stay zero.
        const unsigned char* q = row.data() + size_t(x) * bytes;
        uint32_t word = 0;
        for (int i = 0; i < bytes; i++) word |= uint32_t(q[i]) << (8 * i);
        p[0] = channels[0].Get(word), p[1] = channels[1].Get(word), p[2] = channels[2].Get(word);
        if (out_bytes == 4) p[3] = has_alpha ? channels[3].Get(word) : 255;
      }
    }
  }
  return new Image(out.data(), int(width), int(height), out_bytes * 8);
}

// --- GIF ---

namespace {

// The LZW code stream: whole data sub-blocks are read when the buffered bits run short.
struct GifCodeReader {
  explicit GifCodeReader(const InputStream& s) : stream(s) {}
  const InputStream& stream;
  unsigned char block[256];
  int block_size = 0, block_used = 0;
  uint32_t bits = 0;
  int bit_count = 0;

  // False when the data ends (a zero-size or short sub-block) before the code is complete.
  bool Read(int width, int* code) {
    while (bit_count < width) {
      if (block_used == block_size) {
        unsigned char size;
        if (stream.ReadData(1, 1, &size) != 1 || size == 0) return false;
        if (stream.ReadData(size, 1, block) != 1) return false;
        block_size = size;
        block_used = 0;
      }
      bits |= uint32_t(block[block_used++]) << bit_count;
      bit_count += 8;
    }
    *code = int(bits & ((1u << width) - 1));
    bits >>= width;
    bit_count -= width;
    return true;
  }
};

// Places decoded pixels row by row, following the four interlace passes when asked.
struct GifPlacer {
  int width, height, out_bytes;
  bool interlaced;
  int transparent;
  const Rgb* palette;
  unsigned char* out;
  int x = 0, y = 0, pass = 0;
  size_t left = 0;

  void Put(int index) {
    unsigned char* p = out + (size_t(y) * width + x) * out_bytes;
    p[0] = palette[index].r, p[1] = palette[index].g, p[2] = palette[index].b;
    if (out_bytes == 4) p[3] = index == transparent ? 0 : 255;
    left--;
    if (++x < width) return;
    x = 0;
    if (!interlaced) {
      y++;
      return;
    }
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    y += kStep[pass];
    while (y >= height && pass < 3) y = kStart[++pass];
  }
};

bool DecodeGifPixels(const InputStream& stream, int min_code_size, GifPlacer* placer) {
  const int clear = 1 << min_code_size, end = clear + 1;
  // The longest string is below 4096 indices; one more slot holds the extra index of a new code.
  uint16_t prefix[4096], suffix[4096], first[4096], length[4096], string[4097];
  for (int i = 0; i < clear && i < 4096; i++) prefix[i] = 0, suffix[i] = uint16_t(i), first[i] = uint16_t(i), length[i] = 1;
  GifCodeReader codes(stream);
  int width = min_code_size + 1, next = clear + 2, previous = -1;

  // Writes the string of a table code, plus an extra index when it is not negative.
  auto emit = [&](int code, int extra) {
    int n = length[code];
    for (int i = n - 1, c = code; i >= 0; i--, c = prefix[c]) string[i] = suffix[c];
    if (extra >= 0) string[n++] = uint16_t(extra);
    for (int i = 0; i < n && placer->left > 0; i++) {
      if (string[i] > 255) return false;
      placer->Put(string[i]);
    }
    return true;
  };

  while (placer->left > 0) {
    int code;
    if (!codes.Read(width, &code)) return false;
    if (code == clear) {
      width = min_code_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return false;
    if (previous < 0) {
      // The first code after a clear must be a single index.
      if (code >= clear || !emit(code, -1)) return false;
      previous = code;
      continue;
    }
    int first_index;
    if (code < next) {
      first_index = first[code];
      if (!emit(code, -1)) return false;
    } else {
      // A code not yet in the table: the previous string followed by its own first index.
      first_index = first[previous];
      if (!emit(previous, first_index)) return false;
    }
    int current = code;
    if (next <= 4095) {
      prefix[next] = uint16_t(previous);
      suffix[next] = uint16_t(first_index);
      first[next] = first[previous];
      length[next] = uint16_t(length[previous] + 1);
      if (code >= next) current = next;
      next++;
      if (next == (1 << width) && width < 12) width++;
    } else if (code >= next) {
      current = previous;
    }
    previous = current;
  }
  return true;
}

}  // namespace

Image* LoadGif(const InputStream& stream) {
  FieldReader in{stream};
  unsigned char signature[6];
  if (stream.ReadData(6, 1, signature) != 1 || memcmp(signature, "GIF", 3) != 0) return nullptr;
  in.Skip(4);
  const int screen_flags = in.U8();
  in.U8();  // background colour index, not used
  in.Skip(1);
  if (!in.ok) return nullptr;
  Rgb palette[256];
  if (screen_flags & 0x80) {
    int entries = 2 << (screen_flags & 7);
    if (stream.ReadData(3 * entries, 1, palette) != 1) return nullptr;
  }
  static_assert(sizeof(Rgb) == 3, "palette entries are read as they are stored");

  int transparent = -1;
  for (;;) {
    int introducer = in.U8();
    if (!in.ok) return nullptr;
    if (introducer == 0x21) {
      int label = in.U8();
      if (!in.ok) return nullptr;
      if (label == 0xF9) {
        unsigned char block[256];
        int size = in.U8();
        if (!in.ok || (size > 0 && stream.ReadData(size, 1, block) != 1)) return nullptr;
        if (size >= 4 && (block[0] & 1)) transparent = block[3];
      }
      for (;;) {
        int size = in.U8();
        if (!in.ok) return nullptr;
        if (size == 0) break;
        in.Skip(size);
        if (!in.ok) return nullptr;
      }
    } else if (introducer == 0x2C) {
      break;
    } else {
      return nullptr;
    }
  }

  in.Skip(4);
  const int width = in.U16(), height = in.U16();
  const int image_flags = in.U8();
  if (!in.ok) return nullptr;
  if (image_flags & 0x80) {
    int entries = 2 << (image_flags & 7);
    if (stream.ReadData(3 * entries, 1, palette) != 1) return nullptr;
  }
  const int out_bytes = transparent >= 0 ? 4 : 3;
  const int min_code_size = in.U8();
  if (!in.ok || min_code_size > 12) return nullptr;
  if (!FitsInMemory(width, height, out_bytes)) return nullptr;

  std::vector<unsigned char> out(size_t(width) * height * out_bytes);
  GifPlacer placer{width, height, out_bytes, (image_flags & 0x40) != 0, transparent, palette, out.data(),
                   0, 0, 0, size_t(width) * height};
  if (!DecodeGifPixels(stream, min_code_size, &placer)) return nullptr;
  Image* image = new Image(out.data(), width, height, out_bytes * 8);
  if (out_bytes == 4) BleedTransparentColors(image);
  return image;
}

}  // namespace image_formats
