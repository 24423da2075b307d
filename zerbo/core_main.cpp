// core_main: the engine entry. Starts the library and the window, loads the main font, builds the root of the
// frame tree with the performance bar, starts Lua with the script layer frame, runs the frame loop until the
// window is gone and shuts everything down in order.
#include <epoxy/gl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "LuaGL_common.h"
#include "LuaGL_ext.h"
#include "Vell/Base.h"
#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/Sound.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameBase.h"
#include "Vell/VellWindow.h"
#include "args.h"
#include "bind.h"
#include "core.h"
#include "core_api.h"
#include "core_keys.h"
#include "core_sound.h"
#include "core_widgets.h"
#include "debug.h"
#include "error_screen.h"
#include "game_folder.h"
#include "os.h"
#include "perfbar.h"
#include "replay.h"
#include "version.h"
#include "watch.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

constexpr const char kDataDirectory[] = "data/";
constexpr int kMinWindowSize = 128;
// Above every other child of the root tableau; the error screen above all but the performance bar.
constexpr int kPerfbarDepth = 100000;
constexpr int kErrorScreenDepth = 90000;
const Key kReloadKey = kKeyF12;
// Leaves the error screen and the game.
const Key kQuitKey = kKeyEscape;
// While the scripts are halted nothing moves: the error screen needs no more frames than this a second.
constexpr int kHaltedFrameMs = 16;

// ---- Flags ----------------------------------------------------------------------------------------------------

bool gFlagHeadless = false;
bool gFlagAudioDebug = false;
int gFlagDepthBits = 16;
int gFlagHeadlessSetBy = 0;
int gFlagAudioDebugSetBy = 0;
int gFlagDepthBitsSetBy = 0;
[[maybe_unused]] const bool kFlagsDeclared =
    (AddBoolFlag("headless", &gFlagHeadless, &gFlagHeadlessSetBy, false,
                 "Run without a display: draw off screen (EGL); input comes only from scripts or a replay"),
     AddBoolFlag("audio-debug", &gFlagAudioDebug, &gFlagAudioDebugSetBy, false,
                 "Show the audio libraries' own messages while the sound device opens"),
     AddIntFlag("depth-bits", &gFlagDepthBits, &gFlagDepthBitsSetBy, 16,
                "Depth buffer bits of the window (0 to 32); 0 gives none, which a game that draws only 2-D can "
                "use: software GL fills rectangles much faster without one"),
     true);

// ---- State ----------------------------------------------------------------------------------------------------

int gScreenWidth = 0;
int gScreenHeight = 0;
TableauFrame* gRootTableau = nullptr;
Layer* gLayer = nullptr;
// The main font: the default frame style draws with it for the whole run.
Font* gMainFont = nullptr;
// Where script errors show while watching; null otherwise. Owned by the root tableau.
ErrorScreen* gErrorScreen = nullptr;

// The running engine's loop state, between EngineStartUp and EngineShutDown.
struct EngineRun {
  int argc = 0;
  char** argv = nullptr;
  KeyList* key_list = nullptr;
  int last_time = 0;
  bool reload_key_was_down = false;
};
EngineRun gRun;

// ---- Helpers --------------------------------------------------------------------------------------------------

// Nothing of a closed Lua state can reach its textures or its looping sounds any more.
void ReleaseClosedState() {
  ReleaseScriptTextures();
  StopScriptLoops();
  ReleaseScriptWidgets();
}

void CreateLayer() { gLayer = new Layer; }

void DestroyLayer() {
  delete gLayer;
  gLayer = nullptr;
}

Font* LoadMainFont(const std::string& font_file) {
  Font* font = Font::Load(InputStream(font_file));
  if (font == nullptr) font = Font::Load(InputStream(kDataDirectory + font_file));
  // A game without a main font of its own draws with the engine's.
  const std::string engine_font = GetEngineFont(font_file);
  if (font == nullptr && !engine_font.empty()) font = Font::Load(InputStream(engine_font));
  return font;
}

std::string GetWorkingDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool IsReloadKeyDown() {
  const KeyState* state = GetInput()->GetKeyState(kReloadKey);
  return state != nullptr && state->is_down_this_frame;
}

bool WasQuitKeyPressed() {
  const KeyState* state = GetInput()->GetKeyState(kQuitKey);
  return state != nullptr && state->was_newly_pressed;
}

void ShowScriptErrors(const std::vector<std::string>& errors) {
  gErrorScreen->ShowErrors(errors);
  LOGF("scripts halted: %s\n", kErrorScreenHint);
}

