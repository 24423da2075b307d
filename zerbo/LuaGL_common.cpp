// LuaGL_common: what every function of the script `gl` table shares: the argument readers, the bit-mask
// strings, the two error texts, the memory-safety checks, and the registration of the GL 1.1 functions (which
// live by family in LuaGL_state, LuaGL_draw, LuaGL_textures and LuaGL_eval; the enum table in LuaGL_enums).
//
// Memory safety. GL reads and writes client memory through pointers the scripts cannot see, so:
// - Pixel transfers (DrawPixels, ReadPixels, Bitmap, PolygonStipple, GetPolygonStipple, GetTexImage and
//   TexImage2D) run under the script's pixel-store settings: the buffers are sized for the exact bytes GL
//   touches under the current pack or unpack row length, skips, image height and alignment (PixelSpanBytes,
//   BitmapSpanBytes), so the standard ways of reading part of a picture work and GL stays inside them.
// - Short tables are padded with zeros: ClipPlane (4), DrawPixels, Bitmap and PolygonStipple (to what GL
//   reads; a flat stipple table of 32 numbers gives one 32-bit row each), ReadPixels (its buffer is as large
//   as the write), Rect, Index and EdgeFlag tables, Fog/Light/Material/TexEnv/TexParameter/TexGen tables (to
//   the largest vector GL reads).
// - Refused (argument error): LoadMatrix/MultMatrix/Normal tables that are too short, DrawPixels and
//   ReadPixels with a format whose component count is unknown here, sizes absurdly large (over 2^26 elements)
//   where the binding allocates for them (pixel-store settings included), and any draw (DrawArrays,
//   DrawElements, ArrayElement) that would read an enabled client array beyond the buffer this binding owns,
//   or an array that is not ours (stale after PopClientAttrib, null, in a buffer object, or a kind the scripts
//   cannot set). Negative sizes go to GL, which refuses them with INVALID_VALUE before touching memory.
// - Queries write into scratch space at least as large as GL may write for any pname (GetPointer is
//   clamped to the buffer that actually holds the pointer, and reads select/feedback words in their types).
// - SelectBuffer and FeedbackBuffer buffers are owned here and never released while GL is in the mode that
//   writes them. RenderMode, on leaving SELECT or FEEDBACK mode, returns GL's count and a table of the words
//   written; ReadPixels stores the pixels into the script's table and returns it.
#include <algorithm>
#include <cstring>
#include <limits>

#include "LuaGL_args.h"

using namespace luagl;

// ---------------------------------------------------------------------------------------------------------
// State

namespace luagl {

std::vector<double> gArrays[kArrayKinds];
std::vector<uint8_t> gEdgeFlags;
std::vector<GLuint> gSelectBuffer;
std::vector<GLfloat> gFeedbackBuffer;
bool gInBegin = false;
bool gBeginLimitValid = false;
int64_t gBeginLimit = -1;

}  // namespace luagl

