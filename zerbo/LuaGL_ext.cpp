// LuaGL_ext: the 21 gl functions beyond OpenGL 1.1 (GLSL shaders and programs, uniforms, vertex
// attributes, framebuffer and renderbuffer objects, TexImage2D). libepoxy resolves the entry points on
// first use. They follow the conventions of LuaGL_common: kinds first, then enums, then the GL call.
#include "LuaGL_ext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <Vell/Base.h>
#include <Vell/OpenGl.h>

#include "LuaGL_args.h"

using namespace luagl;

namespace {

// TexImage2D uploads a test pattern that differs from call to call.
uint32_t gTexImageCounter = 0;


int gl_ShaderSource(lua_State* L) {
  NUM(1); STR(2);
  size_t length = 0;
  const GLchar* source = lua_tolstring(L, 2, &length);
  GLint gl_length = static_cast<GLint>(std::min<size_t>(length, 0x7FFFFFFF));
  glShaderSource(ToUint(L, 1), 1, &source, &gl_length);
  return 0;
}

int gl_CompileShader(lua_State* L) { NUM(1); glCompileShader(ToUint(L, 1)); return 0; }
int gl_AttachShader(lua_State* L) { NUM(1); NUM(2); glAttachShader(ToUint(L, 1), ToUint(L, 2)); return 0; }
int gl_LinkProgram(lua_State* L) { NUM(1); glLinkProgram(ToUint(L, 1)); return 0; }
int gl_UseProgram(lua_State* L) { NUM(1); glUseProgram(ToUint(L, 1)); return 0; }

// Some pnames write several integers (compute work-group sizes), so query into room for them.
int gl_GetShader(lua_State* L) {
  NUM(1); STR(2);
  GLenum pname = ENUM(2);
  GLint values[16] = {};
  glGetShaderiv(ToUint(L, 1), pname, values);
  lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  return 1;
}

int gl_GetProgram(lua_State* L) {
  NUM(1); STR(2);
  GLenum pname = ENUM(2);
  GLint values[16] = {};
  glGetProgramiv(ToUint(L, 1), pname, values);
  lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  return 1;
}

template <typename GetIv, typename GetLog>
void PushInfoLog(lua_State* L, GLuint object, GetIv get_iv, GetLog get_log) {
  GLint length = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) {
    lua_pushstring(L, "");
    return;
  }
  std::vector<GLchar> log(static_cast<size_t>(length), '\0');
  get_log(object, length, nullptr, log.data());
  lua_pushlstring(L, log.data(), static_cast<size_t>(length) - 1);
}

int gl_GetShaderInfoLog(lua_State* L) {
  NUM(1);
  PushInfoLog(L, ToUint(L, 1), glGetShaderiv, glGetShaderInfoLog);
  return 1;
}

int gl_GetProgramInfoLog(lua_State* L) {
  NUM(1);
  PushInfoLog(L, ToUint(L, 1), glGetProgramiv, glGetProgramInfoLog);
  return 1;
}

int gl_GetUniformLocation(lua_State* L) {
  NUM(1); STR(2);
  lua_pushnumber(L, glGetUniformLocation(ToUint(L, 1), lua_tostring(L, 2)));
  return 1;
}

int gl_GetAttribLocation(lua_State* L) {
  NUM(1); STR(2);
  lua_pushnumber(L, glGetAttribLocation(ToUint(L, 1), lua_tostring(L, 2)));
  return 1;
}

// Location (or index) and one to four values; values after the fourth are checked but not used.
template <typename T>
int GatherValues(lua_State* L, const char* fn, T (&out)[4]) {
  int top = lua_gettop(L);
  if (top < 2 || !IsNum(L, 1)) ArgError(L, fn);
  for (int i = 2; i <= top; ++i)
    if (!IsNum(L, i)) ArgError(L, fn);
  int n = std::min(top - 1, 4);
  for (int i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<T, GLint>) out[i] = ToInt(L, i + 2);
    else out[i] = static_cast<GLfloat>(lua_tonumber(L, i + 2));
  }
  return n;
}

int gl_UniformI(lua_State* L) {
  GLint v[4] = {};
  int n = GatherValues(L, FN, v);
  GLint location = ToInt(L, 1);
  if (n == 1) glUniform1iv(location, 1, v);
  else if (n == 2) glUniform2iv(location, 1, v);
  else if (n == 3) glUniform3iv(location, 1, v);
  else glUniform4iv(location, 1, v);
  return 0;
}

int gl_UniformF(lua_State* L) {
  GLfloat v[4] = {};
  int n = GatherValues(L, FN, v);
  GLint location = ToInt(L, 1);
  if (n == 1) glUniform1fv(location, 1, v);
  else if (n == 2) glUniform2fv(location, 1, v);
  else if (n == 3) glUniform3fv(location, 1, v);
  else glUniform4fv(location, 1, v);
  return 0;
}

