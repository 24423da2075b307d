// The script API reference (docs/script-api.md) against a Lua state set up as the engine sets one up: every
// function, class, method and gl function the page names exists, and everything the engine registers is on the
// page. Standard Lua library names are left out both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "LuaGL_common.h"
#include "core.h"
#include "core_api.h"
#include "core_keys.h"
#include "core_sound.h"
#include "perfbar.h"

namespace {

// Registered by the engine entry's own module (EngineMain's register_api), which tests cannot run without a
// window; they are checked by name only.
const std::set<std::string> kEngineEntryGlobals = {"GetScreenX", "GetScreenY"};

std::string ReadPage() {
  std::ifstream in(ZERBO_SOURCE_DIR "/docs/script-api.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page's "## " sections by heading.
std::map<std::string, std::string> Sections(const std::string& page) {
  std::map<std::string, std::string> sections;
  std::string heading;
  std::istringstream in(page);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0)
      heading = line.substr(3);
    else
      sections[heading] += line + "\n";
  }
  return sections;
}

std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

// What the page documents.
struct Page {
  std::set<std::string> functions;                       // "| `Name(" rows of the global-function section
  std::map<std::string, std::set<std::string>> classes;  // "### `Class`" headings and their "`obj:Method(" rows
  std::set<std::string> gl;                              // "`gl.Name`" in the gl section
};

Page ParsePage() {
  std::string text = ReadPage();
  EXPECT_FALSE(text.empty()) << "docs/script-api.md is missing";
  auto sections = Sections(text);
  Page page;
  page.functions = Matches(sections["Global functions"], R"(\n\| `([A-Za-z_][A-Za-z0-9_]*)\()");
  std::string classes = sections["Classes"];
  std::regex heading(R"(### `([A-Za-z_][A-Za-z0-9_]*)`)");
  std::sregex_iterator it(classes.begin(), classes.end(), heading), end;
  for (; it != end; ++it) {
    size_t start = size_t(it->position() + it->length());
    auto next = std::next(it);
    size_t stop = next == end ? classes.size() : size_t(next->position());
    page.classes[(*it)[1].str()] = Matches(classes.substr(start, stop - start), R"(`[a-z]+:([A-Za-z_][A-Za-z0-9_]*)\()");
  }
  page.gl = Matches(sections["The gl table"], R"(`gl\.([A-Za-z0-9_]+)`)");
  EXPECT_GT(page.functions.size(), 10u);
  EXPECT_GT(page.classes.size(), 8u);
  EXPECT_GT(page.gl.size(), 100u);
  return page;
}

// The state's string keys holding values of a type.
std::set<std::string> Keys(lua_State* L, int index, int type) {
  std::set<std::string> keys;
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;  // pseudo-indices stay
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (lua_type(L, -2) == LUA_TSTRING && (type == LUA_TNONE || lua_type(L, -1) == type))
      keys.insert(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  return keys;
}

class ScriptApiDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitLua's registration path.
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterGlTable(L);
    lua_register(L, "print", &EnginePrint);
    RegisterCoreApi(L);
    RegisterEngineApi(L);
    standard_ = luaL_newstate();
    luaL_openlibs(standard_);
  }
  void TearDown() override {
    lua_close(L);
    lua_close(standard_);
  }

  // Globals the engine added to the standard library's.
  std::set<std::string> EngineGlobals() {
    std::set<std::string> standard = Keys(standard_, LUA_GLOBALSINDEX, LUA_TNONE);
    std::set<std::string> engine;
    for (const std::string& name : Keys(L, LUA_GLOBALSINDEX, LUA_TNONE))
      if (!standard.count(name)) engine.insert(name);
    return engine;
  }

  lua_State* L = nullptr;
  lua_State* standard_ = nullptr;
};

TEST_F(ScriptApiDoc, EveryNameOnThePageExists) {
  Page page = ParsePage();
  for (const std::string& name : page.functions) {
    if (kEngineEntryGlobals.count(name)) continue;
    lua_getglobal(L, name.c_str());
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION) << name;
    lua_pop(L, 1);
  }
  for (const auto& [name, methods] : page.classes) {
    lua_getglobal(L, name.c_str());
    EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << "class " << name;
    if (lua_istable(L, -1)) {
      std::set<std::string> registered = Keys(L, -1, LUA_TFUNCTION);
      for (const std::string& method : methods) EXPECT_TRUE(registered.count(method)) << name << ":" << method;
    }
    lua_pop(L, 1);
  }
  lua_getglobal(L, "gl");
  ASSERT_TRUE(lua_istable(L, -1));
  std::set<std::string> gl = Keys(L, -1, LUA_TFUNCTION);
  lua_pop(L, 1);
  for (const std::string& name : page.gl) EXPECT_TRUE(gl.count(name)) << "gl." << name;
}

