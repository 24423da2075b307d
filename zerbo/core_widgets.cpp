// core_widgets: the common part of the script widgets. The frames every widget is built from, the widget layer
// with its GL state, placement, the queue of events and the callbacks, and the script classes. Each kind is in
// core_widgets_kinds.cpp, dialogs in core_widgets_dialogs.cpp.
#include "core_widgets.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

#include "Vell/Base.h"
#include "Vell/FrameStyle.h"
#include "Vell/OpenGl.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"
#include "bind.h"
#include "core.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

// Over a disabled widget.
const Color kDisabledVeil(0.55f, 0.55f, 0.6f, 0.6f);
// The widget layer in the root tableau: above the script layer (depth 0), below the performance bar.
constexpr int kWidgetLayerDepth = 50000;

// Registry keys (their addresses) of the tables each Lua state keeps for its widgets.
char gUserdataKey;  // weak values: light userdata of a widget -> its Lua value
// Made in RegisterWidgetApi without a mode, so its keys are strong: a shown widget's value stays
// reachable even after the script drops every reference to it. KeepShown adds and removes the
// entries.
char gShownKey;     // shown widgets' Lua values -> true: the state keeps them until they are hidden

// The only keys WidgetSetColors accepts. An unknown key is rejected with this list, in this order,
// in the error message. GetWidgetColorKeys hands the same vector out.
const std::vector<std::string> kColorKeys = {
    "arrow", "background", "border", "cursor", "dark", "face", "focus", "highlight", "interior", "light",
    "pressed", "selection", "selection_unfocused", "shadow", "tab", "text", "title", "track"};

// ---- State ----------------------------------------------------------------------------------------------------

WidgetLayer* gWidgetLayer = nullptr;
// Every widget object alive, destroyed ones included, in the order they were made.
std::vector<ScriptWidget*> gWidgets;

// A callback to make: a widget's event, or (widget null) a dialog's answer.
struct QueuedCall {
  // Null marks a dialog answer, and MakeCall picks its branch on this. The destructor of a widget
  // erases its queued calls, so a pointer left here never outlives its object.
  ScriptWidget* widget;
  // Read only when widget is non-null.
  WidgetEvent event;
  // Read only when widget is null. Its callback_ref is a registry reference that MakeCall releases
  // as it makes the call.
  DialogAnswer answer;
};
// A first-in, first-out queue: widget events queued by Report come first, then the dialog answers
// that RunWidgetEvents appends after polling.
std::deque<QueuedCall> gCalls;
// True only while RunWidgetEvents drains gCalls. A nested RunWidgetEvents returns at once, and
// ReleaseScriptWidgets resets the flag.
bool gRunningCalls = false;

// GL features the widget layer sets aside, looked up once.
struct GlFeatures {
  // Set on the first LookUpGlFeatures call; from then on the flags below never change.
  bool known = false;
  // Each flag decides whether WidgetLayer::Render both saves and resets that piece of GL state.
  // When a flag is false, the save and the restore are both skipped.
  bool programs = false, framebuffers = false, buffers = false, pixel_buffers = false, multitexture = false;
  bool blend_equation = false, texture_3d = false;
};
// One copy for the process, filled lazily from the first Render.
GlFeatures gGl;

// ---- Helpers --------------------------------------------------------------------------------------------------

void LookUpGlFeatures() {
  // Returns at once after the first call, so the queries run once.
  if (gGl.known) return;
  // libepoxy reports the version as major times ten plus minor. For example, GL 2.1 gives 21,
  // which turns on programs, buffers and pixel_buffers, while framebuffers then depend on the
  // extension.
  const int version = epoxy_gl_version();
  // Marked known before the flags are set; nothing between can fail.
  gGl.known = true;
  gGl.programs = version >= 20;
  // Core 3.0 or the ARB extension both provide glBindFramebuffer and the GL_DRAW/READ_FRAMEBUFFER
  // bindings used in Render.
  gGl.framebuffers = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
  gGl.buffers = version >= 15;
  gGl.pixel_buffers = version >= 21;
  gGl.multitexture = version >= 13;  // and cube maps
  gGl.blend_equation = version >= 14;
  gGl.texture_3d = version >= 12;
}

