// Os: the platform layer. Everything above it is platform-free; only Os.cpp and the input polling thread
// include SDL.
//
// What a platform layer must provide, and why:
// - a monotonic clock in milliseconds and microseconds (frame pacing, the performance bar);
// - a sleep with 1 ms granularity (pacing sleeps exactly the remaining time);
// - threads and a recursive mutex (the input polling thread and its report queue).
#pragma once

#include <cstdint>

// Milliseconds from an arbitrary origin; callers use the low 32 bits as an int.
int64_t OsGetTime();
int64_t OsGetTimeMicro();
// 0 yields the processor.
void OsSleep(int milliseconds);

typedef void (*OsThreadFunction)(void* argument);
// Starts a detached thread running function(argument).
void OsCreateThread(OsThreadFunction function, void* argument);

struct OsMutex;
// A recursive mutex: the same thread may acquire it again.
OsMutex* OsNewMutex();
void OsDeleteMutex(OsMutex* mutex);
void OsAcquireMutex(OsMutex* mutex);
void OsReleaseMutex(OsMutex* mutex);
