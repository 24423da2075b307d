// Stream: byte input from a file or from memory, with typed little-endian reads.
// A typed read that cannot obtain its whole value is a fatal error naming the byte position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class InputStreamController {
 public:
  virtual ~InputStreamController() = default;
  virtual bool IsValid() = 0;
  virtual int GetPosition() = 0;
  // Negative when the source cannot tell its length.
  virtual int GetLength() = 0;
  // Moves the position by n, which may be negative.
  virtual bool SkipBytes(int n) = 0;
  // Reads up to count whole items; returns how many were read.
  virtual int ReadData(int item_size, int count, void* buffer) = 0;
  // The same at position + offset, leaving the position unchanged.
  virtual int ReadDataAt(int offset, int item_size, int count, void* buffer) = 0;

 private:
  friend class InputStream;
  int reference_count_ = 0;
};

class FileInputStreamController : public InputStreamController {
 public:
  explicit FileInputStreamController(const char* path);
  ~FileInputStreamController() override;
  bool IsValid() override { return file_ != nullptr; }
  int GetPosition() override;
  int GetLength() override;
  bool SkipBytes(int n) override;
  int ReadData(int item_size, int count, void* buffer) override;
  int ReadDataAt(int offset, int item_size, int count, void* buffer) override;

 private:
  FILE* file_;
};

class MemoryInputStreamController : public InputStreamController {
 public:
  // With owns_data, the data is released with free() when the controller goes.
  MemoryInputStreamController(const void* data, int length, bool owns_data);
  ~MemoryInputStreamController() override;
  bool IsValid() override { return data_ != nullptr; }
  int GetPosition() override { return position_; }
  int GetLength() override { return length_; }
  bool SkipBytes(int n) override;
  int ReadData(int item_size, int count, void* buffer) override;
  int ReadDataAt(int offset, int item_size, int count, void* buffer) override;

 private:
  const unsigned char* data_;
  int position_ = 0;
  int length_;
  bool owns_data_;
};

// A reference-counted handle on one controller.
class InputStream {
 public:
  explicit InputStream(InputStreamController* controller);
  explicit InputStream(const char* file_name);
  explicit InputStream(const std::string& file_name);
  InputStream(const InputStream& other);
  InputStream& operator=(const InputStream& other);
  ~InputStream();

  bool IsValid() const { return controller_->IsValid(); }
  int GetPosition() const { return controller_->GetPosition(); }
  int GetLength() const { return controller_->GetLength(); }
  bool SkipBytes(int n) const { return controller_->SkipBytes(n); }
  int ReadData(int item_size, int count, void* buffer) const {
    return controller_->ReadData(item_size, count, buffer);
  }
  int ReadDataAt(int offset, int item_size, int count, void* buffer) const {
    return controller_->ReadDataAt(offset, item_size, count, buffer);
  }

  // Everything from the position to the end, in a buffer from malloc that the caller frees.
  int ReadAllBytes(unsigned char** out) const;

  double ReadDouble() const;
  double ReadDouble(int offset) const;
  float ReadFloat() const;
  float ReadFloat(int offset) const;
  int64_t ReadInt64() const;
  int64_t ReadInt64(int offset) const;
  int ReadInt() const;
  int ReadInt(int offset) const;
  short ReadShort() const;
  short ReadShort(int offset) const;
  char ReadChar() const;
  char ReadChar(int offset) const;
  bool ReadBool() const;
  bool ReadBool(int offset) const;
  std::string ReadString() const;
  std::string ReadString(int offset) const;
  // Non-fatal forms: false on failure, the output left unchanged.
  bool ReadString(std::string* result) const;
  bool ReadString(int offset, std::string* result) const;

 private:
  void Release();

  InputStreamController* controller_;
};
