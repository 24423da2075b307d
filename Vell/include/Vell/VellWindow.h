// VellWindow: the program's one window as the rest of the program sees it. It survives closing and re-opening of
// the system window, owns the root of the frame tree and the input object, keeps the stack of focus layers with
// their focus rings, routes key events to the focused frames and performs one window step per frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vell/IndexedList.h"
#include "Vell/Input.h"

struct OsWindowData;
class Image;
class VellFrame;
class FocusFrame;
class TableauFrame;

struct WindowSettings {
  int stencil_bits = 0;
  bool is_resizable = true;
  int min_width = 128, min_height = 128;
  float min_aspect_ratio = 0.4f;            // smallest width / height
  float min_inverse_aspect_ratio = 0.225f;  // smallest height / width
  // Depth buffer bits asked of the pixel format; 0 for none. A game that draws only 2-D can do without one,
  // which software GL rewards: it fills rectangles much faster with no depth or stencil buffer.
  int depth_bits = 16;

  bool operator==(const WindowSettings&) const = default;
};

// Sees what each window step took from the platform before the step applies it. A recorder keeps a copy; a
// player replaces it with a recorded step (and may destroy the window, as a recorded close request did).
class WindowStepTap {
 public:
  virtual ~WindowStepTap() = default;
  virtual void OnWindowStep(WindowStepInput* step) = 0;
  // The step's frame is drawn and about to be shown: the back buffer holds it.
  virtual void OnBeforeSwap() {}
};

// The client size actually used for a requested one: the clamped aspect ratio, the requested area, never below
// the minimums.
void ChooseValidSize(const WindowSettings& settings, int* width, int* height);

// The GL state every new window context starts from, with a viewport of the given size.
void SetWindowGlDefaults(int width, int height);

// Projection and modelview matrices for drawing in window pixels: (0, 0) is the top-left corner and y grows
// downwards. Leaves the matrix mode at GL_MODELVIEW.
void LoadWindowPixelMatrices(int width, int height);

class VellWindow {
 public:
  VellWindow();
  ~VellWindow();
  VellWindow(const VellWindow&) = delete;
  VellWindow& operator=(const VellWindow&) = delete;

  // Opens the window, or re-opens it with new parameters; identical parameters do nothing. Returns false when
  // the window could not be opened (a failed re-creation keeps the old parameters).
  bool Create(int width, int height, bool is_full_screen, const WindowSettings& settings);
  void Destroy();
  bool IsCreated() const { return is_created_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  bool IsFullScreen() const { return is_full_screen_; }
  bool IsInFocus() const { return is_in_focus_; }
  bool IsMinimized() const { return is_minimized_; }
  const WindowSettings& GetSettings() const { return settings_; }
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title);
  // Not owned; the caller keeps the image alive.
  void SetIcon(const Image* icon);
  void SetVSync(bool enable);
  bool IsVSyncRequested() const { return vsync_requested_; }
  // One window step; returns the milliseconds spent presenting, 0 when nothing was drawn.
  int Think(int dt);
  // Runs the action once, with the window's context current, when the next frame has been drawn and is about
  // to be shown: the back buffer then holds that whole frame, which after the swap it may no longer do. Steps
  // that draw nothing (minimized) leave it waiting. Destroy draws one more frame for it (not shown) before the
  // window goes, unless minimized; otherwise, and when the window object itself goes, it is dropped unrun.
  void RunBeforeNextSwap(std::function<void()> action);
  // Not owned; null (the default) applies every step as gathered.
  void SetStepTap(WindowStepTap* tap) { step_tap_ = tap; }
  // Runs in every step once its input is handled (the key events have reached the frames and the listeners),
  // before the frames are laid out and drawn: what it changes shows in the frame drawn in that step.
  void SetAfterInput(std::function<void()> action) { after_input_ = std::move(action); }
  Input* GetInput() const { return input_; }
  // The open system window, for the platform layer and tests; null while closed.
  OsWindowData* GetOsData() const { return os_data_; }

  // Frames: the window takes ownership.
  ListId AddFrame(VellFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify, int depth);
  void RemoveFrame(ListId id);
  void ClearFrames();
  VellFrame* GetFrame(ListId id) const;
  float GetFrameRelX(ListId id) const;
  float GetFrameRelY(ListId id) const;
  float GetFrameHorzJustify(ListId id) const;
  float GetFrameVertJustify(ListId id) const;
  int GetFrameDepth(ListId id) const;
  void MoveFrame(ListId id, float rel_x, float rel_y);
  void SetFrameJustify(ListId id, float horz_justify, float vert_justify);
  void SetFrameDepth(ListId id, int depth);
  // The whole frame tree, one line per frame.
  std::string GetContextString() const;

  // Focus.
  int RegisterFocusFrame(FocusFrame* frame);
  void UnregisterFocusFrame(FocusFrame* frame);
  FocusFrame* GetCurrentFocus() const { return focus_stack_.back(); }
  // The same: the focus frame that has the window's focus.
  FocusFrame* GetFocusFrame() const { return GetCurrentFocus(); }
  void SetCurrentFocus(FocusFrame* frame, bool ping);
  void PushFocusLayer();
  void PopFocusLayer();
  int GetNumFocusLayers() const { return (int)focus_stack_.size(); }
  void SetFocusPredecessor(FocusFrame* base, FocusFrame* predecessor);
  void SetFocusSuccessor(FocusFrame* base, FocusFrame* successor);
  // Every key event of the input object comes here first. True when the event was taken: a focused frame
  // handled it, or it moved the focus (a hot key's magnet, the select-next and select-previous keys).
  bool HandleKeyEvent(const KeyEvent& event);
  bool IsResolvingPings() const { return is_resolving_pings_; }
  // Resolves the pending pings of this window's frames; part of every step.
  void ResolvePings();

 private:
  void CloseOsWindow();
  // The frame tree drawn into the back buffer in window pixels.
  void DrawFrame();
  void RunBeforeSwapActions();
  void ChangeFocus(FocusFrame* old_focus, FocusFrame* new_focus, bool ping);
  void RefreshFocus();
  bool DeliverKeyEvent(FocusFrame* frame, const KeyEvent& event, bool gained_focus);
  FocusFrame* ChooseFocus(FocusFrame* current, const std::vector<FocusFrame*>& candidates) const;

  OsWindowData* os_data_ = nullptr;
  bool is_created_ = false;
  int width_ = 0, height_ = 0;
  bool is_full_screen_ = false;
  WindowSettings settings_;
  std::string title_ = "Vell Window";
  const Image* icon_ = nullptr;
  bool vsync_requested_ = false;
  bool vsync_applied_ = false;
  bool is_in_focus_ = false;
  bool is_minimized_ = false;
  bool input_reset_pending_ = false;
  int windowed_x_ = -1, windowed_y_ = -1;
  bool is_resolving_pings_ = false;
  std::vector<FocusFrame*> focus_stack_;
  std::vector<std::function<void()>> before_swap_;
  TableauFrame* root_;
  Input* input_;
  WindowStepTap* step_tap_ = nullptr;
  std::function<void()> after_input_;
  WindowStepInput step_;  // kept between steps to reuse its storage
};
