// Input: key names, derived keys and their bindings, key-state timing (repeats, double presses, holds), and the
// input object's per-frame step: joystick refresh, replay of the device reports in 10 ms ticks, propagation to
// the any-joystick and derived keys, and dispatch to the window's focus routing and the listeners.
#include "Vell/Input.h"

#include <algorithm>

#include "Vell/Base.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/VellWindow.h"

// ---------------------------------------------------------------------------------------------------------------
// Constants

namespace {

// Key timers advance only in whole ticks of this length, which ReplayReports runs between report
// times.
constexpr int kTickMs = 10;
// A second press within this many milliseconds of a press counts as a double press: SetDown starts
// double_press_timer at this value and AdvanceAverages counts it down.
constexpr int kDoublePressMs = 200;
// Keys that repeat by timer fire their first repeat this long after the press and then every
// kRepeatMs, so a key held from time 0 repeats at 500, 560, 620 ms and so on.
constexpr int kFirstRepeatMs = 500;
constexpr int kRepeatMs = 60;
// Mouse motion and wheel keys only get positive reports while moving; after the last one they stay
// down for this long before Tick releases them.
constexpr int kMouseMotionHoldMs = 100;
constexpr int kWheelHoldMs = 150;
// Joysticks are refreshed at most once per this many milliseconds of accumulated step time, and
// only when a refresh was requested.
constexpr int kJoystickRefreshMs = 250;
// Axis amounts are rescaled as (a - 0.2) / 0.8 and clamped at zero, so 0.6 becomes 0.5 and
// anything at or below 0.2 becomes 0.
constexpr float kJoystickDeadZone = 0.2f;

// ---------------------------------------------------------------------------------------------------------------
// Types and module state

struct Binding {
  // A binding makes its derived key down while this key is down and each modifier's down state
  // equals the matching entry of down; the two vectors are parallel.
  Key key;
  std::vector<Key> modifiers;
  std::vector<bool> down;
};

// Indexed by derived key index; names and bindings always grow and shrink together, and the vector
// size is the derived key count.
std::vector<std::string> gDerivedKeyNames;
std::vector<std::vector<Binding>> gDerivedKeyBindings;
bool gKeysInitialised = false;

// ---------------------------------------------------------------------------------------------------------------
// Helpers

const char* const* KeyboardKeyNames() {
  // Built on the first call; slots with no name stay null, which GetKeyName turns into an empty
  // string.
  static const char* names[kNumKeyboardKeys] = {};
  static bool built = false;
  if (built) return names;
  built = true;
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* const kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                              "F7", "F8", "F9", "F10", "F11", "F12"};
  static const char* const kPadDigits[] = {"Key pad 0", "Key pad 1", "Key pad 2", "Key pad 3", "Key pad 4",
                                           "Key pad 5", "Key pad 6", "Key pad 7", "Key pad 8", "Key pad 9"};
  // Keys that type a character use its ASCII code as their index, with letters at the lower-case
  // codes 97 to 122.
  names[8] = "Backspace";
  names[9] = "Tab";
  names[13] = "Enter";
  names[27] = "Escape";
  names[32] = "Space bar";
  names[39] = "'";
  names[44] = ",";
  names[45] = "-";
  names[46] = ".";
  names[47] = "/";
  for (int i = 0; i < 10; ++i) names[48 + i] = kDigits[i];
  names[59] = ";";
  names[61] = "=";
  names[91] = "[";
  names[92] = "\\";
  names[93] = "]";
  names[96] = "`";
  for (int i = 0; i < 26; ++i) names[97 + i] = kLetters[i];
  for (int i = 0; i < 12; ++i) names[129 + i] = kFunctionKeys[i];
  static const char* const kFrom150[] = {"Caps lock",    "Num lock",      "Scroll lock",  "Print screen",
                                         "Pause",        "Left shift",    "Right shift",  "Left control",
                                         "Right control", "Left alt",     "Right alt",    "Left gui",
                                         "Right gui"};
  for (int i = 0; i < 13; ++i) names[150 + i] = kFrom150[i];
  static const char* const kFrom166[] = {"Right",     "Left",      "Up",        "Down",
                                         "Key pad /", "Key pad *", "Key pad -", "Key pad +",
                                         "Key pad enter", "Key pad .", "Key pad ="};
  for (int i = 0; i < 11; ++i) names[166 + i] = kFrom166[i];
  for (int i = 0; i < 10; ++i) names[177 + i] = kPadDigits[i];
  static const char* const kFrom190[] = {"Delete", "Home", "Insert", "End", "Page up", "Page down"};
  for (int i = 0; i < 6; ++i) names[190 + i] = kFrom190[i];
  static const char* const kMouse[] = {"Mouse up",          "Mouse right",        "Mouse down",
                                       "Mouse left",        "Mouse wheel up",     "Mouse wheel down",
                                       "Left mouse button", "Right mouse button", "Middle mouse button",
                                       "Mouse button #4",   "Mouse button #5",    "Mouse button #6",
                                       "Mouse button #7",   "Mouse button #8"};
  // The mouse block starts with the four motion directions, then the two wheel directions, then
  // the buttons.
  for (int i = 0; i < 14; ++i) names[300 + i] = kMouse[i];
  return names;
}

