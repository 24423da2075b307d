// LuaGL_state: the gl functions for GL's state and matrices: enabling and clearing, blending, depth, stencil
// and masks, viewport and projection, the matrix stack and transformations, clip planes, fog, lighting and
// materials, attribute stacks, and the queries that read state back (Get, GetConst, GetArray and the like).
#include <algorithm>
#include <vector>

#include "LuaGL_args.h"

namespace {

using namespace luagl;

// Values returned by Get, GetConst and GetArray.
int GetValueCount(GLenum pname) {
  // Pnames not listed here, including unknown ones, count as one value, so a multi-valued pname
  // missing from this switch yields only its first value.
  switch (pname) {
    case GL_MODELVIEW_MATRIX: case GL_PROJECTION_MATRIX: case GL_TEXTURE_MATRIX:
      return 16;
    case GL_CURRENT_COLOR: case GL_CURRENT_TEXTURE_COORDS: case GL_CURRENT_RASTER_COLOR:
    case GL_CURRENT_RASTER_TEXTURE_COORDS: case GL_CURRENT_RASTER_POSITION: case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR: case GL_ACCUM_CLEAR_VALUE: case GL_VIEWPORT: case GL_SCISSOR_BOX:
    case GL_COLOR_CLEAR_VALUE: case GL_COLOR_WRITEMASK: case GL_MAP2_GRID_DOMAIN: case GL_TEXTURE_ENV_COLOR:
      return 4;
    case GL_CURRENT_NORMAL:
      return 3;
    case GL_POINT_SIZE_RANGE: case GL_POLYGON_MODE: case GL_DEPTH_RANGE: case GL_MAX_VIEWPORT_DIMS:
    case GL_MAP1_GRID_DOMAIN: case GL_MAP2_GRID_SEGMENTS:
      return 2;
    default:
      return 1;
  }
}

// Room for whatever glGet* may write for any pname: a few fixed-size vectors, plus the lists whose
// length GL reports separately.
size_t GetScratchSize(GLenum pname) {
  // Each pname gets 64 slots, and the three format lists get the count GL reports plus 64, so 10
  // compressed formats give 74.
  GLenum count_pname = 0;
  switch (pname) {
    case GL_COMPRESSED_TEXTURE_FORMATS: count_pname = GL_NUM_COMPRESSED_TEXTURE_FORMATS; break;
    case GL_PROGRAM_BINARY_FORMATS: count_pname = GL_NUM_PROGRAM_BINARY_FORMATS; break;
    case GL_SHADER_BINARY_FORMATS: count_pname = GL_NUM_SHADER_BINARY_FORMATS; break;
    default: return 64;
  }
  GLint n = 0;
  glGetIntegerv(count_pname, &n);
  // A negative count is treated as zero.
  return 64 + static_cast<size_t>(std::max(n, 0));
}

}  // namespace

namespace luagl {

// ---------------------------------------------------------------------------------------------------------
// Without arguments

int gl_Finish(lua_State*) { glFinish(); return 0; }
int gl_Flush(lua_State*) { glFlush(); return 0; }
int gl_LoadIdentity(lua_State*) { glLoadIdentity(); return 0; }
int gl_PushMatrix(lua_State*) { glPushMatrix(); return 0; }
int gl_PopMatrix(lua_State*) { glPopMatrix(); return 0; }
int gl_PopAttrib(lua_State*) { glPopAttrib(); return 0; }
int gl_PopClientAttrib(lua_State*) {
  gBeginLimitValid = false;  // may bring back pointers into released buffers
  glPopClientAttrib();
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Enums only

// With one argument the kind check can wait for a failed lookup: the texts stay the same and the common case
// reads the argument once.
#define GL_ENUM1(name, call)        \
  int gl_##name(lua_State* L) {     \
    call(SoleEnumArg(L, FN));       \
    return 0;                       \
  }
// Both kinds are checked before either name is looked up, so a wrong kind in the second argument
// is reported ahead of an unknown name in the first.
#define GL_ENUM2(name, call)        \
  int gl_##name(lua_State* L) {     \
    STR(1);                         \
    STR(2);                         \
    GLenum a = ENUM(1);             \
    GLenum b = ENUM(2);             \
    call(a, b);                     \
    return 0;                       \
  }