// F12 or a saved script. The state goes through the scripts' save into the new state; halted scripts saved it at
// their error.
void ReloadScripts() {
  if (AreScriptsHalted()) {
    CloseLua();
    ResumeScripts();
    gErrorScreen->Clear();
  } else {
    // A save (or the profiler's report at the close) that fails shows first; the next save retries.
    SaveScriptState();
    if (AreScriptsHalted()) return;
    CloseLua();
    if (AreScriptsHalted()) return;
  }
  InitLua(gRun.argc, gRun.argv);
}

// Names queued after the window closed belonged to its context, which went with it: nothing to delete.
void FlushOrDropDeletionQueues() {
  if (GetWindow()->IsCreated())
    FlushDeletionQueues();
  else
    GetDeletionQueues() = DeletionQueues();
}

}  // namespace

// ---- Script interface -----------------------------------------------------------------------------------------

void RegisterGlTable(lua_State* L) {
  RegisterGl(L);
  RegisterGlExt(L);
}

void RegisterEngineApi(lua_State* L) {
  bind::Def<&GetScreenHeight>(L, "GetScreenY");
  bind::Def<&GetScreenWidth>(L, "GetScreenX");
  RegisterPerfbarApi(L);
  RegisterScriptApi(L);
  RegisterKeyApi(L);
  RegisterSoundApi(L);
  RegisterRecordedClocks(L);
  RegisterWidgetApi(L);
}

// ---- Screen size ----------------------------------------------------------------------------------------------

int GetScreenWidth() { return gScreenWidth; }
int GetScreenHeight() { return gScreenHeight; }
TableauFrame* GetRootTableau() { return gRootTableau; }

// ---- Script layer frame ---------------------------------------------------------------------------------------

Layer::Layer() {
  CHECK(gRootTableau != nullptr);
  child_id_ = gRootTableau->AddChild(this, 0.5f, 0.5f, 0.5f, 0.5f, 0);
}

Layer::~Layer() {
  if (GetParent() != nullptr) gRootTableau->RemoveChildNoDelete(child_id_);
}

void Layer::Render() const {
  PerfScope scope(0.5f, 0, 0);
  RenderScriptLayer(gScreenWidth, gScreenHeight);
}

// ---- Engine entry ---------------------------------------------------------------------------------------------

