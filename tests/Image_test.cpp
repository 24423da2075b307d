// Images: the padded record and its border, sniffing, every decoder against real suites and small fixtures,
// resampling, the colour key and the transparent-colour bleed.
#include "Vell/Image.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "../Vell/source/ImageFormats.h"
#include "Vell/Base.h"

namespace {

using Bytes = std::vector<unsigned char>;
using ImagePtr = std::unique_ptr<Image>;

const std::string kData = ZERBO_TEST_DATA;

InputStream MemoryStream(const Bytes& bytes) {
  void* copy = malloc(bytes.size() ? bytes.size() : 1);
  if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
  return InputStream(new MemoryInputStreamController(copy, int(bytes.size()), true));
}

ImagePtr LoadBytes(const Bytes& bytes) { return ImagePtr(Image::Load(MemoryStream(bytes))); }
ImagePtr LoadFile(const std::string& path) { return ImagePtr(Image::Load(InputStream(path))); }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ListDir(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The files of an image suite folder. A missing or empty folder is a failure of the calling test, so a suite
// test never passes by looking at nothing.
std::vector<std::string> SuiteFiles(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names = ListDir(dir, suffix);
  if (names.empty()) ADD_FAILURE() << "no " << suffix << " files in " << dir << " (the suite folder is missing or empty)";
  return names;
}

// A fresh directory for one test's files, removed with everything in it at the end of the test.
struct ScratchDir {
  std::string path;
  ScratchDir() : path(::testing::TempDir() + "image_test_XXXXXX") {
    EXPECT_NE(mkdtemp(path.data()), nullptr);
    path += "/";
  }
  ~ScratchDir() {
    for (const std::string& name : ListDir(path, "")) unlink((path + name).c_str());
    rmdir(path.c_str());
  }
};

const unsigned char* Pixel(const Image& image, int x, int y) {
  return image.GetPixels() + (size_t(y) * image.GetInternalWidth() + x) * (image.GetBpp() / 8);
}

// The border rule: the column right of the picture repeats its last column, the row below repeats its last
// row (repeated column included), and everything else outside the picture is zero.
void ExpectBorder(const Image& image) {
  const int b = image.GetBpp() / 8, w = image.GetWidth(), h = image.GetHeight();
  int mismatches = 0;
  for (int y = 0; y < image.GetInternalHeight(); y++) {
    for (int x = 0; x < image.GetInternalWidth(); x++) {
      if (x < w && y < h) continue;
      const unsigned char* p = Pixel(image, x, y);
      Bytes expected(b, 0);
      if (x <= w && y <= h) {
        const unsigned char* source = Pixel(image, std::min(x, w - 1), std::min(y, h - 1));
        expected.assign(source, source + b);
      }
      if (memcmp(p, expected.data(), b) != 0) mismatches++;
    }
  }
  EXPECT_EQ(mismatches, 0) << "border pixels broken in a " << w << " x " << h << " image";
}

// Compares the picture area with tightly packed pixels of the same depth; returns the mismatch count.
int CountMismatches(const Image& image, const Bytes& expected) {
  const int b = image.GetBpp() / 8;
  int mismatches = 0;
  for (int y = 0; y < image.GetHeight(); y++)
    if (memcmp(Pixel(image, 0, y), &expected[size_t(y) * image.GetWidth() * b], size_t(image.GetWidth()) * b))
      mismatches++;
  return mismatches;
}

// --- The record ---

TEST(ImageRecord, NextPow2) {
  const int cases[][2] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {600, 1024}, {65536, 65536}, {65537, 131072}};
  for (const auto& c : cases) EXPECT_EQ(NextPow2(c[0]), c[1]) << c[0];
}

TEST(ImageRecord, ThreeByTwoRepeatsLastColumnAndRow) {
  const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  Image image(source.data(), 3, 2, 24);
  ASSERT_EQ(image.GetInternalWidth(), 4);
  ASSERT_EQ(image.GetInternalHeight(), 4);
  const Bytes expected = {
      1,  2,  3,  4,  5,  6,  7,  8,  9,  7,  8,  9,  //
      10, 11, 12, 13, 14, 15, 16, 17, 18, 16, 17, 18,  //
      10, 11, 12, 13, 14, 15, 16, 17, 18, 16, 17, 18,  //
      0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
  };
  EXPECT_EQ(Bytes(image.GetPixels(), image.GetPixels() + 48), expected);
}

TEST(ImageRecord, SizesAndBlankImages) {
  Bytes source(4 * 4 * 4, 7);
  Image exact(source.data(), 4, 4, 32);
  EXPECT_EQ(Bytes(exact.GetPixels(), exact.GetPixels() + source.size()), source);  // no border at all
  Bytes five(5 * 5 * 2, 9);
  Image padded(five.data(), 5, 5, 16);
  EXPECT_EQ(padded.GetInternalWidth(), 8);
  EXPECT_EQ(padded.GetInternalHeight(), 8);
  ExpectBorder(padded);
  Image blank(5, 3, 8);
  EXPECT_EQ(blank.GetBpp(), 8);
  EXPECT_EQ(Bytes(blank.GetPixels(), blank.GetPixels() + 8 * 4), Bytes(32, 0));
  // An empty picture is all border, without anything to repeat.
  Image empty(source.data(), 0, 3, 24);
  EXPECT_EQ(Bytes(empty.GetPixels(), empty.GetPixels() + 4 * 4 * 3), Bytes(48, 0));
}

TEST(ImageRecordDeathTest, BadDepthsAreProgrammingErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Image image(2, 2, 12);
      },
      ::testing::ExitedWithCode(255), "Image.cpp:\n\nbpp_ > 0 && bpp_ <= 32 && bpp%8 == 0.");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Image image(2, 2, 24);
        BleedTransparentColors(&image);
      },
      ::testing::ExitedWithCode(255), "Image.cpp:\n\nbpp_ == 16 \\|\\| bpp_ == 32.");
}

