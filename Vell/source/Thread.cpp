// Thread: threads, mutexes and the byte pipe, on top of the Os layer.
#include "Vell/Thread.h"

#include <cstdlib>
#include <cstring>

#include "Vell/Base.h"
#include "Vell/Os.h"

Thread::~Thread() {
  ASSERT(!is_running_);
  Join();
}

void Thread::Start() {
  ASSERT(!is_running_);
  Join();  // the previous run's thread, if nobody joined it
  stop_requested_.store(false, std::memory_order_release);
  is_running_.store(true, std::memory_order_release);
  os_thread_ = OsCreateThread(&Thread::Entry, this);
}

void Thread::Entry(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  thread->Run();
  // Last action: Join and the destructor rely on nothing touching the object after this.
  thread->is_running_.store(false, std::memory_order_release);
}

void Thread::Join() {
  while (is_running_.load(std::memory_order_acquire)) OsSleep(0);
  // Run has returned; the thread may still be on its way out. Wait for that too, so nothing of it is left
  // when the owner goes (or the process exits).
  if (os_thread_) OsJoinThread(os_thread_);
  os_thread_ = nullptr;
}

Mutex::Mutex() : os_mutex_(OsNewMutex()) {}
Mutex::~Mutex() { OsDeleteMutex(os_mutex_); }
void Mutex::Acquire() { OsAcquireMutex(os_mutex_); }
void Mutex::Release() { OsReleaseMutex(os_mutex_); }

RingBuffer::RingBuffer(int capacity) : data_(new unsigned char[capacity + 1]), size_(capacity + 1) {}

RingBuffer::~RingBuffer() { delete[] data_; }

int RingBuffer::Used() const {
  int write = write_position_.load(std::memory_order_acquire);
  int read = read_position_.load(std::memory_order_acquire);
  return (write + size_ - read) % size_;
}

void RingBuffer::Write(const void* bytes, int length) {
  ASSERT(length >= 0 && length <= size_ - 1);
  while (size_ - 1 - Used() < length) OsSleep(0);
  int position = write_position_.load(std::memory_order_relaxed);
  int first = length < size_ - position ? length : size_ - position;
  memcpy(data_ + position, bytes, first);
  memcpy(data_, static_cast<const unsigned char*>(bytes) + first, length - first);
  write_position_.store((position + length) % size_, std::memory_order_release);
}

void RingBuffer::Read(void* destination, int length) {
  ASSERT(length >= 0 && length <= size_ - 1);
  while (Used() < length) OsSleep(0);
  int position = read_position_.load(std::memory_order_relaxed);
  int first = length < size_ - position ? length : size_ - position;
  memcpy(destination, data_ + position, first);
  memcpy(static_cast<unsigned char*>(destination) + first, data_, length - first);
  read_position_.store((position + length) % size_, std::memory_order_release);
}