// Pushes exactly one value, registry[key], which is nil when the table was never made. Every
// caller checks lua_istable.
void PushRegistryTable(lua_State* L, const void* key) {
  // The key is the address of a file-scope char, so it cannot clash with other light-userdata
  // keys.
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// The widget's Lua value, if the state still has it.
bool PushWidgetValue(lua_State* L, const ScriptWidget* widget) {
  // Net effect on the stack: one userdata pushed on true, nothing on false.
  PushRegistryTable(L, &gUserdataKey);
  // No table means RegisterWidgetApi never ran on this state.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<ScriptWidget*>(widget));
  // The table has weak values, so a widget whose Lua value was collected gives nil here.
  lua_rawget(L, -2);
  // Drops the registry table, leaving only the looked-up value on top.
  lua_remove(L, -2);
  if (lua_isuserdata(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// Keeps (or stops keeping) the value at index alive while it is shown.
void KeepShown(lua_State* L, int index, bool keep) {
  // Turns a relative index into an absolute one, because the pushes below would shift it. For
  // example, with 3 values on the stack, -1 becomes 3.
  index = index < 0 ? lua_gettop(L) + index + 1 : index;
  PushRegistryTable(L, &gShownKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  // The widget value itself is the key; storing nil deletes its entry, so hiding leaves no trace
  // in the table.
  lua_pushvalue(L, index);
  if (keep)
    lua_pushboolean(L, 1);
  else
    lua_pushnil(L);
  lua_rawset(L, -3);
  // Pops the shown table, restoring the caller's stack height.
  lua_pop(L, 1);
}

// Calls the script for one queued call; a script error takes the script error path.
void MakeCall(lua_State* L, QueuedCall& call) {
  // Every return path goes back to this height, whatever was pushed.
  const int top = lua_gettop(L);
  // Pushed first, so the stack ends up as generic_wrap, the callback, then the arguments; nargs
  // counts only the values above the callback.
  lua_getglobal(L, "generic_wrap");
  int nargs = 0;
  if (call.widget != nullptr) {
    // A destroyed widget, or one whose value was collected, gets no call; its event is dropped
    // without a message.
    if (call.widget->IsDestroyed() || !PushWidgetValue(L, call.widget)) {
      lua_settop(L, top);
      return;
    }
    // The callback lives in the environment table that PushWidget set. WidgetDestroy replaces that
    // table with an empty one.
    lua_getfenv(L, -1);
    lua_getfield(L, -1, "callback");
    lua_remove(L, -2);
    // Widgets made with no callback (labels, layouts, windows) have no such field, so their events
    // are dropped here.
    if (!lua_isfunction(L, -1)) {
      lua_settop(L, top);
      return;
    }
    // Moves the callback below the widget value, so the widget becomes the callback's first
    // argument.
    lua_insert(L, -2);  // generic_wrap, callback, widget
    nargs = 1;
    const WidgetEvent& event = call.event;
    // Arguments by kind: kPressed passes only the widget; kMoved and kValueChanged add the number;
    // kEdited adds the text; kConfirmed adds both. For example, a confirmed menu choice gives
    // nargs 3.
    switch (event.kind) {
      case WidgetEvent::kPressed:
        break;
      case WidgetEvent::kMoved:
      case WidgetEvent::kValueChanged:
        lua_pushinteger(L, event.number);
        nargs++;
        break;
      case WidgetEvent::kEdited:
        lua_pushlstring(L, event.text.data(), event.text.size());
        nargs++;
        break;
      case WidgetEvent::kConfirmed:
        lua_pushinteger(L, event.number);
        lua_pushlstring(L, event.text.data(), event.text.size());
        nargs += 2;
        break;
    }
  } else {
    const DialogAnswer& answer = call.answer;
    // The reference is released right after it is read, so each answer's callback runs at most
    // once. The function itself stays on the stack for the call.
    lua_rawgeti(L, LUA_REGISTRYINDEX, answer.callback_ref);
    luaL_unref(L, LUA_REGISTRYINDEX, answer.callback_ref);
    // Always two arguments: the result, then the number, the text or nil, in that order of
    // preference.
    lua_pushinteger(L, answer.result);
    if (answer.has_number)
      lua_pushinteger(L, answer.number);
    else if (answer.has_text)
      lua_pushlstring(L, answer.text.data(), answer.text.size());
    else
      lua_pushnil(L);
    nargs = 2;
  }
  // FinishScriptCall returning false marks a failed call. RunWidgetEvents then stops draining once
  // AreScriptsHalted holds.
  if (!FinishScriptCall(L, nargs, 0)) FailScriptCall(L, false);
  // Clears whatever the call or the error path left above the saved top.
  lua_settop(L, top);
}

// A layout pass of the whole window, as the window's step makes one, so that geometry is current now.
void LayOutWindow(VellFrame* frame) {
  // Walks to the root frame and repeats the window step's own sizing and placement on it.
  VellWindow* window = frame->GetWindow();
  VellFrame* top = frame;
  while (top->GetParent() != nullptr) top = top->GetParent();
  top->UpdateSize(window->GetWidth(), window->GetHeight());
  // The clip rectangle is inclusive, so an 800 by 600 window clips from (0, 0) to (799, 599).
  top->SetPosition(0, 0, 0, 0, window->GetWidth() - 1, window->GetHeight() - 1);
}

}  // namespace

// ---- Frames ---------------------------------------------------------------------------------------------------

void DrawDisabledVeil(const VellFrame* visual) {
  // No visual, or a zero or negative size, draws nothing.
  if (visual == nullptr || visual->GetWidth() <= 0 || visual->GetHeight() <= 0) return;
  // Texturing off, so glColor4fv alone fills the rectangle flat.
  glDisable(GL_TEXTURE_2D);
  glColor4fv(kDisabledVeil.GetData());
  // Inclusive corners: x 10 with width 20 covers 10 through 29.
  FillRectangle(visual->GetX(), visual->GetY(), visual->GetX() + visual->GetWidth() - 1,
                visual->GetY() + visual->GetHeight() - 1);
}

// Used for widgets that take no keys. It renders the content, then the veil over it when the owner
// is disabled.
WidgetFrame::WidgetFrame(VellFrame* content, const ScriptWidget* owner) : owner_(owner) { SetChild(content); }

// The base render comes first, so the veil lands on top of the content.
void WidgetFrame::Render() const {
  SingleParentFrame::Render();
  if (!owner_->IsEnabledHere()) DrawDisabledVeil(owner_->GetVisual());
}

WidgetFocusFrame::WidgetFocusFrame(VellFrame* content, const ScriptWidget* owner)
    : FocusFrame(content), owner_(owner) {}

// The veil first, then the focus outline, so the outline stays visible on a disabled widget.
void WidgetFocusFrame::Render() const {
  FocusFrame::Render();
  const VellFrame* visual = owner_->GetVisual();
  if (!owner_->IsEnabledHere()) DrawDisabledVeil(visual);
  const Color* mark = owner_->GetFocusMark();
  // Draws the outline only when the owner supplies a mark colour, this frame has the focus and it
  // can be the primary focus.
  if (mark != nullptr && IsInFocus() && CanBePrimaryFocus() && visual != nullptr) {
    glDisable(GL_TEXTURE_2D);
    glColor4fv(mark->GetData());
    DrawRectangle(visual->GetX(), visual->GetY(), visual->GetX() + visual->GetWidth() - 1,
                  visual->GetY() + visual->GetHeight() - 1);
  }
}

// The && short-circuits, so a disabled widget's FocusFrame never sees the key and the key is
// reported as not taken.
bool WidgetFocusFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  return owner_->IsEnabled() && FocusFrame::OnKeyEvent(event, gained_focus);
}

// Script widgets take keys only while they have the focus: a slider's arrow keys must not pull the focus away
// from the game's keys.
bool WidgetFocusFrame::IsFocusMagnet(const KeyEvent&) const { return false; }

// A disabled widget reports no point as visible to FocusFrame's point tests.
bool WidgetFocusFrame::IsPointVisible(int x, int y) const {
  return owner_->IsEnabled() && FocusFrame::IsPointVisible(x, y);
}

// A width of 0 or less means no fraction: the frame then takes the recommended width.
WidthFrame::WidthFrame(VellFrame* content, float width) : fraction_(width) { SetChild(content); }

// An unchanged width skips DirtySize, so no relayout is asked for.
void WidthFrame::SetWidth(float width) {
  if (width == fraction_) return;
  fraction_ = width;
  DirtySize();
}

void WidthFrame::RecomputeSize(int rec_width, int rec_height) {
  // For example, fraction 0.25 in an 800-pixel window wants 200 pixels; 0.0001 gives max(1, 0),
  // which is 1.
  const int wanted = fraction_ > 0 ? std::max(1, int(fraction_ * float(WindowWidth()))) : rec_width;
  VellFrame* child = GetChild();
  if (child == nullptr) {
    // Without a child, a fraction still takes its width, but the height is 0.
    width_ = fraction_ > 0 ? wanted : 0;
    height_ = 0;
    return;
  }
  child->UpdateSize(wanted, rec_height);
  // The width grows to the child's if the child is wider than wanted. A 200-pixel frame around a
  // 150-pixel child gets x_offset_ 25; with no fraction the offset is always 0.
  width_ = fraction_ > 0 ? std::max(wanted, child->GetWidth()) : child->GetWidth();
  height_ = child->GetHeight();
  x_offset_ = (width_ - child->GetWidth()) / 2;
}

void WidthFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  // Only the child is shifted by the offset; the clip rectangle is passed on unchanged.
  if (GetChild()) GetChild()->SetPosition(screen_x + x_offset_, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
}

// Both sides are fractions of the window; the inset is taken off each edge.
BoxSizeFrame::BoxSizeFrame(VellFrame* content, float width, float height, int inset)
    : width_fraction_(width), height_fraction_(height), inset_(inset) {
  SetChild(content);
}

void BoxSizeFrame::SetWidth(float width) {
  if (width == width_fraction_) return;
  width_fraction_ = width;
  DirtySize();
}

// The recommended size is ignored; only the window size and the fractions count.
void BoxSizeFrame::RecomputeSize(int, int) {
  // For example, 0.5 of an 800-pixel window with inset 4 gives 400 - 8 = 392. A result below 1
  // becomes 1.
  width_ = std::max(1, int(width_fraction_ * float(WindowWidth())) - 2 * inset_);
  height_ = std::max(1, int(height_fraction_ * float(WindowHeight())) - 2 * inset_);
  // The child is offered exactly the box's size.
  if (GetChild()) GetChild()->UpdateSize(width_, height_);
}

// An empty slot (after Forget) measures 0 by 0, so the layout keeps no gap for it.
void SlotFrame::RecomputeSize(int rec_width, int rec_height) {
  if (GetChild() != nullptr) {
    SingleParentFrame::RecomputeSize(rec_width, rec_height);
  } else {
    width_ = 0;
    height_ = 0;
  }
}

// ---- Widget layer ---------------------------------------------------------------------------------------------

WidgetLayer::~WidgetLayer() {
  // Going with the window (shut-down): the widgets keep their frames, the dialogs are forgotten.
  for (ScriptWidget* widget : gWidgets)
    if (!widget->IsDestroyed() && widget->IsShown()) widget->Hide();
  // Shown widgets were hidden just above with RemoveChildNoDelete, so their frames survive the
  // layer.
  DropScriptDialogs();
  // Clears the global only when it names this layer, leaving any other layer in place.
  if (gWidgetLayer == this) gWidgetLayer = nullptr;
}

// The frames draw with the state a window starts with, whatever the scripts' render left: texturing off, blending,
// no depth or scissor test, no shader, the window's own framebuffer, window pixels. Everything is put back, so
// the scripts' state is theirs again in the next frame.
void WidgetLayer::Render() const {
  // Several early exits and restores below rely on this window's size.
  VellWindow* window = GetWindow();
  // Nothing shown, or a layer without a window: no GL state is touched at all.
  if (GetNumChildren() == 0 || window == nullptr) return;
  LookUpGlFeatures();
  // These defaults stand when a feature is absent; the matching restore is then skipped too.
  GLint active_texture = GL_TEXTURE0, program = 0, draw_framebuffer = 0, read_framebuffer = 0;
  GLint array_buffer = 0, unpack_buffer = 0, matrix_mode = GL_MODELVIEW;
  if (gGl.multitexture) {
    // Texture unit 0 is made active because the texture enables and the GL_TEXTURE_ENV call below
    // act on the active unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture);
    glActiveTexture(GL_TEXTURE0);
  }
  GLfloat projection[16], modelview[16], texture[16];
  // The matrices are saved by value here, since LoadWindowPixelMatrices and the texture reset
  // overwrite them.
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_TEXTURE_MATRIX, texture);
  // A script may have filled an attribute stack; then its state is set but not kept.
  GLint depth = 0, max_depth = 0, client_depth = 0, max_client_depth = 0;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &max_depth);
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &client_depth);
  glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &max_client_depth);
  // Pushes only when there is room. At depth 16 of 16, for example, pushed is false, and the pops
  // below run only when the matching push did.
  const bool pushed = depth < max_depth, client_pushed = client_depth < max_client_depth;
  if (pushed) glPushAttrib(GL_ALL_ATTRIB_BITS);
  if (client_pushed) glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  // Program 0 brings back the fixed-function pipeline that glColor and the texture environment
  // need.
  if (gGl.programs) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
  }
  if (gGl.framebuffers) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    // GL_FRAMEBUFFER binds draw and read together; each was saved apart and is restored apart
    // below.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  if (gGl.buffers) {
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  if (gGl.pixel_buffers) {
    // With no unpack buffer bound, pixel uploads during the frames' render read client memory, not
    // offsets into a buffer.
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }

  const int width = window->GetWidth(), height = window->GetHeight();
  // Covers the whole window in pixels, matching LoadWindowPixelMatrices.
  glViewport(0, 0, width, height);
  // Only what this GL has: an unknown name would leave an error for the scripts' gl.GetError.
  for (GLenum capability : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_LIGHTING, GL_FOG,
                            GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_LINE_STIPPLE, GL_POLYGON_STIPPLE, GL_COLOR_LOGIC_OP,
                            GL_POLYGON_OFFSET_FILL, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                            GL_TEXTURE_GEN_Q, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3,
                            GL_CLIP_PLANE4, GL_CLIP_PLANE5})
    glDisable(capability);
  // GL_TEXTURE_3D and GL_TEXTURE_CUBE_MAP are guarded because naming them on a GL without them
  // would leave an error.
  if (gGl.texture_3d) glDisable(GL_TEXTURE_3D);
  if (gGl.multitexture) glDisable(GL_TEXTURE_CUBE_MAP);
  glEnable(GL_BLEND);
  // Ordinary alpha blending: source times alpha, plus destination times one minus alpha.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (gGl.blend_equation) glBlendEquation(GL_FUNC_ADD);
  // Back faces are culled, with clockwise winding as the front.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Depth writes off, so the widgets leave the depth buffer as the scripts drew it.
  glDepthMask(GL_FALSE);
  glLineWidth(1);
  glPointSize(1);
  glShadeModel(GL_SMOOTH);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The texture matrix is reset to identity. LoadWindowPixelMatrices then sets the projection and
  // modelview for window pixels.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  LoadWindowPixelMatrices(width, height);

  // The shown widgets are drawn here, inside the saved and reset state.
  TableauFrame::Render();

  // The matrices are restored by loading the saved copies, whether or not the attribute push
  // happened. The mode is set back last because each load changes it.
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(texture);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelview);
  glMatrixMode(GLenum(matrix_mode));
  // Bindings come back in the reverse order of saving, each under the same flag that guarded its
  // save.
  if (gGl.pixel_buffers) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpack_buffer));
  if (gGl.buffers) glBindBuffer(GL_ARRAY_BUFFER, GLuint(array_buffer));
  if (gGl.framebuffers) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_framebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_framebuffer));
  }
  if (gGl.programs) glUseProgram(GLuint(program));
  // Popped only when pushed, so push and pop stay paired even at a full stack.
  if (client_pushed) glPopClientAttrib();
  if (pushed) glPopAttrib();
  // Done after the pops, so the script's texture unit is current whether or not the attribute
  // stack was used.
  if (gGl.multitexture) glActiveTexture(GLenum(active_texture));
}

