// The Lua host without a window: start-up scripts and their search orders, the generic_wrap convention and its
// failure path, the saved script state, print, tracebacks, math.random and TriggerExit.
#include "core.h"

#include "LuaGL_common.h"
#include "args.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/random/lagged_fibonacci.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Vell/Base.h"
#include "LuaRun.h"

namespace {

namespace fs = std::filesystem;

// Every log line the engine has written, in order and with its "[file:line] " prefix. It is shared
// by all tests in the process, so tests clear it before a call whose lines they count or index.
std::vector<std::string> gLines;

// Logging is configured once per process; log lines also go to stderr so death tests can match them.
class LogEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test. Threadsafe death tests re-run the binary for each EXPECT_EXIT
  // child, so children repeat this set-up and get the same logging.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LogToFunction(
        [](const std::string& line) {
          // Each line is both kept for in-process checks and echoed to stderr, which is the stream
          // EXPECT_EXIT matches its regular expressions against.
          gLines.push_back(line);
          fputs(line.c_str(), stderr);
        },
        false);
    // In-process crashes write no dump and start no reporter.
    const char* args[] = {"core_test", "--noreport", nullptr};
    // argc counts the two real arguments, not the trailing nullptr that keeps argv terminated like
    // main's. ParseFlags takes both by address, so it may change them.
    int argc = 2;
    char** argv = const_cast<char**>(args);
    ParseFlags(&argc, &argv);
  }
};
// Registered during static initialisation, before main runs the tests; gtest takes ownership of
// the environment.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// The message part of a captured log line ("[file:line] message\n" -> "message\n").
std::string Message(const std::string& line) {
  // Cuts at the first "] ", so "[core.cpp:12] lua closed\n" gives "lua closed\n". A line with no
  // "] " is returned whole.
  size_t end = line.find("] ");
  return end == std::string::npos ? line : line.substr(end + 2);
}

// Compares whole messages, trailing newline included, so callers pass text such as "lua
// closing\n".
bool Logged(const std::string& message) {
  for (const std::string& line : gLines)
    if (Message(line) == message) return true;
  return false;
}

void WriteFile(const fs::path& path, const std::string& text) {
  // Creates the parent folders first, so paths like "zerbo/wrap.lua" work in an empty directory.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, before the engine
  // opens the file.
  std::ofstream(path) << text;
}

// Scripts that record what the engine does into globals; generic_wrap counts its calls.
const char kWrap[] = R"(
  wrap_calls = 0
  function generic_wrap(f, ...) wrap_calls = wrap_calls + 1 return f(...) end
  function wrap_init(...) init_args = table.concat({...}, ",") end
  function fuckshit() return saved_value end
  function de_fuckshit(s) restored = s end
)";

// Each test runs in a fresh temporary working directory holding its data/ and zerbo/ folders.
class LuaHost : public ::testing::Test {
 protected:
  // Each test runs in its own fresh folder, so relative script paths such as "data/stage.lua"
  // resolve only to that test's files.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string pattern = ::testing::TempDir() + "luahost_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which needs the writable buffer from data(). A failed
    // ASSERT in SetUp skips the test body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    gLines.clear();
  }
  void TearDown() override {
    // Only closes a state that is still open, because several tests call CloseLua themselves.
    if (GetLuaState()) CloseLua();
    // The old directory is restored before the removal, so later tests do not start inside a
    // deleted folder.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  void StandardScripts() {
    // wrap.lua goes in zerbo/ and stage.lua in data/. The stage chunk records its varargs in
    // stage_args.
    WriteFile("zerbo/wrap.lua", kWrap);
    WriteFile("data/stage.lua", "stage_args = table.concat({...}, ',')");
  }
  void Init() {
    // Static arrays give mutable char storage that outlives the call. argc is 2, leaving out the
    // trailing nullptr.
    static char arg0[] = "ovrel", arg1[] = "level2";
    static char* argv[] = {arg0, arg1, nullptr};
    InitLua(2, argv);
  }
  // Runs a chunk in the engine's state; returns its one result as text, or "error: " and the message.
  std::string Run(const std::string& code) { return lua_test::Run(GetLuaState(), code); }

  // dir_ is the scratch folder made in SetUp; old_cwd_ is where TearDown returns to.
  fs::path old_cwd_, dir_;
};