void EngineStartUp(const std::string& title, const std::string& font_file, int width, int height, int argc,
                   char** argv) {
  gScreenWidth = width;
  gScreenHeight = height;
  InstallEngineLogging();
  InstallCloseSignalHandlers();
  // The sound device opens with the system object, before the flags are parsed; its one flag is read ahead.
  SetFlagSettingsFile(GetSettingsFile());
  PreviewFlags(argc, argv);
  SetSoundLibraryMessages(gFlagAudioDebug);
  System::Init();
  RunEngineInitters(&argc, &argv);
  OsSetHeadless(gFlagHeadless);
  // A replay hands the scripts the recorded arguments; a bad recording ends the run here.
  StartReplaySession(&argc, &argv, width, height);

  VellWindow* window = GetWindow();
  window->SetTitle(GetTitleSetting(title));
  WindowSettings settings;
  settings.stencil_bits = 0;
  settings.depth_bits = gFlagDepthBits;  // the platform layer keeps it within 0 to 32
  settings.is_resizable = false;
  settings.min_width = kMinWindowSize;
  settings.min_height = kMinWindowSize;
  settings.min_aspect_ratio = float(width) / float(height);
  settings.min_inverse_aspect_ratio = float(height) / float(width);
  if (!window->Create(width, height, false, settings))
    CheckFailed(__FILE__, __LINE__, "window()->Create(width, height, false, gws)");
  window->SetVSync(true);
  AttachReplaySession(window);
  LOGF("path: %s\n", GetWorkingDirectory().c_str());
  // Which renderer draws: pictures differ between renderers (the golden-picture script reads this line).
  auto gl_text = [](GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "unknown";
  };
  LOGF("gl: renderer %s; %s", gl_text(GL_RENDERER), gl_text(GL_VERSION));
  LogEngineFiles(font_file);

  Font* font = LoadMainFont(font_file);
  CHECK(font);
  gMainFont = font;
  InitDefaultFrameStyle(font);

  gRootTableau = new TableauFrame;
  ListId perfbar = gRootTableau->AddChild(new Perfbar, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  gRootTableau->SetChildDepth(perfbar, kPerfbarDepth);
  window->AddFrame(new FocusFrame(gRootTableau), 0.5f, 0.5f, 0.5f, 0.5f, 0);

  // While watching, a script error halts the scripts on the error screen until a reload instead of ending the
  // game; a replay does as its recorded run did.
  StartScriptWatch(IsReplaying());
  LuaHostSeams& seams = GetLuaHostSeams();
  seams.halt_on_error = nullptr;
  if (SessionHaltsOnScriptErrors()) {
    gErrorScreen = new ErrorScreen(font);
    ListId screen = gRootTableau->AddChild(gErrorScreen, 0.5f, 0.5f, 0.5f, 0.5f, 0);
    gRootTableau->SetChildDepth(screen, kErrorScreenDepth);
    seams.halt_on_error = &ShowScriptErrors;
  }
  seams.register_gl = &RegisterGlTable;
  seams.register_api = &RegisterEngineApi;
  seams.create_layer = &CreateLayer;
  seams.destroy_layer = &DestroyLayer;
  seams.release_closed_state = &ReleaseClosedState;
  seams.engine_wrap_script = &GetEngineWrapScript;
  InitLua(argc, argv);

  gRun.argc = argc;
  gRun.argv = argv;
  gRun.key_list = new KeyList;
  gRun.last_time = GetSystem()->GetTime();
  gRun.reload_key_was_down = false;
  // A recording of a run that ended during start-up has nothing to play: the replay ends where that run did.
  if (IsReplayPlayedOut()) window->Destroy();
}

bool RunEngineFrame() {
  System* system = GetSystem();
  BeginReplayFrame();
  // Escape leaves the error screen only once it shows: an error that Escape itself raised shows first.
  const bool error_showing = AreScriptsHalted();
  system->Think();
  int now;
  {
    PerfScope scope(0, 0, 0.5f);
    now = system->GetTime();
    CallScriptLoop(ReplayLoopElapsed(now - gRun.last_time));
  }

  // A held key reloads once, on the frame it goes down. Halted scripts also retry on any watched file saved.
  const bool halted = AreScriptsHalted();
  bool reload_key_down = IsReloadKeyDown();
  const bool watch_reload = TakeWatchReload(PollScriptWatch(halted));
  const bool reload = (reload_key_down && !gRun.reload_key_was_down) || watch_reload;
  if (reload) ReloadScripts();
  gRun.reload_key_was_down = reload_key_down;

  {
    PerfScope scope(0, 0.5f, 0);
    CallScriptGcStep();
  }
  // Nothing of halted scripts runs any more: their state goes, with their objects.
  if (AreScriptsHalted() && GetLuaState() != nullptr) CloseLua();
  FlushOrDropDeletionQueues();
  // A reload freed a whole Lua state, its objects and (with the flush) their GL objects. malloc keeps freed pages
  // inside its heap, pinned by whatever was allocated above them meanwhile, so after many reloads the process
  // would look as if it grew; hand them back.
  if (reload) malloc_trim(0);
  if (const int signal_number = GetCloseSignal(); signal_number != 0 && GetWindow()->IsCreated()) {
    LOGF("SIG%s: closing\n", sigabbrev_np(signal_number));
    GetWindow()->Destroy();
  }
  if (IsExitRequested()) GetWindow()->Destroy();
  if (error_showing && AreScriptsHalted() && WasQuitKeyPressed() && GetWindow()->IsCreated()) {
    LOGF("scripts halted: quitting\n");
    GetWindow()->Destroy();
  }
  if (AreScriptsHalted()) OsSleep(kHaltedFrameMs);
  // A played-out recording or a frame limit ends the run as a script's TriggerExit would.
  if (EndReplayFrame()) GetWindow()->Destroy();
  gRun.last_time = now;
  return GetWindow()->IsCreated();
}

void EngineShutDown() {
  StopScriptWatch();
  delete gRun.key_list;
  gRun.key_list = nullptr;
  SaveScriptState();
  CloseLua();
  EndReplaySession();
  ShutDownScriptSound();
  System::ShutDown();
  // The window deleted the root tableau with its frames; nothing draws text any more.
  gRootTableau = nullptr;
  gErrorScreen = nullptr;
  delete gMainFont;
  gMainFont = nullptr;
  LOGF("exiting");
}

int EngineMain(const std::string& title, const std::string& font_file, int width, int height, int argc,
               char** argv) {
  if (PrintInfoRequested(argc, argv)) return 0;
  if (const int exit_code = PrepareGameFolder(argc, argv); exit_code >= 0) return exit_code;
  // The GL driver takes and frees buffers of megabytes every frame (a scene of 100,000 quads: some 20 MB). With
  // malloc's start-up thresholds (128 kB) each one is mapped and unmapped, or cut off the heap's top, and its
  // pages are faulted in anew each frame: up to a fifth of such a frame's time. These are the thresholds malloc
  // itself moves to once it has freed a large block; a reload still hands freed pages back (malloc_trim).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  EngineStartUp(title, font_file, width, height, argc, argv);
  while (GetWindow()->IsCreated() && RunEngineFrame()) {
  }
  EngineShutDown();
  return 0;
}
