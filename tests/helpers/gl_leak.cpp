// gl_leak: makes one GL object of each kind in the library's window (a texture, a display list, a shader) and
// one more GL context, then frees them all and shuts down; or leaves one of them undeleted. The sanitizer
// build's exit leak check must fail for each leak and pass without one (tests/leak_check_gui_test.cpp).
// Usage: gl_leak none|texture|list|shader|context
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "Vell/System.h"
#include "Vell/VellWindow.h"

namespace {

// Each object is made in a function of its own, so that the leak report's stack names what made it.
[[gnu::noinline]] GLuint MakeTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

[[gnu::noinline]] GLuint MakeList() {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEndList();
  return list;
}

[[gnu::noinline]] GLuint MakeShader() { return glCreateShader(GL_VERTEX_SHADER); }

// One more context on the same window, as code that re-creates a context would make; the first stays current.
[[gnu::noinline]] SDL_GLContext MakeContext() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext main_context = SDL_GL_GetCurrentContext();
  SDL_GLContext other = SDL_GL_CreateContext(window);
  SDL_GL_MakeCurrent(window, main_context);
  return other;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string leak = argc > 1 ? argv[1] : "none";
  if (leak != "none" && leak != "texture" && leak != "list" && leak != "shader" && leak != "context") {
    fprintf(stderr, "usage: gl_leak none|texture|list|shader|context\n");
    return 2;
  }
  System::Init();
  if (!GetWindow()->Create(64, 64, false, WindowSettings())) return 2;
  GLuint texture = MakeTexture();
  const GLuint list = MakeList();
  const GLuint shader = MakeShader();
  SDL_GLContext other = MakeContext();
  if (!other) return 2;

  if (leak != "texture") glDeleteTextures(1, &texture);
  if (leak != "list") glDeleteLists(list, 1);
  if (leak != "shader") glDeleteShader(shader);
  if (leak != "context") SDL_GL_DeleteContext(other);
  System::ShutDown();
  printf("gl_leak: left %s undeleted\n", leak == "none" ? "nothing" : leak.c_str());
  return 0;
}
