// The editor type stubs (docs/zerbo.lua) against a Lua state registered as InitLua registers one: the file loads
// as Lua, declares every global function, class, method and gl function the engine registers and nothing else,
// declares the script functions the engine calls, and its key-name and event-kind types match the engine's
// tables. A failure says what to add or remove, so a new engine function is one copy and paste away.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core.h"
#include "core_keys.h"

namespace {

const char kStubs[] = ZERBO_SOURCE_DIR "/docs/zerbo.lua";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a state holds above the standard library: global functions, classes (tables of functions) and gl.
struct Interface {
  std::set<std::string> functions;
  std::map<std::string, std::set<std::string>> classes;
  std::set<std::string> gl;
};

std::set<std::string> FunctionKeys(lua_State* L, int index) {
  std::set<std::string> keys;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TFUNCTION) keys.insert(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  return keys;
}

Interface Collect(lua_State* L) {
  lua_State* standard = luaL_newstate();
  luaL_openlibs(standard);
  Interface found;
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX)) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      std::string name = lua_tostring(L, -2);
      lua_getglobal(standard, name.c_str());
      bool is_standard = !lua_isnil(standard, -1);
      lua_pop(standard, 1);
      if (name == "gl" && lua_istable(L, -1)) {
        found.gl = FunctionKeys(L, lua_gettop(L));
      } else if (!is_standard && lua_isfunction(L, -1)) {
        found.functions.insert(name);
      } else if (!is_standard && lua_istable(L, -1)) {
        found.classes[name] = FunctionKeys(L, lua_gettop(L));
      }
    }
    lua_pop(L, 1);
  }
  lua_close(standard);
  return found;
}

// The registered interface, as InitLua builds it.
Interface Registered() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  RegisterGlTable(L);
  RegisterCoreApi(L);
  RegisterEngineApi(L);
  Interface registered = Collect(L);
  lua_close(L);
  // Classes register their methods in a metatable-backed table; their constructors are the class tables.
  return registered;
}

// The script functions the engine calls: the rows of that table on the API page.
std::set<std::string> Callbacks() {
  std::string page = ReadText(ZERBO_SOURCE_DIR "/docs/script-api.md");
  size_t start = page.find("## Script functions the engine calls");
  size_t end = page.find("\n## ", start + 1);
  std::string section = page.substr(start, end - start);
  std::set<std::string> names;
  std::regex row(R"(\n\| `([A-Za-z_][A-Za-z0-9_]*)\()");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), row); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

// The string literals of one "---@alias NAME" and its "---|" lines.
std::set<std::string> AliasLiterals(const std::string& stubs, const std::string& alias) {
  std::set<std::string> literals;
  std::istringstream in(stubs);
  std::string line;
  bool inside = false;
  std::regex literal(R"re("([^"]*)")re");
  while (std::getline(in, line)) {
    bool starts = line.rfind("---@alias " + alias + " ", 0) == 0 || line == "---@alias " + alias;
    if (starts) inside = true;
    else if (inside && line.rfind("---|", 0) != 0) inside = false;
    if (!inside) continue;
    std::string code = line.substr(0, line.find(" # "));  // a "#" starts the literal's description
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it)
      literals.insert((*it)[1].str());
  }
  return literals;
}

class ScriptApiStubs : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = ReadText(kStubs);
    ASSERT_FALSE(text_.empty()) << kStubs << " is missing";
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    ASSERT_EQ(luaL_dofile(L_, kStubs), 0) << "docs/zerbo.lua does not run as Lua: " << lua_tostring(L_, -1);
    stubs_ = Collect(L_);
  }
  void TearDown() override { lua_close(L_); }

  std::string text_;
  lua_State* L_ = nullptr;
  Interface stubs_;
};

TEST_F(ScriptApiStubs, TheFileIsAMetaFileAndTheRuntimeFolderPointsAtIt) {
  EXPECT_EQ(text_.rfind("---@meta\n", 0), 0u);
  std::string luarc = ReadText(ZERBO_SOURCE_DIR "/game/.luarc.json");
  EXPECT_NE(luarc.find("\"../docs/zerbo.lua\""), std::string::npos) << luarc;
  EXPECT_NE(luarc.find("\"LuaJIT\""), std::string::npos) << luarc;
}