// --- Sniffing ---

TEST(ImageSniffing, EachFormatByItsLeadingBytes) {
  using namespace image_formats;
  struct Case {
    Bytes bytes;
    bool bmp, gif, jpeg, tga, png;
  } cases[] = {
      {{'B', 'M'}, true, false, false, false, false},
      {{'B'}, false, false, false, false, false},
      {{'G', 'I', 'F', '8', '7', 'a'}, false, true, false, false, false},
      {{'G', 'I', 'F', '8', '9', 'a'}, false, true, false, false, false},
      {{'G', 'I', 'F', '8', '8', 'a'}, false, false, false, false, false},
      {{'G', 'I', 'F', '8', '9'}, false, false, false, false, false},
      {{0xFF, 0xD8, 0xFF}, false, false, true, false, false},
      {{0xFF, 0xD8, 0xFE}, false, false, false, false, false},
      {{0, 0, 2}, false, false, false, true, false},
      {{5, 0, 10}, false, false, false, true, false},
      {{0, 1, 2}, false, false, false, false, false},
      {{0, 0, 3}, false, false, false, false, false},
      {{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false, false, false, false, true},
      {{0x89, 'P', 'N', 'G', 13, 10, 26}, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    InputStream s = MemoryStream(c.bytes);
    EXPECT_EQ(IsBmp(s), c.bmp);
    EXPECT_EQ(IsGif(s), c.gif);
    EXPECT_EQ(IsJpeg(s), c.jpeg);
    EXPECT_EQ(IsTga(s), c.tga);
    EXPECT_EQ(IsPng(s), c.png);
    EXPECT_EQ(s.GetPosition(), 0);  // sniffers only peek
  }
}

TEST(ImageSniffing, UnknownInvalidAndFailedInputsGiveNull) {
  EXPECT_EQ(LoadFile("/nonexistent/file.png"), nullptr);
  EXPECT_EQ(LoadBytes({}), nullptr);
  EXPECT_EQ(LoadBytes({'h', 'e', 'l', 'l', 'o'}), nullptr);
  EXPECT_EQ(LoadBytes({'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0}), nullptr);
  // "BM" commits to the bitmap decoder, whose failure is final.
  Bytes bm = {'B', 'M'};
  bm.resize(64, 0);
  EXPECT_EQ(LoadBytes(bm), nullptr);
}

TEST(ImageSniffing, LoadsFromTheStreamPosition) {
  Bytes bytes = {'j', 'u', 'n', 'k', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
  InputStream s = MemoryStream(bytes);
  s.SkipBytes(4);
  ImagePtr image(Image::Load(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bytes(image->GetPixels(), image->GetPixels() + 3), Bytes({30, 20, 10}));
}

// --- TGA ---

Bytes TgaHeader(int type, int width, int height, int depth, int id_length = 0) {
  Bytes h = {(unsigned char)id_length, 0, (unsigned char)type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  h.insert(h.end(), {(unsigned char)width, (unsigned char)(width >> 8), (unsigned char)height,
                     (unsigned char)(height >> 8), (unsigned char)depth, 0});
  h.insert(h.end(), id_length, 'i');
  return h;
}

TEST(Tga, UncompressedSwapsToRgbAndKeepsFileRowOrder) {
  for (int depth : {24, 32}) {
    const int b = depth / 8;
    Bytes file = TgaHeader(2, 3, 2, depth, 5);
    Bytes expected;
    for (int i = 0; i < 6; i++) {
      unsigned char bgra[4] = {(unsigned char)(i * 10 + 1), (unsigned char)(i * 10 + 2), (unsigned char)(i * 10 + 3),
                               (unsigned char)(i * 10 + 4)};
      file.insert(file.end(), bgra, bgra + b);
      expected.insert(expected.end(), {bgra[2], bgra[1], bgra[0]});
      if (b == 4) expected.push_back(bgra[3]);
    }
    ImagePtr image = LoadBytes(file);
    ASSERT_NE(image, nullptr) << depth;
    EXPECT_EQ(image->GetBpp(), depth);
    EXPECT_EQ(CountMismatches(*image, expected), 0) << depth;
    ExpectBorder(*image);
    file.pop_back();  // one byte short
    EXPECT_EQ(LoadBytes(file), nullptr) << depth;
  }
}

TEST(Tga, RunLengthPackets) {
  for (int depth : {24, 32}) {
    const int b = depth / 8;
    auto px = [&](unsigned char v) {
      Bytes p = {v, (unsigned char)(v + 1), (unsigned char)(v + 2)};
      if (b == 4) p.push_back(v + 3);
      return p;
    };
    auto rgb = [&](unsigned char v) {
      Bytes p = {(unsigned char)(v + 2), (unsigned char)(v + 1), v};
      if (b == 4) p.push_back(v + 3);
      return p;
    };
    // 130 repeats its pixel 3 times; 2 stores the next 3 pixels.
    Bytes file = TgaHeader(10, 3, 2, depth);
    file.push_back(130);
    for (unsigned char v : px(10)) file.push_back(v);
    file.push_back(2);
    for (int v : {20, 30, 40})
      for (unsigned char c : px(v)) file.push_back(c);
    Bytes expected;
    for (int v : {10, 10, 10, 20, 30, 40})
      for (unsigned char c : rgb(v)) expected.push_back(c);
    ImagePtr image = LoadBytes(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CountMismatches(*image, expected), 0) << depth;

    // A packet running past the last pixel stops at the buffer's end.
    Bytes over = TgaHeader(10, 2, 1, depth);
    over.push_back(255);
    for (unsigned char v : px(50)) over.push_back(v);
    image = LoadBytes(over);
    ASSERT_NE(image, nullptr);
    Bytes two = rgb(50);
    two.insert(two.end(), two.begin(), two.end());
    EXPECT_EQ(CountMismatches(*image, two), 0);

    // Truncated run-length data: what is missing stays zero.
    Bytes cut = TgaHeader(10, 4, 1, depth);
    cut.push_back(1);
    for (unsigned char v : px(60)) cut.push_back(v);
    cut.push_back(0x83);
    image = LoadBytes(cut);
    ASSERT_NE(image, nullptr);
    Bytes partial = rgb(60);
    partial.resize(4 * b, 0);
    EXPECT_EQ(CountMismatches(*image, partial), 0);
  }
}

TEST(Tga, ImpossibleHeadersAreRefused) {
  EXPECT_EQ(LoadBytes(TgaHeader(2, 0, 5, 24)), nullptr);
  EXPECT_EQ(LoadBytes(TgaHeader(2, -3, 5, 24)), nullptr);
  EXPECT_EQ(LoadBytes(TgaHeader(2, 1, 1, 15)), nullptr);  // not a depth the record holds
  EXPECT_EQ(LoadBytes(TgaHeader(10, 30000, 30000, 32)), nullptr);  // would need gigabytes
  Bytes header_only = TgaHeader(2, 2, 2, 24);
  header_only.resize(10);
  EXPECT_EQ(LoadBytes(header_only), nullptr);
}

// --- Headers declaring enormous pictures ---

// The process's peak virtual size in bytes: an allocation shows here even when its pages are never touched.
uint64_t PeakVirtualBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

void PutBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void PutLe16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Real files of each format with only the declared sides changed (and the PNG header's checksum mended).
Bytes PngOfSides(uint32_t width, uint32_t height) {
  Bytes b = ReadFile(kData + "/pngsuite/basn2c08.png");
  PutBe32(b, 16, width);
  PutBe32(b, 20, height);
  PutBe32(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
  return b;
}
Bytes JpegOfSides(uint16_t width, uint16_t height) {
  Bytes b = ReadFile(kData + "/bmpsuite/reference/rgb24.jpg");
  for (size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = height >> 8, b[i + 6] = height & 0xFF, b[i + 7] = width >> 8, b[i + 8] = width & 0xFF;
      return b;
    }
  return {};
}
Bytes GifOfSides(uint16_t width, uint16_t height) {
  Bytes b = ReadFile(kData + "/gifsuite/gifs/static_nontransparent.gif");
  if (b.size() < 13) return {};
  PutLe16(b, 6, width);
  PutLe16(b, 8, height);
  size_t at = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0);
  while (at < b.size() && b[at] == 0x21) {  // extensions: label, then sub-blocks up to an empty one
    at += 2;
    while (at < b.size() && b[at] != 0) at += b[at] + 1;
    ++at;
  }
  if (at + 9 > b.size() || b[at] != 0x2C) return {};
  PutLe16(b, at + 5, width);
  PutLe16(b, at + 7, height);
  return b;
}
Bytes BmpOfSides(uint32_t width, uint32_t height) {
  Bytes b = ReadFile(kData + "/bmpsuite/g/rgb24.bmp");
  for (int i = 0; i < 4; ++i) b[18 + i] = static_cast<unsigned char>(width >> (8 * i));
  for (int i = 0; i < 4; ++i) b[22 + i] = static_cast<unsigned char>(height >> (8 * i));
  return b;
}

TEST(ImageLimits, EnormousDeclaredSidesAreRefusedBeforeAnyLargeAllocation) {
  // The files decode as they stand, so only the sides make the difference.
  ASSERT_NE(LoadBytes(PngOfSides(32, 32)), nullptr);
  ASSERT_NE(LoadBytes(JpegOfSides(127, 64)), nullptr);
  ASSERT_NE(LoadBytes(BmpOfSides(127, 64)), nullptr);
  const Bytes gif = ReadFile(kData + "/gifsuite/gifs/static_nontransparent.gif");
  ASSERT_GE(gif.size(), 10u);
  ASSERT_NE(LoadBytes(GifOfSides(gif[6] | gif[7] << 8, gif[8] | gif[9] << 8)), nullptr);
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"png 100000 x 100000", PngOfSides(100000, 100000)},
      {"png 2^31 - 1 square", PngOfSides(0x7FFFFFFF, 0x7FFFFFFF)},
      {"jpeg 65535 x 65535 (its largest)", JpegOfSides(65535, 65535)},
      {"gif 65535 x 65535 (its largest)", GifOfSides(65535, 65535)},
      {"bmp 100000 x 100000", BmpOfSides(100000, 100000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    const uint64_t before = PeakVirtualBytes();
    EXPECT_EQ(LoadBytes(c.file), nullptr);
    // Well under the gigabytes the header asks for; the decoders' own limit is 256 MB.
    EXPECT_LT(PeakVirtualBytes() - before, uint64_t{512} << 20);
  }
}

// --- The suites ---

TEST(ImageSuites, AMissingOrEmptySuiteFolderFailsTheTest) {
  ScratchDir empty;
  EXPECT_NONFATAL_FAILURE(SuiteFiles(empty.path, ".png"), "missing or empty");
  EXPECT_NONFATAL_FAILURE(SuiteFiles(empty.path + "nothing/", ".gif"), "missing or empty");
  for (const char* suite : {"/pngsuite/", "/bmpsuite/g/", "/bmpsuite/q/", "/bmpsuite/b/", "/gifsuite/gifs/"})
    EXPECT_FALSE(ListDir(kData + suite, "").empty()) << suite;
  for (const char* licence : {"/pngsuite/LICENSE", "/bmpsuite/LICENSE", "/gifsuite/LICENSE"})
    EXPECT_FALSE(ReadFile(kData + licence).empty()) << licence;
}

// --- PNG ---

TEST(Png, SuiteDecodesToExpectedPixelsAndRefusesCorruptFiles) {
  const std::string dir = kData + "/pngsuite/";
  std::vector<std::string> names = SuiteFiles(dir, ".png");
  ASSERT_GT(names.size(), 150u);
  int valid = 0, corrupt = 0;
  for (const std::string& name : names) {
    ImagePtr image = LoadFile(dir + name);
    if (name[0] == 'x') {
      EXPECT_EQ(image, nullptr) << name;
      corrupt++;
      continue;
    }
    ASSERT_NE(image, nullptr) << name;
    Bytes expected = ReadFile(dir + name.substr(0, name.size() - 4) + ".rgba");
    ASSERT_EQ(expected.size(), size_t(image->GetWidth()) * image->GetHeight() * 4) << name;
    EXPECT_EQ(image->GetBpp(), 32) << name;
    EXPECT_EQ(CountMismatches(*image, expected), 0) << name;
    ExpectBorder(*image);
    valid++;
  }
  EXPECT_GT(valid, 150);
  EXPECT_GT(corrupt, 10);
}

TEST(Png, TruncatedFilesGiveNull) {
  Bytes file = ReadFile(kData + "/pngsuite/basn2c08.png");
  ASSERT_FALSE(file.empty());
  for (size_t keep : {size_t(8), size_t(20), size_t(40), file.size() / 2, file.size() - 13}) {
    Bytes cut(file.begin(), file.begin() + keep);
    EXPECT_EQ(LoadBytes(cut), nullptr) << keep;
  }
}

// --- JPEG ---

std::string RunCommand(const std::string& command) {
  int status = system(command.c_str());
  return status == 0 ? "" : "command failed: " + command;
}

// A colourful picture with hard and soft edges, written as PPM for cjpeg.
void WritePpm(const std::string& path, int w, int h) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char p[3] = {(unsigned char)(x * 255 / w), (unsigned char)(y * 255 / h),
                            (unsigned char)(((x / 8 + y / 8) % 2) * 200 + 20)};
      fwrite(p, 1, 3, f);
    }
  fclose(f);
}

// djpeg's binary PPM output, as tightly packed RGB.
Bytes ReadPpmPixels(const std::string& path, int* w, int* h) {
  Bytes all = ReadFile(path);
  int maxval = 0, consumed = 0;
  if (sscanf(reinterpret_cast<const char*>(all.data()), "P6 %d %d %d%n", w, h, &maxval, &consumed) != 3) return {};
  return Bytes(all.begin() + consumed + 1, all.end());
}

TEST(Jpeg, ColourDecodesEqualDjpegAndGreyIsRefused) {
  ScratchDir scratch;
  const std::string& dir = scratch.path;
  WritePpm(dir + "in.ppm", 37, 21);
  struct Case {
    const char* options;
  } cases[] = {{"-quality 90"}, {"-quality 40 -sample 2x2"}, {"-progressive -optimize"}, {"-restart 1"}};
  for (const Case& c : cases) {
    ASSERT_EQ(RunCommand(Format("cjpeg %s -outfile %sout.jpg %sin.ppm", c.options, dir.c_str(), dir.c_str())), "");
    ASSERT_EQ(RunCommand(Format("djpeg -pnm -outfile %sref.ppm %sout.jpg", dir.c_str(), dir.c_str())), "");
    int w = 0, h = 0;
    Bytes expected = ReadPpmPixels(dir + "ref.ppm", &w, &h);
    ImagePtr image = LoadFile(dir + "out.jpg");
    ASSERT_NE(image, nullptr) << c.options;
    EXPECT_EQ(image->GetWidth(), w);
    EXPECT_EQ(image->GetHeight(), h);
    EXPECT_EQ(image->GetBpp(), 24);
    ASSERT_EQ(expected.size(), size_t(w) * h * 3);
    EXPECT_EQ(CountMismatches(*image, expected), 0) << c.options;
    ExpectBorder(*image);
  }
  ASSERT_EQ(RunCommand(Format("cjpeg -grayscale -outfile %sgrey.jpg %sin.ppm", dir.c_str(), dir.c_str())), "");
  EXPECT_EQ(LoadFile(dir + "grey.jpg"), nullptr);
}

TEST(Jpeg, TruncatedOrDamagedFilesFinishSafely) {
  ScratchDir scratch;
  const std::string& dir = scratch.path;
  WritePpm(dir + "in.ppm", 64, 48);
  ASSERT_EQ(RunCommand(Format("cjpeg -outfile %sout.jpg %sin.ppm", dir.c_str(), dir.c_str())), "");
  Bytes file = ReadFile(dir + "out.jpg");
  // A cut inside the headers gives null; a cut inside the scan data gives a finished image of the full size.
  for (size_t keep : {size_t(3), size_t(50), size_t(200), file.size() / 2, file.size() * 3 / 4, file.size() - 2}) {
    ImagePtr image = LoadBytes(Bytes(file.begin(), file.begin() + keep));
    if (image) {
      EXPECT_EQ(image->GetWidth(), 64) << keep;
      EXPECT_EQ(image->GetHeight(), 48) << keep;
    }
  }
  EXPECT_EQ(LoadBytes(Bytes(file.begin(), file.begin() + 50)), nullptr);
  size_t scan = 0;
  for (size_t i = 0; i + 1 < file.size() && !scan; i++)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  EXPECT_NE(LoadBytes(Bytes(file.begin(), file.begin() + (scan + file.size()) / 2)), nullptr);
  // A corrupt frame header (zero width) is a libjpeg error, which gives null.
  Bytes damaged = file;
  for (size_t i = 2; i + 9 < damaged.size(); i++)
    if (damaged[i] == 0xFF && damaged[i + 1] == 0xC0) {
      damaged[i + 7] = 0, damaged[i + 8] = 0;
      break;
    }
  EXPECT_EQ(LoadBytes(damaged), nullptr);
}

// A four-component file decodes to 32 bits holding the decompressor's four channels unchanged.
TEST(Jpeg, FourComponentsGiveThirtyTwoBits) {
  const int w = 16, h = 8;
  Bytes cmyk(size_t(w) * h * 4);
  for (int i = 0; i < w * h; i++)
    cmyk[i * 4] = 40, cmyk[i * 4 + 1] = (unsigned char)(i % w * 12), cmyk[i * 4 + 2] = 200, cmyk[i * 4 + 3] = 90;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = w, cinfo.image_height = h, cinfo.input_components = 4, cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &cmyk[size_t(cinfo.next_scanline) * w * 4];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes file(buffer, buffer + size);
  free(buffer);
  ImagePtr image = LoadBytes(file);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetBpp(), 32);
  int worst = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < 4; c++) worst = std::max(worst, abs(Pixel(*image, x, y)[c] - cmyk[(y * w + x) * 4 + c]));
  EXPECT_LE(worst, 8);  // lossy, but no colour conversion
  ExpectBorder(*image);
}

// --- BMP ---

const char* const kBmpRefused[] = {
    "pal8topdown.bmp",  // top-down (negative height) files are refused
};

// The suite encodes a few pictures many ways; files without a rendering of their own show one of these.
std::string BmpReference(const std::string& name) {
  static const std::pair<const char*, const char*> kShared[] = {
      {"pal1wb.bmp", "pal1.png"},        {"pal4rle.bmp", "pal4.png"},          {"pal8-0.bmp", "pal8.png"},
      {"pal8os2.bmp", "pal8.png"},       {"pal8rle.bmp", "pal8.png"},          {"pal8v4.bmp", "pal8.png"},
      {"pal8v5.bmp", "pal8.png"},        {"pal8nonsquare.bmp", "pal8nonsquare-e.png"},
      {"rgb16bfdef.bmp", "rgb16.png"},   {"rgb16-565pal.bmp", "rgb16-565.png"}, {"rgb24pal.bmp", "rgb24.png"},
      {"rgb32.bmp", "rgb24.png"},        {"rgb32bf.bmp", "rgb24.png"},         {"rgb32bfdef.bmp", "rgb24.png"},
  };
  for (const auto& [bmp, png] : kShared)
    if (name == bmp) return png;
  return name.substr(0, name.size() - 4) + ".png";
}

TEST(Bmp, GoodSuiteMatchesReferences) {
  const std::string dir = kData + "/bmpsuite/";
  int compared = 0;
  for (const std::string& name : SuiteFiles(dir + "g/", ".bmp")) {
    ImagePtr image = LoadFile(dir + "g/" + name);
    if (name == kBmpRefused[0]) {
      EXPECT_EQ(image, nullptr) << name;
      continue;
    }
    ASSERT_NE(image, nullptr) << name;
    ImagePtr reference = LoadFile(dir + "reference/" + BmpReference(name));
    ASSERT_NE(reference, nullptr) << name;
    ASSERT_EQ(image->GetWidth(), reference->GetWidth()) << name;
    ASSERT_EQ(image->GetHeight(), reference->GetHeight()) << name;
    const bool is32 = name.rfind("rgb32", 0) == 0;
    EXPECT_EQ(image->GetBpp(), is32 ? 32 : 24) << name;
    // Channels narrower than 8 bits are widened to the full byte range, which may round differently by one.
    const int tolerance = name.rfind("rgb16", 0) == 0 ? 1 : 0;
    int worst = 0;
    bool opaque = true, clear = true;
    for (int y = 0; y < image->GetHeight(); y++)
      for (int x = 0; x < image->GetWidth(); x++) {
        const unsigned char *p = Pixel(*image, x, y), *r = Pixel(*reference, x, y);
        for (int c = 0; c < 3; c++) worst = std::max(worst, abs(p[c] - r[c]));
        if (is32) opaque = opaque && p[3] == 255, clear = clear && p[3] == 0;
      }
    EXPECT_LE(worst, tolerance) << name;
    // 32-bit files without bit fields take alpha from each pixel's fourth byte, which is 0 in rgb32.bmp;
    // bit-field files without an alpha mask are opaque.
    if (name == "rgb32.bmp") {
      EXPECT_TRUE(clear) << name;
    } else if (is32) {
      EXPECT_TRUE(opaque) << name;
    }
    ExpectBorder(*image);
    compared++;
  }
  EXPECT_GE(compared, 25);
}

TEST(Bmp, QuestionableAndBadFilesAreRefusedOrDecodedSafely) {
  const std::string dir = kData + "/bmpsuite/";
  for (const char* sub : {"q/", "b/"}) {
    for (const std::string& name : SuiteFiles(dir + sub, ".bmp")) {
      Bytes file = ReadFile(dir + sub + name);
      ImagePtr image = LoadBytes(file);  // from memory, so any over-read is the decoder's
      if (image) {
        EXPECT_GT(image->GetWidth(), 0) << name;
        EXPECT_LE(image->GetWidth(), 65536) << name;
        ExpectBorder(*image);
      }
    }
  }
  for (const char* name : {"badbitcount.bmp", "badwidth.bmp", "reallybig.bmp", "rletopdown.bmp", "shortfile.bmp",
                           "badrle.bmp", "badrle4.bmp"}) {
    Bytes file = ReadFile(dir + "b/" + name);
    ASSERT_FALSE(file.empty()) << name << " is missing from the suite";
    EXPECT_EQ(LoadBytes(file), nullptr) << name;
  }
}

// A bitmap file around the given info-header fields, colour table and pixel data.
Bytes Bmp(int width, int height, int bits, int compression, const Bytes& table, const Bytes& data,
          int header_size = 40) {
  Bytes f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) f.push_back((unsigned char)(v >> (8 * i)));
  };
  auto u16 = [&](int v) { f.insert(f.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); };
  u32(uint32_t(14 + header_size + table.size()));
  u32(header_size);
  if (header_size == 12) {
    u16(width), u16(height), u16(1), u16(bits);
  } else {
    u32(width), u32(height), u16(1), u16(bits), u32(compression);
    f.resize(14 + header_size, 0);
  }
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

TEST(Bmp, RowLayoutAndColourTables) {
  // 24 bits, 3 wide: 9 pixel bytes and 3 skipped per row; the bottom file row is the last image row.
  Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
  ImagePtr image = LoadBytes(Bmp(3, 2, 24, 0, {}, data));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CountMismatches(*image, {13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7}), 0);

  // 1 bit, 10 wide: pixel 0 is bit 7 of byte 0, pixel 9 is bit 6 of byte 1. 4-byte table entries.
  const Bytes table4 = {10, 20, 30, 0, 40, 50, 60, 0};
  image = LoadBytes(Bmp(10, 1, 1, 0, table4, {0x80, 0x40, 0xEE, 0xEE}));
  ASSERT_NE(image, nullptr);
  Bytes expected;
  for (int x = 0; x < 10; x++) {
    bool one = x == 0 || x == 9;
    expected.insert(expected.end(), {(unsigned char)(one ? 60 : 30), (unsigned char)(one ? 50 : 20),
                                     (unsigned char)(one ? 40 : 10)});
  }
  EXPECT_EQ(CountMismatches(*image, expected), 0);

  // A 12-byte header reads 3-byte table entries.
  image = LoadBytes(Bmp(2, 1, 1, 0, {10, 20, 30, 40, 50, 60}, {0x40, 0, 0, 0}, 12));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CountMismatches(*image, {30, 20, 10, 60, 50, 40}), 0);

  // 32 bits right after a 40-byte header: alpha is each pixel's fourth byte.
  image = LoadBytes(Bmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 200}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetBpp(), 32);
  EXPECT_EQ(CountMismatches(*image, {3, 2, 1, 0, 6, 5, 4, 200}), 0);

  // Short pixel data is refused.
  EXPECT_EQ(LoadBytes(Bmp(3, 2, 24, 0, {}, Bytes(data.begin(), data.begin() + 20))), nullptr);
  EXPECT_EQ(LoadBytes(Bmp(0, 2, 24, 0, {}, data)), nullptr);
}

TEST(Bmp, RunLengthRunsPadsAndDeltas) {
  Bytes table(16 * 4, 0);
  for (int i = 0; i < 16; i++) table[i * 4 + 2] = (unsigned char)(i * 10);  // red = index × 10
  auto reds = [](const Image& image, int y) {
    std::vector<int> r;
    for (int x = 0; x < image.GetWidth(); x++) r.push_back(Pixel(image, x, y)[0] / 10);
    return r;
  };
  // 4-bit: an absolute run of 3 reads 2 bytes and no pad; one of 5 reads 3 bytes and a pad byte.
  Bytes rle4 = {0, 3, 0x12, 0x30, 0, 5, 0x45, 0x67, 0x80, 0xAA, 2, 0x9A, 0, 1};
  ImagePtr image = LoadBytes(Bmp(10, 1, 4, 2, table, rle4));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reds(*image, 0), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // 8-bit: an absolute run of 3 reads 3 bytes and a pad byte; encoded runs repeat; end of line moves up.
  Bytes rle8 = {0, 3, 1, 2, 3, 0xAA, 2, 7, 0, 0, 3, 9, 0, 1};
  table.resize(256 * 4, 0);
  image = LoadBytes(Bmp(5, 2, 8, 1, table, rle8));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reds(*image, 1), std::vector<int>({1, 2, 3, 7, 7}));
  EXPECT_EQ(reds(*image, 0), std::vector<int>({9, 9, 9, 0, 0}));
  // A delta to the width or beyond is refused; runs past the row are clipped.
  EXPECT_EQ(LoadBytes(Bmp(5, 2, 8, 1, table, {0, 2, 5, 0, 0, 1})), nullptr);
  EXPECT_EQ(LoadBytes(Bmp(5, 2, 8, 1, table, {0, 2, 1, 2, 0, 1})), nullptr);
  EXPECT_NE(LoadBytes(Bmp(5, 2, 8, 1, table, {0, 2, 4, 1, 255, 3, 0, 0, 0, 0, 200, 4, 0, 1})), nullptr);
  EXPECT_EQ(LoadBytes(Bmp(5, 2, 8, 1, table, {5, 1})), nullptr);  // no end of bitmap
}

