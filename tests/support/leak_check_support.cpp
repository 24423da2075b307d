// Linked into every window test program, and into the game executable, the gallery and the test helpers in the
// sanitizer build (zerbo_leak_check_support in the top-level CMakeLists.txt): what lets the exit leak check see
// what our code leaks, and nothing more.
//
// - Libraries stay loaded (dlclose does nothing). The GL driver, GLVND's vendor library and SDL's back ends are
//   unloaded when the last window or display goes; the blocks they keep for the life of the process would then
//   reach the exit leak check from an "<unknown module>", depending on timing.
// - Every GL context made through SDL has a witness: a heap block that nothing the leak checker scans points
//   to, freed when the context is deleted. A context never deleted is reported with the stack that made it;
//   without it none would be, since GLX keeps every context it made reachable. (The library witnesses the GL
//   objects in a context the same way, see Vell/source/OpenGlStats.cpp.)
// - Two libraries keep blocks for good inside one call of ours each; the leak checker is told not to count what
//   this thread allocates during that call (__lsan_disable), so no suppression has to name a whole library (the
//   GL driver and libdbus are stripped and built without frame pointers, so their stacks name nothing else):
//   - SDL's video and joystick start-ups open a D-Bus connection, and libdbus keeps a 1 kB buffer from its
//     set-up that even dbus_shutdown does not free;
//   - Mesa 22.3's software driver allocates the buffers of its hardware selection path at a context's first
//     draw in selection or feedback mode, one block more at its first switch from selection to feedback, and
//     another pair (1 MB) at the first display list called in feedback mode, and does not free them with the
//     context: each new context makes those draws here, and is then put back in its initial state.
#include <SDL.h>
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

extern "C" int dlclose(void*) { return 0; }

namespace {

// The real function of a shared library that this file stands in front of.
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Not counted by the leak checker: what this thread allocates while one lives.
struct NotCounted {
  NotCounted() { __lsan_disable(); }
  ~NotCounted() { __lsan_enable(); }
};

struct ContextWitness {
  SDL_GLContext context;
};
// By context, each witness's address inverted: not a pointer the leak checker follows.
std::map<SDL_GLContext, uintptr_t>& ContextWitnesses() {
  static auto* witnesses = new std::map<SDL_GLContext, uintptr_t>;  // outlives every static destructor
  return *witnesses;
}

// Like the library's witnesses of GL objects: on unless ZERBO_GL_WITNESSES=0.
bool gContextWitnessesOn = [] {
  const char* value = getenv("ZERBO_GL_WITNESSES");
  return !(value && std::string(value) == "0");
}();

[[gnu::noinline]] void WitnessContext(SDL_GLContext context) {
  if (gContextWitnessesOn) ContextWitnesses()[context] = ~reinterpret_cast<uintptr_t>(new ContextWitness{context});
}

// Makes the driver's first draws in feedback and selection mode and its first switch from one to the other,
// uncounted, and restores the context's initial state: no feedback or selection buffer, render mode. The GL
// functions come straight from the driver, so the library's counts of GL calls do not see them.
void PrimeSelectionPath() {
  auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
  auto feedback_buffer = reinterpret_cast<void (*)(int, unsigned, float*)>(get("glFeedbackBuffer"));
  auto select_buffer = reinterpret_cast<void (*)(int, unsigned*)>(get("glSelectBuffer"));
  auto render_mode = reinterpret_cast<int (*)(unsigned)>(get("glRenderMode"));
  auto begin = reinterpret_cast<void (*)(unsigned)>(get("glBegin"));
  auto vertex = reinterpret_cast<void (*)(float, float)>(get("glVertex2f"));
  auto end = reinterpret_cast<void (*)()>(get("glEnd"));
  auto get_error = reinterpret_cast<unsigned (*)()>(get("glGetError"));
  auto gen_lists = reinterpret_cast<unsigned (*)(int)>(get("glGenLists"));
  auto new_list = reinterpret_cast<void (*)(unsigned, unsigned)>(get("glNewList"));
  auto end_list = reinterpret_cast<void (*)()>(get("glEndList"));
  auto call_list = reinterpret_cast<void (*)(unsigned)>(get("glCallList"));
  auto delete_lists = reinterpret_cast<void (*)(unsigned, int)>(get("glDeleteLists"));
  if (!feedback_buffer || !select_buffer || !render_mode || !begin || !vertex || !end || !get_error ||
      !gen_lists || !new_list || !end_list || !call_list || !delete_lists)
    return;
  constexpr unsigned kPoints = 0x0000, k2d = 0x0600, kRender = 0x1C00, kFeedback = 0x1C01, kSelect = 0x1C02;
  constexpr unsigned kCompile = 0x1300;
  static float feedback[8];
  static unsigned selection[8];
  auto draw_in = [&](unsigned mode) {
    render_mode(mode);
    begin(kPoints);
    vertex(0, 0);
    end();
    render_mode(kRender);
  };
  NotCounted not_counted;
  feedback_buffer(8, k2d, feedback);
  select_buffer(8, selection);
  draw_in(kFeedback);  // the selection path's buffers (496 bytes, and 512 kB they point to)
  draw_in(kSelect);
  draw_in(kFeedback);  // 104 more at the first switch from selection to feedback
  // A display list called in feedback mode: its vertices come from a buffer, whose draws take another path
  const unsigned list = gen_lists(1);
  new_list(list, kCompile);
  begin(kPoints);
  vertex(0, 0);
  end();
  end_list();
  render_mode(kFeedback);
  call_list(list);
  render_mode(kRender);
  delete_lists(list, 1);
  feedback_buffer(0, k2d, nullptr);
  select_buffer(0, nullptr);
  for (int i = 0; i < 8 && get_error() != 0; ++i) {
  }
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags) {
  static auto next = Next<int (*)(Uint32)>("SDL_InitSubSystem");
  if (!(flags & (SDL_INIT_VIDEO | SDL_INIT_JOYSTICK))) return next(flags);
  NotCounted not_counted;  // libdbus's buffer, see above
  return next(flags);
}

extern "C" SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
  static auto next = Next<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext");
  SDL_GLContext context = next(window);  // made current
  if (context) {
    PrimeSelectionPath();
    WitnessContext(context);
  }
  return context;
}

extern "C" void SDL_GL_DeleteContext(SDL_GLContext context) {
  static auto next = Next<void (*)(SDL_GLContext)>("SDL_GL_DeleteContext");
  auto it = ContextWitnesses().find(context);
  if (it != ContextWitnesses().end()) {
    delete reinterpret_cast<ContextWitness*>(~it->second);
    ContextWitnesses().erase(it);
  }
  next(context);
}

// A process about to die holding its contexts on purpose (a death test's child) drops their witnesses, and makes
// no more (tests/support/GlWitnesses.h).
extern "C" void ZerboDropContextWitnesses() {
  for (const auto& [context, witness] : ContextWitnesses()) delete reinterpret_cast<ContextWitness*>(~witness);
  ContextWitnesses().clear();
  gContextWitnessesOn = false;
}

// A program may add suppressions for what only it meets by defining this (with a comment saying why).
extern "C" __attribute__((weak)) const char* ZerboProgramLeakSuppressions();

// The lines of tests/lsan.supp, for runs without LSAN_OPTIONS (see there), then the program's own.
extern "C" const char* __lsan_default_suppressions() {
  static const std::string lines = ZerboProgramLeakSuppressions ? ZerboProgramLeakSuppressions() : "";
  return lines.c_str();
}