// Each line below defines gl_<name>, passing its one enum argument to the GL call.
GL_ENUM1(Enable, glEnable)
GL_ENUM1(Disable, glDisable)
GL_ENUM1(Clear, glClear)
GL_ENUM1(CullFace, glCullFace)
GL_ENUM1(DepthFunc, glDepthFunc)
GL_ENUM1(FrontFace, glFrontFace)
GL_ENUM1(MatrixMode, glMatrixMode)
GL_ENUM1(ShadeModel, glShadeModel)
GL_ENUM1(LogicOp, glLogicOp)
GL_ENUM1(DrawBuffer, glDrawBuffer)
GL_ENUM1(ReadBuffer, glReadBuffer)
GL_ENUM1(PushAttrib, glPushAttrib)
GL_ENUM1(PushClientAttrib, glPushClientAttrib)
GL_ENUM2(BlendFunc, glBlendFunc)
GL_ENUM2(Hint, glHint)
GL_ENUM2(PolygonMode, glPolygonMode)
GL_ENUM2(ColorMaterial, glColorMaterial)

int gl_StencilOp(lua_State* L) {
  // All three kinds are checked before any lookup, as in GL_ENUM2.
  STR(1);
  STR(2);
  STR(3);
  GLenum fail = ENUM(1);
  GLenum zfail = ENUM(2);
  GLenum zpass = ENUM(3);
  glStencilOp(fail, zfail, zpass);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Numbers, masks and booleans

int gl_ClearColor(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glClearColor(Flt(L, 1), Flt(L, 2), Flt(L, 3), Flt(L, 4));
  return 0;
}
int gl_ClearAccum(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glClearAccum(Flt(L, 1), Flt(L, 2), Flt(L, 3), Flt(L, 4));
  return 0;
}
int gl_ClearDepth(lua_State* L) { NUM(1); glClearDepth(Flt(L, 1)); return 0; }
// The stencil clear value goes through ToInt rather than Flt because GL takes it as an integer.
int gl_ClearStencil(lua_State* L) { NUM(1); glClearStencil(ToInt(L, 1)); return 0; }
int gl_ClearIndex(lua_State* L) { NUM(1); glClearIndex(Flt(L, 1)); return 0; }
int gl_DepthRange(lua_State* L) { NUM(1); NUM(2); glDepthRange(Flt(L, 1), Flt(L, 2)); return 0; }
int gl_Viewport(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glViewport(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4));
  return 0;
}
int gl_Scissor(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glScissor(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4));
  return 0;
}
int gl_LineWidth(lua_State* L) { NUM(1); glLineWidth(Flt(L, 1)); return 0; }
int gl_PointSize(lua_State* L) {
  // A non-number is reported through StringError instead of the NUM check, as in gl_Ortho and
  // gl_PolygonOffset.
  if (!IsNum(L, 1)) StringError(L, FN);
  glPointSize(Flt(L, 1));
  return 0;
}
int gl_PolygonOffset(lua_State* L) {
  if (!IsNum(L, 1) || !IsNum(L, 2)) StringError(L, FN);
  glPolygonOffset(Flt(L, 1), Flt(L, 2));
  return 0;
}
int gl_AlphaFunc(lua_State* L) {
  STR(1); NUM(2);
  glAlphaFunc(ENUM(1), Flt(L, 2));
  return 0;
}
int gl_Accum(lua_State* L) {
  STR(1); NUM(2);
  glAccum(ENUM(1), Flt(L, 2));
  return 0;
}
int gl_StencilFunc(lua_State* L) {
  STR(1); NUM(2); STR(3);
  // The mask is a string, checked by STR(3) and read by MaskArg.
  glStencilFunc(ENUM(1), ToInt(L, 2), MaskArg(L, 3));
  return 0;
}
int gl_LineStipple(lua_State* L) {
  NUM(1); STR(2);
  // The pattern is narrowed to 16 bits, so a mask of 0x1FFFF reaches GL as 0xFFFF.
  glLineStipple(ToInt(L, 1), static_cast<GLushort>(MaskArg(L, 2)));
  return 0;
}
int gl_StencilMask(lua_State* L) { STR(1); glStencilMask(MaskArg(L, 1)); return 0; }
int gl_IndexMask(lua_State* L) { STR(1); glIndexMask(MaskArg(L, 1)); return 0; }
// After BOOL checks the kind, Lua truthiness maps to GL_TRUE or GL_FALSE.
int gl_DepthMask(lua_State* L) { BOOL(1); glDepthMask(lua_toboolean(L, 1) ? GL_TRUE : GL_FALSE); return 0; }
int gl_ColorMask(lua_State* L) {
  BOOL(1); BOOL(2); BOOL(3); BOOL(4);
  glColorMask(lua_toboolean(L, 1) ? GL_TRUE : GL_FALSE, lua_toboolean(L, 2) ? GL_TRUE : GL_FALSE,
              lua_toboolean(L, 3) ? GL_TRUE : GL_FALSE, lua_toboolean(L, 4) ? GL_TRUE : GL_FALSE);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Matrices and clip planes

int gl_Frustum(lua_State* L) {
  for (int i = 1; i <= 6; ++i) NUM(i);
  // Num passes doubles straight to the double-precision GL calls.
  glFrustum(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4), Num(L, 5), Num(L, 6));
  return 0;
}
int gl_Ortho(lua_State* L) {
  for (int i = 1; i <= 6; ++i)
    if (!IsNum(L, i)) StringError(L, FN);
  glOrtho(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4), Num(L, 5), Num(L, 6));
  return 0;
}
int gl_Rotate(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glRotated(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4));
  return 0;
}
int gl_Scale(lua_State* L) { NUM(1); NUM(2); NUM(3); glScaled(Num(L, 1), Num(L, 2), Num(L, 3)); return 0; }
int gl_Translate(lua_State* L) {
  NUM(1); NUM(2); NUM(3);
  glTranslated(Num(L, 1), Num(L, 2), Num(L, 3));
  return 0;
}

