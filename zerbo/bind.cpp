// bind: the non-template half of the Lua binding layer: errors, objects, metatables and registration.
#include "bind.h"

#include <cstdarg>
#include <string>

namespace bind {

namespace {

constexpr const char kNoMatch[] = "No matching overload found, candidates:";

// "int GetPixel(WrappedTex_Internal&, int, int)"; constructors read "GlShader(string)".
void AppendSignature(std::string& out, const char* name, const Signature& signature) {
  // Constructors print no result type. A null result prints "void", so f(int) with no result reads
  // "void f(int)".
  if (!signature.constructor) {
    const char* result = signature.result ? signature.result->name : "void";
    // Pushed results are described by an empty name, so neither the result nor its trailing space
    // is written.
    if (*result) {
      out += result;
      out += ' ';
    }
  }
  out += name;
  out += '(';
  bool first = true;
  // A method's object comes first as "Name&", so a comma is needed before the first real argument.
  if (signature.self) {
    out += signature.self->name;
    out += '&';
    first = false;
  }
  for (int i = 0; i < signature.arg_count; ++i) {
    if (!first) out += ", ";
    out += signature.args[i]->name;
    first = false;
  }
  out += ')';
}

// Either list may be given; the message is built and pushed before anything is raised.
[[noreturn]] void RaiseCandidates(lua_State* L, const Signature* const* signatures, const Overload* overloads,
                                  int count) {
  // Upvalue 1 is the callable's name on every closure this file builds.
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  if (name == nullptr) name = "?";
  // The position is pushed under the message, so the concat reads as position followed by the
  // list.
  luaL_where(L, 1);
  {
    std::string message = kNoMatch;
    for (int i = 0; i < count; ++i) {
      message += '\n';
      // When overloads is non-null it is used; otherwise signatures is.
      AppendSignature(message, name, overloads ? *overloads[i].signature : *signatures[i]);
    }
    lua_pushlstring(L, message.data(), message.size());
  }
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

// This is the __gc of every instance metatable. It checks size and magic before touching the
// block. Unowned boxes are left alone. ptr is cleared before destroy, so a later ToBox sees an
// empty box and a second collection frees nothing.
int CollectBox(lua_State* L) {
  auto* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (box != nullptr && lua_objlen(L, 1) == sizeof(Box) && box->magic == kBoxMagic && box->owned && box->ptr) {
    void* object = box->ptr;
    box->ptr = nullptr;
    box->cls->destroy(object);
  }
  return 0;
}

// This is the default __tostring. A value that is not a Box returns no results.
int DefaultToString(lua_State* L) {
  auto* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (box == nullptr || lua_objlen(L, 1) != sizeof(Box) || box->magic != kBoxMagic) return 0;
  lua_pushfstring(L, "%s: %p", box->cls->desc.name, box->ptr);
  return 1;
}

// This is the default __call, used until a constructor is set. Upvalue 1 is the class name.
int NoConstructor(lua_State* L) { RaiseError(L, "'%s' has no constructor", lua_tostring(L, lua_upvalueindex(1))); }

// Pushes the state's metatable of cls, or raises if the class is not registered here.
void PushMetatable(lua_State* L, const ClassInfo* cls, void* owned_object) {
  // The key is the ClassInfo address, and the table stored under it is the one ClassRegistration
  // sets in the registry.
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  // The error unwinds past the caller, so an owned object is freed here or it would leak.
  if (owned_object) cls->destroy(owned_object);
  RaiseError(L, "class '%s' is not registered in this Lua state", cls->desc.name);
}

Box* NewBox(lua_State* L, const ClassInfo* cls, void* object, bool owned) {
  PushMetatable(L, cls, owned ? object : nullptr);
  auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
  *box = Box{kBoxMagic, owned, cls, object};
  // The stack holds the metatable, then the box. The box gets a copy of the metatable, and the
  // original is removed, leaving only the box.
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  lua_remove(L, -2);
  return box;
}

// The upvalue order must match DispatchOverloads (2 = array, 3 = count) and RaiseCandidates (1 =
// name).
void PushOverloadClosure(lua_State* L, const char* name, const Overload* overloads, int count) {
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, const_cast<Overload*>(overloads));
  lua_pushinteger(L, count);
  lua_pushcclosure(L, &DispatchOverloads, 3);
}

}  // namespace

// ---- Errors ---------------------------------------------------------------------------------------------------

void RaiseNoMatch(lua_State* L, const Signature* const* candidates, int count) {
  RaiseCandidates(L, candidates, nullptr, count);
}

void RaiseException(lua_State* L, const char* what) {
  lua_pushstring(L, what);
  luaL_where(L, 1);
  lua_insert(L, -2);
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

void RaiseError(lua_State* L, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  lua_pushvfstring(L, fmt, args);
  va_end(args);
  luaL_where(L, 1);
  lua_insert(L, -2);
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

// ---- Objects --------------------------------------------------------------------------------------------------

void PushObject(lua_State* L, void* object, const ClassInfo* cls, bool owned) { NewBox(L, cls, object, owned); }

// ptr stays null, so CollectBox frees nothing and ToBox rejects the box until the caller sets ptr.
Box* PushEmptyBox(lua_State* L, const ClassInfo* cls) { return NewBox(L, cls, nullptr, true); }

// ---- Calls ----------------------------------------------------------------------------------------------------

int DispatchOverloads(lua_State* L) {
  // The first candidate that matches wins, in registration order. With f(int) and g(double), both
  // accept any Lua number, so f always runs.
  auto* overloads = static_cast<const Overload*>(lua_touserdata(L, lua_upvalueindex(2)));
  int count = int(lua_tointeger(L, lua_upvalueindex(3)));
  for (int i = 0; i < count; ++i)
    if (overloads[i].match(L)) return overloads[i].invoke(L);
  RaiseCandidates(L, nullptr, overloads, count);
}

// ---- Registration ---------------------------------------------------------------------------------------------

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushstring(L, name);
  lua_pushcclosure(L, function, 1);
  lua_setglobal(L, name);
}

void SetGlobalOverloads(lua_State* L, const char* name, const Overload* overloads, int count) {
  PushOverloadClosure(L, name, overloads, count);
  lua_setglobal(L, name);
}

ClassRegistration::ClassRegistration(lua_State* L, const char* name, ClassInfo* cls) : L_(L), name_(name) {
  cls->desc.name = name;
  // base_ is the index of the first table pushed. Every later access uses base_, base_+1 and
  // base_+2, so the stack must not be popped below them while this object lives.
  base_ = lua_gettop(L) + 1;
  lua_newtable(L);  // base_: the method table, which is also the class's global
  lua_newtable(L);  // base_ + 1: the instances' metatable
  lua_pushvalue(L, base_);
  // Setting __index to the method table lets obj:Name(...) find the methods.
  lua_setfield(L, base_ + 1, "__index");
  lua_pushcfunction(L, &CollectBox);
  lua_setfield(L, base_ + 1, "__gc");
  lua_pushcfunction(L, &DefaultToString);
  lua_setfield(L, base_ + 1, "__tostring");
  lua_pushlightuserdata(L, cls);
  lua_pushvalue(L, base_ + 1);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_newtable(L);  // base_ + 2: the class table's metatable, whose __call constructs
  lua_pushstring(L, name);
  lua_pushcclosure(L, &NoConstructor, 1);
  lua_setfield(L, base_ + 2, "__call");
}

ClassRegistration::~ClassRegistration() {
  // The class table only becomes callable once its metatable is set. settop then drops the three
  // tables and anything pushed after them.
  lua_pushvalue(L_, base_ + 2);
  lua_setmetatable(L_, base_);
  lua_pushvalue(L_, base_);
  lua_setglobal(L_, name_);
  lua_settop(L_, base_ - 1);
}

// The method name goes into upvalue 1, so a no-match error names the method.
void ClassRegistration::AddMethod(const char* name, lua_CFunction function) {
  lua_pushstring(L_, name);
  lua_pushcclosure(L_, function, 1);
  lua_setfield(L_, base_, name);
}

void ClassRegistration::AddMethodOverloads(const char* name, const Overload* overloads, int count) {
  PushOverloadClosure(L_, name, overloads, count);
  lua_setfield(L_, base_, name);
}

// __call receives the class table at index 1, which is why constructor thunks read their arguments
// from 2.
void ClassRegistration::SetConstructor(lua_CFunction function) {
  lua_pushstring(L_, name_);
  lua_pushcclosure(L_, function, 1);
  lua_setfield(L_, base_ + 2, "__call");
}

void ClassRegistration::SetConstructorOverloads(const Overload* overloads, int count) {
  PushOverloadClosure(L_, name_, overloads, count);
  lua_setfield(L_, base_ + 2, "__call");
}

// The upvalue is "__tostring", so argument errors name it that way.
void ClassRegistration::SetToString(lua_CFunction function) {
  lua_pushstring(L_, "__tostring");
  lua_pushcclosure(L_, function, 1);
  lua_setfield(L_, base_ + 1, "__tostring");
}

}  // namespace bind
