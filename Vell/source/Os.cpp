// Os: the platform layer on POSIX and SDL2.
#include "Vell/Os.h"

#include <sched.h>
#include <time.h>

#include <mutex>
#include <thread>

int64_t OsGetTime() { return OsGetTimeMicro() / 1000; }

int64_t OsGetTimeMicro() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void OsSleep(int milliseconds) {
  if (milliseconds <= 0) {
    sched_yield();
    return;
  }
  timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void OsCreateThread(OsThreadFunction function, void* argument) {
  std::thread(function, argument).detach();
}

struct OsMutex {
  std::recursive_mutex mutex;
};

OsMutex* OsNewMutex() { return new OsMutex; }
void OsDeleteMutex(OsMutex* mutex) { delete mutex; }
void OsAcquireMutex(OsMutex* mutex) { mutex->mutex.lock(); }
void OsReleaseMutex(OsMutex* mutex) { mutex->mutex.unlock(); }