TEST_F(ScriptApiDoc, EverythingTheEngineRegistersIsOnThePage) {
  Page page = ParsePage();
  for (const std::string& name : EngineGlobals()) {
    if (name == "gl") continue;
    EXPECT_TRUE(page.functions.count(name) || page.classes.count(name)) << name << " is not documented";
  }
  for (const std::string& name : kEngineEntryGlobals) EXPECT_TRUE(page.functions.count(name)) << name;
  // The engine's replacements inside standard tables.
  for (const char* name : {"print(", "math.random(", "math.randomseed("})
    EXPECT_NE(ReadPage().find(std::string("`") + name), std::string::npos) << name;

  for (const auto& [name, methods] : page.classes) {
    lua_getglobal(L, name.c_str());
    if (lua_istable(L, -1)) {
      for (const std::string& method : Keys(L, -1, LUA_TFUNCTION))
        EXPECT_TRUE(methods.count(method)) << name << ":" << method << " is not documented";
    }
    lua_pop(L, 1);
  }
  lua_getglobal(L, "gl");
  for (const std::string& name : Keys(L, -1, LUA_TFUNCTION))
    EXPECT_TRUE(page.gl.count(name)) << "gl." << name << " is not documented";
  lua_pop(L, 1);
  if (getenv("SCRIPT_API_DOC_DUMP")) {
    for (const std::string& name : EngineGlobals()) printf("global %s\n", name.c_str());
    lua_getglobal(L, "gl");
    for (const std::string& name : Keys(L, -1, LUA_TFUNCTION)) printf("gl %s\n", name.c_str());
    lua_pop(L, 1);
  }
}

// The key names UI_Key can receive and the event kinds, as the page lists them, against the engine's tables.
TEST(ScriptApiDocKeys, KeyNamesAndEventKindsMatchTheEngine) {
  std::string keys = Sections(ReadPage())["Keys"];
  size_t kinds_at = keys.find("Event kinds:");
  ASSERT_NE(kinds_at, std::string::npos);
  size_t queries_at = keys.find("`IsKeyDownFrame`", kinds_at);
  ASSERT_NE(queries_at, std::string::npos);

  // The list follows the introduction's colon (which mentions the empty name "").
  size_t list_at = keys.find("):\n");
  ASSERT_LT(list_at, kinds_at);
  std::set<std::string> listed = Matches(keys.substr(list_at, kinds_at - list_at), R"re("([^"]+)")re");
  // "a" to "z", "0" to "9" and "joy_button1" to "joy_button32" stand for their ranges.
  for (auto [first, last] : {std::pair{'a', 'z'}, std::pair{'0', '9'}})
    if (listed.count(std::string(1, first)) && listed.count(std::string(1, last)))
      for (char c = first; c <= last; ++c) listed.insert(std::string(1, c));
  if (listed.count("joy_button1") && listed.count("joy_button32"))
    for (int b = 2; b < 32; ++b) listed.insert("joy_button" + std::to_string(b));
  std::set<std::string> named;
  for (int index = 0; index < kNumKeyboardKeys; ++index) {
    std::string name = GetScriptKeyName(Key(index, kDeviceKeyboard));
    if (!name.empty()) named.insert(name);
  }
  for (int index = 0; index < kNumJoystickKeys; ++index) {
    std::string name = GetScriptKeyName(Key(index, kDeviceAnyJoystick));
    if (!name.empty()) named.insert(name);
  }
  EXPECT_EQ(listed, named);

  std::set<std::string> kinds_listed = Matches(keys.substr(kinds_at, queries_at - kinds_at), R"re("([^"]+)")re");
  std::set<std::string> kinds;
  for (int kind = 0; !GetScriptKeyKind(kind).empty(); ++kind) kinds.insert(GetScriptKeyKind(kind));
  EXPECT_EQ(kinds_listed, kinds);
}

}  // namespace
