// LuaGL_fast: the gl functions that scripts call per vertex or per object (Vertex, Color, TexCoord, Normal,
// Translate, Rotate, Scale, Rect, LoadIdentity, PushMatrix, PopMatrix) as small Lua functions that check the
// common forms in Lua and call GL through LuaJIT's FFI, so that a compiled loop calls GL at the cost of a C call.
// LuaJIT cannot compile a loop through a lua_CFunction: each such call leaves the trace and costs several
// times an FFI call. Everything else (tables, numeric strings, other argument counts, every error) is handed to
// the C function of the same name with a tail call, so results, errors and their script positions stay those of
// LuaGL_draw and LuaGL_state. Each form calls the same GL function that the C function calls for it, through
// libepoxy, so the GL statistics hook counts every call. The FFI module is opened here for this chunk only and
// not left where scripts can require it.
#include <iterator>

#include "LuaGL_args.h"
#include "debug.h"

namespace {

using namespace luagl;

// ---------------------------------------------------------------------------------------------------------
// The GL calls, one per form, as the C functions make them

void Vertex2(double x, double y) { glVertex2d(x, y); }
void Vertex3(double x, double y, double z) {
  const double v[3] = {x, y, z};
  glVertex3dv(v);
}
void Vertex4(double x, double y, double z, double w) {
  const double v[4] = {x, y, z, w};
  glVertex4dv(v);
}
void Color3(double r, double g, double b) { glColor3d(r, g, b); }
void Color4(double r, double g, double b, double a) { glColor4d(r, g, b, a); }
void TexCoord1(double s) { glTexCoord1dv(&s); }
void TexCoord2(double s, double t) { glTexCoord2d(s, t); }
void TexCoord3(double s, double t, double r) {
  const double v[3] = {s, t, r};
  glTexCoord3dv(v);
}
void TexCoord4(double s, double t, double r, double q) {
  const double v[4] = {s, t, r, q};
  glTexCoord4dv(v);
}
void Normal3(double x, double y, double z) { glNormal3d(x, y, z); }
void Translate3(double x, double y, double z) { glTranslated(x, y, z); }
void Rotate4(double angle, double x, double y, double z) { glRotated(angle, x, y, z); }
void Scale3(double x, double y, double z) { glScaled(x, y, z); }
void Rect4(double x1, double y1, double x2, double y2) { glRectd(x1, y1, x2, y2); }
void LoadIdentity0() { glLoadIdentity(); }
void PushMatrix0() { glPushMatrix(); }
void PopMatrix0() { glPopMatrix(); }

struct Entry {
  const char* name;
  void* address;
};
const Entry kEntries[] = {
    {"Vertex2", reinterpret_cast<void*>(&Vertex2)},       {"Vertex3", reinterpret_cast<void*>(&Vertex3)},
    {"Vertex4", reinterpret_cast<void*>(&Vertex4)},       {"Color3", reinterpret_cast<void*>(&Color3)},
    {"Color4", reinterpret_cast<void*>(&Color4)},         {"TexCoord1", reinterpret_cast<void*>(&TexCoord1)},
    {"TexCoord2", reinterpret_cast<void*>(&TexCoord2)},   {"TexCoord3", reinterpret_cast<void*>(&TexCoord3)},
    {"TexCoord4", reinterpret_cast<void*>(&TexCoord4)},   {"Normal3", reinterpret_cast<void*>(&Normal3)},
    {"Translate3", reinterpret_cast<void*>(&Translate3)}, {"Rotate4", reinterpret_cast<void*>(&Rotate4)},
    {"Scale3", reinterpret_cast<void*>(&Scale3)},         {"Rect4", reinterpret_cast<void*>(&Rect4)},
    {"LoadIdentity0", reinterpret_cast<void*>(&LoadIdentity0)},
    {"PushMatrix0", reinterpret_cast<void*>(&PushMatrix0)},
    {"PopMatrix0", reinterpret_cast<void*>(&PopMatrix0)},
};

// ---------------------------------------------------------------------------------------------------------
// The Lua side. It receives the FFI module, the gl table and the addresses above; it keeps only the function
// pointers and the C functions. Only plain numbers take the FFI call: a numeric string, a table or another
// count goes to the C function, which converts or refuses it exactly as before. Arguments the C functions ignore
// (beyond the count a form reads) are ignored here too.
constexpr char kChunk[] = R"lua(
local ffi, gl, at = ...
local cast, type, select = ffi.cast, type, select
local function fn(args, name) return cast("void (*)(" .. args .. ")", at[name]) end
local d1, d2, d3, d4 = "double", "double, double", "double, double, double", "double, double, double, double"
local vertex2, vertex3, vertex4 = fn(d2, "Vertex2"), fn(d3, "Vertex3"), fn(d4, "Vertex4")
local color3, color4 = fn(d3, "Color3"), fn(d4, "Color4")
local texcoord1, texcoord2 = fn(d1, "TexCoord1"), fn(d2, "TexCoord2")
local texcoord3, texcoord4 = fn(d3, "TexCoord3"), fn(d4, "TexCoord4")
local normal3, translate3, rotate4 = fn(d3, "Normal3"), fn(d3, "Translate3"), fn(d4, "Rotate4")
local scale3, rect4 = fn(d3, "Scale3"), fn(d4, "Rect4")
local loadidentity, pushmatrix, popmatrix = fn("", "LoadIdentity0"), fn("", "PushMatrix0"), fn("", "PopMatrix0")
ffi, cast, at, fn = nil, nil, nil, nil

-- With the compiler off, an FFI call from the interpreter costs several times a C function's call, so then every
-- form goes to the C function. jit.on and jit.off keep the flag current; only their engine-wide forms (no
-- argument, or nil) change it, and the others are tail calls, so a function they name by "true" is still the
-- caller's.
local interpreted = false
if jit then
  local status, on, off = jit.status, jit.on, jit.off
  interpreted = not status()
  local function engine_wide(...) return select("#", ...) == 0 or (...) == nil end
  jit.on = function(...)
    if engine_wide(...) then on(...) interpreted = not status() return end
    return on(...)
  end
  jit.off = function(...)
    if engine_wide(...) then off(...) interpreted = not status() return end
    return off(...)
  end
end

-- 2, 3 or 4 numbers; exactly that many arguments.
local Vertex = gl.Vertex
gl.Vertex = function(...)
  if interpreted then return Vertex(...) end
  local n = select("#", ...)
  if n == 2 then
    local x, y = ...
    if type(x) == "number" and type(y) == "number" then vertex2(x, y) return end
  elseif n == 3 then
    local x, y, z = ...
    if type(x) == "number" and type(y) == "number" and type(z) == "number" then vertex3(x, y, z) return end
  elseif n == 4 then
    local x, y, z, w = ...
    if type(x) == "number" and type(y) == "number" and type(z) == "number" and type(w) == "number" then
      vertex4(x, y, z, w) return
    end
  end
  return Vertex(...)
end

-- 3 or 4 numbers; exactly that many arguments.
local Color = gl.Color
gl.Color = function(...)
  if interpreted then return Color(...) end
  local n = select("#", ...)
  if n == 3 then
    local r, g, b = ...
    if type(r) == "number" and type(g) == "number" and type(b) == "number" then color3(r, g, b) return end
  elseif n == 4 then
    local r, g, b, a = ...
    if type(r) == "number" and type(g) == "number" and type(b) == "number" and type(a) == "number" then
      color4(r, g, b, a) return
    end
  end
  return Color(...)
end

-- 1 to 4 numbers; exactly that many arguments.
local TexCoord = gl.TexCoord
gl.TexCoord = function(...)
  if interpreted then return TexCoord(...) end
  local n = select("#", ...)
  if n == 2 then
    local s, t = ...
    if type(s) == "number" and type(t) == "number" then texcoord2(s, t) return end
  elseif n == 1 then
    local s = ...
    if type(s) == "number" then texcoord1(s) return end
  elseif n == 3 then
    local s, t, r = ...
    if type(s) == "number" and type(t) == "number" and type(r) == "number" then texcoord3(s, t, r) return end
  elseif n == 4 then
    local s, t, r, q = ...
    if type(s) == "number" and type(t) == "number" and type(r) == "number" and type(q) == "number" then
      texcoord4(s, t, r, q) return
    end
  end
  return TexCoord(...)
end

-- The first three (Rotate, Rect: four) arguments numbers; the C functions ignore any further ones.
local function three(c_function, call)
  return function(...)
    if interpreted then return c_function(...) end
    local x, y, z = ...
    if type(x) == "number" and type(y) == "number" and type(z) == "number" then call(x, y, z) return end
    return c_function(...)
  end
end
local function four(c_function, call)
  return function(...)
    if interpreted then return c_function(...) end
    local a, b, c, d = ...
    if type(a) == "number" and type(b) == "number" and type(c) == "number" and type(d) == "number" then
      call(a, b, c, d) return
    end
    return c_function(...)
  end
end
gl.Normal = three(gl.Normal, normal3)
gl.Translate = three(gl.Translate, translate3)
gl.Scale = three(gl.Scale, scale3)
gl.Rotate = four(gl.Rotate, rotate4)
gl.Rect = four(gl.Rect, rect4)

-- No arguments to check.
local function none(c_function, call)
  return function(...)
    if interpreted then return c_function(...) end
    call()
  end
end
gl.LoadIdentity = none(gl.LoadIdentity, loadidentity)
gl.PushMatrix = none(gl.PushMatrix, pushmatrix)
gl.PopMatrix = none(gl.PopMatrix, popmatrix)
)lua";