int gl_LoadMatrix(lua_State* L) {
  TAB(1);
  std::vector<double> m;
  // At least 16 numbers are required and extras are ignored; the table's order is the column-major
  // order GL reads.
  NEED(ReadDoubleArray(L, 1, m) >= 16);
  glLoadMatrixd(m.data());
  return 0;
}

int gl_MultMatrix(lua_State* L) {
  TAB(1);
  std::vector<double> m;
  NEED(ReadDoubleArray(L, 1, m) >= 16);
  glMultMatrixd(m.data());
  return 0;
}

int gl_ClipPlane(lua_State* L) {
  STR(1); TAB(2);
  GLenum plane = ENUM(1);
  std::vector<double> equation;
  ReadDoubleArray(L, 2, equation);
  // Fewer than four numbers are padded with zeros: {0, 1} becomes the plane 0x + 1y + 0z + 0 = 0.
  equation.resize(std::max<size_t>(equation.size(), 4));
  glClipPlane(plane, equation.data());
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Fog, lighting and materials: a table, a number or (for Fog) an enum

int gl_Fog(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  // The second argument's kind is checked before the first is looked up, and it chooses the call:
  // a table goes to glFogfv, a number to glFogf, and a string is looked up as an enum for glFogi,
  // as for GL_FOG_MODE.
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum pname = ENUM(1);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 2, v);
    glFogfv(pname, v.data());
  } else if (kind == LUA_TNUMBER) {
    glFogf(pname, Flt(L, 2));
  } else {
    glFogi(pname, static_cast<GLint>(GetGlEnum(L, 2)));
  }
  return 0;
}

int gl_LightModel(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  // Unlike gl_Fog, a string value is refused here.
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER);
  GLenum pname = ENUM(1);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 2, v);
    glLightModelfv(pname, v.data());
  } else {
    glLightModelf(pname, Flt(L, 2));
  }
  return 0;
}

int gl_Light(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  // A table goes to the vector form and a number to the scalar form.
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER);
  GLenum light = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 3, v);
    glLightfv(light, pname, v.data());
  } else {
    glLightf(light, pname, Flt(L, 3));
  }
  return 0;
}

int gl_Material(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER);
  GLenum face = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 3, v);
    glMaterialfv(face, pname, v.data());
  } else {
    glMaterialf(face, pname, Flt(L, 3));
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Queries

int gl_GetError(lua_State* L) {
  GLenum error = glGetError();
  // glGetError returns and clears one recorded error per call, so several pending errors need
  // several calls before NO_ERROR comes back.
  lua_pushstring(L, error == GL_NO_ERROR ? "NO_ERROR" : GetEnumName(error));
  return 1;
}

int gl_GetString(lua_State* L) {
  STR(1);
  const GLubyte* text = glGetString(ENUM(1));
  // GL returns null for a name it refuses, and the script then gets nil.
  if (text) lua_pushstring(L, reinterpret_cast<const char*>(text));
  else lua_pushnil(L);
  return 1;
}

int gl_IsEnabled(lua_State* L) {
  STR(1);
  lua_pushboolean(L, glIsEnabled(ENUM(1)));
  return 1;
}

int gl_Get(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  // These four mask pnames are read as integers and returned as one string from MaskToString
  // rather than as a number.
  if (pname == GL_LINE_STIPPLE_PATTERN || pname == GL_STENCIL_VALUE_MASK || pname == GL_STENCIL_WRITEMASK ||
      pname == GL_INDEX_WRITEMASK) {
    GLint mask = 0;
    glGetIntegerv(pname, &mask);
    lua_pushstring(L, MaskToString(mask));
    return 1;
  }
  int n = GetValueCount(pname);
  // The scratch holds everything GL may write for pname, even when only the first n values are
  // returned.
  std::vector<double> values(GetScratchSize(pname), 0.0);
  values[0] = 1234;
  glGetDoublev(pname, values.data());
  // Values are returned as separate results, not a table: GL_VIEWPORT gives x, y, width and height
  // as four results.
  for (int i = 0; i < n; ++i) lua_pushnumber(L, values[i]);
  return n;
}

int gl_GetConst(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  int n = GetValueCount(pname);
  std::vector<GLint> values(GetScratchSize(pname), 0);
  glGetIntegerv(pname, values.data());
  // Each integer becomes the name GetEnumName gives it, so an enum-valued pname such as
  // GL_MATRIX_MODE reads back as a name.
  for (int i = 0; i < n; ++i) lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[i])));
  return n;
}

