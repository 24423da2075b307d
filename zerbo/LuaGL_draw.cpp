// LuaGL_draw: the gl functions that draw: Begin and End with the immediate-mode vertex attributes (Vertex,
// Color, TexCoord, Normal, RasterPos, Rect, Index, EdgeFlag), the client arrays and the draws that read them
// (checked against the buffers the binding owns, LuaGL_common), and display lists.
#include <algorithm>
#include <vector>

#include "LuaGL_args.h"

namespace {

using namespace luagl;

// Vertex, Color and TexCoord run once per vertex: each first tries the common count of plain numbers (a number,
// or a string that converts to one, as the general path accepts), and leaves everything else to the general path
// out of line. lua_tonumber gives 0 for anything it cannot convert, so only a 0 needs asking whether it was a
// number: the usual call costs one lua_tonumber per argument, as a hand-written function would.
template <int kCount>
[[gnu::always_inline]] inline bool ReadExactly(lua_State* L, double* v) {
  if (lua_gettop(L) != kCount) return false;
#pragma GCC unroll 4
  for (int i = 0; i < kCount; ++i) {
    v[i] = lua_tonumber(L, i + 1);
    if (v[i] == 0) {
      int is_number;
      lua_tonumberx(L, i + 1, &is_number);
      if (!is_number) return false;
    }
  }
  return true;
}

[[gnu::noinline]] int VertexGeneral(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 2) glVertex2dv(v.data());
    else if (n == 3) glVertex3dv(v.data());
    else if (n >= 4) glVertex4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, "Vertex", 1, 4, v);
  if (n < 2) ArgError(L, "Vertex");
  if (n == 2) glVertex2dv(v);
  else if (n == 3) glVertex3dv(v);
  else glVertex4dv(v);
  return 0;
}

[[gnu::noinline]] int ColorGeneral(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 3) glColor3dv(v.data());
    else if (n >= 4) glColor4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, "Color", 1, 4, v);
  if (n == 3) glColor3d(v[0], v[1], v[2]);
  else if (n == 4) glColor4d(v[0], v[1], v[2], v[3]);
  return 0;
}

[[gnu::noinline]] int TexCoordGeneral(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 1) glTexCoord1dv(v.data());
    else if (n == 2) glTexCoord2dv(v.data());
    else if (n == 3) glTexCoord3dv(v.data());
    else if (n == 4) glTexCoord4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, "TexCoord", 1, 4, v);
  if (n < 1) ArgError(L, "TexCoord");
  if (n == 1) glTexCoord1dv(v);
  else if (n == 2) glTexCoord2dv(v);
  else if (n == 3) glTexCoord3dv(v);
  else glTexCoord4dv(v);
  return 0;
}

// Client arrays: a flat table with a size, or a 2-D table whose row width is the size.
int ReadClientArray(lua_State* L, const char* fn, ArrayKind kind, bool sized) {
  if (!IsTable(L, 1)) ArgError(L, fn);
  std::vector<double>& buffer = gArrays[kind];
  std::vector<double>().swap(buffer);  // the previous array goes now
  gBeginLimitValid = false;
  if (sized && IsNum(L, 2)) {
    int size = ToInt(L, 2);
    ReadDoubleArray(L, 1, buffer);
    return size;
  }
  int width = 0;
  if (Read2dDoubleArray(L, 1, buffer, width) >= 0) return width;
  if (sized) ArgError(L, fn);
  ReadDoubleArray(L, 1, buffer);  // a flat table of normals
  return 3;
}

}  // namespace

namespace luagl {

// ---------------------------------------------------------------------------------------------------------
// Begin and End

int gl_Begin(lua_State* L) {
  STR(1);
  GLenum mode = ENUM(1);
  // ArrayElement between Begin and End cannot query GL, so find out now what it may read.
  gBeginLimit = ClientArrayLimit();
  gBeginLimitValid = true;
  gInBegin = true;
  glBegin(mode);
  return 0;
}
int gl_End(lua_State*) {
  gInBegin = false;
  glEnd();
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Immediate mode

int gl_Vertex(lua_State* L) {
  double v[2];
  if (!ReadExactly<2>(L, v)) return VertexGeneral(L);
  glVertex2d(v[0], v[1]);
  return 0;
}

int gl_Color(lua_State* L) {
  double v[4];
  if (ReadExactly<3>(L, v)) {
    glColor3d(v[0], v[1], v[2]);
  } else if (ReadExactly<4>(L, v)) {
    glColor4d(v[0], v[1], v[2], v[3]);
  } else {
    return ColorGeneral(L);
  }
  return 0;
}

int gl_Normal(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    NEED(ReadDoubleArray(L, 1, v) >= 3);
    glNormal3dv(v.data());
    return 0;
  }
  NUM(1); NUM(2); NUM(3);
  glNormal3d(Num(L, 1), Num(L, 2), Num(L, 3));
  return 0;
}

int gl_TexCoord(lua_State* L) {
  double v[2];
  if (!ReadExactly<2>(L, v)) return TexCoordGeneral(L);
  glTexCoord2d(v[0], v[1]);
  return 0;
}

int gl_RasterPos(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 2) glRasterPos2dv(v.data());
    else if (n == 3) glRasterPos3dv(v.data());
    else if (n >= 4) glRasterPos4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, FN, 1, 4, v);
  if (n == 2) glRasterPos2d(v[0], v[1]);
  else if (n == 3) glRasterPos3d(v[0], v[1], v[2]);
  else if (n == 4) glRasterPos4d(v[0], v[1], v[2], v[3]);
  return 0;
}

