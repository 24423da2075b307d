// LuaGL_eval: the gl functions for evaluators (Map, MapGrid, EvalCoord, EvalPoint, EvalMesh, GetMap), and for
// selection and feedback: the render mode, the name stack, and the buffers GL writes while selecting or
// feeding back, which the binding owns (LuaGL_common) and never releases while GL may still write them.
#include <algorithm>
#include <vector>

#include "LuaGL_args.h"

namespace {

using namespace luagl;

// Components of an evaluator map target.
int MapComponents(GLenum target) {
  // Targets not listed, including the index and one-coordinate texture maps and any unknown enum,
  // fall to the default of one component, so gl_Map never divides by zero.
  switch (target) {
    case GL_MAP1_COLOR_4: case GL_MAP1_TEXTURE_COORD_4: case GL_MAP1_VERTEX_4:
    case GL_MAP2_COLOR_4: case GL_MAP2_TEXTURE_COORD_4: case GL_MAP2_VERTEX_4:
      return 4;
    case GL_MAP1_NORMAL: case GL_MAP1_TEXTURE_COORD_3: case GL_MAP1_VERTEX_3:
    case GL_MAP2_NORMAL: case GL_MAP2_TEXTURE_COORD_3: case GL_MAP2_VERTEX_3:
      return 3;
    case GL_MAP1_TEXTURE_COORD_2: case GL_MAP2_TEXTURE_COORD_2:
      return 2;
    default:
      return 1;
  }
}

GLenum CurrentRenderMode() {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  return static_cast<GLenum>(mode);
}

}  // namespace

namespace luagl {

// ---------------------------------------------------------------------------------------------------------
// Evaluators

int gl_Map(lua_State* L) {
  STR(1); NUM(2); NUM(3);
  // Five or fewer arguments take the 1-D form glMap1d(target, u1, u2, table); more take the 2-D
  // form with v1, v2 and a table of rows at argument 6.
  if (lua_gettop(L) <= 5) {
    TAB(4);
    std::vector<double> points;
    // n is the count of numbers read and the order is n / k, so 12 numbers for GL_MAP1_VERTEX_3
    // give order 4; a remainder too short for a point is never read.
    int n = ReadDoubleArray(L, 4, points);
    GLenum target = ENUM(1);
    int k = MapComponents(target);
    // An empty table is grown to one element so data() points at storage; GL then gets order 0,
    // which it refuses.
    points.resize(std::max<size_t>(points.size(), 1));
    glMap1d(target, Num(L, 2), Num(L, 3), k, n / k, points.data());
    return 0;
  }
  NUM(4); NUM(5); TAB(6);
  std::vector<double> points;
  int w = 0;
  int rows = Read2dDoubleArray(L, 6, points, w);
  NEED(rows >= 0);
  GLenum target = ENUM(1);
  int k = MapComponents(target);
  points.resize(std::max<size_t>(points.size(), 1));
  // Points are packed, with the u stride k and the v stride one row: for GL_MAP2_VERTEX_3 with
  // rows of 9 numbers, uorder is 3, ustride 3, vstride 9 and vorder the row count.
  glMap2d(target, Num(L, 2), Num(L, 3), k, w / k, Num(L, 4), Num(L, 5), (w / k) * k, rows, points.data());
  return 0;
}

int gl_MapGrid(lua_State* L) {
  NUM(1); NUM(2); NUM(3);
  if (lua_gettop(L) > 5) {
    NUM(4); NUM(5); NUM(6);
    glMapGrid2d(ToInt(L, 1), Num(L, 2), Num(L, 3), ToInt(L, 4), Num(L, 5), Num(L, 6));
  } else {
    glMapGrid1d(ToInt(L, 1), Num(L, 2), Num(L, 3));
  }
  return 0;
}

int gl_EvalCoord(lua_State* L) {
  // A table of one number evaluates in 1-D, two or more in 2-D from the first two, and an empty
  // table calls nothing.
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 1) glEvalCoord1dv(v.data());
    else if (n >= 2) glEvalCoord2dv(v.data());
    return 0;
  }
  double v[2];
  int n = GatherNumbers(L, FN, 1, 2, v);
  NEED(n >= 1);
  if (n == 1) glEvalCoord1d(v[0]);
  else glEvalCoord2d(v[0], v[1]);
  return 0;
}

int gl_EvalPoint(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) {
    glEvalPoint2(0, 0);
  } else if (n == 1) {
    NUM(1);
    glEvalPoint1(ToInt(L, 1));
  } else {
    NUM(1); NUM(2);
    glEvalPoint2(ToInt(L, 1), ToInt(L, 2));
  }
  return 0;
}

int gl_EvalMesh(lua_State* L) {
  int n = lua_gettop(L);
  NEED(n >= 3);
  STR(1);
  // Only arguments 2 to 5 are checked; a fourth argument without a fifth is checked, but the 1-D
  // form ignores it.
  for (int i = 2; i <= std::min(n, 5); ++i) NUM(i);
  GLenum mode = ENUM(1);
  // span counts grid steps inclusively in 64 bits and is 0 when last < first: 0..10 gives 11
  // points, and 0..10 by 0..10 gives 121.
  auto span = [](int32_t first, int32_t last) { return std::max<int64_t>(int64_t{last} - first + 1, 0); };
  const int64_t points = n > 4 ? span(ToInt(L, 2), ToInt(L, 3)) * span(ToInt(L, 4), ToInt(L, 5))
                               : span(ToInt(L, 2), ToInt(L, 3));
  if (points > kMaxMeshPoints) ArgError(L, FN);
  if (n > 4) glEvalMesh2(mode, ToInt(L, 2), ToInt(L, 3), ToInt(L, 4), ToInt(L, 5));
  else glEvalMesh1(mode, ToInt(L, 2), ToInt(L, 3));
  return 0;
}