// --- GIF ---

TEST(Gif, SuiteFirstFramesMatch) {
  const std::string dir = kData + "/gifsuite/";
  int compared = 0;
  for (const std::string& name : SuiteFiles(dir + "gifs/", ".gif")) {
    const std::string base = name.substr(0, name.size() - 4);
    std::string expected_path = dir + "first-frames/" + base + "-0.png";
    if (access(expected_path.c_str(), F_OK) != 0) expected_path = dir + "first-frames/" + base + ".png";
    ImagePtr image = LoadFile(dir + "gifs/" + name);
    ImagePtr expected = LoadFile(expected_path);
    ASSERT_NE(image, nullptr) << name;
    ASSERT_NE(expected, nullptr) << name;
    ASSERT_EQ(image->GetWidth(), expected->GetWidth()) << name;
    ASSERT_EQ(image->GetHeight(), expected->GetHeight()) << name;
    const bool transparent = image->GetBpp() == 32;
    EXPECT_EQ(transparent, name.find("_transparent") != std::string::npos) << name;
    // The decoder takes the first image as it is and ignores its place on the logical screen; this file
    // puts its first image wholly outside the screen, so its expected frame shows nothing of it.
    if (name == "animated_transparent_loop_frames_out_of_bounds.gif") continue;
    int bad_colour = 0, bad_alpha = 0, clear = 0;
    for (int y = 0; y < image->GetHeight(); y++)
      for (int x = 0; x < image->GetWidth(); x++) {
        const unsigned char *p = Pixel(*image, x, y), *e = Pixel(*expected, x, y);
        // Transparent pixels take their colour from the bleed, so colour is compared where they are opaque.
        const bool opaque = !transparent || p[3] == 255;
        if (opaque && memcmp(p, e, 3) != 0) bad_colour++;
        if (transparent) {
          if ((p[3] == 0) != (e[3] == 0)) bad_alpha++;
          clear += p[3] == 0;
        }
      }
    EXPECT_EQ(bad_colour, 0) << name;
    EXPECT_EQ(bad_alpha, 0) << name;
    if (transparent) {
      EXPECT_GT(clear, 0) << name;
    }
    ExpectBorder(*image);
    compared++;
  }
  EXPECT_EQ(compared, 12);
}

// A minimal GIF writer: 8-bit codes sent as literals, with a clear code before the table would widen them.
Bytes Gif(int width, int height, const std::vector<int>& indices, bool interlaced, int transparent = -1,
          int min_code = 8) {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a', (unsigned char)width, 0, (unsigned char)height, 0, 0xF7, 0, 0};
  for (int i = 0; i < 256; i++) f.insert(f.end(), {(unsigned char)i, (unsigned char)(255 - i), 7});
  if (transparent >= 0) f.insert(f.end(), {0x21, 0xF9, 4, 1, 0, 0, (unsigned char)transparent, 0});
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, (unsigned char)width, 0, (unsigned char)height, 0});
  f.push_back(interlaced ? 0x40 : 0);
  f.push_back((unsigned char)min_code);
  const int clear = 1 << min_code, code_width = min_code + 1;
  std::vector<int> codes = {clear};
  for (size_t i = 0; i < indices.size(); i++) {
    if (i > 0 && i % (clear - 2) == 0) codes.push_back(clear);
    codes.push_back(indices[i]);
  }
  codes.push_back(clear + 1);
  Bytes data;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= uint32_t(code) << count;
    count += code_width;
    while (count >= 8) data.push_back((unsigned char)bits), bits >>= 8, count -= 8;
  }
  if (count > 0) data.push_back((unsigned char)bits);
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    f.push_back((unsigned char)n);
    f.insert(f.end(), data.begin() + i, data.begin() + i + n);
  }
  f.insert(f.end(), {0, 0x3B});
  return f;
}