namespace {

char gMaskString[17];

// ---------------------------------------------------------------------------------------------------------
// Helpers

template <typename T, typename Convert>
int ReadArray(lua_State* L, int index, std::vector<T>& out, Convert convert) {
  int n = static_cast<int>(lua_objlen(L, index));
  out.assign(static_cast<size_t>(n), T{});
  for (int i = 0; i < n; ++i) {
    lua_rawgeti(L, index, i + 1);
    out[i] = convert(L, -1);
    lua_pop(L, 1);
  }
  return n;
}

template <typename T, typename Convert>
int Read2dArray(lua_State* L, int index, std::vector<T>& out, int& width, Convert convert) {
  out.clear();
  width = 0;
  if (index < 0) index = lua_gettop(L) + index + 1;
  int rows = static_cast<int>(lua_objlen(L, index));
  lua_rawgeti(L, index, 1);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return -1;
  }
  int w = static_cast<int>(lua_objlen(L, -1));
  lua_pop(L, 1);
  if (static_cast<int64_t>(rows) * w > kMaxElements) return -1;
  out.assign(static_cast<size_t>(rows) * w, T{});
  for (int r = 0; r < rows; ++r) {
    lua_rawgeti(L, index, r + 1);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      out.clear();
      return -1;
    }
    for (int c = 0; c < w; ++c) {
      lua_rawgeti(L, -1, c + 1);
      out[static_cast<size_t>(r) * w + c] = convert(L, -1);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  width = w;
  return rows;
}

double AsDouble(lua_State* L, int i) { return lua_tonumber(L, i); }
float AsFloat(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }
int32_t AsInt(lua_State* L, int i) { return TruncInt(lua_tonumber(L, i)); }
uint16_t AsUShort(lua_State* L, int i) { return static_cast<uint16_t>(TruncInt(lua_tonumber(L, i))); }
uint8_t AsUByte(lua_State* L, int i) { return static_cast<uint8_t>(TruncInt(lua_tonumber(L, i))); }
uint8_t AsBool(lua_State* L, int i) { return lua_toboolean(L, i) ? 1 : 0; }
GLuint AsUint(lua_State* L, int i) { return static_cast<GLuint>(TruncInt64(lua_tonumber(L, i))); }

struct ArrayInfo {
  ArrayKind kind;
  GLenum array, pointer, size, type, stride, binding;
  int fixed_size;  // components when GL has no size query
};
constexpr ArrayInfo kArrayInfo[] = {
    {kColorArray, GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
     GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_BUFFER_BINDING, 0},
    {kNormalArray, GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
     GL_NORMAL_ARRAY_BUFFER_BINDING, 3},
    {kTexCoordArray, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, 0},
    {kVertexArray, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
     GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_BUFFER_BINDING, 0},
    {kIndexArray, GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER, 0, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE,
     GL_INDEX_ARRAY_BUFFER_BINDING, 1},
    {kEdgeFlagArray, GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, 0, 0, GL_EDGE_FLAG_ARRAY_STRIDE,
     GL_EDGE_FLAG_ARRAY_BUFFER_BINDING, 1},
};

size_t TypeBytes(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
  }
}

const uint8_t* ArrayBegin(ArrayKind kind) {
  if (kind == kEdgeFlagArray) return gEdgeFlags.data();
  return reinterpret_cast<const uint8_t*>(gArrays[kind].data());
}
size_t ArrayBytes(ArrayKind kind) {
  if (kind == kEdgeFlagArray) return gEdgeFlags.size();
  return gArrays[kind].size() * sizeof(double);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Public functions

int ReadDoubleArray(lua_State* L, int index, std::vector<double>& out) { return ReadArray(L, index, out, AsDouble); }
int ReadFloatArray(lua_State* L, int index, std::vector<float>& out) { return ReadArray(L, index, out, AsFloat); }
int ReadIntArray(lua_State* L, int index, std::vector<int32_t>& out) { return ReadArray(L, index, out, AsInt); }
int ReadUShortArray(lua_State* L, int index, std::vector<uint16_t>& out) { return ReadArray(L, index, out, AsUShort); }
int ReadUByteArray(lua_State* L, int index, std::vector<uint8_t>& out) { return ReadArray(L, index, out, AsUByte); }
int ReadBoolArray(lua_State* L, int index, std::vector<uint8_t>& out) { return ReadArray(L, index, out, AsBool); }

int Read2dDoubleArray(lua_State* L, int index, std::vector<double>& out, int& width) {
  return Read2dArray(L, index, out, width, AsDouble);
}
int Read2dFloatArray(lua_State* L, int index, std::vector<float>& out, int& width) {
  return Read2dArray(L, index, out, width, AsFloat);
}
int Read2dUByteArray(lua_State* L, int index, std::vector<uint8_t>& out, int& width) {
  return Read2dArray(L, index, out, width, AsUByte);
}

unsigned StringToMask(const char* text) {
  size_t length = std::strlen(text);
  unsigned mask = 0;
  size_t j = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '1') {
      size_t bit = length - 1 - j;
      if (bit < 32) mask |= 1u << bit;
      ++j;
    } else if (text[i] == '0') {
      ++j;
    }
  }
  return mask;
}

const char* MaskToString(int value) {
  for (int i = 0; i < 16; ++i) gMaskString[i] = (value >> (15 - i)) & 1 ? '1' : '0';
  gMaskString[16] = '\0';
  return gMaskString;
}

