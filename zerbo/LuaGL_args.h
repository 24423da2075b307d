// LuaGL_args: what the gl function files share and scripts never see: the argument-check shorthands (each
// gl_Name function raises its own texts; FN is its name without the "gl_" prefix), the limits on what one call
// may allocate, the client-array and selection buffers GL keeps pointers into with their checks
// (LuaGL_common.cpp), and the declarations of the 136 GL 1.1 functions, in their registration order.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "LuaGL_common.h"

namespace luagl {

// ---------------------------------------------------------------------------------------------------------
// Limits

// Largest element count the binding allocates for on a script's say-so (pixels, select and feedback words).
// With the Lua table that carries them, one call stays a few hundred MB.
constexpr int64_t kMaxElements = int64_t{1} << 24;
// Names one call may make: the driver allocates an object for each display list or texture name it gives out.
constexpr int64_t kMaxNames = int64_t{1} << 16;
// Points one evaluator mesh may draw: the driver evaluates and draws every one of them before returning.
constexpr int64_t kMaxMeshPoints = int64_t{1} << 20;
// GL reads up to 4 values from a vector parameter or query (16 covers any pname).
constexpr size_t kParamRoom = 16;

// ---------------------------------------------------------------------------------------------------------
// Arguments

inline GLenum EnumArg(lua_State* L, int i, const char* fn) {
  GlEnumValue v = GetGlEnum(L, i);
  if (v == ENUM_ERROR) StringError(L, fn);
  return v;
}

// The first and only argument as an enum: a wrong kind gives the argument text, an unknown name the string text.
inline GLenum SoleEnumArg(lua_State* L, const char* fn) {
  GlEnumValue v = GetGlEnum(L, 1);
  if (v == ENUM_ERROR) {
    if (!IsStr(L, 1)) ArgError(L, fn);
    StringError(L, fn);
  }
  return v;
}

inline double Num(lua_State* L, int i) { return lua_tonumber(L, i); }
inline float Flt(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }

// A mask argument: a string of 0 and 1 digits, or a number.
inline GLuint MaskArg(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TSTRING) return StringToMask(lua_tostring(L, i));
  return ToUint(L, i);
}

// Up to max numbers from argument `from` on into out; the function's argument error for one that is not a
// number. Returns how many there were.
int GatherNumbers(lua_State* L, const char* fn, int from, int max, double* out);

// GL names (unsigned, truncated with saturation) from a flat table.
int ReadUintArray(lua_State* L, int index, std::vector<GLuint>& out);

// A parameter vector from a table, padded with zeros to kParamRoom.
void ReadParamTable(lua_State* L, int i, std::vector<float>& out);
void ReadParamTable(lua_State* L, int i, std::vector<double>& out);

