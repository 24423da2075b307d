// OpenGlStats: counts the GL calls and draws of each frame and keeps track of the GL objects alive in the
// window's context, with the memory their texture levels take.
//
// libepoxy calls GL through one function pointer per entry point (epoxy_glBegin and so on), which starts at a
// stub that looks the function up on first use and then stores the real one. Each GL function this program
// calls gets a hook in its pointer: the hook counts the call, hands it to the real function and, for the calls
// that make, bind, fill or delete objects, updates the record of live names. GLU's own GL calls do not go
// through libepoxy; textures built with gluBuild2DMipmaps report their levels through NoteTextureLevels.
// Main thread only, like every GL call.
//
// In the sanitizer build every object made also has a witness: a small heap block allocated where the object
// was made, which the leak checker cannot reach (the tables hold it disguised). Deleting the object, or its owner
// handing it over (HandOverGlObject), frees it; one still there at exit is reported by the exit leak check with
// the stack that made its object. The driver frees a context's objects with the context, so the leak checker
// alone never sees an object that its owner forgot; and an owner may still give an object up after its context
// has gone (a script's holders are collected after the window closed), so the witnesses of a context that ends
// wait for that until exit. What scripts make through the `gl` table is theirs (ScriptGlObjects).
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Vell/OpenGl.h"

// Every GL function the library and the engine call, so every one is counted (a test checks the sources
// against this list).
#define VELL_GL_FUNCTIONS(X)                                                                                      \
  X(glAccum) X(glActiveTexture) X(glAlphaFunc) X(glAreTexturesResident) X(glArrayElement) X(glAttachShader)    \
  X(glBegin) X(glBindBuffer) X(glBindFramebuffer) X(glBindRenderbuffer) X(glBindTexture) X(glBitmap)          \
  X(glBlendEquation) X(glBlendFunc) X(glCallList)                                                             \
  X(glCallLists) X(glCheckFramebufferStatus) X(glClear) X(glClearAccum) X(glClearColor) X(glClearDepth)         \
  X(glClearIndex) X(glClearStencil) X(glClipPlane) X(glColor3d) X(glColor3dv) X(glColor3f)                      \
  X(glColor4d) X(glColor4dv) X(glColor4fv) X(glColorMask) X(glColorMaterial) X(glColorPointer)                  \
  X(glCompileShader) X(glCopyPixels) X(glCopyTexImage1D) X(glCopyTexImage2D) X(glCopyTexSubImage1D)             \
  X(glCopyTexSubImage2D) X(glCreateProgram) X(glCreateShader) X(glCullFace) X(glDeleteFramebuffers)             \
  X(glDeleteLists) X(glDeleteProgram) X(glDeleteRenderbuffers) X(glDeleteShader) X(glDeleteTextures)            \
  X(glDepthFunc) X(glDepthMask) X(glDepthRange) X(glDisable) X(glDisableClientState) X(glDrawArrays)            \
  X(glDrawBuffer) X(glDrawElements) X(glDrawPixels) X(glEdgeFlag) X(glEdgeFlagPointer) X(glEdgeFlagv)           \
  X(glEnable) X(glEnableClientState) X(glEnd) X(glEndList) X(glEvalCoord1d) X(glEvalCoord1dv)                   \
  X(glEvalCoord2d) X(glEvalCoord2dv) X(glEvalMesh1) X(glEvalMesh2) X(glEvalPoint1) X(glEvalPoint2)              \
  X(glFeedbackBuffer) X(glFinish) X(glFlush) X(glFogf) X(glFogfv) X(glFogi)                                     \
  X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace) X(glFrustum) X(glGenFramebuffers)       \
  X(glGenLists) X(glGenRenderbuffers) X(glGenTextures) X(glGetAttribLocation) X(glGetClipPlane)                 \
  X(glGetDoublev) X(glGetError) X(glGetFloatv) X(glGetIntegerv) X(glGetLightfv) X(glGetMapdv) X(glGetMapiv)     \
  X(glGetMaterialfv) X(glGetPixelMapfv) X(glGetPointerv) X(glGetPolygonStipple) X(glGetProgramInfoLog)          \
  X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString) X(glGetTexEnvfv) X(glGetTexEnviv)     \
  X(glGetTexGendv) X(glGetTexGeniv) X(glGetTexImage) X(glGetTexLevelParameterfv) X(glGetTexLevelParameteriv)    \
  X(glGetTexParameterfv) X(glGetTexParameteriv) X(glGetUniformLocation) X(glHint) X(glIndexMask)                \
  X(glIndexPointer) X(glIndexd) X(glIndexdv) X(glInitNames) X(glInterleavedArrays) X(glIsEnabled) X(glIsFramebuffer) X(glIsList)       \
  X(glIsProgram) X(glIsRenderbuffer) X(glIsShader) X(glIsTexture) X(glLightModelf) X(glLightModelfv)            \
  X(glLightf) X(glLightfv) X(glLineStipple) X(glLineWidth) X(glLinkProgram) X(glListBase) X(glLoadIdentity)     \
  X(glLoadMatrixd) X(glLoadMatrixf) X(glLoadName) X(glLogicOp) X(glMap1d) X(glMap2d) X(glMapGrid1d) X(glMapGrid2d)               \
  X(glMaterialf) X(glMaterialfv) X(glMatrixMode) X(glMultMatrixd) X(glNewList) X(glNormal3d) X(glNormal3dv)     \
  X(glNormalPointer) X(glOrtho) X(glPassThrough) X(glPixelMapfv) X(glPixelStoref) X(glPixelStorei)              \
  X(glPixelTransferf) X(glPixelTransferi) X(glPixelZoom) X(glPointSize) X(glPolygonMode) X(glPolygonOffset)    \
  X(glPolygonStipple)                                                                                           \
  X(glPopAttrib) X(glPopClientAttrib) X(glPopMatrix) X(glPopName) X(glPrioritizeTextures) X(glPushAttrib)       \
  X(glPushClientAttrib) X(glPushMatrix) X(glPushName) X(glRasterPos2d) X(glRasterPos2dv) X(glRasterPos3d)       \
  X(glRasterPos3dv) X(glRasterPos4d) X(glRasterPos4dv) X(glReadBuffer) X(glReadPixels) X(glRectd) X(glRectdv)   \
  X(glRenderMode) X(glRenderbufferStorage) X(glRotated) X(glScaled) X(glScalef) X(glScissor) X(glSelectBuffer)  \
  X(glShadeModel) X(glShaderSource) X(glStencilFunc) X(glStencilMask) X(glStencilOp) X(glTexCoord1dv)           \
  X(glTexCoord2d) X(glTexCoord2dv) X(glTexCoord2f) X(glTexCoord3dv) X(glTexCoord4dv) X(glTexCoordPointer) X(glTexEnvf)          \
  X(glTexEnvfv) X(glTexEnvi) X(glTexGendv) X(glTexGeni) X(glTexImage2D) X(glTexParameterf) X(glTexParameterfv)  \
  X(glTexParameteri) X(glTranslated) X(glTranslatef) X(glUniform1fv) X(glUniform1iv) X(glUniform2fv)            \
  X(glUniform2iv) X(glUniform3fv) X(glUniform3iv) X(glUniform4fv) X(glUniform4iv) X(glUseProgram)               \
  X(glVertex2d) X(glVertex2dv) X(glVertex2f) X(glVertex2i) X(glVertex3dv) X(glVertex3f) X(glVertex4dv) X(glVertexAttrib1fv)   \
  X(glVertexAttrib2fv) X(glVertexAttrib3fv) X(glVertexAttrib4fv) X(glVertexPointer) X(glViewport)

// --- State ---

