// GlCallCounter: counts the GL calls the process makes, for tests, benchmarks and frame statistics. While
// counting is on, every libepoxy dispatch pointer of a core GL function points at a counting wrapper that
// forwards to the real function; while it is off the pointers are libepoxy's own, so it costs nothing.
// Main thread only, like all GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GlCallCounter {

struct Count {
  const char* name;  // "glEnable"
  uint64_t calls;
};

// Puts the counting wrappers in place; the counts go on from where they were (Reset clears them).
void Start();
// Puts libepoxy's pointers back; the counts stay readable.
void Stop();
bool IsCounting();
void Reset();

// Every counted call.
uint64_t GetTotal();
// Calls that draw: glBegin, the glDraw* and glMultiDraw* calls and glCallList count one each; glCallLists
// counts one for each list it runs.
uint64_t GetDraws();
// Calls of one function, by its GL name; 0 for a name that is not counted.
uint64_t Get(const std::string& name);
// The functions called at least once, most called first: for messages.
std::vector<Count> GetCalled();
std::string Describe();

}  // namespace GlCallCounter