// Null until RegisterWidgetApi runs with a root tableau, and again after the layer is destroyed.
WidgetLayer* GetWidgetLayer() { return gWidgetLayer; }

// ---- Widgets --------------------------------------------------------------------------------------------------

const std::vector<std::string>& GetWidgetColorKeys() { return kColorKeys; }

// Each widget registers itself here and leaves only in its destructor, so destroyed widgets stay
// listed until freed.
ScriptWidget::ScriptWidget() { gWidgets.push_back(this); }

// Destroy first detaches the frames. Then the object is unlisted and its queued calls are erased,
// so RunWidgetEvents and MakeCall never reach a freed widget.
ScriptWidget::~ScriptWidget() {
  Destroy();
  // Always found, because the constructor pushed this pointer.
  gWidgets.erase(std::find(gWidgets.begin(), gWidgets.end(), this));
  std::erase_if(gCalls, [this](const QueuedCall& call) { return call.widget == this; });
}

// focus_ is non-null only when the outer frame is a FocusFrame; otherwise the widget takes no
// keys.
void ScriptWidget::SetFrames(VellFrame* outer, const VellFrame* visual, WidthFrame* width) {
  outer_ = outer;
  visual_ = visual;
  width_frame_ = width;
  focus_ = dynamic_cast<FocusFrame*>(outer);
}