// ---- Start-up ---------------------------------------------------------------------------------------------------

TEST_F(LuaHost, OpensTheLibrariesAndReplacesPrintAndRandom) {
  StandardScripts();
  Init();
  // Includes the LuaJIT-only bit and jit modules along with the standard libraries.
  for (const char* name : {"package", "table", "io", "os", "string", "math", "debug", "bit", "jit"})
    EXPECT_EQ(Run(std::string("return type(") + name + ")"), "table") << name;
  for (const char* name : {"debugstack_annotated", "get_stack_entry", "TriggerExit"})
    EXPECT_EQ(Run(std::string("return type(") + name + ")"), "function") << name;
  // The GL wrapper classes are exposed as global tables.
  for (const char* name : {"GlTexture", "GlRenderbuffer", "GlFramebuffer", "GlProgram", "GlShader", "GlListID"})
    EXPECT_EQ(Run(std::string("return type(") + name + ")"), "table") << name;

  // Cleared here so the single captured line below can only come from print.
  gLines.clear();
  Run("print('through', 'the', 'log')");
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(Message(gLines[0]), "through\tthe\tlog\n");

  // The engine's generator: seeded like the scripts seed it, it gives the Boost generator's numbers.
  boost::random::lagged_fibonacci9689 expected(42u);
  // This is the first draw in [0,1). math.random(1000000) maps it to floor(r*1e6)+1, so for
  // example r = 0.25 would give 250001.
  double r = expected();
  EXPECT_EQ(Run("math.randomseed(42) return math.random(1000000)"), std::to_string(int(std::floor(r * 1e6)) + 1));
}

// The gl table calls GL through the FFI privately; scripts still have no module to load it with.
TEST_F(LuaHost, ScriptsGetNoFfiModule) {
  StandardScripts();
  // Copies the hooks and puts them back right after Init, so only this start-up registers the real
  // GL table and later tests see the hooks unchanged.
  LuaHostSeams& seams = GetLuaHostSeams();
  const LuaHostSeams saved = seams;
  seams.register_gl = [](lua_State* L) { RegisterGl(L); };
  Init();
  seams = saved;
  // ffi must be missing from the globals, from package.loaded and from package.preload. A module
  // left in either table would let a script reach it.
  EXPECT_EQ(Run("return tostring(ffi) .. ' ' .. tostring(package.loaded.ffi) .. ' ' .. tostring(package.preload.ffi)"),
            "nil nil nil");
  // select(2, ...) takes pcall's error message, and the dots in the pattern stand for the quote
  // marks.
  EXPECT_EQ(Run("return (select(2, pcall(require, 'ffi')):match('module .ffi. not found'))"), "module 'ffi' not found");
  // The gl functions carry the chunk name "=zerbo gl", which shows they come from the engine and
  // not from a script file.
  EXPECT_EQ(Run("return debug.getinfo(gl.Vertex, 'S').source"), "=zerbo gl");
}

TEST_F(LuaHost, ScriptsGetCygwinAndTheArgumentsThroughGenericWrap) {
  StandardScripts();
  Init();
  // "cygwin" comes before the two argv entries in what wrap_init receives.
  EXPECT_EQ(Run("return init_args"), "cygwin,ovrel,level2");
  EXPECT_EQ(Run("return stage_args"), "cygwin,ovrel,level2");
  // Only one call has gone through generic_wrap so far.
  EXPECT_EQ(Run("return wrap_calls"), "1");  // the stage chunk; wrap_init is called directly
  EXPECT_EQ(Run("return tostring(file_temp) .. tostring(file_err)"), "nilnil");
  EXPECT_EQ(Run("return restored"), "nil");  // nothing saved yet

  // CallScriptLoop and CallScriptGcStep each go through generic_wrap, which raises wrap_calls from
  // 1 to 3.
  Run("function UI_Loop(ms) got_ms = ms end function gcstep() got_gc = true end");
  CallScriptLoop(16);
  CallScriptGcStep();
  EXPECT_EQ(Run("return got_ms .. ',' .. tostring(got_gc) .. ',' .. wrap_calls"), "16,true,3");
}

TEST_F(LuaHost, StartUpScriptSearchOrders) {
  // Each wrap.lua sets `which` to its own folder, and each stage.lua appends its folder, so the
  // result names the two files that were loaded.
  struct Case {
    std::vector<const char*> wrap_dirs, stage_dirs;
    const char* expected;
  } cases[] = {
      {{"data/", "zerbo/"}, {"data/", "zerbo/", ""}, "data/ data/"},
      {{"zerbo/"}, {"zerbo/", ""}, "zerbo/ zerbo/"},
      {{"data/"}, {""}, "data/ "},
  };
  for (const Case& c : cases) {
    // Clears the previous case's files; the stage.lua in the working directory is a plain file.
    fs::remove_all("data");
    fs::remove_all("zerbo");
    fs::remove("stage.lua");
    for (const char* d : c.wrap_dirs)
      WriteFile(std::string(d) + "wrap.lua", kWrap + std::string("which = '") + d + "'");
    for (const char* d : c.stage_dirs)
      WriteFile(std::string(d) + "stage.lua", std::string("which = which .. ' ") + d + "'");
    // Every case gets a fresh state and closes it, so `which` never carries over between cases.
    Init();
    EXPECT_EQ(Run("return which"), c.expected);
    CloseLua();
  }
}

// A data/ script that fails to load or to run gives way to the next place, like a missing one.
TEST_F(LuaHost, BrokenStartUpScriptsFallBackToTheNextPlace) {
  struct Case {
    const char* data_wrap;
    const char* data_stage;
  } cases[] = {
      {"function generic_wrap(", "which = which .. ' data/'"},      // wrap.lua does not parse
      {"error('wrap broke')", "which = which .. ' data/'"},         // wrap.lua fails while running
      {nullptr, "which = which .. "},                              // stage.lua does not parse
  };
  // The zerbo/ copies are always present as the fallback. The first two cases break only
  // data/wrap.lua and give "zerbo/ data/". The third has no data/wrap.lua and an unparsable
  // data/stage.lua, giving "zerbo/ zerbo/".
  for (const Case& c : cases) {
    fs::remove_all("data");
    fs::remove_all("zerbo");
    WriteFile("zerbo/wrap.lua", kWrap + std::string("which = 'zerbo/'"));
    WriteFile("zerbo/stage.lua", "which = which .. ' zerbo/'");
    if (c.data_wrap) WriteFile("data/wrap.lua", c.data_wrap);
    WriteFile("data/stage.lua", c.data_stage);
    Init();
    EXPECT_EQ(Run("return which"), c.data_wrap ? "zerbo/ data/" : "zerbo/ zerbo/") << c.data_wrap << c.data_stage;
    CloseLua();
  }
}

// The runtime folder's own zerbo/wrap.lua: errors through generic_wrap carry a traceback, and the table `saved`
// comes back whole after a reload.
TEST_F(LuaHost, ShippedWrapKeepsATableAcrossAReloadAndAddsTracebacks) {
  // Uses the wrap.lua shipped under the source tree named by ZERBO_SOURCE_DIR, not kWrap.
  fs::create_directories("zerbo");
  fs::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", "zerbo/wrap.lua");
  // Both hooks count their calls. restored should run once per start, and saving once per save.
  WriteFile("data/stage.lua", "function restored(s) restored_calls = (restored_calls or 0) + 1 end\n"
                              "function saving() saved.filled_when_saving = (saved.filled_when_saving or 0) + 1 end");
  Init();
  // A nil index inside generic_wrap must yield both the Lua message and a "stack traceback:".
  EXPECT_EQ(Run("local ok, e = pcall(generic_wrap, function() local t = nil; return t.x end) "
                "return (e:find('attempt to index') and e:find('stack traceback:')) and 'traced' or e"),
            "traced");
  // The values cover the awkward cases for writing Lua back out: escaped quotes, a newline, an
  // embedded zero byte, a number above 2^53, boolean and integer keys, both infinities, and a key
  // holding "]]", which closes a Lua long bracket.
  Run(R"(saved = {level = 3, name = "a \"quoted\"\nline\0with a zero", ratio = 0.1, big = 2^53 + 1e10,
             flags = {true, false}, nested = {deep = {1, 2, {x = -0.5}}}, [7] = "seven", [true] = 1,
             inf = 1/0, ninf = -1/0, weird = {["key with ]] brackets"] = "v"}})");
  // Save, close and reopen: the restore happens during the second Init.
  SaveScriptState();
  CloseLua();
  Init();
  EXPECT_EQ(Run("return restored_calls"), "1");
  // The counter is 1 rather than nil only because saving() ran before the table was written out.
  EXPECT_EQ(Run("return saved.filled_when_saving"), "1");  // saving() ran before the table was written
  EXPECT_EQ(Run(R"(local s = saved
    return s.level == 3 and s.name == "a \"quoted\"\nline\0with a zero" and s.ratio == 0.1
      and s.big == 2^53 + 1e10 and s.flags[1] == true and s.flags[2] == false and #s.flags == 2
      and s.nested.deep[3].x == -0.5 and s.nested.deep[2] == 2 and s[7] == "seven" and s[true] == 1
      and s.inf == 1/0 and s.ninf == -1/0 and s.weird["key with ]] brackets"] == "v")"),
            "true");

  // What cannot be written back fails the save with a message naming it.
  const struct {
    const char* code;
    const char* error;
  } unsaveable[] = {
      {"saved = {f = print}", "saved state: a function value cannot be saved"},
      {"saved = {} saved.self = saved", "saved state: a table holds itself"},
      {"saved = {[{}] = 1}", "saved state: a table key cannot be saved"},
  };
  // Each bad table is set, then fuckshit is called under pcall, and its error message is compared.
  for (const auto& c : unsaveable) {
    Run(c.code);
    EXPECT_EQ(Run("local ok, e = pcall(fuckshit) return e"), c.error) << c.code;
  }
  // Text that is not a saved table fails the restore; it reaches no globals.
  EXPECT_EQ(Run("local ok, e = pcall(de_fuckshit, 'print') return e"), "saved state: not a table");
  // The restore fails rather than running 'os.exit(3)' as code; the process survives, which shows
  // the text was not executed.
  EXPECT_EQ(Run("local ok, e = pcall(de_fuckshit, 'os.exit(3)') return ok"), "false");
}

// What the seams see tells where InitLua and CloseLua call them.
std::vector<std::string> gSeamEvents;

// Each hook records what the state held when it was called, which fixes the order of steps inside
// InitLua and CloseLua.
TEST_F(LuaHost, SeamsRunAtTheirSteps) {
  StandardScripts();
  LuaHostSeams& seams = GetLuaHostSeams();
  seams.register_gl = [](lua_State* L) {
    lua_getglobal(L, "print");
    // Expected "no": GL is registered before print is replaced with EnginePrint.
    bool engine_print = lua_tocfunction(L, -1) == &EnginePrint;
    lua_pop(L, 1);
    gSeamEvents.push_back(std::string("gl, engine print ") + (engine_print ? "yes" : "no"));
  };
  seams.register_api = [](lua_State* L) {
    lua_getglobal(L, "GlTexture");
    lua_getglobal(L, "generic_wrap");
    // The classes already exist when the API is registered, but wrap.lua has not yet run.
    gSeamEvents.push_back(std::string("api, classes ") + (lua_istable(L, -2) ? "yes" : "no") + ", wrap.lua " +
                          (lua_isnil(L, -1) ? "not run" : "run"));
    lua_pop(L, 2);
  };
  seams.create_layer = [] {
    // stage.lua has already run by the time the layer is created.
    lua_getglobal(GetLuaState(), "stage_args");
    gSeamEvents.push_back(std::string("layer, stage.lua ") + (lua_isnil(GetLuaState(), -1) ? "not run" : "run"));
    lua_pop(GetLuaState(), 1);
  };
  seams.destroy_layer = [] {
    // The state is already gone when the layer is destroyed.
    gSeamEvents.push_back(std::string("layer gone, state ") + (GetLuaState() ? "open" : "closed"));
  };
  Init();
  CloseLua();
  // Default hooks again, so later tests never call these lambdas.
  seams = LuaHostSeams();
  EXPECT_EQ(gSeamEvents, (std::vector<std::string>{"gl, engine print no", "api, classes yes, wrap.lua not run",
                                                   "layer, stage.lua run", "layer gone, state closed"}));
}

