// OpenGl: GL resources that outlive a GL context, and the 2-D drawing routines.
// Every texture keeps its image and every display list can compile itself again, so when the window's context
// goes away and a new one appears the window only has to call GlShutdownAll and GlInitAll. Coordinates are the
// window's integer pixels (x right, y down); rectangles are given by their two inclusive corner pixels.
// Main thread only, with the window's context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Vell/Color.h"
#include "Vell/IndexedList.h"

class Image;
class InputStream;

// A GL texture made from an image. Upload waits until a context exists and repeats for every new context.
class Texture {
 public:
  // Does not take the image; it must outlive the texture.
  Texture(Image* image, int mag_filter, int min_filter);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Null when the stream holds no decodable image. The texture owns the image it decodes.
  static Texture* Load(const InputStream& stream, int mag_filter, int min_filter);
  static Texture* Load(const InputStream& stream, const Color& transparent, int tolerance, int mag_filter,
                       int min_filter);

  // Upload into, and release from, the current context. Called through the registry by the window.
  void GlInit();
  void GlShutdown();

  GLuint GetGlId() const { return gl_id_; }
  Image* GetImage() const { return image_; }
  int GetWidth() const;
  int GetHeight() const;
  int GetInternalWidth() const;
  int GetInternalHeight() const;

 private:
  friend void SetTexture(const Texture* texture);

  GLuint gl_id_ = 0;
  Image* image_;
  bool owns_image_ = false;
  int mag_filter_;
  int min_filter_;
  ListId registry_index_;
};

// One display list, recorded by its first Call and drawn by the later ones.
class DisplayList {
 public:
  DisplayList();
  virtual ~DisplayList();
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;

  // Issues the GL commands that the list records.
  virtual void Render() = 0;

  void Call();
  void Clear();
  GLuint GetGlName() const { return name_; }

 private:
  GLuint name_ = 0;
  ListId registry_index_;
};

// A block of n consecutive display lists, all compiled by the first Call.
class DisplayLists {
 public:
  explicit DisplayLists(int n);
  virtual ~DisplayLists();
  DisplayLists(const DisplayLists&) = delete;
  DisplayLists& operator=(const DisplayLists&) = delete;

  // Issues the commands of list number index, 0 to n - 1.
  virtual void Render(int index) = 0;

  // glCallLists over the given offsets from the block's base.
  void Call(int count, GLenum type, const void* lists);
  void Clear();
  int GetCount() const { return n_; }
  GLuint GetBase() const { return base_; }

 private:
  const int n_;
  GLuint base_ = 0;
  ListId registry_index_;
};

// Context hooks: GlInitAll right after a context is made current, GlShutdownAll just before it goes. Between the
// two, new textures upload at once.
void GlInitAll();
void GlShutdownAll();
bool IsGlInitialized();
// The current context's GL_MAX_TEXTURE_SIZE; 0 when there is no context.
int GetMaxTextureSize();

// GL statistics (OpenGlStats.cpp). Once installed, every GL call the program makes through libepoxy is counted,
// and the objects GL creates per name are tracked: made (Gen*, Create*, or binding or compiling a new name),
// deleted (Delete*), and the memory of each texture level as GL reports it.
struct GlStats {
  // Alive in the current context.
  int textures = 0;
  int display_lists = 0;
  int framebuffers = 0;
  int renderbuffers = 0;
  int programs = 0;
  int shaders = 0;
  int64_t texture_bytes = 0;  // every level of every texture, the default texture's included
  // In the frame that the last EndGlStatsFrame ended.
  // Begin, DrawArrays, DrawElements, CallList(s), Rect, DrawPixels, Bitmap, CopyPixels and EvalMesh calls.
  int64_t draw_calls = 0;
  int64_t gl_calls = 0;
};
// Puts the hooks in; GlInitAll does it. Calls made before are not seen.
void InstallGlStats();
GlStats GetGlStats();
// The window calls it after each buffer swap: the calls since the previous swap become the last frame's.
void EndGlStatsFrame();
// Calls the program made only to watch a frame (a replay's shot), which the frame's counts leave out so that
// they read the same with and without watching. The running totals keep them.
void LeaveOutOfGlStatsFrame(int64_t calls, int64_t draws);
// The context and every object in it are gone.
void ForgetGlObjects();
// The sanitizer build's exit leak check reports every GL object made in a context that its owner never deleted
// or handed over (HandOverGlObject), with the stack that made it (OpenGlStats.cpp). What is made while a
// ScriptGlObjects lives is the scripts' (what they make through the `gl` table is theirs to delete) and is not
// counted.
enum class GlObjectKind { kTexture, kDisplayList, kFramebuffer, kRenderbuffer, kProgram, kShader };
#if defined(__SANITIZE_ADDRESS__)
class ScriptGlObjects {
 public:
  ScriptGlObjects();
  ~ScriptGlObjects();
  ScriptGlObjects(const ScriptGlObjects&) = delete;
  ScriptGlObjects& operator=(const ScriptGlObjects&) = delete;
};
#else
// Without witnesses there is nothing to excuse: free on the binding's busiest calls.
class ScriptGlObjects {
 public:
  ScriptGlObjects() {}
};
#endif
// The owner gave the object up to code that deletes it later, or leaves it to the context's end on purpose.
void HandOverGlObject(GlObjectKind kind, GLuint name);
// No object alive now or made later is reported: for a process about to die holding its objects on purpose (a
// death test's child), whose leak report is not what is tested. ZERBO_GL_WITNESSES=0 turns the check off for a
// whole run.
void DropGlWitnesses();
// The highest display-list name glGenLists gave out or glNewList was called with in this process (with GL
// statistics installed; before that, the highest name there is): no list above it can exist.
GLuint GetHighestGlListName();
// Levels first to last of the texture bound to target were filled by code that does not call GL through
// libepoxy (GLU): record their memory.
void NoteTextureLevels(GLenum target, int first_level, int last_level);
// Running totals since the process started, for measuring a piece of code.
int64_t GetGlCallTotal();
int64_t GetGlDrawTotal();
// The GL functions whose calls are counted.
const std::vector<std::string>& GetCountedGlFunctions();

// 2-D drawing. Each routine makes its own glBegin/glEnd and leaves the colour to the caller unless it takes one.
void SetTexture(const Texture* texture);  // enables GL_TEXTURE_2D; the caller disables it
// Disables GL_TEXTURE_2D as the program's next GL call comes in, unless that call enables it again, so drawing
// after drawing with texturing keeps one texturing state: a software driver stores its whole fragment state
// anew (tens of kB, copied) for the first draw after each change. Nothing can see the difference, since GL state
// is seen only through GL calls. Without the statistics hooks it disables at once.
void DisableTextureSoon();
// The same for the wrap modes a clamped picture set on the bound texture (of that GL name): both go back to
// GL_REPEAT as the next GL call comes in, unless TakeClamp with the same texture comes first, which cancels that
// and returns true, the modes being still GL_CLAMP. Without the statistics hooks it restores at once.
void RestoreRepeatSoon(GLuint texture);
bool TakeClamp(GLuint texture);
void DrawRectangle(int x1, int y1, int x2, int y2);
void DrawLine(int x1, int y1, int x2, int y2);
void FillRectangle(int x1, int y1, int x2, int y2);
void RenderTexture(int x1, int y1, int x2, int y2, float tu1, float tv1, float tu2, float tv2, bool clamp,
                   const Texture* texture, const Color& color);
