// core: the engine host's Lua side. The Lua state and its start-up scripts, the calling convention for every
// engine-to-script call, the script state kept across a reload, the script-facing functions that need no
// window (stack tracebacks, the math.random replacements, TriggerExit) and the GL holder classes with their
// deletion queues.
//
// Modules built apart from the Lua host plug into InitLua/CloseLua through `LuaHostSeams`: the gl table, the
// script functions and classes bound to the window, sound and frames, and the script layer frame.
#pragma once

#include <cstdint>
#include <lua.hpp>
#include <string>
#include <vector>

#include "Vell/VellFrameBase.h"
#include "bind.h"

class TableauFrame;

// ---- Engine entry ---------------------------------------------------------------------------------------------

// The whole life of the program: start-up, the frame loop until the window is gone, shut-down; returns the
// exit code. Every failure once the engine started ends the process through the engine's crash path; --game
// and --new are handled before that, and their mistakes only print one line (exit code 1).
int EngineMain(const std::string& title, const std::string& font_file, int width, int height, int argc,
                char** argv);
// EngineMain in its three stages, for tools that drive the loop themselves (the frame-rate benchmark).
void EngineStartUp(const std::string& title, const std::string& font_file, int width, int height, int argc,
                   char** argv);
// One frame; false once the window is gone.
bool RunEngineFrame();
void EngineShutDown();

// What InitLua registers through its seams in a running engine: the gl table (GL 1.1, then shaders and
// framebuffers), and the script interface beyond the core module's own functions and classes. Tests that check
// documentation against the registered names use these too.
void RegisterGlTable(lua_State* L);
void RegisterEngineApi(lua_State* L);

// The size handed to EngineMain; not updated when the window changes size.
int GetScreenWidth();
int GetScreenHeight();
// The root of the engine's frames (the performance bar and the script layer); null outside a run.
TableauFrame* GetRootTableau();

// The script layer frame: adds itself to the root tableau and draws by calling the scripts' render.
class Layer : public VellFrame {
 public:
  Layer();
  ~Layer() override;
  std::string GetType() const override { return "Layer"; }
  void Render() const override;

 private:
  ListId child_id_ = 0;
};

// ---- Lua host -------------------------------------------------------------------------------------------------

struct LuaHostSeams {
  // InitLua step 3: the gl table (RegisterGl, then RegisterGlExt).
  void (*register_gl)(lua_State* L) = nullptr;
  // InitLua step 6, after the functions and classes of this module: the rest of the script interface.
  void (*register_api)(lua_State* L) = nullptr;
  // InitLua step 11: a new Layer adds itself to the root tableau. CloseLua step 5: it is deleted.
  void (*create_layer)() = nullptr;
  void (*destroy_layer)() = nullptr;
  // CloseLua, once the state is closed: frees what only that state could reach (textures loaded by name,
  // looping sounds).
  void (*release_closed_state)() = nullptr;
  // InitLua step 7: the engine's own wrap.lua, run instead when it names one (the game has none of its own).
  std::string (*engine_wrap_script)() = nullptr;
  // Set: a script error halts the scripts instead of taking the crash path, and comes here once logged (each
  // error as the scripts raised it; while watching, the error screen shows them).
  void (*halt_on_error)(const std::vector<std::string>& errors) = nullptr;
};
LuaHostSeams& GetLuaHostSeams();

// The one Lua state; null while closed.
lua_State* GetLuaState();

// Creates the state, registers the script interface, runs "wrap.lua", wrap_init and "stage.lua", and hands a
// kept script state to "de_fuckshit". Every failure stops the engine, or halts the scripts (see below).
void InitLua(int argc, char** argv);
// Runs the profiler snippet and closes the state, collecting every script object.
void CloseLua();
// Asks the scripts ("fuckshit") for their state string and keeps it across CloseLua/InitLua.
void SaveScriptState();
const std::string& GetSavedScriptState();

// Halted scripts: a script error that halt_on_error took. No script is called from then on (a half-made or
// half-run state is not to be trusted), the saved state stays as it was just before the error, and the main loop
// closes the state at the end of the frame. A reload resumes them.
bool AreScriptsHalted();
void ResumeScripts();

// ---- Calling scripts: generic_wrap(function, arguments...) ----------------------------------------------------

