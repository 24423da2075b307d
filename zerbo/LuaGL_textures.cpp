// LuaGL_textures: the gl functions for textures, pixels and bitmaps: texture names, parameters, environment
// and coordinate generation, copies into textures, the pixel-store, transfer and map settings, DrawPixels,
// ReadPixels, CopyPixels, Bitmap and the polygon stipple, and the texture and pixel queries. Every transfer
// is sized under the script's pixel-store settings (PixelSpanBytes, LuaGL_common).
#include <algorithm>
#include <vector>

#include "LuaGL_args.h"

namespace {

using namespace luagl;

// Components per pixel for the formats DrawPixels and ReadPixels take; 0 for formats not known here.
int FormatComponents(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN:
    case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE:
      return 1;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB: case GL_BGR:
      return 3;
    case GL_RGBA: case GL_BGRA:
      return 4;
    default:
      return 0;
  }
}

// Floats GL touches for a width x height image in a format under the pack or unpack settings, refusing formats
// and sizes GL would read unknown amounts of.
size_t PixelCount(lua_State* L, const char* fn, int32_t width, int32_t height, GLenum format, bool pack) {
  int c = FormatComponents(format);
  if (c == 0) StringError(L, fn);
  return PixelSpanElements(L, fn, PixelSpanBytes(GetPixelStore(pack), width, height, 1, false, c, sizeof(float)),
                           sizeof(float));
}

}  // namespace

namespace luagl {

// ---------------------------------------------------------------------------------------------------------
// Texture names

int gl_BindTexture(lua_State* L) {
  STR(1); NUM(2);
  glBindTexture(ENUM(1), ToUint(L, 2));
  return 0;
}

int gl_GenTextures(lua_State* L) {
  NUM(1);
  int32_t n = ToInt(L, 1);
  if (n > kMaxNames) ArgError(L, FN);
  std::vector<GLuint> names(static_cast<size_t>(std::max(n, 0)) + 1);
  glGenTextures(n, names.data());
  PushNumberTable(L, names.data(), static_cast<size_t>(std::max(n, 0)));
  return 1;
}

int gl_DeleteTextures(lua_State* L) {
  TAB(1);
  std::vector<GLuint> names;
  int n = ReadUintArray(L, 1, names);
  glDeleteTextures(n, names.data());
  return 0;
}

int gl_IsTexture(lua_State* L) { NUM(1); lua_pushboolean(L, glIsTexture(ToUint(L, 1))); return 1; }

int gl_PrioritizeTextures(lua_State* L) {
  TAB(1); TAB(2);
  std::vector<GLuint> names;
  std::vector<float> priorities;
  int n = std::min(ReadUintArray(L, 1, names), ReadFloatArray(L, 2, priorities));
  glPrioritizeTextures(n, names.data(), priorities.data());
  return 0;
}

int gl_AreTexturesResident(lua_State* L) {
  TAB(1);
  std::vector<GLuint> names;
  int n = ReadUintArray(L, 1, names);
  std::vector<GLboolean> resident(static_cast<size_t>(n) + 1, GL_TRUE);
  GLboolean all = glAreTexturesResident(n, names.data(), resident.data());
  lua_createtable(L, n, 0);
  for (int i = 0; i < n; ++i) {
    lua_pushnumber(L, all || resident[i] ? 1 : 0);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Texture parameters and copies

int gl_TexEnv(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum pname = ENUM(1);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 2, v);
    glTexEnvfv(GL_TEXTURE_ENV, pname, v.data());
  } else if (kind == LUA_TNUMBER) {
    glTexEnvf(GL_TEXTURE_ENV, pname, Flt(L, 2));
  } else {
    glTexEnvi(GL_TEXTURE_ENV, pname, static_cast<GLint>(GetGlEnum(L, 2)));
  }
  return 0;
}

int gl_TexParameter(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum target = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 3, v);
    glTexParameterfv(target, pname, v.data());
  } else if (kind == LUA_TNUMBER) {
    glTexParameterf(target, pname, Flt(L, 3));
  } else {
    glTexParameteri(target, pname, static_cast<GLint>(GetGlEnum(L, 3)));
  }
  return 0;
}

