// perfbar: the on-screen frame-time profiler. Timing scopes nest; every ended scope becomes a coloured span, and
// once per frame the `Perfbar` frame draws the spans of the past frame as bars along the right edge of the
// screen (one column per nesting depth, time running downwards, a white mark at the 60 fps budget) and starts
// the next frame's list.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <vector>

#include "Vell/VellFrameBase.h"

// ---- Timing scopes --------------------------------------------------------------------------------------------

// Opens a scope on construction and ends it on destruction; scopes must end innermost first.
class PerfScope {
 public:
  PerfScope(float r, float g, float b);
  ~PerfScope();
  PerfScope(const PerfScope&) = delete;
  PerfScope& operator=(const PerfScope&) = delete;
};

// The script-visible scope ("Perfbar_Init"): Lua owns the wrapper, the wrapper owns the scope until Destroy.
// Collecting the wrapper does not end the scope; scripts call Destroy within the frame.
class PerfBarManager {
 public:
  PerfBarManager(float r, float g, float b);
  ~PerfBarManager() = default;
  PerfBarManager(const PerfBarManager&) = delete;
  PerfBarManager& operator=(const PerfBarManager&) = delete;

  // Ends the scope; later calls do nothing.
  void Destroy();

 private:
  PerfScope* scope_;
};

// ---- The bar frame --------------------------------------------------------------------------------------------

// Draws the spans over the whole window when drawing is on, and resets the span list in any case.
class Perfbar : public VellFrame {
 public:
  std::string GetType() const override { return "Perfbar"; }
  void Render() const override;
};

// ---- Module state ---------------------------------------------------------------------------------------------

// An ended scope. Times are microseconds of the system clock.
struct PerfSpan {
  int64_t start = 0;
  int64_t end = 0;
  float r = 0, g = 0, b = 0;
  int depth = 0;
};

// One quad of the drawing, in the bar's unit square (x right, y down).
struct PerfQuad {
  float x1, y1, x2, y2;
  float r, g, b;
};

// Perfbar_Set: drawing is off at start.
void SetPerfbarEnabled(bool on);
bool IsPerfbarEnabled();

// The spans ended since the last reset, in the order they ended.
const std::vector<PerfSpan>& GetPerfSpans();
int GetNumOpenPerfScopes();
int64_t GetPerfFrameOrigin();

// The reset step of the bar's render: no scope may be open; clears the spans and restarts the frame clock.
void ResetPerfbar();
// The quads the bar draws for these spans: one per span in list order, then the budget mark.
std::vector<PerfQuad> BuildPerfbarQuads(const std::vector<PerfSpan>& spans, int64_t origin);

// Registers Perfbar_Set and the "Perfbar_Init" class.
void RegisterPerfbarApi(lua_State* L);
