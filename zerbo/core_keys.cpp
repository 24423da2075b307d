// core_keys: the key listener that calls UI_Key, both key-name tables, and the key-state and mouse globals.
#include "core_keys.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Vell/System.h"
#include "bind.h"
#include "core.h"
#include "core_widgets.h"
#include "debug.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

struct KeyName {
  Key key;
  const char* name;
};

// Names of key events, tried in order. Letters, digits and the back quote come between the arrows and F2.
constexpr KeyName kEventNamesFirst[] = {
    {kKeyLeftMouseButton, "mouse_left"},
    {kKeyRightMouseButton, "mouse_right"},
    {kKeyMiddleMouseButton, "mouse_middle"},
    {kKeyMouseWheelUp, "mouse_wheel_up"},
    {kKeyMouseWheelDown, "mouse_wheel_down"},
    {kKeyLeft, "arrow_left"},
    {kKeyRight, "arrow_right"},
    {kKeyUp, "arrow_up"},
    {kKeyDown, "arrow_down"},
};
constexpr KeyName kEventNamesLast[] = {
    {kKeyF2, "f2"},
    {kKeyDelete, "delete"},
    {kKeyPrintScreen, "printscreen"},
    {kKeyEnter, "enter"},
    {kKeyEscape, "escape"},
};

// Names that queries accept, tried in order. "mouse_wheel_down" names the wheel-up key, as scripts have always
// seen it.
constexpr KeyName kQueryNames[] = {
    {kKeyLeft, "arrow_left"},
    {kKeyRight, "arrow_right"},
    {kKeyUp, "arrow_up"},
    {kKeyDown, "arrow_down"},
    {kKeyEnter, "enter"},
    {kKeyLeftMouseButton, "mouse_left"},
    {kKeyRightMouseButton, "mouse_right"},
    {kKeyMiddleMouseButton, "mouse_middle"},
    {kKeyMouseWheelUp, "mouse_wheel_up"},
    {kKeyMouseWheelUp, "mouse_wheel_down"},
    {kKeyLeftShift, "shift"},
    {kKeyLeftShift, "shift_left"},
    {kKeyRightShift, "shift_right"},
    {kKeyLeftControl, "ctrl"},
    {kKeyPrintScreen, "printscreen"},
    {kKeyEscape, "escape"},
};

// Joystick keys by index, on any joystick: the first stick, the first hat and the buttons ("joy_button1" to
// "joy_button32"). Events name the key of the joystick that moved; queries read all joysticks at once.
constexpr struct {
  int index;
  const char* name;
} kJoystickNames[] = {
    {kJoystickRight, "joy_right"},          {kJoystickLeft, "joy_left"},
    {kJoystickUp, "joy_up"},                {kJoystickDown, "joy_down"},
    {kFirstJoystickHatKey, "joy_hat_up"},   {kFirstJoystickHatKey + 1, "joy_hat_right"},
    {kFirstJoystickHatKey + 2, "joy_hat_down"}, {kFirstJoystickHatKey + 3, "joy_hat_left"},
};
constexpr char kJoystickButtonPrefix[] = "joy_button";

constexpr const char* kKindNames[] = {"nothing", "release", "press", "press_repeat", "press_double"};

constexpr char kMidName[] = "OvrelTamsk";

// ---- Helpers --------------------------------------------------------------------------------------------------

bool InRange(const Key& key, int first, int last) {
  return key.IsKeyboardKey() && key.index >= first && key.index <= last;
}

std::string JoystickKeyName(int index) {
  for (const auto& row : kJoystickNames)
    if (row.index == index) return row.name;
  if (index >= kFirstJoystickButtonKey && index < kNumJoystickKeys)
    return kJoystickButtonPrefix + std::to_string(index - kFirstJoystickButtonKey + 1);
  return "";
}

// The joystick key index a "joy_" name stands for, or -1.
int JoystickKeyIndex(const std::string& name) {
  for (const auto& row : kJoystickNames)
    if (name == row.name) return row.index;
  if (!name.starts_with(kJoystickButtonPrefix)) return -1;
  std::string number = name.substr(sizeof kJoystickButtonPrefix - 1);
  if (number.empty() || number.size() > 2 || number[0] == '0' ||
      number.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  int button = std::stoi(number);
  return button <= kNumJoystickButtons ? kFirstJoystickButtonKey + button - 1 : -1;
}

// The state of a queried key, or null for a key the input object has no state for (no input object, or a name
// whose first byte is 128 or more and so gives a negative index).
const KeyState* QueryKeyState(const std::string& name) {
  Key key = GetKeyForScriptName(name);
  const Input* input = GetInput();
  if (input == nullptr || key.index < 0) return nullptr;
  if (key.device == kDeviceAnyJoystick) return input->GetKeyState(key);
  if (key.index >= kNumKeyboardKeys) return nullptr;
  return input->GetKeyState(key);
}

}  // namespace

// ---- Key events to scripts ------------------------------------------------------------------------------------

KeyList::KeyList(lua_State* state) : state_(state) { StartListening(); }

bool KeyList::ReachesScripts(const KeyEvent& event, bool taken) {
  const Key key = event.keys.empty() ? kNoKey : event.keys.front();
  auto kept = std::find(kept_from_scripts_.begin(), kept_from_scripts_.end(), key);
  if (event.type == KeyEvent::kRelease) {
    if (kept == kept_from_scripts_.end()) return true;
    kept_from_scripts_.erase(kept);
    return false;
  }
  if (event.type == KeyEvent::kPress || event.type == KeyEvent::kDoublePress) {
    if (taken && kept == kept_from_scripts_.end()) kept_from_scripts_.push_back(key);
    if (!taken && kept != kept_from_scripts_.end()) kept_from_scripts_.erase(kept);
    return !taken;
  }
  if (event.type == KeyEvent::kRepeat) return !taken && kept == kept_from_scripts_.end();
  return !taken;
}

void KeyList::OnKeyEvent(const KeyEvent& event) {
  lua_State* L = state_ ? state_ : GetLuaState();
  if (L == nullptr || AreScriptsHalted()) return;
  const Input* input = GetInput();
  const bool taken = (input && input->WasEventTakenByFrames()) || IsScriptDialogOpen();
  const bool reaches_scripts = ReachesScripts(event, taken);
  // The widgets' callbacks for what this event (and the text it typed before it) did come first.
  if (state_ == nullptr) RunWidgetEvents();
  if (!reaches_scripts) return;
  Key key = event.keys.empty() ? kNoKey : event.keys.front();
  std::string name = GetScriptKeyName(key);
  char typed = input ? input->GetAsciiValue(key) : 0;
  std::string character = typed != 0 ? std::string(1, typed) : std::string();
  if (name.empty() && character.empty()) return;

  PushScriptCall(L, "UI_Key");
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlstring(L, character.data(), character.size());
  std::string kind = GetScriptKeyKind(event.type);
  lua_pushlstring(L, kind.data(), kind.size());
  if (!FinishScriptCall(L, 3, 0)) FailScriptCall(L, false);
}

std::string GetScriptKeyName(const Key& key) {
  for (const KeyName& row : kEventNamesFirst)
    if (key == row.key) return row.name;
  if (InRange(key, 'a', 'z') || InRange(key, '0', '9') || InRange(key, '`', '`'))
    return std::string(1, char(key.index));
  for (const KeyName& row : kEventNamesLast)
    if (key == row.key) return row.name;
  if (key.device >= 0 || key.device == kDeviceAnyJoystick) return JoystickKeyName(key.index);
  return "";
}

std::string GetScriptKeyKind(int kind) {
  if (kind < 0 || kind >= int(std::size(kKindNames))) return "";
  return kKindNames[kind];
}

// ---- Key names from scripts -----------------------------------------------------------------------------------

Key GetKeyForScriptName(const std::string& name) {
  if (name.empty()) CheckFailed(__FILE__, __LINE__, "id.size() > 0");
  for (const KeyName& row : kQueryNames)
    if (name == row.name) return row.key;
  int joystick = JoystickKeyIndex(name);
  if (joystick >= 0) return Key(joystick, kDeviceAnyJoystick);
  return Key(int(int8_t(name[0])), kDeviceKeyboard);
}

bool IsKeyDownFrame(const std::string& name) {
  const KeyState* state = QueryKeyState(name);
  return state && state->is_down_this_frame;
}

bool WasKeyPressedFrame(const std::string& name) {
  const KeyState* state = QueryKeyState(name);
  return state && state->was_newly_pressed;
}

int GetMouseX() { return GetInput() ? GetInput()->GetMouseX() : 0; }
int GetMouseY() { return GetInput() ? GetInput()->GetMouseY() : 0; }

void ShowMouseCursor(bool show) {
  if (Input* input = GetInput()) input->SetMouseCursorVisible(show);
}

std::string GetMidName() { return kMidName; }

void RegisterKeyApi(lua_State* L) {
  bind::Def<&GetMidName>(L, "GetMidName");
  bind::Def<&ShowMouseCursor>(L, "ShowMouseCursor");
  bind::Def<&GetMouseY>(L, "GetMouseY");
  bind::Def<&GetMouseX>(L, "GetMouseX");
  bind::Def<&WasKeyPressedFrame>(L, "WasKeyPressed_Frame");
  bind::Def<&IsKeyDownFrame>(L, "IsKeyDownFrame");
}