int gl_TexGen(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum coord = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<double> v;
    ReadParamTable(L, 3, v);
    glTexGendv(coord, pname, v.data());
  } else {
    glTexGeni(coord, pname, static_cast<GLint>(GetGlEnum(L, 3)));
  }
  return 0;
}

int gl_CopyTexImage(lua_State* L) {
  NUM(1); STR(2); NUM(3); NUM(4); NUM(5); NUM(6);
  GLenum internalformat = ENUM(2);
  if (IsNum(L, 7))
    glCopyTexImage2D(GL_TEXTURE_2D, ToInt(L, 1), internalformat, ToInt(L, 4), ToInt(L, 5), ToInt(L, 6),
                     ToInt(L, 7), ToInt(L, 3));
  else
    glCopyTexImage1D(GL_TEXTURE_1D, ToInt(L, 1), internalformat, ToInt(L, 4), ToInt(L, 5), ToInt(L, 6),
                     ToInt(L, 3));
  return 0;
}

int gl_CopyTexSubImage(lua_State* L) {
  int n = std::max(lua_gettop(L), 5);
  for (int i = 1; i <= n; ++i) NUM(i);
  if (n >= 7)
    glCopyTexSubImage2D(GL_TEXTURE_2D, ToInt(L, 1), ToInt(L, 4), ToInt(L, 6), ToInt(L, 2), ToInt(L, 3),
                        ToInt(L, 5), ToInt(L, 7));
  else
    glCopyTexSubImage1D(GL_TEXTURE_1D, ToInt(L, 1), ToInt(L, 4), ToInt(L, 2), ToInt(L, 3), ToInt(L, 5));
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Pixel settings

int gl_PixelStore(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TNUMBER || kind == LUA_TBOOLEAN);
  GLenum pname = ENUM(1);
  glPixelStoref(pname, kind == LUA_TBOOLEAN ? (lua_toboolean(L, 2) ? 1.0f : 0.0f) : Flt(L, 2));
  return 0;
}

int gl_PixelTransfer(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TNUMBER || kind == LUA_TBOOLEAN);
  GLenum pname = ENUM(1);
  glPixelTransferf(pname, kind == LUA_TBOOLEAN ? (lua_toboolean(L, 2) ? 1.0f : 0.0f) : Flt(L, 2));
  return 0;
}

int gl_PixelMap(lua_State* L) {
  STR(1); TAB(2);
  GLenum map = ENUM(1);
  std::vector<float> values;
  int n = ReadFloatArray(L, 2, values);
  values.resize(std::max<size_t>(values.size(), 1));
  glPixelMapfv(map, n, values.data());
  return 0;
}

int gl_PixelZoom(lua_State* L) {
  if (!IsNum(L, 1) || !IsNum(L, 2)) StringError(L, FN);
  glPixelZoom(Flt(L, 1), Flt(L, 2));
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Pixels and bitmaps

int gl_DrawPixels(lua_State* L) {
  NUM(1); NUM(2); STR(3); TAB(4);
  std::vector<float> pixels;
  ReadFloatArray(L, 4, pixels);
  GLenum format = ENUM(3);
  size_t needed = PixelCount(L, FN, ToInt(L, 1), ToInt(L, 2), format, false);
  pixels.resize(std::max<size_t>({pixels.size(), needed, 1}));
  glDrawPixels(ToInt(L, 1), ToInt(L, 2), format, GL_FLOAT, pixels.data());
  return 0;
}

// The table is the client memory GL writes into under the pack settings: the pixels land where those put them,
// every other element keeps its value. Returns the table, elements 1 to the end of the last pixel written.
int gl_ReadPixels(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4); STR(5); TAB(6);
  std::vector<float> pixels;
  ReadFloatArray(L, 6, pixels);
  GLenum format = ENUM(5);
  size_t needed = PixelCount(L, FN, ToInt(L, 3), ToInt(L, 4), format, true);
  pixels.resize(std::max<size_t>({pixels.size(), needed, 1}));
  glReadPixels(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4), format, GL_FLOAT, pixels.data());
  for (size_t i = 0; i < needed; ++i) {
    lua_pushnumber(L, pixels[i]);
    lua_rawseti(L, 6, static_cast<int>(i + 1));
  }
  lua_pushvalue(L, 6);
  return 1;
}