TEST_F(LuaHost, SavedStateSurvivesAReload) {
  StandardScripts();
  Init();
  // Whatever fuckshit returns, here saved_value, becomes the saved string, and the next start
  // passes it to de_fuckshit.
  Run("saved_value = 'level=3'");
  SaveScriptState();
  EXPECT_EQ(GetSavedScriptState(), "level=3");
  CloseLua();
  Init();
  EXPECT_EQ(Run("return restored"), "level=3");

  // nil keeps the last string; a number converts; the kept string goes to every later start.
  Run("saved_value = nil");
  // A nil result leaves the previously saved string in place.
  SaveScriptState();
  EXPECT_EQ(GetSavedScriptState(), "level=3");
  Run("saved_value = 42");
  SaveScriptState();
  // The number 42 is stored as the string "42".
  EXPECT_EQ(GetSavedScriptState(), "42");
  CloseLua();
  Init();
  EXPECT_EQ(Run("return restored"), "42");
}

TEST_F(LuaHost, CloseRunsTheProfilerSnippetAndLogs) {
  StandardScripts();
  Init();
  Run("pepperfish_profiler = { stop = function(self) stopped = true end,"
      "  report = function(self, out) out:write('profile of ', tostring(stopped)) end }");
  // The file name holds the closing time in seconds, so every second between these two readings is
  // tried.
  time_t before = time(nullptr);
  CloseLua();
  time_t after = time(nullptr);
  EXPECT_EQ(GetLuaState(), nullptr);
  EXPECT_TRUE(Logged("lua closing\n"));
  EXPECT_TRUE(Logged("lua closed\n"));
  bool found = false;
  for (time_t t = before; t <= after; ++t) {
    std::ifstream in("profile_" + std::to_string(t) + ".txt");
    std::string text;
    if (std::getline(in, text)) {
      EXPECT_EQ(text, "profile of true");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(LuaHost, RenderAsksForTheCheckerboardOnlyWithTrue) {
  StandardScripts();
  Init();
  struct Case {
    const char* result;
    bool expected;
  } cases[] = {{"true", true}, {"false", false}, {"nil", false}, {"1", false}, {"'true'", false}, {"{}", false}};
  for (const Case& c : cases) {
    Run(std::string("function render() return ") + c.result + " end");
    EXPECT_EQ(CallScriptRender(), c.expected) << c.result;
    // Each call must leave the Lua stack empty.
    EXPECT_EQ(lua_gettop(GetLuaState()), 0);
  }
}

TEST_F(LuaHost, TriggerExitSetsTheFlag) {
  StandardScripts();
  Init();
  EXPECT_FALSE(IsExitRequested());
  EXPECT_EQ(Run("TriggerExit() return 1"), "1");
  EXPECT_TRUE(IsExitRequested());
  // An extra argument is rejected, and the error lists the one accepted signature.
  EXPECT_NE(Run("TriggerExit(1)").find("No matching overload found, candidates:\nvoid TriggerExit()"),
            std::string::npos);
}

// ---- Failure paths ----------------------------------------------------------------------------------------------

using LuaHostDeathTest = LuaHost;

// Each EXPECT_EXIT runs in a child process. The error is logged, fuckshit runs to save state (its
// print is seen), and then the fatal check line ending in "- 0" follows.
TEST_F(LuaHostDeathTest, ScriptErrorsReachTheFatalPathWithTheLuaMessage) {
  StandardScripts();
  Init();
  Run("function UI_Loop() error('loop broke') end function gcstep() error('gc broke') end "
      "function render() error('render broke') end function fuckshit() print('state saved') return 's' end");
  EXPECT_EXIT(CallScriptLoop(1), ::testing::ExitedWithCode(1),
              "Crash\n.*loop broke\n.*state saved\n.*Error at .*core.cpp:[0-9]+ - 0\n");
  EXPECT_EXIT(CallScriptGcStep(), ::testing::ExitedWithCode(1), "Crash\n.*gc broke\n.*state saved\n.*- 0\n");
  EXPECT_EXIT(CallScriptRender(), ::testing::ExitedWithCode(1), "render broke\n.*state saved\n.*- 0\n");
}

TEST_F(LuaHostDeathTest, StartUpFailuresStopTheEngine) {
  // No wrap.lua anywhere: both attempts are logged after the error line.
  EXPECT_EXIT(Init(), ::testing::ExitedWithCode(1),
              "Error at .*core.cpp:[0-9]+ - 0\n.*cannot open data/wrap.lua.*\n.*cannot open zerbo/wrap.lua");

  WriteFile("zerbo/wrap.lua", kWrap);
  // With a wrap.lua but no stage.lua, all three stage places are logged as failed.
  EXPECT_EXIT(Init(), ::testing::ExitedWithCode(1), "- 0\n.*data/stage.lua.*\n.*zerbo/stage.lua.*\n.*stage.lua");

  WriteFile("stage.lua", "error('stage broke')");
  EXPECT_EXIT(Init(), ::testing::ExitedWithCode(1), "- 0\n.*stage broke");

  WriteFile("stage.lua", "");
  // The working directory's stage.lua is now empty, so only wrap_init fails. That path exits with
  // 255 and an assertion message instead of 1.
  WriteFile("data/wrap.lua", std::string(kWrap) + "function wrap_init() error('init broke') end");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Init();
      },
      ::testing::ExitedWithCode(255), "init broke\n.*Assertion failed on line #[0-9]+ of file .*core.cpp:\n\n!error.");

  // The saved state is process-wide, so the restore case saves inside the child.
  WriteFile("data/wrap.lua", std::string(kWrap) + "function de_fuckshit() error('restore broke') end");
  // This Init runs in the parent and succeeds, so a later restore in a child meets the failing
  // de_fuckshit.
  Init();
  Run("function fuckshit() error('save broke') end");
  // A failing save is fatal on its own.
  EXPECT_EXIT(SaveScriptState(), ::testing::ExitedWithCode(1), "- 0\n.*save broke");
  Run("function fuckshit() return 'x' end");
  EXPECT_EXIT(
      {
        SaveScriptState();
        CloseLua();
        Init();
      },
      ::testing::ExitedWithCode(1), "- 0\n.*restore broke");
}

// ---- print and tracebacks on a bare state ---------------------------------------------------------------------

class BareLua : public ::testing::Test {
 protected:
  // A bare state with only print, the two math functions and the core API, without InitLua, so
  // these functions run with no start-up scripts.
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "print", &EnginePrint);
    lua_getglobal(L, "math");
    lua_pushcfunction(L, &ScriptRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, &ScriptRandomSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
    RegisterCoreApi(L);
    gLines.clear();
  }
  void TearDown() override { lua_close(L); }

  // The chunk name "=test" makes error messages read "test:1:".
  std::string Run(const std::string& code) { return lua_test::Run(L, code, "=test"); }

  lua_State* L = nullptr;
};