int gl_VertexAttribF(lua_State* L) {
  GLfloat v[4] = {};
  int n = GatherValues(L, FN, v);
  GLuint index = ToUint(L, 1);
  if (n == 1) glVertexAttrib1fv(index, v);
  else if (n == 2) glVertexAttrib2fv(index, v);
  else if (n == 3) glVertexAttrib3fv(index, v);
  else glVertexAttrib4fv(index, v);
  return 0;
}

int gl_BindFramebuffer(lua_State* L) {
  STR(1); NUM(2);
  ScriptGlObjects scripts;  // binding a new name makes a framebuffer: the script's
  glBindFramebuffer(ENUM(1), ToUint(L, 2));
  return 0;
}

int gl_BindRenderbuffer(lua_State* L) {
  STR(1); NUM(2);
  ScriptGlObjects scripts;  // binding a new name makes a renderbuffer: the script's
  glBindRenderbuffer(ENUM(1), ToUint(L, 2));
  return 0;
}

int gl_RenderbufferStorage(lua_State* L) {
  STR(1); STR(2); NUM(3); NUM(4);
  GLenum target = ENUM(1);
  GLenum internalformat = ENUM(2);
  glRenderbufferStorage(target, internalformat, ToInt(L, 3), ToInt(L, 4));
  return 0;
}

int gl_FramebufferRenderbuffer(lua_State* L) {
  STR(1); STR(2); STR(3); NUM(4);
  GLenum target = ENUM(1);
  GLenum attachment = ENUM(2);
  GLenum renderbuffertarget = ENUM(3);
  glFramebufferRenderbuffer(target, attachment, renderbuffertarget, ToUint(L, 4));
  return 0;
}

int gl_FramebufferTexture2D(lua_State* L) {
  STR(1); STR(2); STR(3); NUM(4); NUM(5);
  GLenum target = ENUM(1);
  GLenum attachment = ENUM(2);
  GLenum textarget = ENUM(3);
  glFramebufferTexture2D(target, attachment, textarget, ToUint(L, 4), ToInt(L, 5));
  return 0;
}

int gl_CheckFramebufferStatus(lua_State* L) {
  STR(1);
  lua_pushstring(L, GetEnumName(glCheckFramebufferStatus(ENUM(1))));
  return 1;
}

// Gives the bound 2-D texture storage of the requested size, filled with a counter pattern; the target,
// level, formats and border are checked but GL always gets level 0 RGBA bytes.
int gl_TexImage2D(lua_State* L) {
  constexpr const char* kName = "TexImage";
  if (!IsStr(L, 1) || !IsNum(L, 2) || !IsStr(L, 3) || !IsNum(L, 4) || !IsNum(L, 5) || !IsNum(L, 6) ||
      !IsStr(L, 7) || !IsStr(L, 8))
    ArgError(L, kName);
  GlEnumValue target = GetGlEnum(L, 1);
  GlEnumValue internalformat = GetGlEnum(L, 3);
  GlEnumValue format = GetGlEnum(L, 7);
  GlEnumValue type = GetGlEnum(L, 8);
  if (target == ENUM_ERROR || internalformat == ENUM_ERROR || format == ENUM_ERROR || type == ENUM_ERROR)
    StringError(L, kName);
  int32_t width = ToInt(L, 4);
  int32_t height = ToInt(L, 5);
  // Sizes GL refuses get no pattern: GL raises its error without reading.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  std::vector<uint32_t> words;
  if (width >= 0 && height >= 0 && width <= max_size && height <= max_size) {
    // The pattern fills the client memory GL reads under the unpack settings, word by word.
    int64_t span = PixelSpanBytes(GetPixelStore(false), width, height, 1, false, 4, 1);
    words.resize(PixelSpanElements(L, kName, span, 4, int64_t{width} * height));
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = gTexImageCounter + 256u * static_cast<uint32_t>(i) - 0x7FFFFF80u;
    gTexImageCounter += 50;
  }
  LOGF("teximage %d/%d", width, height);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               words.empty() ? nullptr : words.data());
  return 0;
}

#define REG(name) {#name, gl_##name}
const luaL_Reg kGlExtFunctions[] = {
    REG(ShaderSource), REG(CompileShader), REG(AttachShader), REG(LinkProgram), REG(UseProgram),
    REG(GetShader), REG(GetProgram), REG(GetShaderInfoLog), REG(GetProgramInfoLog),
    REG(GetUniformLocation), REG(GetAttribLocation), REG(UniformI), REG(UniformF), REG(VertexAttribF),
    REG(BindFramebuffer), REG(BindRenderbuffer), REG(RenderbufferStorage), REG(FramebufferRenderbuffer),
    REG(FramebufferTexture2D), REG(CheckFramebufferStatus), REG(TexImage2D), {nullptr, nullptr}};
static_assert(sizeof(kGlExtFunctions) / sizeof(luaL_Reg) == 21 + 1);

}  // namespace

void RegisterGlExt(lua_State* L) {
  PushGlTable(L);
  SetFunctions(L, kGlExtFunctions);
  lua_pop(L, 1);
}
