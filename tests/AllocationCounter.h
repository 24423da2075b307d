// AllocationCounter: replaces the global operator new so a test can count the C++ allocations made between two
// points. Include it in exactly one source file of a test program: it defines the replacement operators.
// AddressSanitizer keeps its own operators (it checks that new and delete match), so under it nothing is counted
// and kAvailable is false.
#pragma once

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZERBO_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERBO_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZERBO_COUNT_ALLOCATIONS
#define ZERBO_COUNT_ALLOCATIONS 1
#endif

namespace allocation_counter {

constexpr bool kAvailable = ZERBO_COUNT_ALLOCATIONS;

inline long gCount = 0;
inline bool gArmed = false;

// Counts the allocations made while it lives.
class Scope {
 public:
  Scope() {
    gCount = 0;
    gArmed = true;
  }
  ~Scope() { gArmed = false; }
  long Count() const { return gCount; }
};

inline void* Allocate(std::size_t size) {
  if (gArmed) ++gCount;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace allocation_counter

#if ZERBO_COUNT_ALLOCATIONS
// The replacements pair malloc with free; GCC, seeing them inlined where a test deletes what it made with new,
// takes that for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return allocation_counter::Allocate(size); }
void* operator new[](std::size_t size) { return allocation_counter::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif
