// Input: the key model (keys on devices, key events) and the input object that the window owns.
// Keys of every device share one flat space: (index, device). Events carry the keys concerned, the reporting
// key first, and a kind.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class VellWindow;

// ---------------------------------------------------------------------------------------------------------------
// Keys

constexpr int16_t kDeviceKeyboard = -1;      // keyboard and mouse
constexpr int16_t kDeviceAnyJoystick = -2;   // aggregate of one index over all joysticks
constexpr int16_t kDeviceDerived = -3;       // named keys bound to other keys
constexpr int kNumKeyboardKeys = 314;
constexpr int kNumJoystickKeys = 60;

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

struct KeyEvent {
  enum Type { kNothing = 0, kRelease = 1, kPress = 2, kRepeat = 3, kDoublePress = 4 };

  std::vector<Key> keys;  // the reporting key first
  int type = kNothing;
  int time_delta = 0;     // milliseconds; the input object always dispatches 0

  KeyEvent() = default;
  KeyEvent(std::vector<Key> event_keys, int event_type, int delta = 0)
      : keys(std::move(event_keys)), type(event_type), time_delta(delta) {}
  bool HasKey(const Key& key) const {
    for (const Key& k : keys)
      if (k == key) return true;
    return false;
  }
  bool IsPressOrRepeat() const { return type == kPress || type == kRepeat || type == kDoublePress; }
};

// ---------------------------------------------------------------------------------------------------------------
// The input object

// Input seam: the window's input object. Only what the window's focus routing needs is here so far (the mouse
// position for clicks, the per-frame step); key states, derived keys, listeners and the replay of the polling
// thread's reports join this class with the input layer.
class Input {
 public:
  explicit Input(VellWindow* window) : window_(window) {}
  virtual ~Input() = default;

  // The per-frame step, called by the window with reset set after creation, out of focus or on a focus change.
  void Think(bool reset, int dt);

  int GetMouseX() const { return mouse_x_; }
  int GetMouseY() const { return mouse_y_; }
  // Window pixels. Seam: until the pointer is read back from the device, this stores the position directly.
  void SetMousePosition(int x, int y);

 private:
  VellWindow* window_;
  int mouse_x_ = 0, mouse_y_ = 0;
};
