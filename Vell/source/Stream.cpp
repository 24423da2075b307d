// Stream: file and memory controllers and the typed reads on top of them.
#include "Vell/Stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Vell/Base.h"

// --- File controller ---

FileInputStreamController::FileInputStreamController(const char* path) : file_(fopen(path, "rb")) {}

FileInputStreamController::~FileInputStreamController() {
  if (file_) fclose(file_);
}

int FileInputStreamController::GetPosition() { return int(ftell(file_)); }

// Measures by seeking to the end and back to the saved position, so the read position is
// unchanged; -1 when the position is unknown or the seek fails, which ReadAllBytes treats as a
// stream of unknown length.
int FileInputStreamController::GetLength() {
  long position = ftell(file_);
  if (position < 0 || fseek(file_, 0, SEEK_END) != 0) return -1;
  long length = ftell(file_);
  fseek(file_, position, SEEK_SET);
  return int(length);
}

bool FileInputStreamController::SkipBytes(int n) { return fseek(file_, n, SEEK_CUR) == 0; }

// Returns fread's count of whole items, so a partial last item is read into the buffer but not
// counted.
int FileInputStreamController::ReadData(int item_size, int count, void* buffer) {
  if (item_size <= 0 || count <= 0) return 0;
  return int(fread(buffer, item_size, count, file_));
}

// The offset counts from the current position, and the old position is put back whatever happened,
// so this only peeks.
int FileInputStreamController::ReadDataAt(int offset, int item_size, int count, void* buffer) {
  long position = ftell(file_);
  int result = 0;
  if (fseek(file_, offset, SEEK_CUR) == 0) result = ReadData(item_size, count, buffer);
  fseek(file_, position, SEEK_SET);
  return result;
}

// --- Memory controller ---

MemoryInputStreamController::MemoryInputStreamController(const void* data, int length, bool owns_data)
    : data_(static_cast<const unsigned char*>(data)), length_(length < 0 ? 0 : length), owns_data_(owns_data) {}

MemoryInputStreamController::~MemoryInputStreamController() {
  if (owns_data_) free(const_cast<unsigned char*>(data_));
}

// A failed move is clamped to the nearer end: at position 10 of 12, skipping 5 leaves position 12
// and returns false. The sums are taken in 64 bits so a large n cannot overflow int.
bool MemoryInputStreamController::SkipBytes(int n) {
  // Moving before the start is as much a failure as moving past the end.
  if (int64_t(position_) + n > length_) {
    position_ = length_;
    return false;
  }
  if (int64_t(position_) + n < 0) {
    position_ = 0;
    return false;
  }
  position_ += n;
  return true;
}

// Only whole items are copied: with 10 bytes left, item size 4 and count 5, n is 2, 8 bytes are
// copied, the position moves 8 and 2 is returned.
int MemoryInputStreamController::ReadData(int item_size, int count, void* buffer) {
  if (item_size <= 0 || count <= 0) return 0;
  int n = (length_ - position_) / item_size;
  if (n > count) n = count;
  if (n > 0) memcpy(buffer, data_ + position_, size_t(n) * item_size);
  position_ += n * item_size;
  return n;
}

// The saved position is restored even when SkipBytes clamped it to an end.
int MemoryInputStreamController::ReadDataAt(int offset, int item_size, int count, void* buffer) {
  int position = position_;
  int result = SkipBytes(offset) ? ReadData(item_size, count, buffer) : 0;
  position_ = position;
  return result;
}

// --- Handle ---

InputStream::InputStream(InputStreamController* controller) : controller_(controller) {
  // Each handle holds one reference; the last one released deletes the controller.
  controller_->reference_count_++;
}

InputStream::InputStream(const char* file_name) : InputStream(new FileInputStreamController(file_name)) {}

InputStream::InputStream(const std::string& file_name) : InputStream(file_name.c_str()) {}

InputStream::InputStream(const InputStream& other) : controller_(other.controller_) {
  controller_->reference_count_++;
}

InputStream& InputStream::operator=(const InputStream& other) {
  // The source's count goes up before this handle releases its own, so assigning a handle to
  // itself never deletes the shared controller.
  other.controller_->reference_count_++;
  Release();
  controller_ = other.controller_;
  return *this;
}

InputStream::~InputStream() { Release(); }

void InputStream::Release() {
  if (--controller_->reference_count_ == 0) delete controller_;
}

