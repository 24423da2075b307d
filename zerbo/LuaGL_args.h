// LuaGL_args: the argument-check shorthands shared by the gl function files. Each gl_Name function raises its
// own texts: FN is the function's name without the "gl_" prefix.
#pragma once

#include "LuaGL_common.h"

namespace luagl {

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