int gl_GetMap(lua_State* L) {
  STR(1); STR(2);
  GLenum target = ENUM(1);
  GLenum query = ENUM(2);
  GLint order[2] = {0, 0};
  glGetMapiv(target, GL_ORDER, order);
  bool two_d = target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4;
  // Negative orders count as zero; a 4 by 4 GL_MAP2_VERTEX_3 map has 16 points, so n becomes 48
  // values.
  int64_t points = two_d ? int64_t{std::max(order[0], 0)} * std::max(order[1], 0) : std::max(order[0], 0);
  size_t n = static_cast<size_t>(points * MapComponents(target));
  std::vector<double> values(n + 4, 0.0);  // DOMAIN and ORDER may write more than a tiny map has points
  glGetMapdv(target, query, values.data());
  // The table always has n entries whatever the query, so for GL_ORDER or GL_DOMAIN the values GL
  // wrote come first and zeros follow.
  PushNumberTable(L, values.data(), n);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Selection and feedback

// Returns GL's count and, when leaving selection or feedback mode, a table of the words GL wrote.
int gl_RenderMode(lua_State* L) {
  STR(1);
  GLenum mode = ENUM(1);
  GLenum previous = CurrentRenderMode();
  GLint result = glRenderMode(mode);
  // Nothing is returned when the mode did not change, or when the previous mode was neither
  // selection nor feedback.
  if (CurrentRenderMode() == previous || (previous != GL_SELECT && previous != GL_FEEDBACK)) return 0;
  lua_pushnumber(L, result);
  if (previous == GL_SELECT) {
    // Starting from the whole buffer is what a negative result, GL's sign of overflow, returns.
    size_t used = gSelectBuffer.size();
    if (result >= 0) {
      used = 0;
      // Each hit record is a name count, the minimum and maximum depth, then the names, so it
      // takes 3 + count words: hits with 1 and 2 names take 4 + 5 = 9 words; the walk stops at the
      // buffer's end and the sum is clamped to it.
      for (GLint hit = 0; hit < result && used < gSelectBuffer.size(); ++hit)
        used += 3 + static_cast<size_t>(gSelectBuffer[used]);
      used = std::min(used, gSelectBuffer.size());
    }
    PushNumberTable(L, gSelectBuffer.data(), used);
  } else {
    size_t used = result >= 0 ? std::min<size_t>(result, gFeedbackBuffer.size()) : gFeedbackBuffer.size();
    PushNumberTable(L, gFeedbackBuffer.data(), used);
  }
  return 2;
}

int gl_SelectBuffer(lua_State* L) {
  NUM(1);
  int32_t size = ToInt(L, 1);
  // The extra element keeps data() non-null when the size is 0.
  std::vector<GLuint> buffer(static_cast<size_t>(CheckedCount(L, FN, std::max(size, 0))) + 1, 0);
  glSelectBuffer(size, buffer.data());
  PushNumberTable(L, buffer.data(), static_cast<size_t>(std::max(size, 0)));
  // Only a buffer GL took may replace the one it may still be writing (it refuses while selecting).
  void* current = nullptr;
  glGetPointerv(GL_SELECTION_BUFFER_POINTER, &current);
  if (current == buffer.data()) {
    // Shrinking with resize does not reallocate and swap exchanges storage, so the pointer GL
    // holds stays valid inside gSelectBuffer; the old buffer is freed when buffer leaves scope.
    buffer.resize(static_cast<size_t>(size));
    gSelectBuffer.swap(buffer);
  }
  return 1;
}

int gl_FeedbackBuffer(lua_State* L) {
  NUM(1); STR(2);
  GLenum type = ENUM(2);
  int32_t size = ToInt(L, 1);
  std::vector<GLfloat> buffer(static_cast<size_t>(CheckedCount(L, FN, std::max(size, 0))) + 1, 0.0f);
  glFeedbackBuffer(size, type, buffer.data());
  void* current = nullptr;
  glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &current);
  // As in gl_SelectBuffer, a refused call leaves gFeedbackBuffer in place and the new vector is
  // freed on return.
  if (current == buffer.data()) {
    buffer.resize(static_cast<size_t>(size));
    gFeedbackBuffer.swap(buffer);
  }
  return 0;
}

int gl_InitNames(lua_State*) { glInitNames(); return 0; }
int gl_PopName(lua_State*) { glPopName(); return 0; }
int gl_LoadName(lua_State* L) { NUM(1); glLoadName(ToUint(L, 1)); return 0; }
int gl_PushName(lua_State* L) { NUM(1); glPushName(ToUint(L, 1)); return 0; }
int gl_PassThrough(lua_State* L) {
  if (!IsNum(L, 1)) StringError(L, FN);
  glPassThrough(Flt(L, 1));
  return 0;
}

}  // namespace luagl
