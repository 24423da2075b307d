// perfbar: timing scopes, the span list and the bar frame that draws it.
#include "perfbar.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "Vell/Os.h"
#include "Vell/System.h"
#include "bind.h"
#include "debug.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

constexpr float kRightEdge = 0.99f;
constexpr float kColumnStep = 0.01f;
constexpr float kColumnWidth = 0.009f;
// Microseconds to bar units: 16666.67 us (one 60 fps frame) is 6/7 of the height.
constexpr float kMicrosToHeight = 5.142857e-05f;
constexpr float kBudgetTop = 0.85714287f;
constexpr float kBudgetBottom = 0.86614287f;

// ---- Types ----------------------------------------------------------------------------------------------------

struct OpenScope {
  const PerfScope* owner;
  int64_t start;
  float r, g, b;
  int depth;
};

// ---- State ----------------------------------------------------------------------------------------------------

std::vector<OpenScope> gOpenScopes;
std::vector<PerfSpan> gSpans;
int64_t gFrameOrigin = 0;
bool gDrawingEnabled = false;

// ---- Helpers --------------------------------------------------------------------------------------------------

int64_t Now() {
  const System* system = GetSystem();
  return system ? system->GetTimeMicro() : OsGetTimeMicro();
}

void CheckNoOpenScope() {
  if (!gOpenScopes.empty()) CheckFailed(__FILE__, __LINE__, "pstack.empty()");
}

// Times stay 64-bit integers until they are made relative to the frame origin, so the bar keeps microsecond
// resolution however long the program has run.
float ToBarY(int64_t time, int64_t origin) { return float(time - origin) * kMicrosToHeight; }

void Draw() {
  CheckNoOpenScope();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 1, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);

  // The quads wind against the window's front-face setting; without this they would be culled.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_CULL_FACE);
  glBegin(GL_QUADS);
  for (const PerfQuad& quad : BuildPerfbarQuads(gSpans, gFrameOrigin)) {
    glColor3f(quad.r, quad.g, quad.b);
    glVertex2f(quad.x2, quad.y1);
    glVertex2f(quad.x1, quad.y1);
    glVertex2f(quad.x1, quad.y2);
    glVertex2f(quad.x2, quad.y2);
  }
  glEnd();
  glPopAttrib();
}

}  // namespace

// ---- Timing scopes --------------------------------------------------------------------------------------------

PerfScope::PerfScope(float r, float g, float b) {
  gOpenScopes.push_back({this, Now(), r, g, b, int(gOpenScopes.size())});
}

PerfScope::~PerfScope() {
  // An empty stack fails the same check: this scope is not the innermost open one.
  if (gOpenScopes.empty() || gOpenScopes.back().owner != this)
    CheckFailed(__FILE__, __LINE__, "pstack.top().first == this");
  const OpenScope& open = gOpenScopes.back();
  gSpans.push_back({open.start, Now(), open.r, open.g, open.b, open.depth});
  gOpenScopes.pop_back();
}

PerfBarManager::PerfBarManager(float r, float g, float b) : scope_(new PerfScope(r, g, b)) {}

void PerfBarManager::Destroy() {
  delete scope_;
  scope_ = nullptr;
}

// ---- The bar frame --------------------------------------------------------------------------------------------

void Perfbar::Render() const {
  if (gDrawingEnabled) Draw();
  ResetPerfbar();
}

// ---- Module state ---------------------------------------------------------------------------------------------

void SetPerfbarEnabled(bool on) { gDrawingEnabled = on; }
bool IsPerfbarEnabled() { return gDrawingEnabled; }

const std::vector<PerfSpan>& GetPerfSpans() { return gSpans; }
int GetNumOpenPerfScopes() { return int(gOpenScopes.size()); }
int64_t GetPerfFrameOrigin() { return gFrameOrigin; }

void ResetPerfbar() {
  CheckNoOpenScope();
  gSpans.clear();
  gFrameOrigin = Now();
}

std::vector<PerfQuad> BuildPerfbarQuads(const std::vector<PerfSpan>& spans, int64_t origin) {
  std::vector<PerfQuad> quads;
  quads.reserve(spans.size() + 1);
  int columns = 0;  // the largest depth + 1
  for (const PerfSpan& span : spans) {
    float x2 = kRightEdge - float(span.depth) * kColumnStep;
    float x1 = x2 - kColumnWidth;
    quads.push_back({x1, ToBarY(span.start, origin), x2, ToBarY(span.end, origin), span.r, span.g, span.b});
    columns = std::max(columns, span.depth + 1);
  }
  quads.push_back({kRightEdge - float(columns) * kColumnStep, kBudgetTop, 1, kBudgetBottom, 1, 1, 1});
  return quads;
}

void RegisterPerfbarApi(lua_State* L) {
  bind::Def<&SetPerfbarEnabled>(L, "Perfbar_Set");
  bind::Class<PerfBarManager>(L, "Perfbar_Init")
      .Constructor<float, float, float>()
      .Method<&PerfBarManager::Destroy>("Destroy");
}
