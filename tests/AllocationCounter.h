// AllocationCounter: replaces the global operator new so a test can count the C++ allocations made between two
// points. Include it in exactly one source file of a test program: it defines the replacement operators.
#pragma once

#include <cstdlib>
#include <new>

namespace allocation_counter {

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

void* operator new(std::size_t size) { return allocation_counter::Allocate(size); }
void* operator new[](std::size_t size) { return allocation_counter::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