TEST(Gif, InterlacedRowsFollowThePasses) {
  struct Case {
    int height;
    std::vector<int> order;
  } cases[] = {{10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}, {3, {0, 2, 1}}, {1, {0}}};
  for (const Case& c : cases) {
    std::vector<int> indices;
    for (int i = 0; i < c.height; i++) indices.insert(indices.end(), {i * 3, i * 3});
    ImagePtr image = LoadBytes(Gif(2, c.height, indices, true));
    ASSERT_NE(image, nullptr);
    for (int k = 0; k < c.height; k++) EXPECT_EQ(Pixel(*image, 1, c.order[k])[0], k * 3) << c.height << " " << k;
  }
}

TEST(Gif, TransparencyAndStrictData) {
  std::vector<int> indices(300);
  for (size_t i = 0; i < indices.size(); i++) indices[i] = int(i % 9);
  ImagePtr plain = LoadBytes(Gif(20, 15, indices, false));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetBpp(), 24);
  Bytes expected;
  for (int i : indices) expected.insert(expected.end(), {(unsigned char)i, (unsigned char)(255 - i), 7});
  EXPECT_EQ(CountMismatches(*plain, expected), 0);

  ImagePtr keyed = LoadBytes(Gif(20, 15, indices, false, 7));
  ASSERT_NE(keyed, nullptr);
  ASSERT_EQ(keyed->GetBpp(), 32);
  for (int i = 0; i < 300; i++) EXPECT_EQ(Pixel(*keyed, i % 20, i / 20)[3], indices[i] == 7 ? 0 : 255) << i;

  // Minimum code sizes other than 8 decode the same picture when the indices fit.
  std::vector<int> small(300);
  for (size_t i = 0; i < small.size(); i++) small[i] = int(i % 4);
  ImagePtr narrow = LoadBytes(Gif(20, 15, small, false, -1, 2));
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(Pixel(*narrow, 3, 0)[0], 3);

  // Data that ends early, an early end code and a code size above 12 are refused.
  Bytes file = Gif(20, 15, indices, false);
  Bytes cut(file.begin(), file.end() - 40);
  cut.insert(cut.end(), {0, 0x3B});
  EXPECT_EQ(LoadBytes(cut), nullptr);
  EXPECT_EQ(LoadBytes(Gif(20, 15, std::vector<int>(100, 1), false)), nullptr);
  Bytes big = file;
  big[13 + 768 + 10] = 13;
  EXPECT_EQ(LoadBytes(big), nullptr);
  // Indices above 255 (code size 9) are refused.
  EXPECT_NE(LoadBytes(Gif(4, 1, {1, 2, 3, 255}, false, -1, 9)), nullptr);
  EXPECT_EQ(LoadBytes(Gif(4, 1, {1, 2, 3, 256}, false, -1, 9)), nullptr);
  // A file without an image is refused.
  EXPECT_EQ(LoadBytes({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}), nullptr);
}

