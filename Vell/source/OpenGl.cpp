// OpenGl: textures and display lists with their re-upload registries, and the 2-D drawing routines.
// Depends on Image for the pixels, libepoxy for GL and GLU for the mipmap chain.
#include "Vell/OpenGl.h"

#include <GL/glu.h>

#include <algorithm>

#include "Vell/Base.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"

// --- State ---

namespace {

// Every live object, in the order it was made, so a new context can take them all up again.
IndexedList<Texture*>& TextureRegistry() {
  static IndexedList<Texture*> registry;
  return registry;
}
IndexedList<DisplayList*>& DisplayListRegistry() {
  static IndexedList<DisplayList*> registry;
  return registry;
}
IndexedList<DisplayLists*>& DisplayListsRegistry() {
  static IndexedList<DisplayLists*> registry;
  return registry;
}

// Made during static initialisation rather than at first use, so that they are freed after the system object's
// exit-time shut-down (registered with atexit later), which still walks them when it destroys the window.
const bool gRegistriesMade = (TextureRegistry(), DisplayListRegistry(), DisplayListsRegistry(), true);

// True between GlInitAll and GlShutdownAll, that is while the window has a context.
bool gGlInitialized = false;
// The context's largest texture side, read once per context.
int gMaxTextureSize = 0;

GLenum FormatForBpp(int bpp) {
  switch (bpp) {
    case 8: return GL_ALPHA;
    case 16: return GL_LUMINANCE_ALPHA;
    case 24: return GL_RGB;
    default: return GL_RGBA;
  }
}

}  // namespace

// --- Texture ---

Texture::Texture(Image* image, int mag_filter, int min_filter)
    : image_(image), mag_filter_(mag_filter), min_filter_(min_filter) {
  ASSERT(image != 0);
  registry_index_ = TextureRegistry().Append(this);
  if (gGlInitialized) GlInit();
}

Texture::~Texture() {
  GlShutdown();
  TextureRegistry().Erase(registry_index_);
  if (owns_image_) delete image_;
}

Texture* Texture::Load(const InputStream& stream, int mag_filter, int min_filter) {
  Image* image = Image::Load(stream);
  if (!image) return nullptr;
  Texture* texture = new Texture(image, mag_filter, min_filter);
  texture->owns_image_ = true;
  return texture;
}

Texture* Texture::Load(const InputStream& stream, const Color& transparent, int tolerance, int mag_filter,
                       int min_filter) {
  Image* image = Image::Load(stream, transparent, tolerance);
  if (!image) return nullptr;
  Texture* texture = new Texture(image, mag_filter, min_filter);
  texture->owns_image_ = true;
  return texture;
}

void Texture::GlInit() {
  ASSERT(gl_id_ == 0);
  GLenum format = FormatForBpp(image_->GetBpp());
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &gl_id_);
  glBindTexture(GL_TEXTURE_2D, gl_id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter_);
  // The whole power-of-two buffer goes up, border included, always with a full mipmap chain. Its sides are at
  // least 4 pixels, so every row meets GL's default 4-byte unpack alignment.
  gluBuild2DMipmaps(GL_TEXTURE_2D, format, image_->GetInternalWidth(), image_->GetInternalHeight(), format,
                    GL_UNSIGNED_BYTE, image_->GetPixels());
  int levels = 1;
  for (int side = std::max(image_->GetInternalWidth(), image_->GetInternalHeight()); side > 1; side /= 2) levels++;
  NoteTextureLevels(GL_TEXTURE_2D, 0, levels - 1);
  glDisable(GL_TEXTURE_2D);
}

void Texture::GlShutdown() {
  if (gl_id_ != 0) glDeleteTextures(1, &gl_id_);
  gl_id_ = 0;
}

int Texture::GetWidth() const { return image_->GetWidth(); }
int Texture::GetHeight() const { return image_->GetHeight(); }
int Texture::GetInternalWidth() const { return image_->GetInternalWidth(); }
int Texture::GetInternalHeight() const { return image_->GetInternalHeight(); }

// --- Display lists ---

DisplayList::DisplayList() { registry_index_ = DisplayListRegistry().Append(this); }

DisplayList::~DisplayList() {
  Clear();
  DisplayListRegistry().Erase(registry_index_);
}