// Every script-facing method calls this first, so a destroyed widget raises an error naming the
// class and the method.
void ScriptWidget::CheckAlive(const char* method) const {
  if (IsDestroyed())
    throw std::runtime_error(std::string(GetClassName()) + ":" + method + ": the widget was destroyed");
}

// Waiting, shown and layout membership are each undone in turn. The frames stay owned by the
// widget until Destroy deletes outer_.
void ScriptWidget::Detach() {
  if (waiting_to_show_) {
    StopWaitingForDialogs(this);
    waiting_to_show_ = false;
  }
  if (shown_id_ != 0) {
    // RemoveChildNoDelete leaves outer_ to the widget, so the frame can be shown again later.
    gWidgetLayer->RemoveChildNoDelete(shown_id_);
    shown_id_ = 0;
  }
  // Forget also clears layout_ and slot_ on this widget.
  if (layout_ != nullptr) layout_->Forget(this);
}

// Calling Destroy twice does nothing. A layout first releases its children, taking their outer
// frames out of its slots, so deleting its own outer_ does not delete theirs.
void ScriptWidget::Destroy() {
  if (IsDestroyed()) return;
  Detach();
  ReleaseChildren();
  // Deleting outer_ deletes the frames under it, which is why visual_, focus_ and width_frame_ are
  // nulled with it.
  delete outer_;
  outer_ = nullptr;
  visual_ = nullptr;
  focus_ = nullptr;
  width_frame_ = nullptr;
  ReleaseViews();
}

// Calling Show again on a shown widget moves it; calling it while a dialog is open defers the
// showing.
void ScriptWidget::Show(float fx, float fy) {
  CheckAlive("Show");
  // A widget inside a layout is shown only through that layout.
  if (layout_ != nullptr)
    throw std::runtime_error(std::string(GetClassName()) + ":Show: the widget is inside a " +
                             layout_->GetClassName() + "; show that instead");
  // Written as a negation, so NaN fails as well as values outside 0 to 1.
  if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1))
    throw std::invalid_argument(std::string(GetClassName()) +
                                ":Show: the position is a fraction of the window, from 0 to 1 on each axis");
  if (gWidgetLayer == nullptr) throw std::runtime_error(std::string(GetClassName()) + ":Show: there is no window");
  // Stored even when deferred, because ShowWaiting uses these values later.
  show_x_ = fx;
  show_y_ = fy;
  if (shown_id_ != 0) {
    gWidgetLayer->MoveChild(shown_id_, fx, fy);
  } else if (IsScriptDialogOpen()) {
    if (!waiting_to_show_) WaitForDialogs(this);
    waiting_to_show_ = true;
  } else {
    // The id from AddChild is what MoveChild and RemoveChildNoDelete use later.
    shown_id_ = gWidgetLayer->AddChild(outer_, fx, fy, 0.5f, 0.5f, 0);
  }
}

// Skips the add if the widget was destroyed or already shown by then, or if the layer is gone.
void ScriptWidget::ShowWaiting() {
  waiting_to_show_ = false;
  if (!IsDestroyed() && shown_id_ == 0 && gWidgetLayer != nullptr)
    shown_id_ = gWidgetLayer->AddChild(outer_, show_x_, show_y_, 0.5f, 0.5f, 0);
}

// Same as Detach minus leaving the layout, but a widget inside a layout raises an error instead.
void ScriptWidget::Hide() {
  CheckAlive("Hide");
  if (layout_ != nullptr)
    throw std::runtime_error(std::string(GetClassName()) + ":Hide: the widget is inside a " +
                             layout_->GetClassName() + "; hide that instead");
  if (waiting_to_show_) {
    StopWaitingForDialogs(this);
    waiting_to_show_ = false;
  }
  // A widget that was never shown passes through without error.
  if (shown_id_ != 0) {
    gWidgetLayer->RemoveChildNoDelete(shown_id_);
    shown_id_ = 0;
  }
}