namespace {

struct Counters {
  int64_t calls = 0;
  int64_t draws = 0;
};

// Running totals, and the totals when the last frame ended and when the one before it ended.
Counters gTotal, gAtLastSwap, gLastFrame;

// The names alive in the current context, per kind. Texture 0 (the default texture) is never counted but its
// levels take memory too.
struct TextureRecord {
  std::vector<int64_t> level_bytes;
};
std::unordered_map<GLuint, TextureRecord> gTextures;
TextureRecord gDefaultTexture;
std::unordered_set<GLuint> gLists, gFramebuffers, gRenderbuffers, gPrograms, gShaders;
// The list that glNewList opened; it exists once glEndList closes it.
GLuint gOpenList = 0;
// The highest list name given out or compiled in this process, across contexts.
GLuint gHighestList = 0;
bool gInstalled = false;
// Inside libepoxy's look-up of a function.
int gResolving = 0;

// DisableTextureSoon was called: GL_TEXTURE_2D goes off before the next call, unless that call enables it.
bool gTextureOffPending = false;
// RestoreRepeatSoon was called for this texture, which is still bound: its wrap modes go back to GL_REPEAT before
// the next call, unless TakeClamp takes them over first.
bool gRepeatPending = false;
GLuint gRepeatTexture = 0;

// Levels above this cannot exist for any texture GL accepts, and asking about them would raise a GL error.
constexpr int kMaxLevels = 16;

// ---- Witnesses (sanitizer build)

// On unless ZERBO_GL_WITNESSES=0 turns them off (to look at a program's other leaks first); a process that is
// about to die holding its objects drops them (DropGlWitnesses).
#if defined(__SANITIZE_ADDRESS__)
bool gWitnessesOn = [] {
  const char* wanted = std::getenv("ZERBO_GL_WITNESSES");
  return !(wanted && std::string(wanted) == "0");
}();
#else
constexpr bool gWitnessesOn = false;
#endif

struct Witness {
  GlObjectKind kind;
  GLuint name;
};
// Witnesses of the objects in the current context by kind and name, and of objects left when earlier contexts
// ended; each witness's address inverted, not a pointer the leak checker follows.
std::unordered_map<uint64_t, uintptr_t> gWitnesses;
std::unordered_multimap<uint64_t, uintptr_t> gLeftWitnesses;
// Inside ScriptGlObjects (sanitizer build): what is made belongs to scripts.
int gScriptObjects = 0;

uint64_t WitnessKey(GlObjectKind kind, GLuint name) { return uint64_t(kind) << 32 | name; }

// Not inlined, so that each witness's stack shows the call that made its object.
[[gnu::noinline]] void Witnessed(GlObjectKind kind, GLuint name) {
  if (!gWitnessesOn || gScriptObjects > 0 || name == 0) return;
  uintptr_t& slot = gWitnesses[WitnessKey(kind, name)];
  if (slot == 0) slot = ~reinterpret_cast<uintptr_t>(new Witness{kind, name});
}

// The object is deleted in the current context, or given up (handed_over): then it may also be one left from an
// earlier context.
void Unwitnessed(GlObjectKind kind, GLuint name, bool handed_over = false) {
  if (!gWitnessesOn) return;
  const uint64_t key = WitnessKey(kind, name);
  if (auto it = gWitnesses.find(key); it != gWitnesses.end()) {
    delete reinterpret_cast<Witness*>(~it->second);
    gWitnesses.erase(it);
  } else if (auto left = gLeftWitnesses.find(key); handed_over && left != gLeftWitnesses.end()) {
    delete reinterpret_cast<Witness*>(~left->second);
    gLeftWitnesses.erase(left);
  }
}

}  // namespace

// --- Hooks ---

namespace {

template <auto* Var, class Fn = std::remove_pointer_t<decltype(Var)>>
struct Hook;

// What a call does besides being counted; specialised below for the calls that change the objects.
template <auto* Var>
struct Observer {
  static constexpr bool kDraws = false;
  template <class... T>
  static void After(T...) {}
};

// Whether a call hooked at Var enables GL_TEXTURE_2D, cancelling a pending disable.
template <auto* Var, class... A>
constexpr bool EnablesTexture(A...) {
  return false;
}
template <>
constexpr bool EnablesTexture<&epoxy_glEnable>(GLenum cap) {
  return cap == GL_TEXTURE_2D;
}

void DisablePendingTexture();
void RestorePendingRepeat();

template <auto* Var, class R, class... A>
struct Hook<Var, R (*)(A...)> {
  // libepoxy's pointer before the hook went in (its look-up stub or the real function); the real function
  // once resolved.
  static inline R (*next)(A...) = nullptr;
  static inline bool resolved = false;

  static R Direct(A... a) {
    if (!gInstalled) return (*Var)(a...);
    if (!resolved) {
      // The stub resolves only while it sits in libepoxy's pointer, then calls what it found through it: give
      // it its place back for this one call, then take the resolved function and put the hook back. The GL
      // queries libepoxy makes to resolve are not the program's calls.
      *Var = next;
      gResolving++;
      if constexpr (std::is_void_v<R>) {
        next(a...);
        Resolved();
        return;
      } else {
        R result = next(a...);
        Resolved();
        return result;
      }
    }
    return next(a...);
  }