void DisplayList::Call() {
  if (name_ == 0) {
    // The first call records and draws in one go.
    name_ = glGenLists(1);
    glNewList(name_, GL_COMPILE_AND_EXECUTE);
    Render();
    glEndList();
  } else {
    glCallList(name_);
  }
}

void DisplayList::Clear() {
  if (name_ != 0) glDeleteLists(name_, 1);
  name_ = 0;
}

DisplayLists::DisplayLists(int n) : n_(n) { registry_index_ = DisplayListsRegistry().Append(this); }

DisplayLists::~DisplayLists() {
  Clear();
  DisplayListsRegistry().Erase(registry_index_);
}

void DisplayLists::Call(int count, GLenum type, const void* lists) {
  if (base_ == 0) {
    base_ = glGenLists(n_);
    for (int i = 0; i < n_; i++) {
      glNewList(base_ + i, GL_COMPILE);
      Render(i);
      glEndList();
    }
  }
  glListBase(base_);
  glCallLists(count, type, lists);
}

void DisplayLists::Clear() {
  if (base_ != 0) glDeleteLists(base_, n_);
  base_ = 0;
}

// --- Context hooks ---

void GlInitAll() {
  InstallGlStats();
  gGlInitialized = true;
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  gMaxTextureSize = max_size;
  for (Texture* texture : TextureRegistry()) texture->GlInit();
}

void GlShutdownAll() {
  for (Texture* texture : TextureRegistry()) texture->GlShutdown();
  for (DisplayList* list : DisplayListRegistry()) list->Clear();
  for (DisplayLists* lists : DisplayListsRegistry()) lists->Clear();
  ForgetGlObjects();
  gGlInitialized = false;
  gMaxTextureSize = 0;
}

bool IsGlInitialized() { return gGlInitialized; }
int GetMaxTextureSize() { return gMaxTextureSize; }

// --- 2-D drawing ---

void SetTexture(const Texture* texture) {
  ASSERT(texture->gl_id_);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->gl_id_);
}

void DrawRectangle(int x1, int y1, int x2, int y2) {
  // Pixel centres, so the loop covers exactly the border pixels. Corners stay in the order given.
  glBegin(GL_LINE_LOOP);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y2 + 0.5f);
  glVertex2f(x1 + 0.5f, y2 + 0.5f);
  glEnd();
}

void DrawLine(int x1, int y1, int x2, int y2) {
  glBegin(GL_LINES);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y2 + 0.5f);
  glEnd();
  // GL leaves out a segment's last pixel; the points light both ends.
  glBegin(GL_POINTS);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y2 + 0.5f);
  glEnd();
}

void FillRectangle(int x1, int y1, int x2, int y2) {
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  glBegin(GL_QUADS);
  glVertex2i(left, top);
  glVertex2i(right + 1, top);
  glVertex2i(right + 1, bottom + 1);
  glVertex2i(left, bottom + 1);
  glEnd();
}

void RenderTexture(int x1, int y1, int x2, int y2, float tu1, float tv1, float tu2, float tv2, bool clamp,
                   const Texture* texture, const Color& color) {
  // Pictures come one after another (a page of icons, the tiles of a tiled frame), so, as for texts, texturing goes
  // on first and off only when a GL call other than the next picture's comes in, and the wrap modes of a clamped
  // picture go back to GL_REPEAT the same way: llvmpipe stores its whole fragment state again after each change.
  // A clamped picture right after a clamped picture of the same texture finds them still clamped.
  const bool clamped = clamp && TakeClamp(texture->GetGlId());
  SetTexture(texture);
  glColor4fv(color.GetData());
  if (clamp && !clamped) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  // The texture coordinates follow the sorted corners; a reversed rectangle does not mirror the picture.
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  glBegin(GL_QUADS);
  glTexCoord2f(tu1, tv1);
  glVertex2i(left, top);
  glTexCoord2f(tu2, tv1);
  glVertex2i(right + 1, top);
  glTexCoord2f(tu2, tv2);
  glVertex2i(right + 1, bottom + 1);
  glTexCoord2f(tu1, tv2);
  glVertex2i(left, bottom + 1);
  glEnd();
  if (clamp) RestoreRepeatSoon(texture->GetGlId());
  DisableTextureSoon();
}
