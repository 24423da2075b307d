// core_api: the rest of the script interface. The directory globals, screenshots, texture loading with the
// "WrappedTex_Internal" class, the texture-state helpers, and the script-owned text frames.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "Vell/VellFrameWidgets.h"
#include "bind.h"

class Image;
class Texture;

// A texture loaded by a script with Texture(name). Engine-owned: it, its texture and its image live as long as
// the Lua state that loaded it, whatever the script does with its value; ReleaseScriptTextures frees them once
// that state has closed.
class WrappedTex {
 public:
  // Takes the image.
  WrappedTex(Image* image, const std::string& name);
  ~WrappedTex();
  WrappedTex(const WrappedTex&) = delete;
  WrappedTex& operator=(const WrappedTex&) = delete;

  int GetWidth() const;
  int GetHeight() const;
  int GetInternalWidth() const;
  int GetInternalHeight() const;
  // Binds the texture for drawing with texel centres on pixel centres and nearest-texel magnification.
  void SetTexture() const;
  // The little-endian 32-bit word at the pixel (red in the lowest byte for a 32-bit image). Throws
  // std::out_of_range (a Lua error) for a pixel outside the picture.
  uint32_t GetPixel(int x, int y) const;
  // <texture "name">
  std::string ToString() const;

  const Texture* GetTexture() const { return texture_; }
  const Image* GetImage() const { return image_; }
  const std::string& GetName() const { return name_; }

 private:
  Texture* texture_;
  Image* image_;
  std::string name_;
};

// The script-owned text frames ("TextFrame_Make", "FancyTextFrame_Make"): made with the default text style,
// destroyed when the collector frees them. Scripts place, size and render them themselves.
class ScriptTextFrame : public TextFrame {
 public:
  explicit ScriptTextFrame(const std::string& text);
};
class ScriptFancyTextFrame : public FancyTextFrame {
 public:
  explicit ScriptFancyTextFrame(const std::string& text);
};

// Text_SetColor(frame, r, g, b, a): the frame's colour; nothing is laid out again.
void TextSetColor(ScriptTextFrame* frame, float r, float g, float b, float a);

// Texture(name): the first image that loads of "data/<name>.png", "data/<name>.jpg", "<name>.png",
// "<name>.jpg", as a GL_LINEAR texture; null (nil) when none loads, without a log line.
WrappedTex* LoadScriptTexture(const std::string& name);
// Frees every texture LoadScriptTexture made. Only a closed Lua state may have held them (CloseLua calls it),
// so a reload does not keep the old state's textures for the rest of the run.
void ReleaseScriptTextures();
int GetNumScriptTextures();

// Reads the window's back buffer (width x height from (0, 0)) into RGBA rows, bottom row first. For when a frame
// has been drawn and is not yet shown: after the swap the back buffer's contents are undefined on most drivers
// (or hold an older frame), and an X window's front buffer is unreadable wherever the window is covered. The
// scripts' read state (read framebuffer, read buffer, pack pixel store, pixel transfer) is set aside for the
// read and put back.
void ReadFrameBeforeSwap(int width, int height, std::vector<unsigned char>* pixels);
// The same from another colour buffer (GL_FRONT: the frame shown last, where the driver keeps one to read).
void ReadFramePixels(int width, int height, unsigned buffer, std::vector<unsigned char>* pixels);

// ScreenshotTo(path): the next frame the window shows, at the window's client size, as an RGBA PNG. The file is
// opened at once and written when that frame has been drawn, just before it is shown (so a request from UI_Loop
// or UI_Key captures the frame drawn next, one from render the frame being drawn). False when the file cannot
// be opened for writing, or when there is no open window.
bool ScreenshotTo(const std::string& path);

// SetNoTexture(): texturing off and the texture matrix back to identity.
void SetNoTexture();

// GetStats(): a table of the live engine objects and of the last frame's work (docs/script-api.md).
bind::Pushed GetStats(lua_State* L);

// Registers MakeConfigDirectory, GetConfigDirectory, GetDesktopDirectory, ScreenshotTo, SetNoTexture,
// Text_SetColor, Texture and the classes "FancyTextFrame_Make", "TextFrame_Make" and "WrappedTex_Internal".
void RegisterScriptApi(lua_State* L);