int gl_CopyPixels(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4); STR(5);
  glCopyPixels(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4), ENUM(5));
  return 0;
}

// The rows' bytes, row after row, are a bitmap as wide as a row has bytes, read under the unpack settings.
int gl_Bitmap(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4); TAB(5);
  std::vector<uint8_t> bytes;
  int width = 0;
  int rows = Read2dUByteArray(L, 5, bytes, width);
  NEED(rows >= 0);
  size_t needed = PixelSpanElements(L, FN, BitmapSpanBytes(GetPixelStore(false), width, rows), 1);
  bytes.resize(std::max<size_t>({bytes.size(), needed, 1}));
  glBitmap(width, rows, Flt(L, 1), Flt(L, 2), Flt(L, 3), Flt(L, 4), bytes.data());
  return 0;
}

// A 2-D table's bytes are the stipple's bytes, row after row; a flat table of 32 numbers gives each row as one
// 32-bit pattern, most significant bit leftmost. GL reads them under the unpack pixel-store settings (by default
// 32 rows of 4 bytes); missing bytes are zero.
int gl_PolygonStipple(lua_State* L) {
  TAB(1);
  std::vector<uint8_t> stipple(128, 0);
  lua_rawgeti(L, 1, 1);
  bool flat = lua_type(L, -1) == LUA_TNUMBER;
  lua_pop(L, 1);
  if (flat) {
    std::vector<double> rows;
    NEED(ReadDoubleArray(L, 1, rows) == 32);
    for (int r = 0; r < 32; ++r) {
      uint32_t bits = static_cast<uint32_t>(TruncInt64(rows[r]));
      for (int b = 0; b < 4; ++b) stipple[r * 4 + b] = static_cast<uint8_t>(bits >> (24 - 8 * b));
    }
  } else {
    int width = 0;
    int rows = Read2dUByteArray(L, 1, stipple, width);
    NEED(rows == 32 || width == 32);
  }
  const PixelStore store = GetPixelStore(false);
  size_t needed = PixelSpanElements(L, FN, BitmapSpanBytes(store, 32, 32), 1, 128);
  stipple.resize(std::max({stipple.size(), needed, size_t{128}}));
  // Mesa's own unpacking of a stipple whose rows start at a skipped pixel writes a byte past its 128-byte copy,
  // into the heap. So the bits are taken out under the settings here, and GL gets 32 plain rows of 4 bytes.
  GLint lsb_first = 0;
  glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb_first);
  const int64_t row_bytes = BitmapRowBytes(store, 32);
  uint8_t plain[128] = {};
  for (int r = 0; r < 32; ++r)
    for (int x = 0; x < 32; ++x) {
      const int64_t bit = store.skip_pixels + x;
      const uint8_t byte = stipple[static_cast<size_t>((store.skip_rows + r) * row_bytes + bit / 8)];
      if ((byte >> (lsb_first ? bit % 8 : 7 - bit % 8)) & 1) plain[r * 4 + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  // The script's settings are put back one by one (its client attribute stack may be full).
  const GLenum kUnpack[] = {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT,
                            GL_UNPACK_LSB_FIRST};
  GLint saved[std::size(kUnpack)];
  for (size_t i = 0; i < std::size(kUnpack); ++i) glGetIntegerv(kUnpack[i], &saved[i]);
  for (GLenum pname : kUnpack) glPixelStorei(pname, pname == GL_UNPACK_ALIGNMENT ? 4 : 0);
  glPolygonStipple(plain);
  for (size_t i = 0; i < std::size(kUnpack); ++i) glPixelStorei(kUnpack[i], saved[i]);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Queries

int gl_GetTexEnv(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  if (pname == GL_TEXTURE_ENV_MODE) {
    GLint values[kParamRoom] = {};
    glGetTexEnviv(GL_TEXTURE_ENV, pname, values);
    lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  } else if (pname == GL_TEXTURE_ENV_COLOR) {
    float values[kParamRoom] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, pname, values);
    PushNumberTable(L, values, 4);
  } else {
    StringError(L, FN);
  }
  return 1;
}

int gl_GetTexParameter(lua_State* L) {
  STR(1); STR(2);
  GLenum target = GetGlEnum(L, 1);
  GLenum pname = GetGlEnum(L, 2);
  if (pname == GL_TEXTURE_BORDER_COLOR || pname == GL_TEXTURE_PRIORITY) {
    float values[kParamRoom] = {};
    glGetTexParameterfv(target, pname, values);
    if (pname == GL_TEXTURE_PRIORITY) lua_pushnumber(L, values[0]);
    else PushNumberTable(L, values, 4);
  } else {
    GLint values[kParamRoom] = {};
    glGetTexParameteriv(target, pname, values);
    lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  }
  return 1;
}

int gl_GetTexLevelParameter(lua_State* L) {
  STR(1); NUM(2); STR(3);
  float values[kParamRoom] = {};
  glGetTexLevelParameterfv(GetGlEnum(L, 1), ToInt(L, 2), GetGlEnum(L, 3), values);
  lua_pushnumber(L, values[0]);
  return 1;
}

int gl_GetTexGen(lua_State* L) {
  STR(1); STR(2);
  GLenum coord = ENUM(1);
  GLenum pname = ENUM(2);
  if (pname == GL_TEXTURE_GEN_MODE) {
    GLint values[kParamRoom] = {};
    glGetTexGeniv(coord, pname, values);
    lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  } else {
    double values[kParamRoom] = {};
    glGetTexGendv(coord, pname, values);
    PushNumberTable(L, values, 4);
  }
  return 1;
}

int gl_GetTexImage(lua_State* L) {
  STR(1); NUM(2); STR(3);
  GLenum target = GetGlEnum(L, 1);
  GLenum format = ENUM(3);
  int c = 0;
  switch (format) {
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: c = 1; break;
    case GL_LUMINANCE_ALPHA: c = 2; break;
    case GL_RGB: c = 3; break;
    case GL_RGBA: c = 4; break;
    default: StringError(L, FN);
  }
  int32_t level = ToInt(L, 2);
  GLint width = 0, height = 0, depth = 0;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &depth);
  // Layered targets write every layer, as images of the pack image height.
  bool layered = depth > 1 || target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY ||
                 target == GL_TEXTURE_CUBE_MAP_ARRAY;
  int64_t layers = layered ? std::max(depth, 1) : 1;
  int64_t tight = int64_t{std::max(width, 0)} * std::max(height, 0) * layers * c;
  size_t n = PixelSpanElements(
      L, FN, PixelSpanBytes(GetPixelStore(true), width, height, layers, layered, c, sizeof(float)),
      sizeof(float), tight);
  std::vector<float> pixels(n + 1, 0.0f);
  glGetTexImage(target, level, format, GL_FLOAT, pixels.data());
  PushNumberTable(L, pixels.data(), n);
  return 1;
}