template <typename T>
void PushNumberTable(lua_State* L, const T* values, size_t n) {
  lua_createtable(L, static_cast<int>(std::min<size_t>(n, 1 << 30)), 0);
  for (size_t i = 0; i < n; ++i) {
    lua_pushnumber(L, static_cast<lua_Number>(values[i]));
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// Size of a script-chosen element count, refused when negative or beyond what we allocate for.
int64_t CheckedCount(lua_State* L, const char* fn, int64_t n);

// ---------------------------------------------------------------------------------------------------------
// Buffers GL keeps pointers into

// Client arrays: GL reads them at draw time, so they live until the next call of the same function.
enum ArrayKind { kColorArray, kNormalArray, kTexCoordArray, kVertexArray, kIndexArray, kEdgeFlagArray, kArrayKinds };
extern std::vector<double> gArrays[kArrayKinds];  // kEdgeFlagArray uses gEdgeFlags
extern std::vector<uint8_t> gEdgeFlags;

// Selection and feedback buffers: GL writes them while in the matching render mode.
extern std::vector<GLuint> gSelectBuffer;
extern std::vector<GLfloat> gFeedbackBuffer;

// Highest array element that ArrayElement may reach between Begin and End, worked out at Begin while GL
// can still be queried; -1 when unknown or nothing may be read.
extern bool gInBegin;
extern bool gBeginLimitValid;
extern int64_t gBeginLimit;

// The highest element index a draw may read from the enabled client arrays: every enabled array must point
// into the buffer this binding owns for its kind. INT64_MAX when no array is enabled, -1 when none may be read.
int64_t ClientArrayLimit();
// Refuses a draw that would read elements first..last of the client arrays outside their buffers.
void CheckArrayRange(lua_State* L, const char* fn, int64_t first, int64_t last);

// ---------------------------------------------------------------------------------------------------------
// Enums and registration

// Builds the maps once per process and gives the state its anchor for cached enum texts (LuaGL_enums.cpp).
void PrepareEnums(lua_State* L);

// Puts the Lua and FFI forms of the per-vertex functions in front of their C functions (LuaGL_fast.cpp).
void InstallFastPaths(lua_State* L);

// The GL 1.1 functions in their two registration batches: state, matrices, lighting and queries in
// LuaGL_state.cpp; drawing, arrays and display lists in LuaGL_draw.cpp; textures, pixels and bitmaps in
// LuaGL_textures.cpp; evaluators, selection and feedback in LuaGL_eval.cpp.
#define LUAGL_FUNCTIONS_1(X)                                                                                     \
  X(AlphaFunc) X(BindTexture) X(Begin) X(BlendFunc) X(Clear) X(ClearColor) X(ClearDepth) X(ClearStencil)          \
  X(ColorPointer) X(CullFace) X(DeleteTextures) X(DepthFunc) X(DepthMask) X(DepthRange) X(Disable)               \
  X(DisableClientState) X(DrawArrays) X(DrawElements) X(Enable) X(EnableClientState) X(End) X(EndList) X(Finish) \
  X(Flush) X(FrontFace) X(Frustum) X(GenTextures) X(Get) X(GetArray) X(GetConst) X(GetError) X(GetString)        \
  X(Hint) X(IsEnabled) X(IsTexture) X(LineWidth) X(LoadIdentity) X(LoadMatrix) X(MatrixMode) X(MultMatrix)       \
  X(NewList) X(Normal) X(NormalPointer) X(Ortho) X(PointSize) X(PolygonMode) X(PolygonOffset) X(PopAttrib)       \
  X(PopMatrix) X(PushAttrib) X(Rotate) X(Scale) X(Scissor) X(ShadeModel) X(StencilFunc) X(StencilMask)           \
  X(StencilOp) X(TexCoordPointer) X(Translate) X(VertexPointer) X(Viewport) X(PixelZoom) X(PassThrough)          \
  X(ReadBuffer) X(DrawBuffer) X(LogicOp) X(PushMatrix)
#define LUAGL_FUNCTIONS_2(X)                                                                                     \
  X(Accum) X(AreTexturesResident) X(ArrayElement) X(Bitmap) X(CallList) X(CallLists) X(ClearAccum)               \
  X(ClearIndex) X(ClipPlane) X(Color) X(ColorMask) X(ColorMaterial) X(CopyPixels) X(CopyTexImage)                \
  X(CopyTexSubImage) X(DeleteLists) X(DrawPixels) X(EdgeFlag) X(EdgeFlagPointer) X(EvalCoord) X(EvalMesh)        \
  X(EvalPoint) X(FeedbackBuffer) X(Fog) X(GenLists) X(GetClipPlane) X(GetLight) X(GetMap) X(GetMaterial)         \
  X(GetPixelMap) X(GetPointer) X(GetPolygonStipple) X(GetTexEnv) X(GetTexGen) X(GetTexImage)                     \
  X(GetTexLevelParameter) X(GetTexParameter) X(Index) X(IndexMask) X(IndexPointer) X(InitNames) X(IsList)        \
  X(Light) X(LightModel) X(LineStipple) X(ListBase) X(LoadName) X(Map) X(MapGrid) X(Material) X(PixelMap)        \
  X(PixelStore) X(PixelTransfer) X(PolygonStipple) X(PopClientAttrib) X(PopName) X(PrioritizeTextures)           \
  X(PushClientAttrib) X(PushName) X(RasterPos) X(ReadPixels) X(Rect) X(RenderMode) X(SelectBuffer) X(TexCoord)   \
  X(TexEnv) X(TexGen) X(Vertex) X(TexParameter)

#define LUAGL_DECLARE(name) int gl_##name(lua_State* L);
LUAGL_FUNCTIONS_1(LUAGL_DECLARE)
LUAGL_FUNCTIONS_2(LUAGL_DECLARE)
#undef LUAGL_DECLARE

}  // namespace luagl

#define FN (__func__ + 3)
#define NEED(cond)                \
  do {                            \
    if (!(cond)) ArgError(L, FN); \
  } while (0)
#define NUM(i) NEED(IsNum(L, i))
#define STR(i) NEED(IsStr(L, i))
#define TAB(i) NEED(IsTable(L, i))
#define BOOL(i) NEED(IsBool(L, i))
#define ENUM(i) EnumArg(L, i, FN)