constexpr char kFfiKey[] = "zerbo.ffi";

// The state's FFI module: the one a script of this state already loaded, or one opened now. Opening it twice in
// one state would start a second C type state under the first one's objects, so it is opened once and kept.
void PushFfi(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kFfiKey);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  const bool have_loaded = lua_istable(L, -1);
  if (have_loaded) lua_getfield(L, -1, "ffi");
  else lua_pushnil(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, luaopen_ffi);
    lua_call(L, 0, 1);  // also enters itself as _LOADED.ffi
    // Scripts get no ffi module unless their state offers one to require (test states opened with
    // luaL_openlibs): then the same module stays there, so that requiring it does not open a second one.
    if (have_loaded) {
      lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
      bool offered = false;
      if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "ffi");
        offered = !lua_isnil(L, -1);
        lua_pop(L, 1);
      }
      lua_pop(L, 1);
      if (!offered) {
        lua_pushnil(L);
        lua_setfield(L, -3, "ffi");
      }
    }
  }
  lua_remove(L, -2);  // _LOADED or its stand-in
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kFfiKey);
}

}  // namespace

namespace luagl {

void InstallFastPaths(lua_State* L) {
  const int top = lua_gettop(L);
  CHECK(luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, "=zerbo gl") == 0);
  PushFfi(L);
  PushGlTable(L);
  lua_createtable(L, 0, static_cast<int>(std::size(kEntries)));
  for (const Entry& entry : kEntries) {
    lua_pushlightuserdata(L, entry.address);
    lua_setfield(L, -2, entry.name);
  }
  CHECK(lua_pcall(L, 3, 0, 0) == 0);
  lua_settop(L, top);
}

}  // namespace luagl