int gl_GetArray(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  std::vector<double> values(GetScratchSize(pname), 0.0);
  glGetDoublev(pname, values.data());
  // The values are the same as gl_Get's, but in one table of GetValueCount entries.
  PushNumberTable(L, values.data(), static_cast<size_t>(GetValueCount(pname)));
  return 1;
}

int gl_GetClipPlane(lua_State* L) {
  STR(1);
  double equation[4] = {};
  glGetClipPlane(ENUM(1), equation);
  // The result is always a table of the plane's four coefficients.
  PushNumberTable(L, equation, 4);
  return 1;
}

int gl_GetLight(lua_State* L) {
  STR(1); STR(2);
  GLenum light = ENUM(1);
  GLenum pname = ENUM(2);
  float values[kParamRoom] = {};
  glGetLightfv(light, pname, values);
  size_t n = 1;
  // Colours and position have four values, the spot direction three, and every other pname one.
  if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION) n = 4;
  else if (pname == GL_SPOT_DIRECTION) n = 3;
  PushNumberTable(L, values, n);
  return 1;
}

int gl_GetMaterial(lua_State* L) {
  STR(1); STR(2);
  GLenum face = ENUM(1);
  GLenum pname = ENUM(2);
  float values[kParamRoom] = {};
  glGetMaterialfv(face, pname, values);
  size_t n = 1;
  // As in gl_GetLight, but with GL_EMISSION among the four-value pnames and GL_COLOR_INDEXES
  // giving three.
  if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_EMISSION) n = 4;
  else if (pname == GL_COLOR_INDEXES) n = 3;
  PushNumberTable(L, values, n);
  return 1;
}

// Reads at most n elements, and only from a buffer this binding owns; nothing for any other pointer.
int gl_GetPointer(lua_State* L) {
  STR(1); NUM(2);
  GLenum pname = ENUM(1);
  // A negative count becomes 0 and yields an empty table.
  int64_t n = std::max<int64_t>(ToInt(L, 2), 0);
  void* pointer = nullptr;
  glGetPointerv(pname, &pointer);
  // A null pointer gives no result.
  if (!pointer) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  // Returns the bytes from p to the end of the block when p lies inside it, else 0, and a null
  // block gives 0: for a 10-word select buffer (40 bytes) with p at word 4, 24 bytes remain, so at
  // most 6 words are read.
  auto within = [p](const void* begin, size_t bytes) {
    const uint8_t* b = static_cast<const uint8_t*>(begin);
    return b && p >= b && p < b + bytes ? static_cast<size_t>(b + bytes - p) : size_t{0};
  };
  // Owned blocks are tried in order (select buffer, feedback buffer, edge flags, then each client
  // array), and the first that contains p is read.
  if (size_t left = within(gSelectBuffer.data(), gSelectBuffer.size() * sizeof(GLuint))) {
    PushNumberTable(L, reinterpret_cast<const GLuint*>(p), std::min<size_t>(n, left / sizeof(GLuint)));
    return 1;
  }
  if (size_t left = within(gFeedbackBuffer.data(), gFeedbackBuffer.size() * sizeof(GLfloat))) {
    PushNumberTable(L, reinterpret_cast<const GLfloat*>(p), std::min<size_t>(n, left / sizeof(GLfloat)));
    return 1;
  }
  // Edge flags are counted in bytes, one per flag.
  if (size_t left = within(gEdgeFlags.data(), gEdgeFlags.size())) {
    PushNumberTable(L, p, std::min<size_t>(n, left));
    return 1;
  }
  for (const std::vector<double>& array : gArrays) {
    if (size_t left = within(array.data(), array.size() * sizeof(double))) {
      // A pointer that does not fall on a whole double within the array returns nothing.
      if (left % sizeof(double) != 0) return 0;
      PushNumberTable(L, reinterpret_cast<const double*>(p), std::min<size_t>(n, left / sizeof(double)));
      return 1;
    }
  }
  // A pointer outside every buffer the binding owns gives no result.
  return 0;
}

}  // namespace luagl