  static R Call(A... a) {
    if (gResolving > 0) return Direct(a...);
    if (gRepeatPending) [[unlikely]]
      RestorePendingRepeat();
    if (gTextureOffPending) [[unlikely]] {
      if (EnablesTexture<Var>(a...))
        gTextureOffPending = false;
      else
        DisablePendingTexture();
    }
    ++gTotal.calls;
    if constexpr (Observer<Var>::kDraws) ++gTotal.draws;
    if constexpr (std::is_void_v<R>) {
      Direct(a...);
      Observer<Var>::After(a...);
    } else {
      R result = Direct(a...);
      Observer<Var>::After(result, a...);
      return result;
    }
  }

  static void Resolved() {
    gResolving--;
    next = *Var;
    *Var = &Call;
    resolved = true;
  }

  static void Install() {
    next = *Var;
    resolved = false;
    *Var = &Call;
  }
};

// A GL call made for the record itself: not counted, not observed.
#define DIRECT(name) Hook<&epoxy_##name>::Direct

void RestorePendingRepeat() {
  gRepeatPending = false;
  gTotal.calls += 2;
  DIRECT(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  DIRECT(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void DisablePendingTexture() {
  gTextureOffPending = false;
  ++gTotal.calls;
  DIRECT(glDisable)(GL_TEXTURE_2D);
}

void ForgetTexture(GLuint name) {
  if (name == 0) {
    gDefaultTexture = TextureRecord();
  } else {
    gTextures.erase(name);
    Unwitnessed(GlObjectKind::kTexture, name);
  }
}

// Records the bound texture of target when GL says the name is a texture (binding an unused name makes one).
void NoteBoundTexture(GLuint name) {
  if (name != 0 && !gTextures.contains(name) && DIRECT(glIsTexture)(name)) {
    gTextures[name];
    Witnessed(GlObjectKind::kTexture, name);
  }
}

TextureRecord* BoundTextureRecord(GLenum target) {
  GLenum binding = target == GL_TEXTURE_1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D;
  GLint name = 0;
  DIRECT(glGetIntegerv)(binding, &name);
  if (name == 0) return &gDefaultTexture;
  auto it = gTextures.find(GLuint(name));
  return it == gTextures.end() ? nullptr : &it->second;
}

// The bytes of one level of the texture bound to target as GL holds it: its size and its components' bits.
int64_t LevelBytes(GLenum target, int level) {
  GLint width = 0, height = 1, bits = 0;
  DIRECT(glGetTexLevelParameteriv)(target, level, GL_TEXTURE_WIDTH, &width);
  if (target == GL_TEXTURE_2D) DIRECT(glGetTexLevelParameteriv)(target, level, GL_TEXTURE_HEIGHT, &height);
  if (width <= 0 || height <= 0) return 0;
  for (GLenum component : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE,
                           GL_TEXTURE_LUMINANCE_SIZE, GL_TEXTURE_INTENSITY_SIZE, GL_TEXTURE_DEPTH_SIZE}) {
    GLint size = 0;
    DIRECT(glGetTexLevelParameteriv)(target, level, component, &size);
    bits += size;
  }
  return int64_t(width) * height * ((bits + 7) / 8);
}

void NoteLevels(GLenum target, int first, int last) {
  if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D) return;  // proxies and others hold nothing
  TextureRecord* record = BoundTextureRecord(target);
  if (record == nullptr) return;
  first = std::max(first, 0);
  last = std::min(last, kMaxLevels - 1);
  for (int level = first; level <= last; ++level) {
    if (record->level_bytes.size() <= size_t(level)) record->level_bytes.resize(size_t(level) + 1, 0);
    record->level_bytes[size_t(level)] = LevelBytes(target, level);
  }
}

void EraseRange(std::unordered_set<GLuint>* names, GLuint first, GLsizei count) {
  if (count <= 0) return;
  const uint64_t end = uint64_t(first) + uint64_t(count);
  // A huge range is walked through the set, a small one name by name.
  if (uint64_t(count) > names->size()) {
    std::erase_if(*names, [&](GLuint name) { return name >= first && name < end; });
  } else {
    for (uint64_t name = first; name < end; ++name) names->erase(GLuint(name));
  }
}

#define VELL_DRAWS(name)                 \
  template <>                            \
  struct Observer<&epoxy_##name> {       \
    static constexpr bool kDraws = true; \
    template <class... T>                \
    static void After(T...) {}           \
  };
VELL_DRAWS(glBegin)
VELL_DRAWS(glDrawArrays)
VELL_DRAWS(glDrawElements)
VELL_DRAWS(glCallList)
VELL_DRAWS(glCallLists)
VELL_DRAWS(glRectd)
VELL_DRAWS(glRectdv)
VELL_DRAWS(glDrawPixels)
VELL_DRAWS(glBitmap)
VELL_DRAWS(glCopyPixels)
VELL_DRAWS(glEvalMesh1)
VELL_DRAWS(glEvalMesh2)
#undef VELL_DRAWS

#define VELL_OBSERVE(name, ...)                  \
  template <>                                    \
  struct Observer<&epoxy_##name> {               \
    static constexpr bool kDraws = false;        \
    static void After(__VA_ARGS__);              \
  };                                             \
  void Observer<&epoxy_##name>::After(__VA_ARGS__)

