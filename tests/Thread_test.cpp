// Threads with cooperative stop, the recursive mutex and the single-producer, single-consumer pipe.
#include "Vell/Thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "Vell/Os.h"

namespace {

class CountingThread : public Thread {
 public:
  std::atomic<int> iterations{0};

 protected:
  void Run() override {
    while (!IsStopRequested()) {
      iterations++;
      OsSleep(1);
    }
  }
};

class OneShotThread : public Thread {
 protected:
  void Run() override {}
};

TEST(Thread, StopRequestEndsRunAndJoinWaitsForIt) {
  CountingThread thread;
  thread.Start();
  while (thread.iterations < 3) OsSleep(1);
  thread.RequestStop();
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
  int seen = thread.iterations;
  OsSleep(5);
  EXPECT_EQ(thread.iterations, seen);
  // Restartable once its body has returned.
  thread.Start();
  thread.RequestStop();
  thread.Join();
}

TEST(Thread, JoinAfterRunReturnedReturnsAtOnce) {
  OneShotThread thread;
  thread.Start();
  thread.Join();
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
}

// Threads of this process, as the kernel lists them.
int CountThreads() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count++;
  return count;
}

TEST(Thread, AfterJoinOrDestructionTheThreadHasEnded) {
  {
    // A sanitizer starts a thread of its own with the first thread of the process.
    OneShotThread first;
    first.Start();
    first.Join();
  }
  const int before = CountThreads();
  // Run returns at once, so a thread that was only waited for by its flag would often still be on its way out.
  for (int i = 0; i < 50; ++i) {
    OneShotThread thread;
    thread.Start();
    thread.Join();
    ASSERT_EQ(CountThreads(), before) << "run " << i;
  }
  for (int i = 0; i < 50; ++i) {
    {
      OneShotThread thread;
      thread.Start();
      while (thread.IsRunning()) OsSleep(0);
    }  // not joined: the destructor does it
    ASSERT_EQ(CountThreads(), before) << "run " << i;
  }
  // Restarted without a Join in between: the first run's thread is joined first.
  OneShotThread thread;
  for (int i = 0; i < 20; ++i) {
    while (thread.IsRunning()) OsSleep(0);
    thread.Start();
  }
  thread.Join();
  EXPECT_EQ(CountThreads(), before);
}

TEST(ThreadDeathTest, StartingOrDestroyingARunningThreadIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        CountingThread thread;
        thread.Start();
        thread.Start();
      },
      ::testing::ExitedWithCode(255), "!is_running_");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        auto* thread = new CountingThread;
        thread->Start();
        while (thread->iterations == 0) OsSleep(1);  // inside Run, so no virtual call is pending
        delete thread;
      },
      ::testing::ExitedWithCode(255), "!is_running_");
}

// Whether the thread is blocked in the kernel waiting on a futex (a contended mutex), from /proc.
bool IsWaitingOnFutex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  in >> number;
  return number == SYS_futex;
}

TEST(Mutex, SameThreadMayAcquireAgainAndOthersWait) {
  Mutex mutex;
  mutex.Acquire();
  mutex.Acquire();  // critical-section semantics
  std::atomic<bool> other_got_it{false};
  std::atomic<pid_t> grabber_tid{0};
  struct Grabber : Thread {
    Mutex* mutex;
    std::atomic<bool>* flag;
    std::atomic<pid_t>* tid;
    void Run() override {
      *tid = gettid();
      mutex->Acquire();
      *flag = true;
      mutex->Release();
    }
  } grabber;
  grabber.mutex = &mutex;
  grabber.flag = &other_got_it;
  grabber.tid = &grabber_tid;
  grabber.Start();
  mutex.Release();
  // Still held once: the other thread ends up blocked on it rather than getting it.
  const int64_t deadline = OsGetTime() + 10000;
  while ((grabber_tid == 0 || !IsWaitingOnFutex(grabber_tid)) && !other_got_it && OsGetTime() < deadline) OsSleep(1);
  EXPECT_FALSE(other_got_it);
  EXPECT_TRUE(IsWaitingOnFutex(grabber_tid));
  mutex.Release();
  grabber.Join();
  EXPECT_TRUE(other_got_it);
}

TEST(RingBuffer, ExactCapacityAndWrapAroundKeepOrder) {
  RingBuffer ring(8);
  unsigned char in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
  ring.Write(in, 8);  // exactly the capacity fits when empty
  ring.Read(out, 8);
  EXPECT_EQ(0, memcmp(in, out, 8));
  // Positions now sit at 8 of 9: the next write wraps.
  unsigned char more[5] = {9, 10, 11, 12, 13};
  ring.Write(more, 5);
  unsigned char back[5] = {};
  ring.Read(back, 2);
  ring.Read(back + 2, 3);
  EXPECT_EQ(0, memcmp(more, back, 5));
}

TEST(RingBuffer, OneWriterOneReaderTransferEverythingInOrder) {
  RingBuffer ring(64);
  const int kCount = 7 * 3000;
  struct Writer : Thread {
    RingBuffer* ring;
    void Run() override {
      for (int i = 0; i < kCount; i += 7) {
        int chunk[7];
        for (int j = 0; j < 7; ++j) chunk[j] = i + j;
        ring->Write(chunk, sizeof(chunk));
      }
    }
  } writer;
  writer.ring = &ring;
  writer.Start();
  std::vector<int> received;
  while ((int)received.size() < kCount) {
    int value;
    ring.Read(&value, sizeof(value));
    received.push_back(value);
  }
  writer.Join();
  std::vector<int> expected(received.size());
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(received, expected);
}

}  // namespace
