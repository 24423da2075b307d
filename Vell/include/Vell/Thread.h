// Thread: a thread with a cooperative stop request, a recursive mutex and a lock-free single-producer,
// single-consumer byte pipe. Waiting is done by polling with zero-length sleeps.
#pragma once

#include <atomic>

struct OsMutex;
struct OsThread;

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // A thread object may only be destroyed after its body has returned; it joins the thread if Join did not.
  virtual ~Thread();

  void Start();
  void RequestStop() { stop_requested_.store(true, std::memory_order_release); }
  bool IsStopRequested() const { return stop_requested_.load(std::memory_order_acquire); }
  bool IsRunning() const { return is_running_.load(std::memory_order_acquire); }
  // Waits until Run has returned and the thread has ended.
  void Join();

 protected:
  // The thread body; implementations test IsStopRequested in their loop.
  virtual void Run() = 0;

 private:
  static void Entry(void* self);

  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> is_running_{false};
  OsThread* os_thread_ = nullptr;  // from Start until joined
};

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void Acquire();
  void Release();

 private:
  OsMutex* os_mutex_;
};

// Exactly one writer thread and one reader thread; one byte always stays free so equal positions mean empty.
class RingBuffer {
 public:
  explicit RingBuffer(int capacity);
  ~RingBuffer();
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  // Both wait until the transfer fits; one transfer may not exceed the capacity.
  void Write(const void* bytes, int length);
  void Read(void* destination, int length);

 private:
  int Used() const;

  unsigned char* data_;
  std::atomic<int> write_position_{0};
  std::atomic<int> read_position_{0};
  int size_;
};
