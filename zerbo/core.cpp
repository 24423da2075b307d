// core: the Lua host. Creates and closes the Lua state, runs the start-up scripts, makes every engine-to-script
// call through the scripts' generic_wrap, keeps the script state across reloads, and provides the engine's
// print, the annotated traceback and TriggerExit.
#include "core.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Vell/Base.h"
#include "args.h"
#include "debug.h"
#include "script_error.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

constexpr const char kPlatform[] = "cygwin";
constexpr const char kWrapScript[] = "wrap.lua";
constexpr const char kStageScript[] = "stage.lua";
// Directories searched for the start-up scripts, relative to the working directory.
const char* const kWrapDirectories[] = {"data/", "zerbo/"};
const char* const kStageDirectories[] = {"data/", "zerbo/", ""};

// Traceback shape: the first levels, then "...", then at most the last levels.
constexpr int kTracebackFirstLevels = 12;
constexpr int kTracebackLastLevels = 10;

// Room given once the scripts' memory limit is hit, so that the error can still be traced, logged and saved.
constexpr size_t kScriptMemoryReserve = size_t(64) << 20;

// ---- State ----------------------------------------------------------------------------------------------------

int gFlagScriptMemory = 1024;
int gScriptMemorySetBy = 0;
[[maybe_unused]] const bool kFlagsDeclared =
    (AddIntFlag("script-memory", &gFlagScriptMemory, &gScriptMemorySetBy, 1024,
                "Megabytes the scripts may hold; past them an allocation fails and the game stops with the error"),
     true);

// Lua's own allocator, wrapped with a count: a runaway script meets "not enough memory" (and the crash path)
// instead of taking all the machine's memory, which LuaJIT would otherwise let it do.
struct ScriptAllocator {
  lua_Alloc base = nullptr;
  void* base_data = nullptr;
  size_t used = 0;
  size_t limit = 0;
  bool hit = false;
};
ScriptAllocator gAllocator;

void* LimitedAlloc(void* data, void* block, size_t old_size, size_t new_size) {
  auto* a = static_cast<ScriptAllocator*>(data);
  const size_t old = block ? old_size : 0;
  if (new_size > old && a->used - old + new_size > a->limit + (a->hit ? kScriptMemoryReserve : 0)) {
    a->hit = true;
    return nullptr;
  }
  void* result = a->base(a->base_data, block, old_size, new_size);
  if (result || new_size == 0) a->used = a->used - old + new_size;
  return result;
}

lua_State* gLuaState = nullptr;

// An error no protected call catches (LuaJIT raises a memory error inside compiled code that way) ends the game
// through the crash path like any script error, instead of LuaJIT's own exit.
int ScriptPanic(lua_State* L) {
  CheckFailed(__FILE__, __LINE__, "Lua error outside a protected call", {PopScriptError(L)});
  return 0;
}
std::string gSavedScriptState;
bool gScriptsHalted = false;
bool gExitRequested = false;
LuaHostSeams gSeams;

// Put before the save error on the error screen.
constexpr char kStateNotSaved[] = "The state could not be saved; a reload starts from the one saved before:\n";

// ---- Helpers --------------------------------------------------------------------------------------------------

void HaltScripts(const std::vector<std::string>& errors) {
  gScriptsHalted = true;
  gSeams.halt_on_error(errors);
}

// A script error outside the calls of a frame (the start-up scripts, the state pair, the profiler): its
// "file:line:" lines on stderr, then either the failed check `text` with the messages logged after it, or, when
// the scripts can halt, the messages logged and the scripts halted. Returns only in the second case.
void FailScript(const char* file, int line, const char* text, const std::vector<std::string>& errors) {
  for (const std::string& error : errors) PrintScriptErrorLocations(error);
  if (gSeams.halt_on_error == nullptr) CheckFailed(file, line, text, errors);
  for (const std::string& error : errors) LOGF("%s", error.c_str());
  HaltScripts(errors);
}

// Runs a chunk given as text; on failure returns false with the error on the stack.
bool RunString(lua_State* L, const std::string& chunk) {
  return luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

bool RunFile(lua_State* L, const std::string& path) {
  return luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

// "cygwin", argv[0], ..., argv[argc-1]; returns how many were pushed.
int PushScriptArguments(lua_State* L, int argc, char** argv) {
  luaL_checkstack(L, argc + 1, "too many command-line arguments");
  lua_pushstring(L, kPlatform);
  for (int i = 0; i < argc; ++i) lua_pushstring(L, argv[i]);
  return argc + 1;
}

void OpenLibraries(lua_State* L) {
  static const luaL_Reg kLibraries[] = {
      {"", luaopen_base},
      {LUA_LOADLIBNAME, luaopen_package},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_IOLIBNAME, luaopen_io},
      {LUA_OSLIBNAME, luaopen_os},
      {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math},
      {LUA_DBLIBNAME, luaopen_debug},
      {LUA_BITLIBNAME, luaopen_bit},
      {LUA_JITLIBNAME, luaopen_jit},
  };
  for (const luaL_Reg& library : kLibraries) {
    lua_pushcfunction(L, library.func);
    lua_pushstring(L, library.name);
    lua_call(L, 1, 0);
  }
}

// Each of these returns false when a failure halted the scripts.
bool RunWrapScript(lua_State* L) {
  const std::string engine_wrap = gSeams.engine_wrap_script ? gSeams.engine_wrap_script() : "";
  if (!engine_wrap.empty()) {
    if (RunFile(L, engine_wrap)) return true;
    FailScript(__FILE__, __LINE__, "0", {PopScriptError(L)});
    return false;
  }
  std::vector<std::string> errors;
  for (const char* directory : kWrapDirectories) {
    if (RunFile(L, std::string(directory) + kWrapScript)) return true;
    errors.push_back(PopScriptError(L));
  }
  // Every attempt is logged: a broken data/ copy should not hide behind a missing zerbo/ one.
  FailScript(__FILE__, __LINE__, "0", errors);
  return false;
}

bool RunStageScript(lua_State* L, int argc, char** argv) {
  std::vector<std::string> errors;
  bool loaded = false;
  for (const char* directory : kStageDirectories) {
    std::string chunk = std::string("file_temp, file_err = loadfile(\"") + directory + kStageScript +
                        "\"); assert(file_temp, file_err)";
    if (RunString(L, chunk)) {
      loaded = true;
      break;
    }
    errors.push_back(PopScriptError(L));
  }
  if (!loaded) {
    FailScript(__FILE__, __LINE__, "0", errors);
    return false;
  }

  PushScriptCall(L, "file_temp");
  int nargs = PushScriptArguments(L, argc, argv);
  if (!FinishScriptCall(L, nargs, 0) || !RunString(L, "file_temp, file_err = nil, nil")) {
    FailScript(__FILE__, __LINE__, "0", {PopScriptError(L)});
    return false;
  }
  return true;
}

bool CallWrapInit(lua_State* L, int argc, char** argv) {
  lua_getglobal(L, "wrap_init");
  int nargs = PushScriptArguments(L, argc, argv);
  int error = lua_pcall(L, nargs, 0, 0);
  if (error) {
    const std::string message = PopScriptError(L);
    PrintScriptErrorLocations(message);
    LOGF("%s", message.c_str());
    if (gSeams.halt_on_error) {
      HaltScripts({message});
      return false;
    }
  }
  ASSERT(!error);
  return true;
}

// Asks "fuckshit" for the state string and keeps it; false with the error when the call failed.
bool TrySaveScriptState(lua_State* L, std::string* error) {
  PushScriptCall(L, "fuckshit");
  if (!FinishScriptCall(L, 0, 1)) {
    *error = PopScriptError(L);
    return false;
  }
  // Numbers convert; nil or anything else keeps the previous state.
  if (lua_isstring(L, -1)) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    gSavedScriptState.assign(text, length);
  }
  lua_pop(L, 1);
  return true;
}

// One traceback line without its leading "\n\t": source, line and function description.
void PushFrameDescription(lua_State* L, lua_Debug& ar) {
  lua_getinfo(L, "Snl", &ar);
  lua_pushfstring(L, "%s:", ar.short_src);
  if (ar.currentline > 0) lua_pushfstring(L, "%d:", ar.currentline);
  if (*ar.namewhat != '\0')
    lua_pushfstring(L, " in function '%s'", ar.name);
  else if (*ar.what == 'm')
    lua_pushliteral(L, " in main chunk");
  else if (*ar.what == 'C' || *ar.what == 't')
    lua_pushliteral(L, " ?");
  else
    lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
}

// " in frame (name)" when the frame's first local is a table with a string __name.
void PushFrameAnnotation(lua_State* L, lua_Debug& ar) {
  if (lua_getlocal(L, &ar, 1) == nullptr) return;
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "__name");
    if (lua_type(L, -1) == LUA_TSTRING) {
      lua_pushliteral(L, " in frame (");
      lua_insert(L, -2);
      lua_pushliteral(L, ")");
      lua_concat(L, 3);
      lua_remove(L, -2);  // the local
      return;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace

// ---- Lua host -------------------------------------------------------------------------------------------------

LuaHostSeams& GetLuaHostSeams() { return gSeams; }

lua_State* GetLuaState() { return gLuaState; }

const std::string& GetSavedScriptState() { return gSavedScriptState; }

void InitLua(int argc, char** argv) {
  lua_State* L = luaL_newstate();
  ASSERT(L != nullptr);
  gLuaState = L;
  gAllocator = ScriptAllocator();
  gAllocator.base = lua_getallocf(L, &gAllocator.base_data);
  gAllocator.used = size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
  gAllocator.limit = size_t(std::max(gFlagScriptMemory, 1)) << 20;
  lua_setallocf(L, &LimitedAlloc, &gAllocator);
  lua_atpanic(L, &ScriptPanic);
  OpenLibraries(L);
  if (gSeams.register_gl) gSeams.register_gl(L);

  lua_register(L, "print", &EnginePrint);
  lua_getglobal(L, LUA_MATHLIBNAME);
  lua_pushcfunction(L, &ScriptRandom);
  lua_setfield(L, -2, "random");
  lua_pushcfunction(L, &ScriptRandomSeed);
  lua_setfield(L, -2, "randomseed");
  lua_pop(L, 1);

  RegisterCoreApi(L);
  if (gSeams.register_api) gSeams.register_api(L);

  // A failure that halts the scripts leaves the state half made, without the script layer, for the main loop
  // to close.
  if (!RunWrapScript(L) || !CallWrapInit(L, argc, argv) || !RunStageScript(L, argc, argv)) return;

  if (!gSavedScriptState.empty()) {
    PushScriptCall(L, "de_fuckshit");
    lua_pushlstring(L, gSavedScriptState.data(), gSavedScriptState.size());
    if (!FinishScriptCall(L, 1, 0)) {
      FailScript(__FILE__, __LINE__, "0", {PopScriptError(L)});
      return;
    }
  }

  if (gSeams.create_layer) gSeams.create_layer();
}

void CloseLua() {
  lua_State* L = gLuaState;
  if (L == nullptr) return;
  std::string profiler = Format(
      "if pepperfish_profiler then pepperfish_profiler:stop()  local outfile = io.open(\"profile_%d.txt\", \"w\") "
      "pepperfish_profiler:report(outfile) outfile:close() end",
      int(time(nullptr)));
  if (!RunString(L, profiler)) FailScript(__FILE__, __LINE__, "RunString(L, profiler)", {PopScriptError(L)});

  LOGF("lua closing");
  // LuaJIT frees its own arena at close only when its own allocator is the state's: with the counting wrapper
  // still in place every closed state (each F12 reload) would leave its arena behind.
  if (gAllocator.base) lua_setallocf(L, gAllocator.base, gAllocator.base_data);
  lua_close(L);
  LOGF("lua closed");
  gLuaState = nullptr;
  if (gSeams.release_closed_state) gSeams.release_closed_state();
  if (gSeams.destroy_layer) gSeams.destroy_layer();
}

void SaveScriptState() {
  lua_State* L = gLuaState;
  // Halted scripts saved what they could at their error; their state is not to be asked again.
  if (L == nullptr || gScriptsHalted) return;
  std::string error;
  if (!TrySaveScriptState(L, &error)) FailScript(__FILE__, __LINE__, "0", {error});
}

bool AreScriptsHalted() { return gScriptsHalted; }

void ResumeScripts() { gScriptsHalted = false; }

// ---- Calling scripts ------------------------------------------------------------------------------------------

void PushScriptCall(lua_State* L, const char* function) {
  lua_getglobal(L, "generic_wrap");
  lua_getglobal(L, function);
}

bool FinishScriptCall(lua_State* L, int nargs, int nresults) { return lua_pcall(L, nargs + 1, nresults, 0) == 0; }

std::string PopScriptError(lua_State* L) {
  std::string message;
  size_t length = 0;
  if (const char* text = lua_tolstring(L, -1, &length))
    message.assign(text, length);
  else
    message = Format("(error object is a %s value)", luaL_typename(L, -1));
  lua_pop(L, 1);
  if (gAllocator.hit && message.starts_with("not enough memory"))
    message += Format(" (the scripts reached their limit of %d MB, --script-memory)", gFlagScriptMemory);
  return message;
}

void FailScriptCall(lua_State* L, bool log_crash_line) {
  const std::string error = PopScriptError(L);
  PrintScriptErrorLocations(error);
  if (gSeams.halt_on_error == nullptr) {
    if (log_crash_line) LOGF("Crash\n");
    LOGF("%s", error.c_str());
    SaveScriptState();
    CHECK_FAILED();
  }
  LOGF("%s", error.c_str());
  std::vector<std::string> errors = {error};
  // A reload starts from the state as it was at the error; a save that fails too leaves the one before.
  std::string save_error;
  if (!gScriptsHalted && !TrySaveScriptState(L, &save_error)) {
    PrintScriptErrorLocations(save_error);
    LOGF("%s", save_error.c_str());
    errors.push_back(kStateNotSaved + save_error);
  }
  HaltScripts(errors);
}

void CallScriptLoop(int elapsed_ms) {
  lua_State* L = gLuaState;
  if (L == nullptr || gScriptsHalted) return;
  PushScriptCall(L, "UI_Loop");
  lua_pushinteger(L, elapsed_ms);
  if (!FinishScriptCall(L, 1, 0)) FailScriptCall(L, true);
}

void CallScriptGcStep() {
  lua_State* L = gLuaState;
  if (L == nullptr || gScriptsHalted) return;
  PushScriptCall(L, "gcstep");
  if (!FinishScriptCall(L, 0, 0)) FailScriptCall(L, true);
}

bool CallScriptRender() {
  lua_State* L = gLuaState;
  if (L == nullptr || gScriptsHalted) return false;
  PushScriptCall(L, "render");
  if (!FinishScriptCall(L, 0, 1)) {
    FailScriptCall(L, false);
    return false;
  }
  // Only the boolean true: a truthy number or string draws nothing.
  bool checkerboard = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1);
  lua_pop(L, 1);
  return checkerboard;
}

// ---- Script-facing functions ----------------------------------------------------------------------------------

int EnginePrint(lua_State* L) {
  int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  lua_pushliteral(L, "");  // the joined text so far
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, n + 1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (lua_tostring(L, -1) == nullptr) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) {
      lua_pushliteral(L, "\t");
      lua_insert(L, -2);
      lua_concat(L, 3);
    } else {
      lua_concat(L, 2);
    }
  }
  LOGF("%s", lua_tostring(L, -1));
  return 0;
}

bind::Pushed DebugStackAnnotated(lua_State* L) {
  int base = lua_gettop(L);
  lua_pushliteral(L, "stack traceback:");
  bool first_part = true;
  int level = 1;
  lua_Debug ar;
  while (lua_getstack(L, level++, &ar)) {
    if (level > kTracebackFirstLevels && first_part) {
      if (!lua_getstack(L, level + kTracebackLastLevels, &ar)) {
        level--;  // few enough levels left to show them all
      } else {
        lua_pushliteral(L, "\n\t...");
        while (lua_getstack(L, level + kTracebackLastLevels, &ar)) level++;
      }
      first_part = false;
      continue;
    }
    lua_pushliteral(L, "\n\t");
    PushFrameDescription(L, ar);
    PushFrameAnnotation(L, ar);
    lua_concat(L, lua_gettop(L) - base);
  }
  lua_concat(L, lua_gettop(L) - base);
  return {1};
}

bind::Pushed GetStackEntry(lua_State* L, int level) {
  int base = lua_gettop(L);
  lua_pushliteral(L, "");
  lua_Debug ar;
  CHECK(lua_getstack(L, level, &ar));
  PushFrameDescription(L, ar);
  lua_concat(L, lua_gettop(L) - base);
  return {1};
}

void TriggerExit() { gExitRequested = true; }

bool IsExitRequested() { return gExitRequested; }

void RegisterCoreApi(lua_State* L) {
  bind::Def<&DebugStackAnnotated>(L, "debugstack_annotated");
  bind::Def<&GetStackEntry>(L, "get_stack_entry");
  bind::Def<&TriggerExit>(L, "TriggerExit");
  bind::Class<GlTexture>(L, "GlTexture").Constructor<>().Method<&GlTexture::get>("get");
  bind::Class<GlRenderbuffer>(L, "GlRenderbuffer").Constructor<>().Method<&GlRenderbuffer::get>("get");
  bind::Class<GlFramebuffer>(L, "GlFramebuffer").Constructor<>().Method<&GlFramebuffer::get>("get");
  bind::Class<GlProgram>(L, "GlProgram").Constructor<>().Method<&GlProgram::get>("get");
  bind::Class<GlShader>(L, "GlShader").Constructor<const std::string&>().Method<&GlShader::get>("get");
  bind::Class<GlListID>(L, "GlListID").Constructor<>().Method<&GlListID::get>("get");
}