TEST_F(ScriptApiStubs, EveryRegisteredNameIsDeclaredAndNothingElse) {
  Interface registered = Registered();
  std::set<std::string> callbacks = Callbacks();
  ASSERT_GT(callbacks.size(), 5u);
  ASSERT_GT(registered.gl.size(), 100u);

  for (const std::string& name : registered.functions)
    EXPECT_TRUE(stubs_.functions.count(name))
        << "docs/zerbo.lua lacks the global function " << name << ". Add under \"Global functions\":\n"
        << "---What it does.\n---@param ... (one line per argument: ---@param name type)\n---@return type\n"
        << "function " << name << "(...) end";
  for (const std::string& name : callbacks)
    EXPECT_TRUE(stubs_.functions.count(name))
        << "docs/zerbo.lua lacks the script function " << name << " that the engine calls. Add under "
        << "\"Script functions the engine calls\": its ---@param lines and function " << name << "(...) end";
  for (const std::string& name : stubs_.functions)
    EXPECT_TRUE(registered.functions.count(name) || callbacks.count(name))
        << "docs/zerbo.lua declares the global function " << name << ", which the engine does not register "
        << "and does not call: remove it";

  for (const auto& [name, methods] : registered.classes) {
    auto stub = stubs_.classes.find(name);
    if (stub == stubs_.classes.end()) {
      ADD_FAILURE() << "docs/zerbo.lua lacks the class " << name << ". Add under \"Classes\":\n"
                    << "---What it is.\n---@class " << name << "\n---@overload fun(...): " << name
                    << "   (only when scripts construct it)\n" << name << " = {}\n"
                    << "and one function " << name << ":Method(...) end for each method";
      continue;
    }
    for (const std::string& method : methods)
      EXPECT_TRUE(stub->second.count(method)) << "docs/zerbo.lua lacks the method " << name << ":" << method
                                              << ". Add: ---@return lines and function " << name << ":"
                                              << method << "(...) end";
    for (const std::string& method : stub->second)
      EXPECT_TRUE(methods.count(method)) << "docs/zerbo.lua declares " << name << ":" << method
                                         << ", which the engine does not register: remove it";
  }
  for (const auto& [name, methods] : stubs_.classes)
    EXPECT_TRUE(registered.classes.count(name))
        << "docs/zerbo.lua declares the class " << name << ", which the engine does not register: remove it";

  for (const std::string& name : registered.gl)
    EXPECT_TRUE(stubs_.gl.count(name)) << "docs/zerbo.lua lacks gl." << name << ". Add under \"The gl table\":\n"
                                       << "---@param name type   (constants are GlConst)\n"
                                       << "function gl." << name << "(...) end";
  for (const std::string& name : stubs_.gl)
    EXPECT_TRUE(registered.gl.count(name))
        << "docs/zerbo.lua declares gl." << name << ", which the engine does not register: remove it";
}

TEST_F(ScriptApiStubs, KeyNamesAndEventKindsAreTheEnginesOwn) {
  std::set<std::string> names;
  for (int index = 0; index < kNumKeyboardKeys; ++index) {
    std::string name = GetScriptKeyName(Key(index, kDeviceKeyboard));
    if (!name.empty()) names.insert(name);
  }
  for (int index = 0; index < kNumJoystickKeys; ++index) {
    std::string name = GetScriptKeyName(Key(index, kDeviceAnyJoystick));
    if (!name.empty()) names.insert(name);
  }
  names.insert("");  // an unnamed key that types a character
  EXPECT_EQ(AliasLiterals(text_, "ZerboKeyName"), names);

  std::set<std::string> kinds;
  for (int kind = 0; !GetScriptKeyKind(kind).empty(); ++kind) kinds.insert(GetScriptKeyKind(kind));
  EXPECT_EQ(AliasLiterals(text_, "ZerboKeyKind"), kinds);

  // Every query name listed is one the lookup knows by its whole name, not by its first character.
  std::set<std::string> queries = AliasLiterals(text_, "ZerboQueryKeyName");
  EXPECT_GT(queries.size(), 10u);
  for (const std::string& name : queries)
    EXPECT_NE(GetKeyForScriptName(name), Key((signed char)name[0], kDeviceKeyboard)) << name;
}

}  // namespace