TEST_F(BareLua, PrintJoinsWithTabsIntoOneLine) {
  struct Case {
    const char* code;
    const char* line;
  } cases[] = {
      {"print(1, nil, 'x')", "1\tnil\tx\n"},
      {"print()", "\n"},
      {"print(true, 2.5)", "true\t2.5\n"},
      {"print(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom\n"},
  };
  for (const Case& c : cases) {
    gLines.clear();
    EXPECT_EQ(Run(std::string(c.code) + " return 0"), "0") << c.code;
    ASSERT_EQ(gLines.size(), 1u) << c.code;
    EXPECT_EQ(Message(gLines[0]), c.line) << c.code;
  }
  // print returns no values.
  EXPECT_EQ(Run("return select('#', print('x'))"), "0");
  gLines.clear();
  // When tostring returns a non-string, print raises an error and no partial line reaches the log.
  EXPECT_EQ(Run("tostring = function() return {} end print(1)"),
            "error: test:1: 'tostring' must return a string to 'print'");
  EXPECT_TRUE(gLines.empty());
}

TEST_F(BareLua, AnnotatedTracebackShowsFirstAndLastLevels) {
  // depth(n) recurses; every frame's first local is a table named after its depth.
  const char* code = R"(
    local function depth(self, n)
      if n == 0 then local s = debugstack_annotated() return s end
      return (depth({__name = 'd' .. n}, n - 1))
    end
    return (depth({__name = 'top'}, %d))
  )";
  // Splits on "\n\t", the separator between traceback entries; the first piece is the header.
  auto lines = [&](int n) {
    std::string text = Run(Format(code, n));
    std::vector<std::string> out;
    size_t start = 0, pos;
    while ((pos = text.find("\n\t", start)) != std::string::npos) {
      out.push_back(text.substr(start, pos - start));
      start = pos + 2;
    }
    out.push_back(text.substr(start));
    return out;
  };

  // With more than 22 levels, the first 11 and the last 10 are shown. Of 32 levels, the last 10
  // are d23 to d30, top and the main chunk.
  std::vector<std::string> deep = lines(30);  // 32 levels: d1..d30, top, the main chunk
  ASSERT_EQ(deep.size(), 1u + 11 + 1 + 10);
  EXPECT_EQ(deep[0], "stack traceback:");
  EXPECT_EQ(deep[1], "test:3: in function 'depth' in frame (d1)");
  EXPECT_EQ(deep[2], "test:4: in function 'depth' in frame (d2)");
  EXPECT_EQ(deep[11], "test:4: in function 'depth' in frame (d11)");
  EXPECT_EQ(deep[12], "...");
  EXPECT_EQ(deep[13], "test:4: in function 'depth' in frame (d23)");
  EXPECT_EQ(deep[21], "test:4: in function 'depth' in frame (top)");
  EXPECT_EQ(deep[22], "test:6: in main chunk");  // no table local: no annotation

  std::vector<std::string> shallow = lines(20);  // 22 levels: all shown
  ASSERT_EQ(shallow.size(), 1u + 22);
  for (const std::string& line : shallow) EXPECT_NE(line, "...");

  // Of 23 levels, the last 10 are d14 to d21, top and the main chunk.
  std::vector<std::string> edge = lines(21);  // 23 levels: the first 11, "...", the last 10
  ASSERT_EQ(edge.size(), 1u + 11 + 1 + 10);
  EXPECT_EQ(edge[12], "...");
  EXPECT_EQ(edge[13], "test:4: in function 'depth' in frame (d14)");
}