// Layouts override this to search their children.
FocusFrame* ScriptWidget::GetFocusTarget() const { return focus_; }

// Needs a key-taking frame attached to a window; either missing raises an error.
void ScriptWidget::Focus() {
  CheckAlive("Focus");
  FocusFrame* target = GetFocusTarget();
  if (target == nullptr) throw std::runtime_error(std::string(GetClassName()) + ":Focus: the widget takes no keys");
  if (target->GetWindow() == nullptr)
    throw std::runtime_error(std::string(GetClassName()) + ":Focus: the widget is not shown");
  target->DemandFocus();
}

// Forces a full layout first, so the rectangle is current even before this step's layout. Returns
// false, leaving the outputs untouched, when the widget is not shown.
bool ScriptWidget::GetRect(int* x, int* y, int* width, int* height) const {
  CheckAlive("GetRect");
  if (outer_->GetWindow() == nullptr) return false;
  LayOutWindow(outer_);
  *x = visual_->GetX();
  *y = visual_->GetY();
  *width = visual_->GetWidth();
  *height = visual_->GetHeight();
  return true;
}

void ScriptWidget::SetEnabled(bool enabled) {
  CheckAlive("SetEnabled");
  enabled_ = enabled;
}

// Disabling a layout disables everything inside it, nesting included, whatever each child's own
// flag is.
bool ScriptWidget::IsEnabled() const { return enabled_ && (layout_ == nullptr || layout_->IsEnabled()); }

// NaN fails the check. A widget without a width frame accepts the value and ignores it.
void ScriptWidget::SetWidth(float fraction) {
  CheckAlive("SetWidth");
  if (!(fraction > 0 && fraction <= 1))
    throw std::invalid_argument(std::string(GetClassName()) +
                                ":SetWidth: the width is a fraction of the window's width, above 0 and at most 1");
  if (width_frame_ != nullptr) width_frame_->SetWidth(fraction);
}

// Checks only; layouts call it once, then pass the size to each child.
void ScriptWidget::CheckTextSize(float size) const {
  CheckAlive("SetTextSize");
  if (!(size > 0 && size <= 1))
    throw std::invalid_argument(std::string(GetClassName()) +
                                ":SetTextSize: the size is a fraction of the window's height, above 0 and at most 1");
}

// Only queues the event; the script callback runs later, in RunWidgetEvents. The empty
// DialogAnswer marks it as a widget call.
void ScriptWidget::Report(WidgetEvent event) { gCalls.push_back({this, std::move(event), {}}); }

void ScriptWidget::SetVisual(const VellFrame* visual) { visual_ = visual; }

// ---- Layouts --------------------------------------------------------------------------------------------------

ScriptLayout::~ScriptLayout() { Destroy(); }

// The child's outer frame goes into a new slot that the caller places in the layout's frame tree.
// The child records the layout and the slot so that Forget can undo both.
SlotFrame* ScriptLayout::Adopt(ScriptWidget* child) {
  auto* slot = new SlotFrame(child->outer_);
  child->layout_ = this;
  child->slot_ = slot;
  children_.push_back(child);
  return slot;
}

// Takes out the child's frame without deleting it and marks the slot dirty; the slot then measures
// 0 by 0.
void ScriptLayout::Forget(ScriptWidget* child) {
  child->slot_->RemoveChildNoDelete();
  child->slot_->DirtySize();
  child->layout_ = nullptr;
  child->slot_ = nullptr;
  children_.erase(std::find(children_.begin(), children_.end(), child));
}

// Works from the back, so each erase inside Forget removes the last element.
void ScriptLayout::ReleaseChildren() {
  while (!children_.empty()) Forget(children_.back());
}

// The first child, in order, that has a focus target wins; nested layouts search their own
// children.
FocusFrame* ScriptLayout::GetFocusTarget() const {
  for (ScriptWidget* child : children_)
    if (FocusFrame* target = child->GetFocusTarget()) return target;
  return nullptr;
}

// Validated once here, then applied to each child, so nested layouts recurse.
void ScriptLayout::SetTextSize(float size) {
  CheckTextSize(size);
  for (ScriptWidget* child : children_) child->SetTextSize(size);
}

void ScriptLayout::SetColors(const WidgetColors& colors) {
  CheckAlive("SetColors");
  for (ScriptWidget* child : children_) child->SetColors(colors);
}

// ---- Engine side ----------------------------------------------------------------------------------------------

void RunWidgetEvents() {
  // A callback that triggers this again returns at once through gRunningCalls.
  lua_State* L = GetLuaState();
  if (L == nullptr || gRunningCalls || AreScriptsHalted()) return;
  // A cheap exit when there are no widgets, no calls and no dialogs.
  if (gWidgets.empty() && gCalls.empty() && GetNumScriptDialogs() == 0) return;
  // Indexed, with the size read on each pass, so the loop stays valid if gWidgets grows during a
  // poll.
  for (size_t i = 0; i < gWidgets.size(); ++i)
    if (!gWidgets[i]->IsDestroyed()) gWidgets[i]->Poll();
  DialogAnswer answer;
  while (TakeDialogAnswer(&answer)) gCalls.push_back({nullptr, {}, answer});
  // A callback's calls of the widgets queue nothing more; a callback never runs inside another.
  gRunningCalls = true;
  // A callback's error halts watched scripts: nothing more of theirs runs.
  while (!gCalls.empty() && !AreScriptsHalted()) {
    // Moved out and popped before the call, so a callback that changes gCalls (a destructor's
    // erase) cannot touch this entry.
    QueuedCall call = std::move(gCalls.front());
    gCalls.pop_front();
    MakeCall(L, call);
  }
  gRunningCalls = false;
}

void ReleaseScriptWidgets() {
  // Dialogs are closed first, then any queued widget events and answers are dropped and the
  // re-entry guard is reset for the next state.
  CloseAllScriptDialogs();
  gCalls.clear();
  gRunningCalls = false;
}

// Destroyed widgets that have not been freed are not counted.
int GetNumScriptWidgets() {
  return int(std::count_if(gWidgets.begin(), gWidgets.end(), [](const ScriptWidget* w) { return !w->IsDestroyed(); }));
}

