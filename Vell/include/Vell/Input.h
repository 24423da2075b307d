// Input: the key model (keys on devices, key events), derived keys with their bindings, and the input object
// that the window owns. Keys of every device share one flat space: (index, device). Once per frame the input
// object replays the reports of the devices in 10 ms ticks into key states and key events; events carry the keys
// concerned, the reporting key first, and a kind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Vell/IndexedList.h"

class VellWindow;

// ---------------------------------------------------------------------------------------------------------------
// Keys

constexpr int16_t kDeviceKeyboard = -1;      // keyboard and mouse
constexpr int16_t kDeviceAnyJoystick = -2;   // aggregate of one index over all joysticks
constexpr int16_t kDeviceDerived = -3;       // named keys bound to other keys
constexpr int kNumKeyboardKeys = 314;
constexpr int kNumJoystickKeys = 60;
constexpr int kFirstMouseKey = 300;
constexpr int kNumMouseMotionKeys = 6;  // 300 to 305: motion and wheel
// Joystick key indices: axes 0 to 11 (two per axis), hats 12 to 27 (four per hat), buttons 28 to 59.
constexpr int kJoystickRight = 0, kJoystickLeft = 1, kJoystickUp = 2, kJoystickDown = 3;
constexpr int kNumJoystickAxisKeys = 12;
constexpr int kFirstJoystickHatKey = 12, kNumJoystickHats = 4;
constexpr int kFirstJoystickButtonKey = 28, kNumJoystickButtons = 32;

struct Key {
  int16_t index = -2;
  int16_t device = -1;

  constexpr Key() = default;
  constexpr Key(int key_index, int key_device) : index(int16_t(key_index)), device(int16_t(key_device)) {}
  constexpr bool operator==(const Key&) const = default;
  constexpr bool operator<(const Key& other) const {
    return device != other.device ? device < other.device : index < other.index;
  }
  constexpr bool IsDerivedKey() const { return device == kDeviceDerived; }
  // Keyboard keys exclude the mouse and the two special keys.
  constexpr bool IsKeyboardKey() const { return device == kDeviceKeyboard && index >= 0 && index < kFirstMouseKey; }
  constexpr bool IsMouseKey() const { return device == kDeviceKeyboard && index >= kFirstMouseKey; }
  constexpr bool IsMouseMotionKey() const {
    return device == kDeviceKeyboard && index >= kFirstMouseKey && index < kFirstMouseKey + kNumMouseMotionKeys;
  }
  // Joystick predicates test only the device kind and the index range.
  constexpr bool IsJoystickKey() const { return device != kDeviceKeyboard && device != kDeviceDerived; }
  constexpr bool IsJoystickAxisKey() const { return IsJoystickKey() && index >= 0 && index < kNumJoystickAxisKeys; }
  constexpr bool IsJoystickHatKey() const {
    return IsJoystickKey() && index >= kFirstJoystickHatKey && index < kFirstJoystickButtonKey;
  }
  constexpr bool IsJoystickButtonKey() const {
    return IsJoystickKey() && index >= kFirstJoystickButtonKey && index < kNumJoystickKeys;
  }
  // Mouse motion and wheel keys, joystick axes and hats.
  constexpr bool IsMotionKey() const { return IsMouseMotionKey() || IsJoystickAxisKey() || IsJoystickHatKey(); }
  bool IsModifierKey() const;
};

constexpr Key kNoKey(-2, -1);
constexpr Key kAnyKey(-1, -1);

constexpr Key kKeyBackspace(8, -1);
constexpr Key kKeyTab(9, -1);
constexpr Key kKeyEnter(13, -1);
constexpr Key kKeyReturn(13, -1);
constexpr Key kKeyEscape(27, -1);
constexpr Key kKeyF1(129, -1), kKeyF2(130, -1), kKeyF3(131, -1), kKeyF4(132, -1), kKeyF5(133, -1),
    kKeyF6(134, -1), kKeyF7(135, -1), kKeyF8(136, -1), kKeyF9(137, -1), kKeyF10(138, -1), kKeyF11(139, -1),
    kKeyF12(140, -1);
constexpr Key kKeyCapsLock(150, -1), kKeyNumLock(151, -1), kKeyScrollLock(152, -1), kKeyPrintScreen(153, -1),
    kKeyPause(154, -1), kKeyLeftShift(155, -1), kKeyRightShift(156, -1), kKeyLeftControl(157, -1),
    kKeyRightControl(158, -1), kKeyLeftAlt(159, -1), kKeyRightAlt(160, -1), kKeyLeftGui(161, -1),
    kKeyRightGui(162, -1);