TEST_F(BareLua, StackEntryDescribesOneLevel) {
  // Level 1 is the function that called get_stack_entry, and level 0 is get_stack_entry itself.
  EXPECT_EQ(Run("local function f() local s = get_stack_entry(1) return s end return (f())"),
            "test:1: in function 'f'");
  EXPECT_EQ(Run("local s = get_stack_entry(1) return s"), "test:1: in main chunk");
  EXPECT_EQ(Run("local s = get_stack_entry(0) return s"), "[C]: in function 'get_stack_entry'");
  EXPECT_EQ(Run("local s = get_stack_entry('x') return s"),
            "error: test:1: No matching overload found, candidates:\nget_stack_entry(int)");
  EXPECT_EQ(Run("local s = debugstack_annotated(1) return s"),
            "error: test:1: No matching overload found, candidates:\ndebugstack_annotated()");
}

TEST_F(BareLua, StackEntryBeyondTheStackIsFatal) {
  // A level deeper than the stack fails the lua_getstack check in core.cpp and exits with code 1.
  EXPECT_EXIT(Run("return get_stack_entry(50)"), ::testing::ExitedWithCode(1),
              "Error at .*core.cpp:[0-9]+ - lua_getstack\\(L, level, &ar\\)");
}

TEST_F(BareLua, RandomResultsAndErrors) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"for i = 1, 1000 do local r = math.random() if r < 0 or r >= 1 then return r end end return 'ok'", "ok"},
      {"local seen = {} for i = 1, 1000 do local r = math.random(5) "
       "  if r ~= math.floor(r) or r < 1 or r > 5 then return r end seen[r] = true end return #seen",
       "5"},
      {"for i = 1, 100 do if math.random(3, 3) ~= 3 then return 'no' end end return 'ok'", "ok"},
      {"for i = 1, 1000 do local r = math.random(-3, -1) if r < -3 or r > -1 then return r end end return 'ok'", "ok"},
      {"local r = math.random(-2^31, 2^31 - 1) return r >= -2^31 and r <= 2^31 - 1", "true"},
      {"return math.random(2.9) <= 2", "true"},  // arguments truncate like Lua's own
      {"local r = math.random(0) return r", "error: test:1: bad argument #1 to 'random' (interval is empty)"},
      {"local r = math.random(-1) return r", "error: test:1: bad argument #1 to 'random' (interval is empty)"},
      {"local r = math.random(5, 1) return r", "error: test:1: bad argument #2 to 'random' (interval is empty)"},
      {"local r = math.random(1, 2, 3) return r", "error: test:1: wrong number of arguments"},
      {"local r = math.random('x') return r",
       "error: test:1: bad argument #1 to 'random' (number expected, got string)"},
      {"local r = math.random(1, {}) return r",
       "error: test:1: bad argument #2 to 'random' (number expected, got table)"},
      {"local r = math.randomseed() return r",
       "error: test:1: bad argument #1 to 'randomseed' (number expected, got no value)"},
      {"math.randomseed(0) math.randomseed(-5) math.randomseed(2^40) return 'ok'", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
}