// ---- Script interface -----------------------------------------------------------------------------------------

namespace {

// The box stores a T*, so it is cast to T* first; the implicit conversion to ScriptWidget* then
// adjusts for the base's position.
template <class T>
ScriptWidget* AsWidget(void* object) {
  return static_cast<T*>(object);
}

struct WidgetClass {
  const bind::ClassInfo* info;
  ScriptWidget* (*cast)(void*);
};
// ToWidget knows only the classes listed here; a userdata of any other class gives null.
const WidgetClass kWidgetClasses[] = {
    {&bind::gClass<ScriptButton>, &AsWidget<ScriptButton>},
    {&bind::gClass<ScriptSlider>, &AsWidget<ScriptSlider>},
    {&bind::gClass<ScriptStringPrompt>, &AsWidget<ScriptStringPrompt>},
    {&bind::gClass<ScriptIntegerPrompt>, &AsWidget<ScriptIntegerPrompt>},
    {&bind::gClass<ScriptMenu>, &AsWidget<ScriptMenu>},
    {&bind::gClass<ScriptLabel>, &AsWidget<ScriptLabel>},
    {&bind::gClass<ScriptScrollingText>, &AsWidget<ScriptScrollingText>},
    {&bind::gClass<ScriptRow>, &AsWidget<ScriptRow>},
    {&bind::gClass<ScriptColumn>, &AsWidget<ScriptColumn>},
    {&bind::gClass<ScriptWindow>, &AsWidget<ScriptWindow>},
};

// The widget at index, of any kind (destroyed or not), or null.
ScriptWidget* ToWidget(lua_State* L, int index) {
  // Accepts only a full userdata exactly the size of a Box, with the right magic number and a
  // non-null pointer. Non-userdata values make lua_touserdata return null.
  auto* box = static_cast<bind::Box*>(lua_touserdata(L, index));
  if (box == nullptr || lua_objlen(L, index) != sizeof(bind::Box) || box->magic != bind::kBoxMagic ||
      box->ptr == nullptr)
    return nullptr;
  for (const WidgetClass& c : kWidgetClasses)
    if (box->cls == c.info) return c.cast(box->ptr);
  return nullptr;
}

// A parameter of any widget class.
struct WidgetArg {
  // index keeps the argument's stack slot, so PushWidget can store the value and CheckJoins can
  // name it.
  ScriptWidget* widget;
  int index;
  static bool Check(lua_State* L, int i) { return ToWidget(L, i) != nullptr; }
  static WidgetArg Get(lua_State* L, int i) { return {ToWidget(L, i), i}; }
  // The type name used in the error for a missing or wrong argument.
  static constexpr bind::TypeDesc kDesc{"widget"};
};

// Both the layer and the default font are needed; either missing raises an error naming the
// constructor.
void RequireWindow(const char* name) {
  if (gWidgetLayer == nullptr || GetDefaultTextStyle().font == nullptr)
    throw std::runtime_error(std::string(name) + ": widgets need the game's window");
}

// A widget that is to go into a layout: alive, not shown, in no other layout, given once.
void CheckJoins(const char* layout, const std::vector<WidgetArg>& widgets) {
  // Arguments are named by stack index minus one; the widget at index 3, for example, is reported
  // as argument 2.
  for (size_t i = 0; i < widgets.size(); ++i) {
    ScriptWidget* w = widgets[i].widget;
    const std::string which = std::string(layout) + ": argument " + std::to_string(widgets[i].index - 1) + " (a " +
                              w->GetClassName() + ")";
    if (w->IsDestroyed()) throw std::invalid_argument(which + " was destroyed");
    if (w->IsShown()) throw std::invalid_argument(which + " is shown; hide it first");
    if (w->GetLayout() != nullptr)
      throw std::invalid_argument(which + " is already inside a " + w->GetLayout()->GetClassName());
    // Compares each widget with those before it, so the second appearance is the one reported.
    for (size_t j = 0; j < i; ++j)
      if (widgets[j].widget == w) throw std::invalid_argument(which + " is given twice");
  }
}

// Pushes a new widget's Lua value: its callback and its layout's widgets are kept in its environment table, and
// the state can find the value from the object.
template <class T>
bind::Pushed PushWidget(lua_State* L, T* widget, int callback, const std::vector<WidgetArg>& children = {}) {
  bind::PushObject(L, widget, &bind::gClass<T>, true);
  // The new value's absolute index, stable across the pushes below.
  const int value = lua_gettop(L);
  // The environment table, with room for the callback and children fields.
  lua_createtable(L, 0, 2);
  // A callback index of 0 means no callback, as for labels, layouts and windows.
  if (callback != 0) {
    lua_pushvalue(L, callback);
    lua_setfield(L, -2, "callback");
  }
  // The layout's environment holds its children's values, so they live at least as long as the
  // layout's value.
  if (!children.empty()) {
    lua_createtable(L, int(children.size()), 0);
    for (size_t i = 0; i < children.size(); ++i) {
      lua_pushvalue(L, children[i].index);
      lua_rawseti(L, -2, int(i) + 1);
    }
    lua_setfield(L, -2, "children");
  }
  lua_setfenv(L, value);
  // Maps the object's address to its value. The table's weak values let the value still be
  // collected when nothing else holds it.
  PushRegistryTable(L, &gUserdataKey);
  lua_pushlightuserdata(L, static_cast<ScriptWidget*>(widget));
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  // One value is returned: the widget.
  return {1};
}

// ---- Constructors ----

bind::Pushed MakeButton(lua_State* L, const std::string& label, bind::Function on_press) {
  RequireWindow("Button_Make");
  return PushWidget(L, new ScriptButton(label), on_press.index);
}

bind::Pushed MakeSlider(lua_State* L, int total, int tab, bind::Function on_change) {
  RequireWindow("Slider_Make");
  // For example, total 10 with tab 11 is rejected, as is a tab of 0.
  if (total < 1 || tab < 1 || tab > total)
    throw std::invalid_argument("Slider_Make: the total must be 1 or more and the tab from 1 to the total");
  return PushWidget(L, new ScriptSlider(total, tab), on_change.index);
}

bind::Pushed MakeStringPrompt(lua_State* L, const std::string& text, int max_length, bind::Function on_change) {
  RequireWindow("StringPrompt_Make");
  if (max_length < 0) throw std::invalid_argument("StringPrompt_Make: the maximum length must not be negative");
  return PushWidget(L, new ScriptStringPrompt(text, max_length), on_change.index);
}

bind::Pushed MakeIntegerPrompt(lua_State* L, int value, int min_value, int max_value, bind::Function on_change) {
  RequireWindow("IntegerPrompt_Make");
  if (min_value > max_value) throw std::invalid_argument("IntegerPrompt_Make: the minimum is above the maximum");
  return PushWidget(L, new ScriptIntegerPrompt(value, min_value, max_value), on_change.index);
}

bind::Pushed MakeMenu(lua_State* L, bind::Table items, int columns, bind::Function on_confirm) {
  RequireWindow("Menu_Make");
  std::vector<std::string> labels;
  // lua_objlen gives the length of the array part; items are read from 1 up to it.
  const int count = int(lua_objlen(L, items.index));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, items.index, i);
    // The type must be exactly a string, so a number item is rejected even though lua_tolstring
    // could convert it.
    if (lua_type(L, -1) != LUA_TSTRING)
      throw std::invalid_argument("Menu_Make: item " + std::to_string(i) + " is a " + luaL_typename(L, -1) +
                                  ", not a string");
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    labels.emplace_back(text, length);
    lua_pop(L, 1);
  }
  // Checked after the loop, so a bad item is reported before an empty list.
  if (labels.empty()) throw std::invalid_argument("Menu_Make: the list of items is empty");
  if (columns < 1) throw std::invalid_argument("Menu_Make: there must be 1 column or more");
  return PushWidget(L, new ScriptMenu(labels, columns), on_confirm.index);
}