// --- Conversions ---

TEST(Conversions, ResampleSixteenBitsToRgbAndScale) {
  const Bytes la = {10, 255, 20, 128, 30, 0, 40, 255};  // 2 x 2 luminance, alpha
  Image source(la.data(), 2, 2, 16);
  ImagePtr rgb(Resample(&source, 2, 2, 24));
  EXPECT_EQ(CountMismatches(*rgb, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}), 0);
  ImagePtr big(Resample(&source, 4, 2, 8));  // nearest neighbour, alpha only
  EXPECT_EQ(CountMismatches(*big, {255, 255, 128, 128, 0, 0, 255, 255}), 0);
  const Bytes rgba = {30, 60, 90, 200};
  Image one(rgba.data(), 1, 1, 32);
  ImagePtr grey(Resample(&one, 1, 1, 16));
  EXPECT_EQ(CountMismatches(*grey, {60, 200}), 0);
  ExpectBorder(*grey);
}

TEST(Conversions, BleedExampleValues) {
  Image image(8, 8, 32);
  unsigned char* red = image.GetPixels() + (3 * 8 + 3) * 4;
  red[0] = 255, red[3] = 255;
  BleedTransparentColors(&image);
  const unsigned char* above_left = image.GetPixels() + (2 * 8 + 2) * 4;
  const unsigned char* above = image.GetPixels() + (2 * 8 + 3) * 4;
  EXPECT_EQ(above_left[0], 28);
  EXPECT_EQ(above_left[3], 0);
  EXPECT_EQ(above[0], (28 + 255) / 9);
  EXPECT_EQ(above[3], 0);
  EXPECT_EQ(red[0], 255);  // opaque pixels keep their colour
  EXPECT_EQ(image.GetPixels()[0], 0);
}