TEST_F(BareLua, FixedSeedRepeatsTheSequence) {
  const char* code =
      "math.randomseed(%d) local t = {} for i = 1, 20000 do t[i] = math.random(1000) end "
      "return table.concat(t, ',')";
  // The same code with seed 42 must give the same 20000 values, and seed 43 different ones.
  std::string first = Run(Format(code, 42));
  EXPECT_EQ(Run(Format(code, 42)), first);  // 20000 draws: past a refill of the 9689-value table
  EXPECT_NE(Run(Format(code, 43)), first);
}

// Seeds count modulo 2147483647 as whole integers; a residue of 0 cannot start the generator and seeds like 1.
TEST_F(BareLua, SeedsAreTakenModulo2147483647) {
  // The first eight draws after seeding, joined as text, so two seeds can be compared.
  auto sequence = [&](const char* seed) {
    return Run(Format("math.randomseed(%s) local t = {} for i = 1, 8 do t[i] = math.random() end "
                      "return table.concat(t, ',')",
                      seed));
  };
  struct Case {
    const char* seed;
    const char* same_as;
  } cases[] = {
      {"2147483647", "1"}, {"0", "1"},          {"-2147483647", "1"},     {"2^32 + 5", "7"},
      {"-5", "2147483642"}, {"2147483648", "1"}, {"2147483647 * 3 + 9", "9"}, {"12.9", "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(sequence(c.seed), sequence(c.same_as)) << c.seed;
  // Different seeds must give different sequences, or the equal comparisons above would prove
  // nothing.
  EXPECT_NE(sequence("5"), sequence("7"));
}

}  // namespace
