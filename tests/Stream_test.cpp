// Input streams: file and memory controllers behave alike, typed reads and their fatal messages, ReadAllBytes
// with and without a known length, strings, and the handle's reference count.
#include "Vell/Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The same bytes as a file stream and as a memory stream; the file is removed with the fixture.
class StreamPair {
 public:
  explicit StreamPair(const Bytes& bytes) : path_(::testing::TempDir() + "stream_test_XXXXXX") {
    int fd = mkstemp(path_.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    void* copy = malloc(bytes.size() ? bytes.size() : 1);
    if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
    memory_ = new InputStream(new MemoryInputStreamController(copy, int(bytes.size()), true));
    file_ = new InputStream(path_);
  }
  ~StreamPair() {
    delete file_;
    delete memory_;
    unlink(path_.c_str());
  }
  const InputStream& file() const { return *file_; }
  const InputStream& memory() const { return *memory_; }

 private:
  std::string path_;
  InputStream* file_;
  InputStream* memory_;
};

Bytes Sample() {
  Bytes b;
  for (int i = 0; i < 40; i++) b.push_back((unsigned char)(i * 7 + 1));
  return b;
}

// A controller that cannot tell its length, over memory.
class UnknownLengthController : public MemoryInputStreamController {
 public:
  using MemoryInputStreamController::MemoryInputStreamController;
  int GetLength() override { return -1; }
};

const char kText[] = "ab";

class CountingController : public MemoryInputStreamController {
 public:
  explicit CountingController(int* deleted) : MemoryInputStreamController(kText, 2, false), deleted_(deleted) {}
  ~CountingController() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(Stream, FileAndMemoryControllersBehaveAlike) {
  StreamPair pair(Sample());
  for (const InputStream* s : {&pair.file(), &pair.memory()}) {
    SCOPED_TRACE(s == &pair.file() ? "file" : "memory");
    ASSERT_TRUE(s->IsValid());
    EXPECT_EQ(s->GetLength(), 40);
    EXPECT_EQ(s->GetPosition(), 0);
    unsigned char buffer[16];
    EXPECT_EQ(s->ReadData(2, 3, buffer), 3);
    EXPECT_EQ(buffer[5], 6 * 7 + 1 - 7);
    EXPECT_EQ(s->GetPosition(), 6);
    EXPECT_EQ(s->ReadDataAt(4, 1, 2, buffer), 2);  // at 10, position unchanged
    EXPECT_EQ(buffer[0], 10 * 7 + 1);
    EXPECT_EQ(s->GetPosition(), 6);
    EXPECT_TRUE(s->SkipBytes(-2));
    EXPECT_EQ(s->GetPosition(), 4);
    EXPECT_EQ(s->ReadChar(), char(4 * 7 + 1));
    EXPECT_EQ(s->ReadShort(1), short((7 * 7 + 1) << 8 | (6 * 7 + 1)));  // bytes 6 and 7
    int expected_int;
    memcpy(&expected_int, Sample().data() + 5, 4);
    EXPECT_EQ(s->ReadInt(), expected_int);
    EXPECT_TRUE(s->ReadBool());
    EXPECT_TRUE(s->SkipBytes(20));
    EXPECT_EQ(s->GetPosition(), 30);
    // Only whole items count: 10 bytes left give two 4-byte items. The partial third one moves a file
    // stream to its end (fread) but leaves a memory stream after the whole items.
    EXPECT_EQ(s->ReadData(4, 5, buffer), 2);
    EXPECT_EQ(s->GetPosition(), s == &pair.file() ? 40 : 38);
  }
  InputStream missing("/nonexistent/stream_test_file");
  EXPECT_FALSE(missing.IsValid());
}

TEST(Stream, ShortItemReadOnMemoryKeepsThePosition) {
  void* data = calloc(10, 1);
  InputStream s(new MemoryInputStreamController(data, 10, true));
  EXPECT_TRUE(s.SkipBytes(8));
  int items[2];
  EXPECT_EQ(s.ReadData(4, 2, items), 0);
  EXPECT_EQ(s.GetPosition(), 8);
  EXPECT_FALSE(s.SkipBytes(5));  // past the end: clamped and refused
  EXPECT_EQ(s.GetPosition(), 10);
}

TEST(Stream, ReadAllBytesWithAndWithoutKnownLength) {
  StreamPair pair(Sample());
  for (const InputStream* s : {&pair.file(), &pair.memory()}) {
    s->SkipBytes(15);
    unsigned char* out = nullptr;
    ASSERT_EQ(s->ReadAllBytes(&out), 25);
    EXPECT_EQ(memcmp(out, Sample().data() + 15, 25), 0);
    free(out);
    ASSERT_EQ(s->ReadAllBytes(&out), 0);  // at the end: an empty, freeable buffer
    EXPECT_NE(out, nullptr);
    free(out);
  }
  // Without a length the buffer grows by doubling; sizes around the first buffer's 256 bytes matter.
  for (int size : {0, 1, 255, 256, 257, 1000, 4096}) {
    Bytes data(size + 1);  // never empty, so the controller's data pointer is valid
    for (int i = 0; i < size; i++) data[i] = (unsigned char)(i * 13);
    InputStream s(new UnknownLengthController(data.data(), size, false));
    unsigned char* out = nullptr;
    ASSERT_EQ(s.ReadAllBytes(&out), size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(size == 0 || memcmp(out, data.data(), size) == 0, true) << size;
    free(out);
  }
}

Bytes StringRecord(int16_t length, const std::string& bytes) {
  Bytes b(2 + bytes.size());
  b[0] = (unsigned char)length, b[1] = (unsigned char)(uint16_t(length) >> 8);
  if (!bytes.empty()) memcpy(&b[2], bytes.data(), bytes.size());
  return b;
}

TEST(Stream, Strings) {
  Bytes data = StringRecord(0, "");
  for (unsigned char c : StringRecord(5, std::string("ab\0cd", 5))) data.push_back(c);
  for (unsigned char c : StringRecord(-1, "")) data.push_back(c);
  StreamPair pair(data);
  for (const InputStream* s : {&pair.file(), &pair.memory()}) {
    EXPECT_EQ(s->ReadString(), "");
    EXPECT_EQ(s->ReadString(0), "ab");  // cut at the first zero byte, position unchanged
    EXPECT_EQ(s->GetPosition(), 2);
    std::string out = "keep";
    EXPECT_TRUE(s->ReadString(&out));
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(s->GetPosition(), 9);
    out = "keep";
    EXPECT_FALSE(s->ReadString(&out));  // length -1
    EXPECT_FALSE(s->ReadString(0, &out));
    EXPECT_EQ(out, "keep");
  }
}

TEST(Stream, HandlesShareTheController) {
  int deleted = 0;
  {
    InputStream a(new CountingController(&deleted));
    {
      InputStream b(a);
      InputStream c(new CountingController(&deleted));
      c = b;  // c's own controller goes
      EXPECT_EQ(deleted, 1);
      EXPECT_EQ(c.ReadChar(), 'a');
      EXPECT_EQ(a.GetPosition(), 1);
    }
    EXPECT_EQ(deleted, 1);
    a = a;
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 2);
}

// Typed reads past the end are fatal and name the position after the failed attempt: a file stream has read
// the partial value up to the end, a memory stream reads only whole items and stays where it was.
TEST(StreamDeathTest, TypedReadsPastTheEndNameTheirPosition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int size;
    void (*read)(const InputStream&);
    void (*read_at)(const InputStream&);
  } cases[] = {
      {"double", 8, [](const InputStream& s) { s.ReadDouble(); }, [](const InputStream& s) { s.ReadDouble(2); }},
      {"float", 4, [](const InputStream& s) { s.ReadFloat(); }, [](const InputStream& s) { s.ReadFloat(2); }},
      {"int64", 8, [](const InputStream& s) { s.ReadInt64(); }, [](const InputStream& s) { s.ReadInt64(2); }},
      {"int", 4, [](const InputStream& s) { s.ReadInt(); }, [](const InputStream& s) { s.ReadInt(2); }},
      {"short", 2, [](const InputStream& s) { s.ReadShort(); }, [](const InputStream& s) { s.ReadShort(2); }},
      {"char", 1, [](const InputStream& s) { s.ReadChar(); }, [](const InputStream& s) { s.ReadChar(2); }},
      {"bool", 1, [](const InputStream& s) { s.ReadBool(); }, [](const InputStream& s) { s.ReadBool(2); }},
      {"string", 3, [](const InputStream& s) { s.ReadString(); }, [](const InputStream& s) { s.ReadString(2); }},
  };
  for (const Case& c : cases) {
    // One byte short of a value after position 7 (a string's 2 length bytes promise 5 more that are missing);
    // the offset form reads at 7 + 2, shorter still.
    Bytes data(7 + c.size - 1, 0);
    if (std::string(c.name) == "string") data[7] = 5;
    StreamPair pair(data);
    const int end = int(data.size());
    struct Form {
      const InputStream* stream;
      bool at;
      int position;
    } forms[] = {
        {&pair.file(), false, end},
        {&pair.memory(), false, std::string(c.name) == "string" ? 9 : 7},
        {&pair.file(), true, 7 + 2},
        {&pair.memory(), true, 7 + 2},
    };
    for (const Form& f : forms) {
      f.stream->SkipBytes(7 - f.stream->GetPosition());
      std::string expected = std::string("Error reading ") + c.name + " value from input stream at position " +
                             std::to_string(f.position) + "\\.";
      if (f.at) {
        // Offset 2 from position 7 leaves fewer bytes than any value needs.
        EXPECT_EXIT(
            {
              dup2(2, 1);
              c.read_at(*f.stream);
            },
            ::testing::ExitedWithCode(255), expected)
            << c.name;
      } else {
        EXPECT_EXIT(
            {
              dup2(2, 1);
              c.read(*f.stream);
            },
            ::testing::ExitedWithCode(255), expected)
            << c.name;
      }
    }
  }
}

}  // namespace