// Characters typed by keyboard keys 0 to 199, without and with Shift; 0 where none.
struct AsciiTables {
  // Only indices below 200 have entries; GetAsciiValue returns 0 for higher indices before looking
  // here.
  char unshifted[200] = {};
  char shifted[200] = {};
};

const AsciiTables& GetAsciiTables() {
  // Filled once by an immediately run lambda on first use.
  static const AsciiTables tables = [] {
    AsciiTables t;
    // Backspace, tab, enter, escape and space type the same character with or without Shift.
    for (int c : {8, 9, 13, 27, 32}) t.unshifted[c] = t.shifted[c] = char(c);
    for (int c : {39, 59, 61, 91, 92, 93, 96}) t.unshifted[c] = char(c);
    // The range 44 to 57 covers comma, minus, period, slash and the digits.
    for (int c = 44; c <= 57; ++c) t.unshifted[c] = char(c);
    for (int c = 97; c <= 122; ++c) {
      t.unshifted[c] = char(c);
      t.shifted[c] = char(c - 32);
    }
    // The first character of each pair is the key's index, the second what Shift makes it type;
    // "1!" sets shifted[49] to '!'.
    const char* const shifted_pairs[] = {"'\"", ",<", "-_", ".>", "/?", "0)", "1!", "2@", "3#", "4$", "5%",
                                         "6^", "7&", "8*", "9(", ";:", "=+", "[{", "\\|", "]}", "``"};
    for (const char* pair : shifted_pairs) t.shifted[(unsigned char)pair[0]] = pair[1];
    // Indices 170 to 175 are key pad /, *, -, +, enter and ., with enter typing a carriage return.
    const char pad[] = {'/', '*', '-', '+', 13, '.'};
    for (int i = 0; i < 6; ++i) t.unshifted[170 + i] = t.shifted[170 + i] = pad[i];
    return t;
  }();
  return tables;
}