constexpr Key kKeyRight(166, -1), kKeyLeft(167, -1), kKeyUp(168, -1), kKeyDown(169, -1), kKeyPadDivide(170, -1),
    kKeyPadMultiply(171, -1), kKeyPadSubtract(172, -1), kKeyPadAdd(173, -1), kKeyPadEnter(174, -1),
    kKeyPadDecimal(175, -1), kKeyPadEquals(176, -1);
constexpr Key kKeyPad0(177, -1), kKeyPad1(178, -1), kKeyPad2(179, -1), kKeyPad3(180, -1), kKeyPad4(181, -1),
    kKeyPad5(182, -1), kKeyPad6(183, -1), kKeyPad7(184, -1), kKeyPad8(185, -1), kKeyPad9(186, -1);
constexpr Key kKeyDelete(190, -1), kKeyHome(191, -1), kKeyInsert(192, -1), kKeyEnd(193, -1), kKeyPageUp(194, -1),
    kKeyPageDown(195, -1);
constexpr Key kKeyMouseUp(300, -1), kKeyMouseRight(301, -1), kKeyMouseDown(302, -1), kKeyMouseLeft(303, -1),
    kKeyMouseWheelUp(304, -1), kKeyMouseWheelDown(305, -1), kKeyLeftMouseButton(306, -1),
    kKeyRightMouseButton(307, -1), kKeyMiddleMouseButton(308, -1);
constexpr Key kKeyA(97, -1), kKeyZ(122, -1);

// The basic derived keys, allocated in this order at start-up.
constexpr Key kKeyEitherShift(0, kDeviceDerived);
constexpr Key kKeyEitherControl(1, kDeviceDerived);
constexpr Key kKeyEitherAlt(2, kDeviceDerived);
constexpr Key kGuiKeyPageUp(3, kDeviceDerived);
constexpr Key kGuiKeyPageRight(4, kDeviceDerived);
constexpr Key kGuiKeyPageDown(5, kDeviceDerived);
constexpr Key kGuiKeyPageLeft(6, kDeviceDerived);
constexpr Key kGuiKeyScrollUp(7, kDeviceDerived);
constexpr Key kGuiKeyScrollRight(8, kDeviceDerived);
constexpr Key kGuiKeyScrollDown(9, kDeviceDerived);
constexpr Key kGuiKeyScrollLeft(10, kDeviceDerived);
constexpr Key kGuiKeyUp(11, kDeviceDerived);
constexpr Key kGuiKeyRight(12, kDeviceDerived);
constexpr Key kGuiKeyDown(13, kDeviceDerived);
constexpr Key kGuiKeyLeft(14, kDeviceDerived);
constexpr Key kGuiKeyConfirm(15, kDeviceDerived);
constexpr Key kGuiKeyCancel(16, kDeviceDerived);
constexpr Key kGuiKeyPrimaryClick(17, kDeviceDerived);
constexpr Key kGuiKeySecondaryClick(18, kDeviceDerived);
constexpr Key kGuiKeySelectNext(19, kDeviceDerived);
constexpr Key kGuiKeySelectPrev(20, kDeviceDerived);
constexpr int kNumFixedDerivedKeys = 3;  // Shift, Control, Alt can never be rebound
constexpr int kNumBasicDerivedKeys = 21;

// ---------------------------------------------------------------------------------------------------------------
// Key events

// kText events carry the characters the platform's text input made of the keys just pressed (so a keyboard
// layout types what its keys show). They have no keys and go to the focused frames only, not to key listeners.
struct KeyEvent {
  enum Type { kNothing = 0, kRelease = 1, kPress = 2, kRepeat = 3, kDoublePress = 4, kText = 5 };

  std::vector<Key> keys;  // the reporting key first
  int type = kNothing;
  int time_delta = 0;     // milliseconds; the input object always dispatches 0
  std::string text;       // kText only: UTF-8

  KeyEvent() = default;
  KeyEvent(std::vector<Key> event_keys, int event_type, int delta = 0)
      : keys(std::move(event_keys)), type(event_type), time_delta(delta) {}
  bool HasKey(const Key& key) const {
    for (const Key& k : keys)
      if (k == key) return true;
    return false;
  }
  bool IsPressOrRepeat() const { return type == kPress || type == kRepeat || type == kDoublePress; }
  static KeyEvent Text(std::string typed) {
    KeyEvent event({}, kText);
    event.text = std::move(typed);
    return event;
  }
};


// ---------------------------------------------------------------------------------------------------------------
// Key states