VELL_OBSERVE(glGenTextures, GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    gTextures[names[i]];
    Witnessed(GlObjectKind::kTexture, names[i]);
  }
}
VELL_OBSERVE(glDeleteTextures, GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i)
    if (names[i] != 0) ForgetTexture(names[i]);
}
VELL_OBSERVE(glBindTexture, GLenum, GLuint name) { NoteBoundTexture(name); }
VELL_OBSERVE(glTexImage2D, GLenum target, GLint level, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
             const void*) {
  NoteLevels(target, level, level);
}
VELL_OBSERVE(glCopyTexImage2D, GLenum target, GLint level, GLenum, GLint, GLint, GLsizei, GLsizei, GLint) {
  NoteLevels(target, level, level);
}
VELL_OBSERVE(glCopyTexImage1D, GLenum target, GLint level, GLenum, GLint, GLint, GLsizei, GLint) {
  NoteLevels(target, level, level);
}
VELL_OBSERVE(glGenLists, GLuint base, GLsizei range) {
  if (base == 0) return;
  gHighestList = std::max(gHighestList, base + GLuint(range - 1));
  for (GLsizei i = 0; i < range; ++i) {
    gLists.insert(base + GLuint(i));
    Witnessed(GlObjectKind::kDisplayList, base + GLuint(i));
  }
}
VELL_OBSERVE(glDeleteLists, GLuint list, GLsizei range) {
  if (gWitnessesOn && range > 0) {
    const uint64_t end = uint64_t(list) + uint64_t(range);
    for (GLuint name : gLists)
      if (name >= list && name < end) Unwitnessed(GlObjectKind::kDisplayList, name);
  }
  EraseRange(&gLists, list, range);
}
VELL_OBSERVE(glNewList, GLuint list, GLenum) {
  gOpenList = list;
  gHighestList = std::max(gHighestList, list);
}
VELL_OBSERVE(glEndList) {
  if (gOpenList != 0 && DIRECT(glIsList)(gOpenList)) {
    gLists.insert(gOpenList);
    Witnessed(GlObjectKind::kDisplayList, gOpenList);
  }
  gOpenList = 0;
}
VELL_OBSERVE(glGenFramebuffers, GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    gFramebuffers.insert(names[i]);
    Witnessed(GlObjectKind::kFramebuffer, names[i]);
  }
}
VELL_OBSERVE(glDeleteFramebuffers, GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    gFramebuffers.erase(names[i]);
    Unwitnessed(GlObjectKind::kFramebuffer, names[i]);
  }
}
VELL_OBSERVE(glBindFramebuffer, GLenum, GLuint name) {
  if (name != 0 && !gFramebuffers.contains(name) && DIRECT(glIsFramebuffer)(name)) {
    gFramebuffers.insert(name);
    Witnessed(GlObjectKind::kFramebuffer, name);
  }
}
VELL_OBSERVE(glGenRenderbuffers, GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    gRenderbuffers.insert(names[i]);
    Witnessed(GlObjectKind::kRenderbuffer, names[i]);
  }
}
VELL_OBSERVE(glDeleteRenderbuffers, GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    gRenderbuffers.erase(names[i]);
    Unwitnessed(GlObjectKind::kRenderbuffer, names[i]);
  }
}
VELL_OBSERVE(glBindRenderbuffer, GLenum, GLuint name) {
  if (name != 0 && !gRenderbuffers.contains(name) && DIRECT(glIsRenderbuffer)(name)) {
    gRenderbuffers.insert(name);
    Witnessed(GlObjectKind::kRenderbuffer, name);
  }
}
VELL_OBSERVE(glCreateProgram, GLuint name) {
  if (name != 0) gPrograms.insert(name);
  Witnessed(GlObjectKind::kProgram, name);
}
VELL_OBSERVE(glDeleteProgram, GLuint name) {
  gPrograms.erase(name);
  Unwitnessed(GlObjectKind::kProgram, name);
}
VELL_OBSERVE(glCreateShader, GLuint name, GLenum) {
  if (name != 0) gShaders.insert(name);
  Witnessed(GlObjectKind::kShader, name);
}
VELL_OBSERVE(glDeleteShader, GLuint name) {
  gShaders.erase(name);
  Unwitnessed(GlObjectKind::kShader, name);
}
#undef VELL_OBSERVE

}  // namespace