// Rounds up to a multiple of kTickMs and also works for negative times: 23 gives 30, 40 stays 40,
// and -7 gives 0 since the remainder is folded to 3.
int FirstTickAtOrAfter(int time) {
  int remainder = ((time % kTickMs) + kTickMs) % kTickMs;
  return remainder == 0 ? time : time + kTickMs - remainder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Keys

bool Key::IsModifierKey() const {
  // Keyboard modifiers are the shift, control and alt keys of both sides, not the gui keys;
  // derived modifiers are the fixed derived keys.
  if (device == kDeviceKeyboard) return index >= kKeyLeftShift.index && index <= kKeyRightAlt.index;
  return device == kDeviceDerived && index >= 0 && index < kNumFixedDerivedKeys;
}

// Joystick keys carry the joystick number as their device and print it one-based; the index picks
// stick direction, axis side, hat direction or button, so index 4 names "axis #3 +", and the hat
// key six past the first hat key names "hat #2 down".
std::string GetKeyName(const Key& key) {
  if (key == kNoKey) return "None";
  if (key == kAnyKey) return "Any";
  if (key.device == kDeviceDerived) {
    ASSERT(key.index >= 0 && key.index < GetNumDerivedKeys());
    return gDerivedKeyNames[key.index];
  }
  if (key.device == kDeviceKeyboard) {
    if (key.index < 0 || key.index >= kNumKeyboardKeys) return "";
    const char* name = KeyboardKeyNames()[key.index];
    return name ? name : "";
  }
  std::string prefix = key.device == kDeviceAnyJoystick ? std::string("Joystick ")
                                                        : Format("Joystick #%d ", key.device + 1);
  int i = key.index;
  if (i >= 0 && i < 4) {
    static const char* const kStick[] = {"right", "left", "up", "down"};
    return prefix + kStick[i];
  }
  if (i >= 4 && i < kNumJoystickAxisKeys) return prefix + Format("axis #%d %c", i / 2 + 1, i % 2 ? '-' : '+');
  if (i >= kFirstJoystickHatKey && i < kFirstJoystickButtonKey) {
    static const char* const kDirections[] = {"up", "right", "down", "left"};
    int h = (i - kFirstJoystickHatKey) / 4, d = (i - kFirstJoystickHatKey) % 4;
    return prefix + Format("hat #%d %s", h + 1, kDirections[d]);
  }
  if (i >= kFirstJoystickButtonKey && i < kNumJoystickKeys)
    return prefix + Format("button #%d", i - kFirstJoystickButtonKey + 1);
  ASSERT(false);
  return "";
}

// ---------------------------------------------------------------------------------------------------------------
// Derived keys

Key AllocateDerivedKey(const std::string& name) {
  // The new key's index is the count before allocation, so indices are dense and follow call
  // order, which InitKeys checks against the header constants.
  Key key(GetNumDerivedKeys(), kDeviceDerived);
  gDerivedKeyNames.push_back(name);
  gDerivedKeyBindings.emplace_back();
  return key;
}

int GetNumDerivedKeys() { return (int)gDerivedKeyNames.size(); }

// Appends, so a derived key may have several bindings and is down while any one matches.
void BindDerivedKey(const Key& derived_key, const Key& key, const std::vector<Key>& modifiers,
                    const std::vector<bool>& down) {
  ASSERT(derived_key.device == kDeviceDerived);
  int index = derived_key.index;
  ASSERT(index >= kNumFixedDerivedKeys && index < GetNumDerivedKeys());
  ASSERT(modifiers.size() == down.size());
  // A derived modifier must have a lower index than the key it modifies, because derived keys are
  // updated in index order and a binding reads its modifiers' already updated states.
  for (size_t i = 0; i < modifiers.size(); ++i) ASSERT(modifiers[i].device != kDeviceDerived || modifiers[i].index < index);
  gDerivedKeyBindings[index].push_back(Binding{key, modifiers, down});
}

void BindDerivedKey(const Key& derived_key, const Key& key) {
  BindDerivedKey(derived_key, key, std::vector<Key>(), std::vector<bool>());
}

void BindDerivedKey(const Key& derived_key, const Key& key, const Key& modifier, bool modifier_down) {
  BindDerivedKey(derived_key, key, std::vector<Key>{modifier}, std::vector<bool>{modifier_down});
}

void BindDerivedKey(const Key& derived_key, const Key& key, const Key& modifier1, bool modifier1_down,
                    const Key& modifier2, bool modifier2_down) {
  BindDerivedKey(derived_key, key, std::vector<Key>{modifier1, modifier2},
                 std::vector<bool>{modifier1_down, modifier2_down});
}

// Removes every binding; the key's state follows at the next UpdateDerivedKeys.
void UnbindDerivedKey(const Key& derived_key) {
  ASSERT(derived_key.device == kDeviceDerived);
  int index = derived_key.index;
  ASSERT(index >= kNumFixedDerivedKeys && index < GetNumDerivedKeys());
  gDerivedKeyBindings[index].clear();
}

// Only keys allocated after the basic ones are dropped.
void ClearDerivedKeys() {
  if (GetNumDerivedKeys() <= kNumBasicDerivedKeys) return;
  gDerivedKeyNames.resize(kNumBasicDerivedKeys);
  gDerivedKeyBindings.resize(kNumBasicDerivedKeys);
}

void SetDefaultGuiBindings(bool keyboard, bool mouse, bool joystick) {
  // Clearing all basic GUI keys first keeps repeated calls from stacking duplicate bindings.
  for (int i = kNumFixedDerivedKeys; i < kNumBasicDerivedKeys; ++i) UnbindDerivedKey(Key(i, kDeviceDerived));
  if (keyboard) {
    BindDerivedKey(kGuiKeyPageUp, kKeyPageUp);
    BindDerivedKey(kGuiKeyPageUp, kKeyPad9);
    BindDerivedKey(kGuiKeyPageDown, kKeyPageDown);
    BindDerivedKey(kGuiKeyPageDown, kKeyPad3);
    BindDerivedKey(kGuiKeyUp, kKeyUp);
    BindDerivedKey(kGuiKeyUp, kKeyPad8);
    BindDerivedKey(kGuiKeyRight, kKeyRight);
    BindDerivedKey(kGuiKeyRight, kKeyPad6);
    BindDerivedKey(kGuiKeyDown, kKeyDown);
    BindDerivedKey(kGuiKeyDown, kKeyPad2);
    BindDerivedKey(kGuiKeyLeft, kKeyLeft);
    BindDerivedKey(kGuiKeyLeft, kKeyPad4);
    BindDerivedKey(kGuiKeyConfirm, kKeyEnter);
    BindDerivedKey(kGuiKeyConfirm, kKeyPadEnter);
    BindDerivedKey(kGuiKeyCancel, kKeyEscape);
    // Tab selects previous with Shift and next without, and neither fires while Alt is down.
    BindDerivedKey(kGuiKeySelectPrev, kKeyTab, kKeyEitherShift, true, kKeyEitherAlt, false);
    BindDerivedKey(kGuiKeySelectNext, kKeyTab, kKeyEitherShift, false, kKeyEitherAlt, false);
  }
  if (mouse) {
    BindDerivedKey(kGuiKeyScrollUp, kKeyMouseWheelUp);
    BindDerivedKey(kGuiKeyScrollDown, kKeyMouseWheelDown);
    BindDerivedKey(kGuiKeyPrimaryClick, kKeyLeftMouseButton);
    BindDerivedKey(kGuiKeySecondaryClick, kKeyRightMouseButton);
  }
  if (joystick) {
    // Any-joystick keys let every connected joystick drive the GUI.
    auto any = [](int index) { return Key(index, kDeviceAnyJoystick); };
    BindDerivedKey(kGuiKeyUp, any(kJoystickUp));
    BindDerivedKey(kGuiKeyRight, any(kJoystickRight));
    BindDerivedKey(kGuiKeyDown, any(kJoystickDown));
    BindDerivedKey(kGuiKeyLeft, any(kJoystickLeft));
    BindDerivedKey(kGuiKeyConfirm, any(kFirstJoystickButtonKey));
    // By GetKeyName's numbering, indices 5 and 7 are the minus sides and 4 and 6 the plus sides of
    // axes 3 and 4.
    for (int index : {kJoystickUp, kJoystickLeft, 5, 7}) BindDerivedKey(kGuiKeySelectPrev, any(index));
    for (int index : {kJoystickDown, kJoystickRight, 4, 6}) BindDerivedKey(kGuiKeySelectNext, any(index));
  }
}

void InitKeys() {
  // Runs once; later calls return at once so the allocation order below is not repeated.
  if (gKeysInitialised) return;
  gKeysInitialised = true;
  ASSERT(kKeyEitherShift == AllocateDerivedKey("Shift"));
  ASSERT(kKeyEitherControl == AllocateDerivedKey("Control"));
  ASSERT(kKeyEitherAlt == AllocateDerivedKey("Alt"));
  ASSERT(kGuiKeyPageUp == AllocateDerivedKey("Gui page up"));
  ASSERT(kGuiKeyPageRight == AllocateDerivedKey("Gui page right"));
  ASSERT(kGuiKeyPageDown == AllocateDerivedKey("Gui page down"));
  ASSERT(kGuiKeyPageLeft == AllocateDerivedKey("Gui page left"));
  ASSERT(kGuiKeyScrollUp == AllocateDerivedKey("Gui scroll up"));
  ASSERT(kGuiKeyScrollRight == AllocateDerivedKey("Gui scroll right"));
  ASSERT(kGuiKeyScrollDown == AllocateDerivedKey("Gui scroll down"));
  ASSERT(kGuiKeyScrollLeft == AllocateDerivedKey("Gui scroll left"));
  ASSERT(kGuiKeyUp == AllocateDerivedKey("Gui up"));
  ASSERT(kGuiKeyRight == AllocateDerivedKey("Gui right"));
  ASSERT(kGuiKeyDown == AllocateDerivedKey("Gui down"));
  ASSERT(kGuiKeyLeft == AllocateDerivedKey("Gui left"));
  ASSERT(kGuiKeyConfirm == AllocateDerivedKey("Gui confirm"));
  ASSERT(kGuiKeyCancel == AllocateDerivedKey("Gui cancel"));
  ASSERT(kGuiKeyPrimaryClick == AllocateDerivedKey("Gui primary click"));
  ASSERT(kGuiKeySecondaryClick == AllocateDerivedKey("Gui secondary click"));
  ASSERT(kGuiKeySelectNext == AllocateDerivedKey("Gui select next"));
  ASSERT(kGuiKeySelectPrev == AllocateDerivedKey("Gui select prev"));
  // Select prev is the last basic key, so kNumBasicDerivedKeys counts exactly the keys allocated
  // here.
  ASSERT(kGuiKeySelectPrev.index == kNumBasicDerivedKeys - 1);
  // The either-side modifiers are bound directly, since they can never be rebound.
  gDerivedKeyBindings[kKeyEitherShift.index] = {{kKeyLeftShift, {}, {}}, {kKeyRightShift, {}, {}}};
  gDerivedKeyBindings[kKeyEitherControl.index] = {{kKeyLeftControl, {}, {}}, {kKeyRightControl, {}, {}}};
  gDerivedKeyBindings[kKeyEitherAlt.index] = {{kKeyLeftAlt, {}, {}}, {kKeyRightAlt, {}, {}}};
  // Keyboard and mouse defaults only; joystick bindings need a later call.
  SetDefaultGuiBindings(true, true, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Key states

int KeyState::SetDown(bool down, bool with_events) {
  // An unchanged state gives no event.
  if (down == is_down) return 0;
  is_down = down;
  // Remembers any moment of the frame when the key was down, even if it is released before the
  // frame ends.
  is_down_this_frame |= down;
  if (!down) {
    was_released = true;
    return KeyEvent::kRelease;
  }
  // Without events, as for aggregate keys, a press only sets is_down; pressed flags come from
  // PropagateKeyChange instead, and no double-press timing starts.
  if (!with_events) return 0;
  was_pressed = was_newly_pressed = true;
  // Resetting the timer makes a third quick press a plain press again.
  if (double_press_timer > 0) {
    double_press_timer = 0;
    return KeyEvent::kDoublePress;
  }
  double_press_timer = kDoublePressMs;
  return KeyEvent::kPress;
}

void KeyState::AdvanceAverages(int dt) {
  // Time-weighted mean of press_amount over the frame so far: after 10 ms averaging 0, another 10
  // ms at 1 gives (0 + 10) / 20 = 0.5.
  frame_press_amount = (frame_time * frame_press_amount + dt * press_amount) / float(frame_time + dt);
  frame_time += dt;
  if (double_press_timer > 0) double_press_timer -= dt;
}

void KeyState::StartFrame() {
  frame_time = 0;
  frame_press_amount = press_amount;
  is_down_this_frame = is_down;
  was_pressed = was_newly_pressed = was_released = false;
}

int KeyState::Release() {
  // Zeroing the amount first keeps aggregates that sum press amounts from seeing a stale value.
  press_amount = 0;
  return SetDown(false, true);
}

int PhysicalKeyState::Report(float amount) {
  last_report = amount;
  // A positive report refreshes the hold timer; a key already down either repeats (wheel keys,
  // which repeat per report) or stays silent and lets Tick time its repeats.
  if (amount > 0) {
    press_amount = amount;
    hold_timer = hold_duration;
    if (is_down) {
      if (!repeats_from_reports) return 0;
      was_pressed = true;
      return KeyEvent::kRepeat;
    }
    repeat_timer = kFirstRepeatMs;
    return SetDown(true, true);
  }
  if (!is_down) return 0;
  // Keys with a hold duration stay down until Tick's hold timer runs out; keys that repeat from
  // reports keep their amount meanwhile.
  if (hold_duration > 0) {
    if (!repeats_from_reports) press_amount = 0;
    return 0;
  }
  press_amount = 0;
  return SetDown(false, true);
}

// Returns at most one event per tick, and a release takes precedence over a repeat.
int PhysicalKeyState::Tick(int dt) {
  AdvanceAverages(dt);
  // Only keys whose last report was zero count down the hold; keys without a hold duration were
  // already released in Report.
  if (is_down && last_report == 0) {
    hold_timer -= dt;
    if (hold_timer <= 0) {
      press_amount = 0;
      return SetDown(false, true);
    }
  }
  if (is_down && !repeats_from_reports) {
    repeat_timer -= dt;
    if (repeat_timer <= 0) {
      was_pressed = true;
      // Adding rather than assigning keeps the 60 ms spacing exact when a tick overshoots.
      repeat_timer += kRepeatMs;
      return KeyEvent::kRepeat;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Listeners

void KeyListener::StartListening() {
  // An id of 0 means not listening, so a second call adds nothing.
  if (listener_id_ != 0) return;
  Input* input = GetInput();
  ASSERT(input != nullptr);
  listener_id_ = input->listeners_.Append(this);
}

void KeyListener::StopListening() {
  if (listener_id_ == 0) return;
  Input* input = GetInput();
  // The id is checked to still name this listener, since the input object it was registered with
  // may be gone or replaced.
  if (input && input->listeners_.IsValid(listener_id_) && input->listeners_[listener_id_] == this)
    input->listeners_.Erase(listener_id_);
  listener_id_ = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The input object

Input::Input(VellWindow* window) : window_(window) {
  for (int i = 0; i < kNumMouseMotionKeys; ++i) {
    PhysicalKeyState& state = keyboard_keys_[kFirstMouseKey + i];
    bool is_wheel = i >= 4;
    state.hold_duration = is_wheel ? kWheelHoldMs : kMouseMotionHoldMs;
    state.repeats_from_reports = is_wheel;
  }
}

Input::~Input() {
  // Zeroing the ids lets listeners outliving the input stop listening without touching it.
  for (ListId id = listeners_.GetFirst(); id != 0; id = listeners_.GetNext(id)) listeners_[id]->listener_id_ = 0;
}

KeyState* Input::GetKeyState(const Key& key) {
  if (key.device == kDeviceDerived) {
    ASSERT(key.index >= 0 && key.index < GetNumDerivedKeys());
    // Derived keys may be allocated after this object exists, so their states grow on demand.
    if (key.index >= (int)derived_keys_.size()) derived_keys_.resize(GetNumDerivedKeys());
    return &derived_keys_[key.index];
  }
  if (key.device == kDeviceAnyJoystick) {
    ASSERT(key.index >= 0 && key.index < kNumJoystickKeys);
    return &any_joystick_keys_[key.index];
  }
  return GetPhysicalKeyState(key);
}

// Goes through the non-const overload, which may still grow derived_keys_.
const KeyState* Input::GetKeyState(const Key& key) const { return const_cast<Input*>(this)->GetKeyState(key); }

PhysicalKeyState* Input::GetPhysicalKeyState(const Key& key) {
  if (key.device == kDeviceKeyboard) {
    ASSERT(key.index >= 0 && key.index < kNumKeyboardKeys);
    return &keyboard_keys_[key.index];
  }
  // For joystick keys the device is the joystick number; a number beyond the current count has no
  // state and gives null.
  ASSERT(key.device >= 0 && key.index >= 0 && key.index < kNumJoystickKeys);
  if (key.device >= num_joysticks_) return nullptr;
  return &joystick_keys_[key.device][key.index];
}

bool Input::IsKeyDown(const Key& key) const {
  const KeyState* state = GetKeyState(key);
  // A missing joystick state counts as up.
  return state && state->is_down;
}

// Alt or Control suppress text; key pad digits type only with num lock; caps lock inverts Shift
// for letters only, so caps lock with Shift on A gives 'a'.
char Input::GetAsciiValue(const Key& key) const {
  if (!key.IsKeyboardKey()) return 0;
  if (IsKeyDown(kKeyEitherAlt) || IsKeyDown(kKeyEitherControl)) return 0;
  if (key.index >= kKeyPad0.index && key.index <= kKeyPad9.index) return num_lock_ ? char('0' + key.index - kKeyPad0.index) : 0;
  if (key.index >= 200) return 0;
  bool shift = IsKeyDown(kKeyEitherShift);
  if (key.index >= kKeyA.index && key.index <= kKeyZ.index && caps_lock_) shift = !shift;
  const AsciiTables& tables = GetAsciiTables();
  return shift ? tables.shifted[key.index] : tables.unshifted[key.index];
}

// Returns the first physical key pressed this frame that passes the filters; derived and
// any-joystick keys are skipped because they only repeat physical keys.
Key Input::GetKeyPressedThisFrame(bool accept_mouse_buttons, bool accept_modifiers, bool accept_motion) const {
  for (const Key& key : keys_pressed_this_frame_) {
    if (key.device == kDeviceDerived || key.device == kDeviceAnyJoystick) continue;
    if (key.IsMouseKey() && !key.IsMotionKey() && !accept_mouse_buttons) continue;
    if (key.IsModifierKey() && !accept_modifiers) continue;
    if (key.IsMotionKey() && !accept_motion) continue;
    return key;
  }
  return kNoKey;
}

Key Input::WaitForKeyPress(bool accept_mouse_buttons, bool accept_modifiers, bool accept_motion) {
  // A closed window never delivers another key, so waiting stops with it.
  GetSystem()->Think();
  while (window_->IsCreated()) {
    GetSystem()->Think();
    Key key = GetKeyPressedThisFrame(accept_mouse_buttons, accept_modifiers, accept_motion);
    if (key != kNoKey) return key;
  }
  return kNoKey;
}

void Input::SetMousePosition(int x, int y) {
  // Mouse coordinates are kept relative to the client area; the system position adds the client
  // offset.
  if (window_->GetOsData()) OsSetMousePosition(x + client_x_, y + client_y_);
  mouse_x_ = x;
  mouse_y_ = y;
}

void Input::SetMouseCursorVisible(bool visible) {
  cursor_visible_ = visible;
  UpdateCursor();
}

void Input::UpdateCursor() {
  // The cursor is hidden only when it was asked to be invisible, the window has focus and the
  // mouse is inside the client area.
  bool inside = mouse_x_ >= 0 && mouse_y_ >= 0 && mouse_x_ < window_->GetWidth() && mouse_y_ < window_->GetHeight();
  bool show = !(!cursor_visible_ && window_->IsInFocus() && inside);
  if (show == cursor_shown_) return;
  OsShowMouseCursor(show);
  cursor_shown_ = show;
}

void Input::SetNumJoysticks(int count) {
  num_joysticks_ = count;
  // Shrinking drops the states of the removed joysticks.
  joystick_keys_.resize(count);
}

void Input::OnKeyReport(const Key& key, float amount) {
  if (key.IsJoystickAxisKey()) amount = (amount - kJoystickDeadZone) / (1 - kJoystickDeadZone);
  // Negative amounts, such as a mouse delta against a direction, become 0.
  amount = std::max(amount, 0.0f);
  PhysicalKeyState* state = GetPhysicalKeyState(key);
  if (!state) return;  // a joystick that is no longer counted
  float old = state->press_amount;
  int kind = state->Report(amount);
  // Changes of amount alone are also propagated so aggregate amounts follow analogue input.
  if (kind != 0 || amount != old) PropagateKeyChange(key, kind);
}

// Any-joystick keys sum the same index across joysticks; derived keys sum the amounts of bound
// keys that are down with matching modifiers, so holding both shifts at 1 gives Shift 2. Returns
// true only for a fresh release, since presses are reported by the join step in
// PropagateKeyChange.
bool Input::UpdateAggregateKey(const Key& key) {
  float amount = 0;
  bool down = false;
  if (key.device == kDeviceAnyJoystick) {
    for (int j = 0; j < num_joysticks_; ++j) amount += joystick_keys_[j][key.index].press_amount;
    down = amount > 0;
  } else {
    for (const Binding& binding : gDerivedKeyBindings[key.index]) {
      bool match = true;
      for (size_t i = 0; i < binding.modifiers.size() && match; ++i)
        match = IsKeyDown(binding.modifiers[i]) == binding.down[i];
      if (!match || !IsKeyDown(binding.key)) continue;
      down = true;
      amount += GetKeyState(binding.key)->press_amount;
    }
  }
  KeyState* state = GetKeyState(key);
  state->press_amount = amount;
  if (down == state->is_down) return false;
  state->SetDown(down, false);
  return !down;
}

// Whether a key that is down is down because of bound: any joystick's key with the same index for
// any-joystick keys, or a matching binding for derived keys.
bool Input::IsBoundTo(const Key& key, const Key& bound) const {
  if (!IsKeyDown(key)) return false;
  if (key.device == kDeviceAnyJoystick) return bound.device >= 0 && bound.index == key.index;
  for (const Binding& binding : gDerivedKeyBindings[key.index]) {
    if (binding.key != bound) continue;
    bool match = true;
    for (size_t i = 0; i < binding.modifiers.size() && match; ++i)
      match = IsKeyDown(binding.modifiers[i]) == binding.down[i];
    if (match) return true;
  }
  return false;
}

// Releases of the physical key and of every aggregate that just went up are sent together as one
// event; a press-like kind then sends one event grouping the key with every aggregate bound to it,
// directly or through a key already in the group.
void Input::PropagateKeyChange(const Key& key, int kind) {
  std::vector<Key> released;
  if (kind == KeyEvent::kRelease) released.push_back(key);
  // Only joystick keys feed the any-joystick keys; mouse indices lie beyond that device's range.
  if (key.device >= 0) {
    Key aggregate(key.index, kDeviceAnyJoystick);
    if (UpdateAggregateKey(aggregate)) released.push_back(aggregate);
  }
  // Derived keys allocated since the last step get states before being updated.
  if (derived_keys_.size() < (size_t)GetNumDerivedKeys()) derived_keys_.resize(GetNumDerivedKeys());
  for (int i = 0; i < (int)derived_keys_.size(); ++i) {
    Key derived(i, kDeviceDerived);
    if (UpdateAggregateKey(derived)) released.push_back(derived);
  }
  if (!released.empty()) DispatchKeyEvent(KeyEvent(std::move(released), KeyEvent::kRelease));
  // Kind 0, an amount change alone, stops here after the aggregates are updated.
  if (kind != KeyEvent::kPress && kind != KeyEvent::kRepeat && kind != KeyEvent::kDoublePress) return;

  std::vector<Key> keys{key};
  auto join = [&](const Key& candidate) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!IsBoundTo(candidate, keys[i])) continue;
      keys.push_back(candidate);
      KeyState* state = GetKeyState(candidate);
      state->was_pressed = true;
      // Repeats mark an aggregate pressed but not newly pressed.
      if (kind != KeyEvent::kRepeat) state->was_newly_pressed = true;
      return;
    }
  };
  if (key.device >= 0)
    for (int i = 0; i < kNumJoystickKeys; ++i) join(Key(i, kDeviceAnyJoystick));
  for (int i = 0; i < (int)derived_keys_.size(); ++i) join(Key(i, kDeviceDerived));
  DispatchKeyEvent(KeyEvent(std::move(keys), kind));
}

void Input::DispatchKeyEvent(const KeyEvent& event) {
  // Press and repeat keys are kept for GetKeyPressedThisFrame.
  if (event.IsPressOrRepeat())
    keys_pressed_this_frame_.insert(keys_pressed_this_frame_.end(), event.keys.begin(), event.keys.end());
  // Listeners can read whether the window's frames took the event; the flag is cleared once they
  // all ran.
  event_taken_by_frames_ = window_->HandleKeyEvent(event);
  // A listener may stop listening (itself or another) while hearing the event.
  for (ListId id = listeners_.GetFirst(); id != 0;) {
    ListId next = listeners_.GetNext(id);
    listeners_[id]->OnKeyEvent(event);
    // If the next listener was erased during the call, iteration stops rather than use a dead id.
    if (next != 0 && !listeners_.IsValid(next)) break;
    id = next;
  }
  event_taken_by_frames_ = false;
}

void Input::UpdateDerivedKeys() {
  // Resizing also shrinks the states after ClearDerivedKeys.
  derived_keys_.resize(GetNumDerivedKeys());
  for (int i = 0; i < (int)derived_keys_.size(); ++i) {
    Key derived(i, kDeviceDerived);
    // Bindings changed between steps can release derived keys, which is reported here; keys they
    // make down get no press event.
    if (UpdateAggregateKey(derived)) DispatchKeyEvent(KeyEvent({derived}, KeyEvent::kRelease));
  }
}

void Input::ReleaseAll() {
  auto release = [&](PhysicalKeyState& state, const Key& key) {
    bool was_down = state.is_down;
    state.Release();
    // Only keys that were down propagate, so an idle release sends nothing.
    if (was_down) PropagateKeyChange(key, KeyEvent::kRelease);
  };
  for (int i = 0; i < kNumKeyboardKeys; ++i) release(keyboard_keys_[i], Key(i, kDeviceKeyboard));
  for (int j = 0; j < num_joysticks_; ++j)
    for (int i = 0; i < kNumJoystickKeys; ++i) release(joystick_keys_[j][i], Key(i, j));
}

void Input::TickAll() {
  // Aggregate keys only advance their averages; their up and down states follow the physical keys.
  for (KeyState& state : derived_keys_) state.AdvanceAverages(kTickMs);
  for (KeyState& state : any_joystick_keys_) state.AdvanceAverages(kTickMs);
  for (int i = 0; i < kNumKeyboardKeys; ++i)
    if (int kind = keyboard_keys_[i].Tick(kTickMs)) PropagateKeyChange(Key(i, kDeviceKeyboard), kind);
  for (int j = 0; j < num_joysticks_; ++j)
    for (int i = 0; i < kNumJoystickKeys; ++i)
      if (int kind = joystick_keys_[j][i].Tick(kTickMs)) PropagateKeyChange(Key(i, j), kind);
  // Mouse movement gathered since the last tick becomes motion key amounts scaled by 0.3 times the
  // sensitivity: dx of 10 at sensitivity 1 reports 3 for right and -3, clamped to 0, for left.
  float scale = mouse_sensitivity_ * 3 / 10;
  OnKeyReport(kKeyMouseUp, -mouse_dy_ * scale);
  OnKeyReport(kKeyMouseRight, mouse_dx_ * scale);
  OnKeyReport(kKeyMouseDown, mouse_dy_ * scale);
  OnKeyReport(kKeyMouseLeft, -mouse_dx_ * scale);
  mouse_dx_ = mouse_dy_ = 0;
  // An event with no keys reaches the window and listeners every tick.
  DispatchKeyEvent(KeyEvent());
}

void Input::Think(bool reset, int dt) {
  WindowStepInput step;
  step.dt = dt;
  step.input_reset = reset;
  step.num_joysticks = num_joysticks_;
  GatherStep(&step);
  ApplyStep(step);
}

void Input::GatherStep(WindowStepInput* step) {
  OsWindowData* os_data = window_->GetOsData();
  step->num_joysticks = num_joysticks_;
  // The timer accumulates until the refresh interval; after that a pending request refreshes and
  // restarts it.
  if (joystick_refresh_timer_ < kJoystickRefreshMs) {
    joystick_refresh_timer_ += step->dt;
  } else if (joystick_refresh_requested_) {
    if (os_data) OsRefreshJoysticks(os_data);
    joystick_refresh_timer_ = 0;
    joystick_refresh_requested_ = false;
  }
  // Joysticks plugged in since the last step add numbers without disturbing the other keys; the numbers of
  // those that stay never move. Fewer numbers only come with a new system window, whose creation resets input.
  if (os_data) step->num_joysticks = OsGetNumJoysticks(os_data);

  std::vector<OsInputEvent>& reports = step->reports;
  step->client_x = client_x_;
  step->client_y = client_y_;
  if (os_data) {
    OsGetInputEvents(os_data, &reports);
    OsGetWindowPosition(os_data, &step->client_x, &step->client_y);
  } else {
    // Without a system window one report of the current state at the current time is made, so
    // ReplayReports always has a report and ticks still advance.
    OsInputEvent sample;
    sample.time = GetSystem() ? GetSystem()->GetTime() : int(OsGetTime());
    sample.cursor_x = mouse_x_ + client_x_;
    sample.cursor_y = mouse_y_ + client_y_;
    sample.num_lock = num_lock_;
    sample.caps_lock = caps_lock_;
    reports.assign(1, sample);
  }
}

void Input::ApplyStep(const WindowStepInput& step) {
  // Binding changes are applied before the new reports are replayed.
  UpdateDerivedKeys();
  UpdateCursor();
  // New joysticks get their states before their reports; states of numbers that go are released first.
  if (step.num_joysticks > num_joysticks_) SetNumJoysticks(step.num_joysticks);
  client_x_ = step.client_x;
  client_y_ = step.client_y;
  // Losing joysticks forces a reset, which releases every key before the states are dropped.
  ReplayReports(step.input_reset || step.num_joysticks < num_joysticks_, step.reports);
  if (step.num_joysticks < num_joysticks_) SetNumJoysticks(step.num_joysticks);
}

// A reset takes lock states and cursor from the last report, releases everything and replays no
// reports.
void Input::ReplayReports(bool reset, const std::vector<OsInputEvent>& os_events) {
  size_t n = os_events.size();
  ASSERT(n > 0);
  if (reset) {
    const OsInputEvent& last = os_events.back();
    num_lock_ = last.num_lock;
    caps_lock_ = last.caps_lock;
    mouse_x_ = last.cursor_x - client_x_;
    mouse_y_ = last.cursor_y - client_y_;
    mouse_dx_ = mouse_dy_ = 0;
    ReleaseAll();
    // Ticks resume from here, not from before the reset: the time in between has no input to replay.
    last_time_ = last.time;
    has_last_time_ = true;
  }

  keys_down_this_frame_.clear();
  keys_pressed_this_frame_.clear();
  // Frame flags are cleared only after a reset's releases, so those releases count in this frame.
  for (KeyState& state : derived_keys_) state.StartFrame();
  for (KeyState& state : any_joystick_keys_) state.StartFrame();
  for (PhysicalKeyState& state : keyboard_keys_) state.StartFrame();
  for (auto& joystick : joystick_keys_)
    for (PhysicalKeyState& state : joystick) state.StartFrame();

  if (!reset) {
    for (size_t i = 0; i < n; ++i) {
      const OsInputEvent& report = os_events[i];
      int t = report.time;
      // The very first report sets the base time, so no ticks run before it.
      if (!has_last_time_) {
        last_time_ = t;
        has_last_time_ = true;
      }
      // Ticks run from the latest time already replayed, so a report that arrives out of order is applied
      // without ticking the same interval twice.
      for (int tick = FirstTickAtOrAfter(last_time_); tick < t; tick += kTickMs) TickAll();
      num_lock_ = report.num_lock;
      caps_lock_ = report.caps_lock;
      mouse_x_ = report.cursor_x - client_x_;
      mouse_y_ = report.cursor_y - client_y_;
      // A report without a key carries mouse movement and typed text.
      if (report.key == kNoKey) {
        mouse_dx_ += report.dx;
        mouse_dy_ += report.dy;
        // Typed text follows the key press that made it; only the focused frames take it.
        if (!report.text.empty()) window_->HandleKeyEvent(KeyEvent::Text(report.text));
      } else {
        ASSERT(!os_events[i].key.IsDerivedKey());
        OnKeyReport(report.key, report.amount);
      }
      // The replayed time only moves forward.
      if (t >= last_time_) last_time_ = t;
    }
  }

  // Keys down at any moment of the frame are listed, not only those still down.
  auto collect = [&](const KeyState& state, const Key& key) {
    if (state.is_down_this_frame) keys_down_this_frame_.push_back(key);
  };
  for (int i = 0; i < (int)derived_keys_.size(); ++i) collect(derived_keys_[i], Key(i, kDeviceDerived));
  for (int i = 0; i < kNumJoystickKeys; ++i) collect(any_joystick_keys_[i], Key(i, kDeviceAnyJoystick));
  for (int i = 0; i < kNumKeyboardKeys; ++i) collect(keyboard_keys_[i], Key(i, kDeviceKeyboard));
  for (int j = 0; j < num_joysticks_; ++j)
    for (int i = 0; i < kNumJoystickKeys; ++i) collect(joystick_keys_[j][i], Key(i, j));
}