void GlError(lua_State* L, const char* message) {
  luaL_error(L, "%s", message);
  __builtin_unreachable();
}

namespace luagl {

void ArgError(lua_State* L, const char* name) {
  luaL_error(L, "incorrect argument to function 'gl.%s'", name);
  __builtin_unreachable();
}

void StringError(lua_State* L, const char* name) {
  luaL_error(L, "incorrect string argument to function 'gl.%s'", name);
  __builtin_unreachable();
}

int32_t TruncInt(double d) {
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

int64_t TruncInt64(double d) {
  if (!(d == d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int GatherNumbers(lua_State* L, const char* fn, int from, int max, double* out) {
  int n = std::min(lua_gettop(L) - from + 1, max);
  for (int i = 0; i < n; ++i) {
    int is_number;
    out[i] = lua_tonumberx(L, from + i, &is_number);
    if (!is_number) ArgError(L, fn);
  }
  return std::max(n, 0);
}

int ReadUintArray(lua_State* L, int index, std::vector<GLuint>& out) { return ReadArray(L, index, out, AsUint); }

void ReadParamTable(lua_State* L, int i, std::vector<float>& out) {
  ReadFloatArray(L, i, out);
  if (out.size() < kParamRoom) out.resize(kParamRoom, 0.0f);
}

void ReadParamTable(lua_State* L, int i, std::vector<double>& out) {
  ReadDoubleArray(L, i, out);
  if (out.size() < kParamRoom) out.resize(kParamRoom, 0.0);
}

// Size of a script-chosen element count, refused when negative or beyond what we allocate for.
int64_t CheckedCount(lua_State* L, const char* fn, int64_t n) {
  if (n < 0 || n > kMaxElements) ArgError(L, fn);
  return n;
}

// The highest element index a draw may read from the enabled client arrays: every enabled array must point
// into the buffer this binding owns for its kind. INT64_MAX when no array is enabled, -1 when none may be read.
int64_t ClientArrayLimit() {
  // Arrays scripts cannot set would be read from wherever GL points.
  if (glIsEnabled(GL_FOG_COORD_ARRAY) || glIsEnabled(GL_SECONDARY_COLOR_ARRAY)) return -1;
  int64_t limit = std::numeric_limits<int64_t>::max();
  for (const ArrayInfo& info : kArrayInfo) {
    if (!glIsEnabled(info.array)) continue;
    GLint binding = 0;
    glGetIntegerv(info.binding, &binding);
    if (binding != 0) return -1;
    void* pointer = nullptr;
    glGetPointerv(info.pointer, &pointer);
    GLint size = info.fixed_size, type = GL_UNSIGNED_BYTE, stride = 0;
    if (info.size) glGetIntegerv(info.size, &size);
    if (info.type) glGetIntegerv(info.type, &type);
    glGetIntegerv(info.stride, &stride);
    const uint8_t* begin = ArrayBegin(info.kind);
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    size_t bytes = ArrayBytes(info.kind);
    if (!begin || !p || p < begin || p >= begin + bytes || size <= 0 || stride < 0) return -1;
    size_t element = static_cast<size_t>(size) * TypeBytes(static_cast<GLenum>(type));
    size_t step = stride ? static_cast<size_t>(stride) : element;
    size_t available = static_cast<size_t>(begin + bytes - p);
    if (available < element) return -1;
    limit = std::min<int64_t>(limit, static_cast<int64_t>((available - element) / step));
  }
  return limit;
}

// Refuses a draw that would read elements first..last of the client arrays outside their buffers.
void CheckArrayRange(lua_State* L, const char* fn, int64_t first, int64_t last) {
  if (last < first) return;
  if (first < 0 || last > ClientArrayLimit()) ArgError(L, fn);
}

namespace {

int64_t SatMul(int64_t a, int64_t b) {
  int64_t r;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<int64_t>::max() : r;
}
int64_t SatAdd(int64_t a, int64_t b) {
  int64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<int64_t>::max() : r;
}
// n rounded up to a multiple of a (a power of two, 1 to 8).
int64_t RoundUp(int64_t n, int64_t a) { return n >= std::numeric_limits<int64_t>::max() - a ? n : (n + a - 1) / a * a; }

}  // namespace

PixelStore GetPixelStore(bool pack) {
  auto get = [](GLenum pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return int64_t{std::max(v, 0)};  // GL refuses negative values; nothing smaller can be set
  };
  PixelStore store;
  store.row_length = get(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH);
  store.skip_rows = get(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS);
  store.skip_pixels = get(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS);
  store.alignment = std::clamp<int64_t>(get(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT), 1, 8);
  store.image_height = get(pack ? GL_PACK_IMAGE_HEIGHT : GL_UNPACK_IMAGE_HEIGHT);
  store.skip_images = get(pack ? GL_PACK_SKIP_IMAGES : GL_UNPACK_SKIP_IMAGES);
  return store;
}

// GL's layout: a row holds row length (or width) pixels, rounded up to the alignment; the transfer starts skip
// pixels and skip rows (and, for 3-D images, skip images of image height rows) in; the last row ends after
// width pixels.
int64_t PixelSpanBytes(const PixelStore& store, int64_t width, int64_t height, int64_t depth, bool layered,
                       int components, int element_bytes) {
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  const int64_t pixel = int64_t{components} * element_bytes;
  const int64_t row = RoundUp(SatMul(pixel, store.row_length > 0 ? store.row_length : width), store.alignment);
  int64_t start = SatAdd(SatMul(store.skip_pixels, pixel), SatMul(store.skip_rows, row));
  int64_t image = 0;
  if (layered) {
    image = SatMul(row, store.image_height > 0 ? store.image_height : height);
    start = SatAdd(start, SatMul(store.skip_images, image));
  }
  int64_t last_row = SatAdd(SatMul(depth - 1, image), SatMul(height - 1, row));
  return SatAdd(SatAdd(start, last_row), SatMul(width, pixel));
}

size_t PixelSpanElements(lua_State* L, const char* fn, int64_t span_bytes, int element_bytes,
                         int64_t tight_elements) {
  int64_t n = span_bytes / element_bytes + (span_bytes % element_bytes != 0);
  if (n > std::max(kMaxElements, tight_elements)) ArgError(L, fn);
  return static_cast<size_t>(n);
}

// Bitmap rows are whole bytes, rounded up to the alignment; skip pixels are bits into each row.
int64_t BitmapRowBytes(const PixelStore& store, int64_t width) {
  const int64_t bits = store.row_length > 0 ? store.row_length : width;
  return RoundUp(bits / 8 + (bits % 8 != 0), store.alignment);
}

int64_t BitmapSpanBytes(const PixelStore& store, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  const int64_t row = BitmapRowBytes(store, width);
  const int64_t last_bit = SatAdd(store.skip_pixels, width);
  return SatAdd(SatMul(SatAdd(store.skip_rows, height - 1), row), last_bit / 8 + (last_bit % 8 != 0));
}

// Pushes the global `gl` table, creating it when absent.
void PushGlTable(lua_State* L) {
  lua_getglobal(L, "gl");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "gl");
  }
}

void SetFunctions(lua_State* L, const luaL_Reg* functions) {
  for (const luaL_Reg* f = functions; f->name; ++f) {
    lua_pushcfunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
}

}  // namespace luagl

// ---------------------------------------------------------------------------------------------------------
// Registration, in two batches

namespace {

#define REG(name) {#name, gl_##name},
const luaL_Reg kGlFunctions1[] = {LUAGL_FUNCTIONS_1(REG){nullptr, nullptr}};
const luaL_Reg kGlFunctions2[] = {LUAGL_FUNCTIONS_2(REG){nullptr, nullptr}};
#undef REG
static_assert(sizeof(kGlFunctions1) / sizeof(luaL_Reg) == 67 + 1);
static_assert(sizeof(kGlFunctions2) / sizeof(luaL_Reg) == 69 + 1);

}  // namespace

void RegisterGl(lua_State* L) {
  PrepareEnums(L);
  PushGlTable(L);
  SetFunctions(L, kGlFunctions1);
  SetFunctions(L, kGlFunctions2);
  lua_pop(L, 1);
  InstallFastPaths(L);
}