int gl_Rect(lua_State* L) {
  if (IsTable(L, 1) && IsTable(L, 2)) {
    std::vector<double> a, b;
    ReadDoubleArray(L, 1, a);
    ReadDoubleArray(L, 2, b);
    a.resize(std::max<size_t>(a.size(), 2));
    b.resize(std::max<size_t>(b.size(), 2));
    glRectdv(a.data(), b.data());
    return 0;
  }
  NUM(1); NUM(2); NUM(3); NUM(4);
  glRectd(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4));
  return 0;
}

int gl_Index(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    ReadDoubleArray(L, 1, v);
    v.resize(std::max<size_t>(v.size(), 1));
    glIndexdv(v.data());
    return 0;
  }
  NUM(1);
  glIndexd(Num(L, 1));
  return 0;
}

int gl_EdgeFlag(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<uint8_t> v;
    ReadBoolArray(L, 1, v);
    v.resize(std::max<size_t>(v.size(), 1));
    glEdgeFlagv(v.data());
    return 0;
  }
  BOOL(1);
  glEdgeFlag(lua_toboolean(L, 1) ? GL_TRUE : GL_FALSE);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Client arrays

int gl_EnableClientState(lua_State* L) {
  STR(1);
  GLenum array = ENUM(1);
  gBeginLimitValid = false;
  glEnableClientState(array);
  return 0;
}

int gl_DisableClientState(lua_State* L) {
  STR(1);
  GLenum array = ENUM(1);
  gBeginLimitValid = false;
  glDisableClientState(array);
  return 0;
}

int gl_VertexPointer(lua_State* L) {
  int size = ReadClientArray(L, FN, kVertexArray, true);
  glVertexPointer(size, GL_DOUBLE, 0, gArrays[kVertexArray].data());
  return 0;
}
int gl_ColorPointer(lua_State* L) {
  int size = ReadClientArray(L, FN, kColorArray, true);
  glColorPointer(size, GL_DOUBLE, 0, gArrays[kColorArray].data());
  return 0;
}
int gl_TexCoordPointer(lua_State* L) {
  int size = ReadClientArray(L, FN, kTexCoordArray, true);
  glTexCoordPointer(size, GL_DOUBLE, 0, gArrays[kTexCoordArray].data());
  return 0;
}
int gl_NormalPointer(lua_State* L) {
  ReadClientArray(L, FN, kNormalArray, false);
  glNormalPointer(GL_DOUBLE, 0, gArrays[kNormalArray].data());
  return 0;
}
int gl_IndexPointer(lua_State* L) {
  TAB(1);
  std::vector<double>().swap(gArrays[kIndexArray]);
  gBeginLimitValid = false;
  ReadDoubleArray(L, 1, gArrays[kIndexArray]);
  glIndexPointer(GL_DOUBLE, 0, gArrays[kIndexArray].data());
  return 0;
}
int gl_EdgeFlagPointer(lua_State* L) {
  TAB(1);
  std::vector<uint8_t>().swap(gEdgeFlags);
  gBeginLimitValid = false;
  ReadBoolArray(L, 1, gEdgeFlags);
  glEdgeFlagPointer(0, gEdgeFlags.data());
  return 0;
}

int gl_ArrayElement(lua_State* L) {
  NUM(1);
  int32_t i = ToInt(L, 1);
  if (gInBegin) {
    if (!gBeginLimitValid || i < 0 || i > gBeginLimit) ArgError(L, FN);
  } else {
    CheckArrayRange(L, FN, i, i);
  }
  glArrayElement(i);
  return 0;
}

int gl_DrawArrays(lua_State* L) {
  STR(1); NUM(2); NUM(3);
  GLenum mode = ENUM(1);
  int32_t first = ToInt(L, 2), count = ToInt(L, 3);
  if (count > 0) CheckArrayRange(L, FN, first, int64_t{first} + count - 1);
  glDrawArrays(mode, first, count);
  return 0;
}

int gl_DrawElements(lua_State* L) {
  STR(1); TAB(2);
  std::vector<uint16_t> indices;
  int n = ReadUShortArray(L, 2, indices);
  GLenum mode = ENUM(1);
  if (n > 0) {
    GLint element_buffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
    NEED(element_buffer == 0);
    CheckArrayRange(L, FN, 0, *std::max_element(indices.begin(), indices.end()));
  }
  glDrawElements(mode, n, GL_UNSIGNED_SHORT, indices.data());
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Display lists

int gl_NewList(lua_State* L) {
  NUM(1); STR(2);
  glNewList(ToUint(L, 1), ENUM(2));
  return 0;
}
int gl_EndList(lua_State*) { glEndList(); return 0; }
int gl_CallList(lua_State* L) { NUM(1); glCallList(ToUint(L, 1)); return 0; }

int gl_CallLists(lua_State* L) {
  TAB(1);
  std::vector<float> lists;
  int n = ReadFloatArray(L, 1, lists);
  glCallLists(n, GL_FLOAT, lists.data());
  return 0;
}

int gl_ListBase(lua_State* L) { NUM(1); glListBase(ToUint(L, 1)); return 0; }
int gl_DeleteLists(lua_State* L) { NUM(1); NUM(2); glDeleteLists(ToUint(L, 1), ToInt(L, 2)); return 0; }
int gl_GenLists(lua_State* L) {
  NUM(1);
  int32_t n = ToInt(L, 1);
  if (n > kMaxNames) ArgError(L, FN);
  lua_pushnumber(L, glGenLists(n));  // a negative count goes to GL, which records INVALID_VALUE
  return 1;
}
int gl_IsList(lua_State* L) { NUM(1); lua_pushboolean(L, glIsList(ToUint(L, 1))); return 1; }

}  // namespace luagl

void EndOpenPrimitive() {
  if (!luagl::gInBegin) return;
  luagl::gInBegin = false;
  glEnd();
}