// Kept for every key.
struct KeyState {
  float press_amount = 0;        // 0 when up; 0..1 for analogue keys
  float frame_press_amount = 0;  // time-weighted average over this frame's ticks
  bool is_down = false;
  bool is_down_this_frame = false;
  int frame_time = 0;            // ms accumulated this frame (weight of the average)
  int double_press_timer = 0;    // ms, counts down from 200 after a press
  bool was_pressed = false;      // press, double press or repeat this frame
  bool was_newly_pressed = false;
  bool was_released = false;

  // Each returns an event kind (KeyEvent::Type) or 0.
  int SetDown(bool down, bool with_events);
  void AdvanceAverages(int dt);
  void StartFrame();
  int Release();
};

// Keys that devices report: keyboard, mouse and individual joystick keys.
struct PhysicalKeyState : KeyState {
  float last_report = 0;
  int hold_timer = 0;                 // ms left before a key whose reports dropped to 0 is released
  int hold_duration = 0;              // 100 for mouse motion keys, 150 for the wheel keys
  bool repeats_from_reports = false;  // wheel keys: every further positive report while down is a repeat
  int repeat_timer = 0;               // ms to the next automatic repeat

  int Report(float amount);
  int Tick(int dt);
};

// ---------------------------------------------------------------------------------------------------------------
// Key listeners

class KeyListener {
 public:
  KeyListener() = default;
  KeyListener(const KeyListener&) = delete;
  KeyListener& operator=(const KeyListener&) = delete;
  virtual ~KeyListener() { StopListening(); }
  virtual void OnKeyEvent(const KeyEvent& event) = 0;

  // Listeners hear events in the order they started listening; starting twice changes nothing.
  void StartListening();
  void StopListening();
  bool IsListening() const { return listener_id_ != 0; }

 private:
  friend class Input;
  ListId listener_id_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Keys and derived keys (process-wide)

std::string GetKeyName(const Key& key);

Key AllocateDerivedKey(const std::string& name);
int GetNumDerivedKeys();
// The binding is active while each modifier's is-down equals its flag. A derived key may only depend on derived
// keys of lower index.
void BindDerivedKey(const Key& derived_key, const Key& key, const std::vector<Key>& modifiers,
                    const std::vector<bool>& down);
void BindDerivedKey(const Key& derived_key, const Key& key);
void BindDerivedKey(const Key& derived_key, const Key& key, const Key& modifier, bool modifier_down);
void BindDerivedKey(const Key& derived_key, const Key& key, const Key& modifier1, bool modifier1_down,
                    const Key& modifier2, bool modifier2_down);
void UnbindDerivedKey(const Key& derived_key);
// Drops every derived key above the basic ones.
void ClearDerivedKeys();
void SetDefaultGuiBindings(bool keyboard, bool mouse, bool joystick);
// Allocates and binds the basic derived keys; called by System::Init, only the first call has an effect.
void InitKeys();

// ---------------------------------------------------------------------------------------------------------------
// Reports

// The longest text one report carries, as the platform's text input hands it over.
constexpr int kMaxReportText = 32;

// One report from a device, as queued for the input object.
struct OsInputEvent {
  Key key = kNoKey;          // kNoKey for mouse motion, typed text and the state sample
  float amount = 0;          // 0 or 1 for buttons, a signed value for axes and hats
  int dx = 0, dy = 0;        // relative mouse motion, only in kNoKey reports
  std::string text;          // typed characters (UTF-8, at most kMaxReportText bytes), only in kNoKey reports
  int time = 0;              // system clock, ms
  int cursor_x = 0, cursor_y = 0;  // pointer in screen coordinates
  bool num_lock = false, caps_lock = false;
};

// ---------------------------------------------------------------------------------------------------------------
// One window step's input

// Everything one window step takes from the platform, gathered before any of it is applied: what the frames,
// the key listeners and so the scripts will see of the outside world in that step.
struct WindowStepInput {
  int dt = 0;                 // ms since the previous step, as the system object measured it
  int width = 0, height = 0;  // client size the system reports
  bool is_in_focus = false, focus_changed = false, is_minimized = false;
  bool input_reset = false;   // key states start over: after creation, out of focus, on a focus change
  int client_x = 0, client_y = 0;  // client area's top-left corner on the screen
  int num_joysticks = 0;      // joystick numbers in use: more add fresh states, fewer also start key states over
  std::vector<OsInputEvent> reports;  // in time order, never empty once gathered
};

// ---------------------------------------------------------------------------------------------------------------
// The input object

class Input {
 public:
  explicit Input(VellWindow* window);
  virtual ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Null for a joystick number at or beyond the number of joysticks; out-of-range keys are assertion failures.
  KeyState* GetKeyState(const Key& key);
  const KeyState* GetKeyState(const Key& key) const;
  bool IsKeyDown(const Key& key) const;
  const std::vector<Key>& GetKeysDownThisFrame() const { return keys_down_this_frame_; }
  const std::vector<Key>& GetKeysPressedThisFrame() const { return keys_pressed_this_frame_; }
  // The character the key types now, or 0.
  char GetAsciiValue(const Key& key) const;
  // The first key pressed this frame that passes the filters; kNoKey when none does.
  Key GetKeyPressedThisFrame(bool accept_mouse_buttons, bool accept_modifiers, bool accept_motion) const;
  // Runs frames until a key passing the filters is pressed; keys pressed before the call do not count.
  Key WaitForKeyPress(bool accept_mouse_buttons, bool accept_modifiers, bool accept_motion);