bind::Pushed MakeLabel(lua_State* L, const std::string& markup) {
  RequireWindow("Label_Make");
  return PushWidget(L, new ScriptLabel(markup), 0);
}

bind::Pushed MakeScrollingText(lua_State* L, const std::string& markup, float width, float height) {
  RequireWindow("ScrollingText_Make");
  if (!(width > 0 && width <= 1 && height > 0 && height <= 1))
    throw std::invalid_argument("ScrollingText_Make: the width and height are fractions of the window, above 0 and "
                                "at most 1");
  return PushWidget(L, new ScriptScrollingText(markup, width, height), 0);
}

bind::Pushed MakeWindow(lua_State* L, const std::string& title, WidgetArg content) {
  RequireWindow("Window_Make");
  // The window's content must meet the same rules as a layout's widgets.
  CheckJoins("Window_Make", {content});
  return PushWidget(L, new ScriptWindow(title, content.widget), 0, {content});
}

// Row_Make(w1, w2, ...) and Column_Make(w1, w2, ...): any number of widgets, at least one.
template <class T>
int MakeLine(lua_State* L) {
  // This signature serves only the error message that RaiseNoMatch builds.
  static constexpr bind::TypeDesc kMore{"..."};
  static constexpr const bind::TypeDesc* kArgs[] = {&WidgetArg::kDesc, &kMore, nullptr};
  static constexpr bind::Signature kSignature = {nullptr, nullptr, kArgs, 2, true};
  static constexpr const bind::Signature* kCandidates[] = {&kSignature};
  const int top = lua_gettop(L);
  std::vector<WidgetArg> widgets;
  // Widgets are read from stack index 2 up to the top; any non-widget there raises the no-match
  // error.
  for (int i = 2; i <= top; ++i) {
    if (!WidgetArg::Check(L, i)) bind::RaiseNoMatch(L, kCandidates, 1);
    widgets.push_back(WidgetArg::Get(L, i));
  }
  // With no widgets at all, the same error is raised.
  if (widgets.empty()) bind::RaiseNoMatch(L, kCandidates, 1);
  const char* what;
  try {
    // Upvalue 1 holds the constructor's name, used in the error messages.
    RequireWindow(lua_tostring(L, lua_upvalueindex(1)));
    CheckJoins(lua_tostring(L, lua_upvalueindex(1)), widgets);
    std::vector<ScriptWidget*> list;
    for (const WidgetArg& w : widgets) list.push_back(w.widget);
    return PushWidget(L, new T(list), 0, widgets).count;
  } catch (const std::exception& e) {
    // The message is copied onto the Lua stack, so it outlives the exception object. The Lua error
    // is then raised only after the catch block has ended.
    lua_pushstring(L, e.what());
    what = lua_tostring(L, -1);
  }
  bind::RaiseException(L, what);
}

// ---- Methods of every widget ----

void WidgetShow(lua_State* L, ScriptWidget& widget, float fx, float fy) {
  // Show runs first, so a Show that throws leaves no keep entry; a deferred Show is still kept.
  widget.Show(fx, fy);
  // Index 1 is the widget's own value, the method's self.
  KeepShown(L, 1, true);
}

void WidgetHide(lua_State* L, ScriptWidget& widget) {
  widget.Hide();
  // Runs after Hide succeeds, so the value is released only once the widget is really hidden.
  KeepShown(L, 1, false);
}

void WidgetDestroy(lua_State* L, ScriptWidget& widget) {
  widget.Destroy();
  KeepShown(L, 1, false);
  // The callback and a layout's widgets are no longer the widget's to keep.
  lua_newtable(L);
  // Replacing the environment drops the last references this widget held.
  lua_setfenv(L, 1);
}

bind::Pushed WidgetGetRect(lua_State* L, ScriptWidget& widget) {
  int x, y, width, height;
  // nil when the widget is not shown, else four integers: x, y, width, height.
  if (!widget.GetRect(&x, &y, &width, &height)) {
    lua_pushnil(L);
    return {1};
  }
  for (int v : {x, y, width, height}) lua_pushinteger(L, v);
  return {4};
}

void WidgetFocus(ScriptWidget& widget) { widget.Focus(); }
void WidgetSetEnabled(ScriptWidget& widget, bool enabled) { widget.SetEnabled(enabled); }
void WidgetSetWidth(ScriptWidget& widget, float fraction) { widget.SetWidth(fraction); }
void WidgetSetTextSize(ScriptWidget& widget, float size) { widget.SetTextSize(size); }

