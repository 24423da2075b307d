// core_gl: the script-owned GL holders, the deletion queues they fill when the collector frees them, and the
// script layer's render step. GL objects are never deleted from inside the collector: a name freed during a
// frame must not be reused by a generation call while earlier draw calls of that frame may still use it.
#include <epoxy/gl.h>

#include <stdexcept>

#include "Vell/Base.h"
#include "Vell/OpenGl.h"
#include "core.h"

namespace {

DeletionQueues gDeletionQueues;

// A holder gives its name to a queue, which deletes it at the end of the frame, or leaves it to the context's end
// at shut-down (the library's check of GL objects left when a context ends counts it as given up).
void Queue(std::vector<unsigned>& queue, GlObjectKind kind, GLuint name) {
  queue.push_back(name);
  HandOverGlObject(kind, name);
}

}  // namespace

DeletionQueues& GetDeletionQueues() { return gDeletionQueues; }

void FlushDeletionQueues() {
  DeletionQueues& q = gDeletionQueues;
  for (GLuint name : q.lists) glDeleteLists(name, 1);
  for (GLuint name : q.shaders) glDeleteShader(name);
  for (GLuint name : q.programs) glDeleteProgram(name);
  for (GLuint name : q.framebuffers) glDeleteFramebuffers(1, &name);
  for (GLuint name : q.renderbuffers) glDeleteRenderbuffers(1, &name);
  for (GLuint name : q.textures) glDeleteTextures(1, &name);
  q.lists.clear();
  q.shaders.clear();
  q.programs.clear();
  q.framebuffers.clear();
  q.renderbuffers.clear();
  q.textures.clear();
}

// ---- GL holders -----------------------------------------------------------------------------------------------

GlTexture::GlTexture() {
  glGenTextures(1, &name_);
  LOGF("zerbo texid %d\n", name_);
}
GlTexture::~GlTexture() { Queue(gDeletionQueues.textures, GlObjectKind::kTexture, name_); }

GlRenderbuffer::GlRenderbuffer() { glGenRenderbuffers(1, &name_); }
GlRenderbuffer::~GlRenderbuffer() { Queue(gDeletionQueues.renderbuffers, GlObjectKind::kRenderbuffer, name_); }

GlFramebuffer::GlFramebuffer() { glGenFramebuffers(1, &name_); }
GlFramebuffer::~GlFramebuffer() { Queue(gDeletionQueues.framebuffers, GlObjectKind::kFramebuffer, name_); }

GlProgram::GlProgram() : name_(glCreateProgram()) {}
GlProgram::~GlProgram() { Queue(gDeletionQueues.programs, GlObjectKind::kProgram, name_); }

GlShader::GlShader(const std::string& type) {
  if (type == "VERTEX_SHADER")
    name_ = glCreateShader(GL_VERTEX_SHADER);
  else if (type == "FRAGMENT_SHADER")
    name_ = glCreateShader(GL_FRAGMENT_SHADER);
  else
    throw std::invalid_argument("GlShader: unknown shader type '" + type +
                                "' (VERTEX_SHADER or FRAGMENT_SHADER expected)");
}
GlShader::~GlShader() { Queue(gDeletionQueues.shaders, GlObjectKind::kShader, name_); }

GlListID::GlListID() : name_(glGenLists(1)) {}
GlListID::~GlListID() { Queue(gDeletionQueues.lists, GlObjectKind::kDisplayList, name_); }

// ---- Script layer ---------------------------------------------------------------------------------------------

void RenderScriptLayer(int screen_width, int screen_height) {
  // The performance bar scope (colour 0.5, 0, 0) wraps this call in the Layer frame.
  if (!CallScriptRender()) return;
  // Alignment checkerboard: 10 x 4 squares around the screen centre, white and red alternating.
  int side = screen_width / 20;
  int cx = screen_width / 2;
  int cy = screen_height / 2;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  for (int i = -5; i <= 4; ++i) {
    for (int j = -2; j <= 1; ++j) {
      if ((i + j) % 2 == 0)
        glColor3f(1, 1, 1);
      else
        glColor3f(1, 0, 0);
      int x1 = cx + i * side, x2 = cx + (i + 1) * side;
      int y1 = cy + j * side, y2 = cy + (j + 1) * side;
      glVertex2i(x1, y1);
      glVertex2i(x2, y1);
      glVertex2i(x2, y2);
      glVertex2i(x1, y2);
    }
  }
  glEnd();
}