// --- Public functions ---

void InstallGlStats() {
  if (gInstalled) return;
#define VELL_INSTALL(name) Hook<&epoxy_##name>::Install();
  VELL_GL_FUNCTIONS(VELL_INSTALL)
#undef VELL_INSTALL
  gInstalled = true;
}

void DisableTextureSoon() {
  if (gInstalled)
    gTextureOffPending = true;
  else
    glDisable(GL_TEXTURE_2D);
}

void RestoreRepeatSoon(GLuint texture) {
  if (gInstalled) {
    gRepeatPending = true;
    gRepeatTexture = texture;
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
}

bool TakeClamp(GLuint texture) {
  if (!gRepeatPending || gRepeatTexture != texture) return false;
  gRepeatPending = false;
  return true;
}

const std::vector<std::string>& GetCountedGlFunctions() {
#define VELL_NAME(name) #name,
  static const std::vector<std::string> names = {VELL_GL_FUNCTIONS(VELL_NAME)};
#undef VELL_NAME
  return names;
}

void EndGlStatsFrame() {
  gLastFrame.calls = gTotal.calls - gAtLastSwap.calls;
  gLastFrame.draws = gTotal.draws - gAtLastSwap.draws;
  gAtLastSwap = gTotal;
}

void LeaveOutOfGlStatsFrame(int64_t calls, int64_t draws) {
  gAtLastSwap.calls += calls;
  gAtLastSwap.draws += draws;
}

void ForgetGlObjects() {
  // Objects still there wait for their owners until exit: see the top of the file.
  gLeftWitnesses.insert(gWitnesses.begin(), gWitnesses.end());
  gWitnesses.clear();
  gTextures.clear();
  gDefaultTexture = TextureRecord();
  gLists.clear();
  gFramebuffers.clear();
  gRenderbuffers.clear();
  gPrograms.clear();
  gShaders.clear();
  gOpenList = 0;
  gTextureOffPending = false;  // a new context starts with texturing off
  gRepeatPending = false;
}

#if defined(__SANITIZE_ADDRESS__)
ScriptGlObjects::ScriptGlObjects() { ++gScriptObjects; }
ScriptGlObjects::~ScriptGlObjects() { --gScriptObjects; }
#endif

GLuint GetHighestGlListName() { return gInstalled ? gHighestList : ~GLuint(0); }

void HandOverGlObject(GlObjectKind kind, GLuint name) { Unwitnessed(kind, name, true); }

void DropGlWitnesses() {
#if defined(__SANITIZE_ADDRESS__)
  for (const auto& [key, witness] : gWitnesses) delete reinterpret_cast<Witness*>(~witness);
  for (const auto& [key, witness] : gLeftWitnesses) delete reinterpret_cast<Witness*>(~witness);
  gWitnesses.clear();
  gLeftWitnesses.clear();
  gWitnessesOn = false;
#endif
}

void NoteTextureLevels(GLenum target, int first_level, int last_level) {
  NoteLevels(target, first_level, last_level);
}

GlStats GetGlStats() {
  GlStats stats;
  stats.textures = int(gTextures.size());
  stats.display_lists = int(gLists.size());
  stats.framebuffers = int(gFramebuffers.size());
  stats.renderbuffers = int(gRenderbuffers.size());
  stats.programs = int(gPrograms.size());
  stats.shaders = int(gShaders.size());
  auto sum = [](const TextureRecord& record) {
    int64_t bytes = 0;
    for (int64_t level : record.level_bytes) bytes += level;
    return bytes;
  };
  stats.texture_bytes = sum(gDefaultTexture);
  for (const auto& [name, record] : gTextures) stats.texture_bytes += sum(record);
  stats.draw_calls = gLastFrame.draws;
  stats.gl_calls = gLastFrame.calls;
  return stats;
}

int64_t GetGlCallTotal() { return gTotal.calls; }
int64_t GetGlDrawTotal() { return gTotal.draws; }