// Pushes generic_wrap and the global `function`; the caller pushes the arguments next.
void PushScriptCall(lua_State* L, const char* function);
// Protected call with the arguments pushed since PushScriptCall, no message handler. On failure returns false
// and leaves the error value on top of the stack.
bool FinishScriptCall(lua_State* L, int nargs, int nresults);
// The error value on top of the stack as text (a non-string value is described); pops it.
std::string PopScriptError(lua_State* L);
// The shared failure path of script calls made by the engine: prints the error's "file:line:" lines on stderr,
// logs "Crash\n" (when asked) and the message, saves the script state and stops through the fatal path with the
// text "0". When the scripts can halt it logs the message, saves the state and returns with them halted.
void FailScriptCall(lua_State* L, bool log_crash_line);

// The main loop's calls: UI_Loop(elapsed milliseconds) and gcstep(); a script error stops the engine. Halted
// scripts are not called.
void CallScriptLoop(int elapsed_ms);
void CallScriptGcStep();

// The script layer's render step without the frame: calls render through generic_wrap and, when it returns
// the boolean true, draws the alignment checkerboard for a screen of the given size. A script error stops the
// engine after saving the script state.
void RenderScriptLayer(int screen_width, int screen_height);
// Only the script call of the render step: whether render asked for the checkerboard.
bool CallScriptRender();

// ---- Script-facing functions --------------------------------------------------------------------------------

// The engine's print: tostring of each argument, joined by tabs, logged as one line.
int EnginePrint(lua_State* L);
// debugstack_annotated(): the caller's traceback, frames annotated with their first local's __name.
bind::Pushed DebugStackAnnotated(lua_State* L);
// get_stack_entry(level): one traceback line; a level with no frame is fatal.
bind::Pushed GetStackEntry(lua_State* L, int level);

// TriggerExit(): the main loop destroys the window at the end of the frame. Never cleared.
void TriggerExit();
bool IsExitRequested();

// math.random and math.randomseed (lagged Fibonacci generator seeded through minstd_rand0).
int ScriptRandom(lua_State* L);
int ScriptRandomSeed(lua_State* L);
void SeedScriptRandom(uint32_t seed);
// The seed the generator started the process with.
uint32_t GetScriptRandomStartSeed();

// Registers this module's global functions and classes.
void RegisterCoreApi(lua_State* L);

// ---- GL holders and deferred deletion -------------------------------------------------------------------------

// Script-owned GL objects. The destructor only queues the name; the main loop deletes queued names once per
// frame (FlushDeletionQueues), after every script call of the frame.
class GlTexture {
 public:
  GlTexture();
  ~GlTexture();
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;
  int get() const { return int(name_); }

 private:
  unsigned name_ = 0;
};

class GlRenderbuffer {
 public:
  GlRenderbuffer();
  ~GlRenderbuffer();
  GlRenderbuffer(const GlRenderbuffer&) = delete;
  GlRenderbuffer& operator=(const GlRenderbuffer&) = delete;
  int get() const { return int(name_); }

 private:
  unsigned name_ = 0;
};

class GlFramebuffer {
 public:
  GlFramebuffer();
  ~GlFramebuffer();
  GlFramebuffer(const GlFramebuffer&) = delete;
  GlFramebuffer& operator=(const GlFramebuffer&) = delete;
  int get() const { return int(name_); }

 private:
  unsigned name_ = 0;
};

class GlProgram {
 public:
  GlProgram();
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  int get() const { return int(name_); }

 private:
  unsigned name_ = 0;
};

class GlShader {
 public:
  // "VERTEX_SHADER" or "FRAGMENT_SHADER"; anything else throws std::invalid_argument (a Lua error).
  explicit GlShader(const std::string& type);
  ~GlShader();
  GlShader(const GlShader&) = delete;
  GlShader& operator=(const GlShader&) = delete;
  int get() const { return int(name_); }

 private:
  unsigned name_ = 0;
};

class GlListID {
 public:
  GlListID();
  ~GlListID();
  GlListID(const GlListID&) = delete;
  GlListID& operator=(const GlListID&) = delete;
  int get() const { return int(name_); }

 private:
  unsigned name_ = 0;
};

// Names waiting for deletion, one queue per kind, in flush order.
struct DeletionQueues {
  std::vector<unsigned> lists;
  std::vector<unsigned> shaders;
  std::vector<unsigned> programs;
  std::vector<unsigned> framebuffers;
  std::vector<unsigned> renderbuffers;
  std::vector<unsigned> textures;
};
DeletionQueues& GetDeletionQueues();
// Deletes every queued name, queue by queue, oldest first, then empties the queues. Needs the GL context.
void FlushDeletionQueues();
