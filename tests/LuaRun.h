// Runs Lua chunks for tests that check what scripts see.
#pragma once

#include <lua.hpp>

#include <string>

namespace lua_test {

// Runs a chunk that returns one value: the value as text (through the script's tostring), or "error: " and the
// message. Chunks load under the name given, or under their own text as luaL_loadstring names them. The stack is
// left as it was.
inline std::string Run(lua_State* L, const std::string& code, const char* chunk_name = nullptr) {
  int top = lua_gettop(L);
  std::string result;
  if (luaL_loadbuffer(L, code.data(), code.size(), chunk_name ? chunk_name : code.c_str()) ||
      lua_pcall(L, 0, 1, 0)) {
    const char* message = lua_tostring(L, -1);
    result = std::string("error: ") + (message ? message : luaL_typename(L, -1));
  } else {
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    const char* text = lua_tostring(L, -1);
    result = text ? text : "(tostring returned no text)";
  }
  lua_settop(L, top);
  return result;
}

}  // namespace lua_test