  int GetMouseX() const { return mouse_x_; }
  int GetMouseY() const { return mouse_y_; }
  // Window pixels; moves the pointer and the position the program sees at once.
  void SetMousePosition(int x, int y);
  void SetMouseCursorVisible(bool visible);
  bool IsMouseCursorVisible() const { return cursor_visible_; }
  float GetMouseSensitivity() const { return mouse_sensitivity_; }
  void SetMouseSensitivity(float sensitivity) { mouse_sensitivity_ = sensitivity; }
  // While key listeners hear an event: whether the window's focused frames took it (a frame handled it, or the
  // window moved the focus with it). Listeners that stand behind the frames, as a game's own key handler does,
  // leave such events alone.
  bool WasEventTakenByFrames() const { return event_taken_by_frames_; }
  bool IsNumLockOn() const { return num_lock_; }
  bool IsCapsLockOn() const { return caps_lock_; }
  int GetNumJoysticks() const { return num_joysticks_; }

  // The per-frame step, called by the window with reset set after creation, out of focus or on a focus change.
  // Think is GatherStep then ApplyStep; the window calls the two halves itself, so that what a step took from
  // the devices can be recorded or replaced in between.
  void Think(bool reset, int dt);
  // The device half: joystick refresh (a changed count sets the step's reset), the reports queued since the
  // previous step and the window's client position.
  void GatherStep(WindowStepInput* step);
  // The rest: derived keys, the cursor, then the step's reports replayed into key states and events.
  void ApplyStep(const WindowStepInput& step);

  // The replay half of Think: the reports of one frame (never empty, in time order), as OsGetInputEvents gives
  // them. Exposed so that recorded input can be played back without devices.
  void ReplayReports(bool reset, const std::vector<OsInputEvent>& reports);
  // Resizes the joystick states; new joysticks start with fresh states.
  void SetNumJoysticks(int count);

 private:
  friend class KeyListener;

  PhysicalKeyState* GetPhysicalKeyState(const Key& key);
  void UpdateCursor();
  void OnKeyReport(const Key& key, float amount);
  // Returns whether the key went up.
  bool UpdateAggregateKey(const Key& key);
  bool IsBoundTo(const Key& key, const Key& bound) const;
  void PropagateKeyChange(const Key& key, int kind);
  void DispatchKeyEvent(const KeyEvent& event);
  void UpdateDerivedKeys();
  void ReleaseAll();
  void TickAll();

  VellWindow* window_;
  int last_time_ = 0;
  bool has_last_time_ = false;
  int client_x_ = 0, client_y_ = 0;
  bool num_lock_ = false, caps_lock_ = false;
  float mouse_sensitivity_ = 1.0f;
  int mouse_x_ = 0, mouse_y_ = 0;
  int mouse_dx_ = 0, mouse_dy_ = 0;
  bool event_taken_by_frames_ = false;
  bool cursor_visible_ = true;
  bool cursor_shown_ = true;
  int num_joysticks_ = 0;
  int joystick_refresh_timer_ = 250;
  bool joystick_refresh_requested_ = true;
  IndexedList<KeyListener*> listeners_;
  std::vector<Key> keys_down_this_frame_;
  std::vector<Key> keys_pressed_this_frame_;
  std::array<PhysicalKeyState, kNumKeyboardKeys> keyboard_keys_;
  std::vector<std::array<PhysicalKeyState, kNumJoystickKeys>> joystick_keys_;
  std::array<KeyState, kNumJoystickKeys> any_joystick_keys_;
  std::vector<KeyState> derived_keys_;
};

