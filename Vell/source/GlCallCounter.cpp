// GlCallCounter: counting wrappers over libepoxy's dispatch pointers. The list of functions (GlFunctionList.h)
// is made by the build from libepoxy's header: every GL function without a vendor suffix.
#include "Vell/GlCallCounter.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

uint64_t gTotal = 0;
uint64_t gListsRun = 0;
bool gCounting = false;

// glCallLists runs as many lists as its first argument says.
template <auto Slot>
constexpr bool kRunsLists = false;
template <>
constexpr bool kRunsLists<&epoxy_glCallLists> = true;

template <typename First, typename... Rest>
First FirstOf(First first, Rest...) {
  return first;
}

// One wrapper per dispatch pointer. libepoxy resolves a function at its first call, from a stub that checks the
// pointer still names the stub and then writes the real address over it. So the wrapper puts the saved pointer
// back for the call, and itself again after it, keeping whatever the call left there.
template <auto Slot, typename Fn = std::remove_pointer_t<decltype(Slot)>>
struct Counted;

template <auto Slot, typename R, typename... A>
struct Counted<Slot, R (*)(A...)> {
  using Fn = R (*)(A...);
  static inline Fn real = nullptr;
  static inline uint64_t calls = 0;

  static void Rearm() {
    if (*Slot != &Call) {
      real = *Slot;
      *Slot = &Call;
    }
  }

  static R Call(A... args) {
    ++calls;
    ++gTotal;
    if constexpr (kRunsLists<Slot>) gListsRun += uint64_t(std::max<GLsizei>(FirstOf(args...), 0));
    *Slot = real;
    if constexpr (std::is_void_v<R>) {
      real(args...);
      Rearm();
    } else {
      R result = real(args...);
      Rearm();
      return result;
    }
  }

  static void Install() { Rearm(); }
  static void Uninstall() {
    if (*Slot == &Call) *Slot = real;
  }
};

struct Entry {
  const char* name;
  void (*install)();
  void (*uninstall)();
  uint64_t* calls;
};

#define X(name) {#name, &Counted<&epoxy_##name>::Install, &Counted<&epoxy_##name>::Uninstall, \
                 &Counted<&epoxy_##name>::calls},
const Entry kEntries[] = {
#include "GlFunctionList.h"
};
#undef X

const char* const kDrawCalls[] = {
    "glBegin", "glCallList", "glDrawArrays", "glDrawArraysInstanced", "glDrawElements", "glDrawElementsInstanced",
    "glDrawRangeElements", "glMultiDrawArrays", "glMultiDrawElements"};

const Entry* Find(const std::string& name) {
  for (const Entry& entry : kEntries)
    if (name == entry.name) return &entry;
  return nullptr;
}

}  // namespace

namespace GlCallCounter {

void Start() {
  if (gCounting) return;
  for (const Entry& entry : kEntries) entry.install();
  gCounting = true;
}

void Stop() {
  if (!gCounting) return;
  for (const Entry& entry : kEntries) entry.uninstall();
  gCounting = false;
}

bool IsCounting() { return gCounting; }

void Reset() {
  for (const Entry& entry : kEntries) *entry.calls = 0;
  gTotal = 0;
  gListsRun = 0;
}

uint64_t GetTotal() { return gTotal; }

uint64_t GetDraws() {
  uint64_t draws = gListsRun;
  for (const char* name : kDrawCalls) draws += Get(name);
  return draws;
}

uint64_t Get(const std::string& name) {
  const Entry* entry = Find(name);
  return entry ? *entry->calls : 0;
}

std::vector<Count> GetCalled() {
  std::vector<Count> called;
  for (const Entry& entry : kEntries)
    if (*entry.calls > 0) called.push_back({entry.name, *entry.calls});
  std::stable_sort(called.begin(), called.end(), [](const Count& a, const Count& b) { return a.calls > b.calls; });
  return called;
}

std::string Describe() {
  std::string text;
  for (const Count& count : GetCalled())
    text += std::string(text.empty() ? "" : ", ") + count.name + " " + std::to_string(count.calls);
  return text;
}

}  // namespace GlCallCounter