// SetColors{key = {r, g, b [, a]}, ...}: components from 0 to 1.
void WidgetSetColors(lua_State* L, ScriptWidget& widget, bind::Table table) {
  // Checked before the table is read, so a destroyed widget reports that error first.
  widget.CheckAlive("SetColors");
  const std::string prefix = std::string(widget.GetClassName()) + ":SetColors: ";
  WidgetColors colors;
  lua_pushnil(L);
  // lua_next leaves the key and value on the stack; the value is popped at the end of each pass.
  while (lua_next(L, table.index)) {
    if (lua_type(L, -2) != LUA_TSTRING) throw std::invalid_argument(prefix + "the keys are colour names");
    std::string key = lua_tostring(L, -2);
    if (std::find(kColorKeys.begin(), kColorKeys.end(), key) == kColorKeys.end()) {
      std::string known;
      for (const std::string& k : kColorKeys) known += (known.empty() ? "" : ", ") + k;
      throw std::invalid_argument(prefix + "no colour is called \"" + key + "\" (" + known + ")");
    }
    // A value that is not a table counts as length 0 and fails the check.
    const int n = lua_istable(L, -1) ? int(lua_objlen(L, -1)) : 0;
    if (n != 3 && n != 4) throw std::invalid_argument(prefix + key + " is not a list of 3 or 4 numbers");
    // The alpha defaults to 1. For example, {1, 0.5, 2} becomes (1, 0.5, 1, 1) after clamping.
    float c[4] = {0, 0, 0, 1};
    for (int i = 0; i < n; ++i) {
      lua_rawgeti(L, -1, i + 1);
      if (lua_type(L, -1) != LUA_TNUMBER) throw std::invalid_argument(prefix + key + " is not a list of numbers");
      c[i] = std::clamp(float(lua_tonumber(L, -1)), 0.0f, 1.0f);
      lua_pop(L, 1);
    }
    // Entries follow lua_next order, which is unspecified; each key appears at most once because
    // table keys are unique.
    colors.push_back({key, Color(c[0], c[1], c[2], c[3])});
    lua_pop(L, 1);
  }
  // Applied only after every entry has passed, so a bad entry changes no colour.
  widget.SetColors(colors);
}

template <class T>
bind::Class<T>& AddWidgetMethods(bind::Class<T>& c) {
  // The methods every widget class shares; each class adds its own after these.
  return c.template Method<&WidgetShow>("Show")
      .template Method<&WidgetHide>("Hide")
      .template Method<&WidgetDestroy>("Destroy")
      .template Method<&WidgetFocus>("Focus")
      .template Method<&WidgetGetRect>("GetRect")
      .template Method<&WidgetSetEnabled>("SetEnabled")
      .template Method<&WidgetSetWidth>("SetWidth")
      .template Method<&WidgetSetTextSize>("SetTextSize")
      .template Method<&WidgetSetColors>("SetColors");
}

// Each call makes a new table for the key, replacing any earlier one in this state's registry.
void NewWeakTable(lua_State* L, const void* key, const char* mode) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_newtable(L);
  if (mode != nullptr) {
    lua_createtable(L, 0, 1);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
  }
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void RegisterWidgetApi(lua_State* L) {
  // One layer for the process, made with the first state that has a root tableau; later states
  // reuse it.
  if (gWidgetLayer == nullptr && GetRootTableau() != nullptr) {
    gWidgetLayer = new WidgetLayer;
    GetRootTableau()->AddChild(gWidgetLayer, 0.5f, 0.5f, 0.5f, 0.5f, kWidgetLayerDepth);
    // What the widgets did in a step (a slider stepped by its arrow in the frames' Think, text typed) reaches
    // the scripts before that step's frame is laid out and drawn.
    GetWindow()->SetAfterInput(&RunWidgetEvents);
  }
  // Weak values: the lookup table alone does not keep a widget value alive.
  NewWeakTable(L, &gUserdataKey, "v");
  // No mode: the entries are strong, which is what keeps shown widgets alive.
  NewWeakTable(L, &gShownKey, nullptr);

  {
    bind::Class<ScriptButton> c(L, "Button_Make");
    AddWidgetMethods(c.Factory<&MakeButton>())
        .Method<&ScriptButton::SetText>("SetText")
        .Method<&ScriptButton::GetText>("GetText");
  }
  {
    bind::Class<ScriptSlider> c(L, "Slider_Make");
    AddWidgetMethods(c.Factory<&MakeSlider>())
        .Method<&ScriptSlider::GetPosition>("GetPosition")
        .Method<&ScriptSlider::SetPosition>("SetPosition");
  }
  {
    bind::Class<ScriptStringPrompt> c(L, "StringPrompt_Make");
    AddWidgetMethods(c.Factory<&MakeStringPrompt>())
        .Method<&ScriptStringPrompt::GetText>("GetText")
        .Method<&ScriptStringPrompt::SetText>("SetText");
  }
  {
    bind::Class<ScriptIntegerPrompt> c(L, "IntegerPrompt_Make");
    AddWidgetMethods(c.Factory<&MakeIntegerPrompt>())
        .Method<&ScriptIntegerPrompt::GetValue>("GetValue")
        .Method<&ScriptIntegerPrompt::SetValue>("SetValue");
  }
  {
    bind::Class<ScriptMenu> c(L, "Menu_Make");
    AddWidgetMethods(c.Factory<&MakeMenu>())
        .Method<&ScriptMenu::GetSelection>("GetSelection")
        .Method<&ScriptMenu::SetSelection>("SetSelection");
  }
  {
    bind::Class<ScriptLabel> c(L, "Label_Make");
    AddWidgetMethods(c.Factory<&MakeLabel>())
        .Method<&ScriptLabel::SetText>("SetText")
        .Method<&ScriptLabel::GetText>("GetText");
  }
  {
    bind::Class<ScriptScrollingText> c(L, "ScrollingText_Make");
    AddWidgetMethods(c.Factory<&MakeScrollingText>())
        .Method<&ScriptScrollingText::SetText>("SetText")
        .Method<&ScriptScrollingText::GetText>("GetText");
  }
  {
    bind::Class<ScriptRow> c(L, "Row_Make");
    // Row and Column take any number of widgets, so they use the raw MakeLine instead of a typed
    // factory.
    AddWidgetMethods(c.RawConstructor(&MakeLine<ScriptRow>));
  }
  {
    bind::Class<ScriptColumn> c(L, "Column_Make");
    AddWidgetMethods(c.RawConstructor(&MakeLine<ScriptColumn>));
  }
  {
    bind::Class<ScriptWindow> c(L, "Window_Make");
    AddWidgetMethods(c.Factory<&MakeWindow>());
  }
  // Dialog functions are registered last, once the tables and classes above exist.
  RegisterDialogApi(L);
}