int gl_GetPixelMap(lua_State* L) {
  STR(1);
  GLenum map = ENUM(1);
  GLenum size_pname = GL_PIXEL_MAP_R_TO_R_SIZE;
  if (map >= GL_PIXEL_MAP_I_TO_I && map <= GL_PIXEL_MAP_A_TO_A)
    size_pname = GL_PIXEL_MAP_I_TO_I_SIZE + (map - GL_PIXEL_MAP_I_TO_I);
  GLint size = 0;
  glGetIntegerv(size_pname, &size);
  // GL writes the size of the map it was asked for, which is at most the maximum table size.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_PIXEL_MAP_TABLE, &max_size);
  std::vector<float> values(static_cast<size_t>(std::max({size, max_size, 0})) + 1, 0.0f);
  glGetPixelMapfv(map, values.data());
  PushNumberTable(L, values.data(), static_cast<size_t>(std::max(size, 0)));
  return 1;
}

// At least 1024 bytes, more when the pack settings place the stipple's 32 rows of 4 bytes further out.
int gl_GetPolygonStipple(lua_State* L) {
  size_t n = std::max<size_t>(PixelSpanElements(L, FN, BitmapSpanBytes(GetPixelStore(true), 32, 32), 1), 1024);
  std::vector<uint8_t> stipple(n, 0);
  glGetPolygonStipple(stipple.data());
  PushNumberTable(L, stipple.data(), n);
  return 1;
}

}  // namespace luagl