// Gives a malloc'd buffer in *out for the caller to free and returns its byte count; on allocation
// failure it returns 0 with *out null.
int InputStream::ReadAllBytes(unsigned char** out) const {
  *out = nullptr;
  int length = GetLength();
  if (length < 0) {
    // Unknown length: the buffer doubles from 256 until a read comes up short, e.g. 600 bytes read
    // as 256, then 256 more into 512, then 88 of the 512 wanted into 1024, giving 600.
    int capacity = 256, used = 0;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(capacity));
    if (!buffer) return 0;
    for (;;) {
      int wanted = capacity - used;
      int got = ReadData(1, wanted, buffer + used);
      used += got;
      if (got < wanted) break;
      unsigned char* bigger = static_cast<unsigned char*>(realloc(buffer, size_t(capacity) * 2));
      if (!bigger) {
        free(buffer);
        return 0;
      }
      buffer = bigger;
      capacity *= 2;
    }
    *out = buffer;
    return used;
  }
  int remaining = length - GetPosition();
  if (remaining < 0) remaining = 0;
  // At least one byte is allocated, so a stream already at its end still yields a non-null buffer
  // with 0 returned.
  unsigned char* buffer = static_cast<unsigned char*>(malloc(remaining > 0 ? remaining : 1));
  if (!buffer) return 0;
  // A source that shrank under us gives what it still has.
  remaining = ReadData(1, remaining, buffer);
  *out = buffer;
  return remaining;
}

// --- Typed reads ---

namespace {

// One value in the machine's byte order; any short read is a fatal error.
template <typename T>
T ReadValue(const InputStream& stream, const char* type_name) {
  T value;
  if (stream.ReadData(sizeof(T), 1, &value) != 1)
    FatalErrorF("Error reading %s value from input stream at position %d.", type_name, stream.GetPosition());
  return value;
}

// Reads at an offset from the current position without moving it.
template <typename T>
T ReadValueAt(const InputStream& stream, int offset, const char* type_name) {
  T value;
  if (stream.ReadDataAt(offset, sizeof(T), 1, &value) != 1)
    FatalErrorF("Error reading %s value from input stream at position %d.", type_name,
                stream.GetPosition() + offset);
  return value;
}

}  // namespace

double InputStream::ReadDouble() const { return ReadValue<double>(*this, "double"); }
double InputStream::ReadDouble(int offset) const { return ReadValueAt<double>(*this, offset, "double"); }
float InputStream::ReadFloat() const { return ReadValue<float>(*this, "float"); }
float InputStream::ReadFloat(int offset) const { return ReadValueAt<float>(*this, offset, "float"); }
int64_t InputStream::ReadInt64() const { return ReadValue<int64_t>(*this, "int64"); }
int64_t InputStream::ReadInt64(int offset) const { return ReadValueAt<int64_t>(*this, offset, "int64"); }
int InputStream::ReadInt() const { return ReadValue<int32_t>(*this, "int"); }
int InputStream::ReadInt(int offset) const { return ReadValueAt<int32_t>(*this, offset, "int"); }
short InputStream::ReadShort() const { return ReadValue<int16_t>(*this, "short"); }
short InputStream::ReadShort(int offset) const { return ReadValueAt<int16_t>(*this, offset, "short"); }
char InputStream::ReadChar() const { return ReadValue<char>(*this, "char"); }
char InputStream::ReadChar(int offset) const { return ReadValueAt<char>(*this, offset, "char"); }
// Read as a byte: any non-zero byte is true, and no invalid bool value is ever formed.
bool InputStream::ReadBool() const { return ReadValue<unsigned char>(*this, "bool") != 0; }
bool InputStream::ReadBool(int offset) const { return ReadValueAt<unsigned char>(*this, offset, "bool") != 0; }

// Peeks the string first and moves past its 2-byte length and body only on success, leaving the
// stream and *result untouched on failure.
bool InputStream::ReadString(std::string* result) const {
  std::string value;
  int16_t length;
  if (!ReadString(0, &value) || ReadDataAt(0, 2, 1, &length) != 1) return false;
  SkipBytes(2 + length);
  *result = value;
  return true;
}

// Layout: a 16-bit length, then that many bytes; a negative length is fatal. The text ends at the
// first NUL, yet every byte is consumed: length 5 holding "ab", NUL, "cd" gives "ab" and advances
// 7 bytes.
std::string InputStream::ReadString() const {
  std::string result;
  int16_t length;
  if (ReadData(2, 1, &length) != 1 || length < 0)
    FatalErrorF("Error reading string value from input stream at position %d.", GetPosition());
  std::vector<char> bytes(length);
  if (length > 0 && ReadData(length, 1, bytes.data()) != 1)
    FatalErrorF("Error reading string value from input stream at position %d.", GetPosition());
  if (length > 0) result.assign(bytes.data(), strnlen(bytes.data(), length));
  return result;
}

std::string InputStream::ReadString(int offset) const {
  std::string result;
  if (!ReadString(offset, &result))
    FatalErrorF("Error reading string value from input stream at position %d.", GetPosition() + offset);
  return result;
}

// The length prefix sits at offset, the bytes at offset + 2; false on a negative length or short
// data, and the position never moves.
bool InputStream::ReadString(int offset, std::string* result) const {
  int16_t length;
  if (ReadDataAt(offset, 2, 1, &length) != 1 || length < 0) return false;
  std::vector<char> bytes(length);
  if (length > 0 && ReadDataAt(offset + 2, length, 1, bytes.data()) != 1) return false;
  result->assign(length > 0 ? bytes.data() : "", length > 0 ? strnlen(bytes.data(), length) : 0);
  return true;
}