TEST(Conversions, ColourKeyTolerance) {
  ScratchDir scratch;
  const std::string& dir = scratch.path;
  // A 24-bit TGA: pure red, near red, blue, white.
  Bytes file = TgaHeader(2, 4, 1, 24);
  file.insert(file.end(), {0, 0, 255, 0, 1, 254, 255, 0, 0, 255, 255, 255});
  std::ofstream(dir + "key.tga", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  struct Case {
    int tolerance;
    std::vector<int> alpha;
  } cases[] = {{0, {0, 255, 255, 255}}, {2, {0, 0, 255, 255}}, {765, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    ImagePtr image(Image::Load(InputStream(dir + "key.tga"), Color(1, 0, 0), c.tolerance));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetBpp(), 32);
    for (int x = 0; x < 4; x++) EXPECT_EQ(Pixel(*image, x, 0)[3], c.alpha[x]) << c.tolerance << " " << x;
  }
  EXPECT_EQ(Image::Load(InputStream(dir + "missing.tga"), Color(1, 0, 0), 0), nullptr);

  // A 32-bit source keeps its own transparency; the key only adds to it.
  Bytes rgba = TgaHeader(2, 3, 1, 32);
  rgba.insert(rgba.end(), {0, 0, 255, 255, 9, 9, 9, 0, 9, 9, 9, 255});
  ImagePtr image(Image::Load(MemoryStream(rgba), Color(1, 0, 0), 0));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Pixel(*image, 0, 0)[3], 0);
  EXPECT_EQ(Pixel(*image, 1, 0)[3], 0);
  EXPECT_EQ(Pixel(*image, 2, 0)[3], 255);
}

}  // namespace
