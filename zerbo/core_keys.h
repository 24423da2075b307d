// core_keys: key events to scripts and key names from scripts. `KeyList` turns every key event of the input
// object into the script call UI_Key(name, character, kind); the key-state globals turn a script's key name back
// into a key. The two directions use different name tables, and the differences are part of the interface.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

#include "Vell/Input.h"

// ---- Key events to scripts ------------------------------------------------------------------------------------

// Listens from construction to destruction; needs the input object. A script error raised from UI_Key saves the
// script state and stops the engine.
//
// The scripts' widgets stand in front of UI_Key: an event a focused widget took (or the window used to move the
// focus) does not reach it, nor does any key while a script dialog is open. A key's release and repeats go where
// its press went, so a game sees each key it saw pressed go up again, and none that a widget took.
class KeyList : public KeyListener {
 public:
  // With no state given, events go to the engine's Lua state as it is when each event arrives (so reloads are
  // followed), and the widgets' callbacks run before each; tools and tests may hand their own state.
  explicit KeyList(lua_State* state = nullptr);
  ~KeyList() override = default;

  void OnKeyEvent(const KeyEvent& event) override;

 private:
  // Whether UI_Key gets the event: where its press went decides for a release.
  bool ReachesScripts(const KeyEvent& event, bool taken);

  lua_State* state_;
  // Keys whose press did not reach UI_Key and that have not been released since.
  std::vector<Key> kept_from_scripts_;
};

// The name UI_Key receives for a key, or "" for a key without one. Joystick keys (of one joystick or of any) are
// named by index: "joy_right", "joy_left", "joy_up", "joy_down", "joy_hat_up" and so on for the first hat, and
// "joy_button1" to "joy_button32".
std::string GetScriptKeyName(const Key& key);
// The kind UI_Key receives for an event kind: "nothing", "release", "press", "press_repeat", "press_double",
// or "" for any other value.
std::string GetScriptKeyKind(int kind);

// ---- Key names from scripts -----------------------------------------------------------------------------------

// The key a query names. An empty name stops the engine ("id.size() > 0"); a joystick name gives that key on the
// any-joystick device; any other name outside the query table gives the keyboard key numbered by its first byte,
// as a signed 8-bit value.
Key GetKeyForScriptName(const std::string& name);

// The script-facing globals of this module.
bool IsKeyDownFrame(const std::string& name);
bool WasKeyPressedFrame(const std::string& name);
int GetMouseX();
int GetMouseY();
void ShowMouseCursor(bool show);
std::string GetMidName();

// Registers ShowMouseCursor, GetMouseY, GetMouseX, WasKeyPressed_Frame, IsKeyDownFrame and GetMidName.
void RegisterKeyApi(lua_State* L);
