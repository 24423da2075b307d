// OsInput: the input side of the platform layer on SDL2. Keyboard and mouse events come from SDL's event queue,
// which only the main thread may pump, and become reports stamped with the time of the event itself; joysticks
// are polled every 10 ms by the input polling thread, independently of the frame rate. Both append to the
// window's report queue under its mutex, and the input object takes the whole queue once per frame.
//
// Thread split: the polling thread makes no SDL call except the joystick API (SDL_JoystickUpdate and the state
// readers), always between SDL_LockJoysticks and SDL_UnlockJoysticks, which is how SDL allows the joystick API
// to be used from more than one thread. Opening and closing joysticks, the event pump, the pointer and the lock
// key states stay on the main thread; the polling thread stamps its reports with the pointer and lock states
// that the main thread last copied into the window record under the mutex.
//
// Hot-plug: SDL notices joysticks coming and going in SDL_JoystickUpdate and queues device events, which the
// main thread's pump hands to SyncJoysticks. A joystick keeps its number (its slot in the list) while it stays;
// a removed one leaves an empty slot, which the next new joystick takes, and its keys are released by reports
// queued when it goes. Between its removal and that, the polling thread skips it: a removed device is never
// read.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "OsWindowData.h"
#include "Vell/Base.h"
#include "Vell/Input.h"
#include "Vell/Os.h"
#include "Vell/System.h"
#include "Vell/Thread.h"

// ---------------------------------------------------------------------------------------------------------------
// Constants

namespace {

constexpr int kPollIntervalMs = 10;
constexpr int kMaxWheelNotchesPerEvent = 16;
// Reports kept while nobody takes them (a window that stopped stepping); the oldest go first.
constexpr size_t kMaxQueuedReports = 8192;
constexpr int kNumDirectInputCodes = 255;

// DirectInput key code -> keyboard key index; codes not listed have no key.
constexpr std::pair<uint8_t, int16_t> kDirectInputKeys[] = {
    {0x00, 0},   {0x01, 27},  {0x02, 49},  {0x03, 50},  {0x04, 51},  {0x05, 52},  {0x06, 53},  {0x07, 54},
    {0x08, 55},  {0x09, 56},  {0x0a, 57},  {0x0b, 48},  {0x0c, 45},  {0x0d, 61},  {0x0e, 8},   {0x0f, 9},
    {0x10, 113}, {0x11, 119}, {0x12, 101}, {0x13, 114}, {0x14, 116}, {0x15, 121}, {0x16, 117}, {0x17, 105},
    {0x18, 111}, {0x19, 112}, {0x1a, 91},  {0x1b, 93},  {0x1c, 13},  {0x1d, 157}, {0x1e, 97},  {0x1f, 115},
    {0x20, 100}, {0x21, 102}, {0x22, 103}, {0x23, 104}, {0x24, 106}, {0x25, 107}, {0x26, 108}, {0x27, 59},
    {0x28, 39},  {0x29, 96},  {0x2a, 155}, {0x2b, 92},  {0x2c, 122}, {0x2d, 120}, {0x2e, 99},  {0x2f, 118},
    {0x30, 98},  {0x31, 110}, {0x32, 109}, {0x33, 44},  {0x34, 46},  {0x35, 47},  {0x36, 156}, {0x37, 171},
    {0x38, 159}, {0x39, 32},  {0x3a, 150}, {0x3b, 129}, {0x3c, 130}, {0x3d, 131}, {0x3e, 132}, {0x3f, 133},
    {0x40, 134}, {0x41, 135}, {0x42, 136}, {0x43, 137}, {0x44, 138}, {0x45, 151}, {0x46, 152}, {0x47, 184},
    {0x48, 185}, {0x49, 186}, {0x4a, 172}, {0x4b, 181}, {0x4c, 182}, {0x4d, 183}, {0x4e, 173}, {0x4f, 178},
    {0x50, 179}, {0x51, 180}, {0x52, 177}, {0x53, 175}, {0x57, 139}, {0x58, 140}, {0x9c, 174}, {0x9d, 158},
    {0xb5, 170}, {0xb7, 153}, {0xb8, 160}, {0xc5, 154}, {0xc7, 191}, {0xc8, 168}, {0xc9, 194}, {0xcb, 167},
    {0xcd, 166}, {0xcf, 193}, {0xd0, 169}, {0xd1, 195}, {0xd2, 192}, {0xd3, 190},
};

// SDL scancode -> DirectInput key code (the PC scan code of the same key).
constexpr std::pair<SDL_Scancode, uint8_t> kScancodeCodes[] = {
    {SDL_SCANCODE_A, 0x1e}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2e}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1f}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2f}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2d},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2c}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0a}, {SDL_SCANCODE_0, 0x0b},
    {SDL_SCANCODE_RETURN, 0x1c}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_BACKSPACE, 0x0e},
    {SDL_SCANCODE_TAB, 0x0f}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0x0c},
    {SDL_SCANCODE_EQUALS, 0x0d}, {SDL_SCANCODE_LEFTBRACKET, 0x1a}, {SDL_SCANCODE_RIGHTBRACKET, 0x1b},
    {SDL_SCANCODE_BACKSLASH, 0x2b}, {SDL_SCANCODE_NONUSHASH, 0x2b}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_CAPSLOCK, 0x3a},
    {SDL_SCANCODE_F1, 0x3b}, {SDL_SCANCODE_F2, 0x3c}, {SDL_SCANCODE_F3, 0x3d}, {SDL_SCANCODE_F4, 0x3e},
    {SDL_SCANCODE_F5, 0x3f}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, 0xb7}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_PAUSE, 0xc5},
    {SDL_SCANCODE_INSERT, 0xd2}, {SDL_SCANCODE_HOME, 0xc7}, {SDL_SCANCODE_PAGEUP, 0xc9},
    {SDL_SCANCODE_DELETE, 0xd3}, {SDL_SCANCODE_END, 0xcf}, {SDL_SCANCODE_PAGEDOWN, 0xd1},
    {SDL_SCANCODE_RIGHT, 0xcd}, {SDL_SCANCODE_LEFT, 0xcb}, {SDL_SCANCODE_DOWN, 0xd0}, {SDL_SCANCODE_UP, 0xc8},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_KP_DIVIDE, 0xb5}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4a}, {SDL_SCANCODE_KP_PLUS, 0x4e}, {SDL_SCANCODE_KP_ENTER, 0x9c},
    {SDL_SCANCODE_KP_1, 0x4f}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_4, 0x4b},
    {SDL_SCANCODE_KP_5, 0x4c}, {SDL_SCANCODE_KP_6, 0x4d}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_KP_EQUALS, 0x8d}, {SDL_SCANCODE_LCTRL, 0x1d},
    {SDL_SCANCODE_LSHIFT, 0x2a}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_LGUI, 0xdb},
    {SDL_SCANCODE_RCTRL, 0x9d}, {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_RALT, 0xb8},
    {SDL_SCANCODE_RGUI, 0xdc},
};

// SDL_Event timestamps are SDL_GetTicks() values; the ages keep them on the system clock.
constexpr int kMaxEventAgeMs = 10000;

// ---------------------------------------------------------------------------------------------------------------
// Helpers

// The report time on the system clock (the process clock before the system object exists).
int ReportTime() { return GetSystem() ? GetSystem()->GetTime() : int(OsGetTime()); }

const std::array<int16_t, kNumDirectInputCodes>& DirectInputKeyMap() {
  static const std::array<int16_t, kNumDirectInputCodes> map = [] {
    std::array<int16_t, kNumDirectInputCodes> m;
    m.fill(-1);
    for (auto [code, index] : kDirectInputKeys) m[code] = index;
    return m;
  }();
  return map;
}

const std::array<int16_t, SDL_NUM_SCANCODES>& ScancodeCodeMap() {
  static const std::array<int16_t, SDL_NUM_SCANCODES> map = [] {
    std::array<int16_t, SDL_NUM_SCANCODES> m;
    m.fill(-1);
    for (auto [scancode, code] : kScancodeCodes) m[scancode] = code;
    return m;
  }();
  return map;
}

// How long ago, on SDL's clock, the display server saw an event of the given server time. The clocks' offset
// is the least lag seen (the event read soonest); afterwards it may creep up by 1 ms a second, past the drift
// between two clocks, so that a server clock running slow is followed. The age comes from the offset as it was.
int ServerEventAge(OsWindowData* data, uint32_t server_time) {
  uint32_t now = SDL_GetTicks();
  uint32_t lag = now - server_time;  // the clocks' offset plus the event's age, both modulo 2^32 ms
  int age = data->server_clock_offset ? int32_t(lag - *data->server_clock_offset) : 0;
  if (!data->server_clock_offset || age < 0 || age > kMaxEventAgeMs) {
    // Read sooner than any before, the first, or the server's clock started again.
    data->server_clock_offset = lag;
    age = 0;
  } else {
    *data->server_clock_offset += std::min<uint32_t>(uint32_t(age), (now - data->server_clock_checked) / 1000);
  }
  data->server_clock_checked = now;
  return age;
}

// Appends in time order; reports of equal time keep their arrival order. Called with the mutex held.
void QueueReport(OsWindowData* data, const OsInputEvent& report) {
  std::vector<OsInputEvent>& queue = data->reports;
  if (queue.size() >= kMaxQueuedReports) queue.erase(queue.begin(), queue.begin() + queue.size() / 2);
  auto it = queue.end();
  while (it != queue.begin() && (it - 1)->time > report.time) --it;
  queue.insert(it, report);
}

// (right, up) of a point-of-view angle in hundredths of a degree clockwise from north.
std::pair<float, float> HatComponents(int v) {
  if (v < 4500) return {v / 4500.0f, 1};
  if (v <= 13500) return {1, 1 - (v - 4500) / 4500.0f};
  if (v < 22500) return {1 - (v - 13500) / 4500.0f, -1};
  if (v <= 31500) return {-1, (v - 22500) / 4500.0f - 1};
  return {(v - 31500) / 4500.0f - 1, 1};
}

// SDL's hat bits as a point-of-view angle; -1 when centred (or pushed two opposite ways).
int HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
  }
}

float AxisValue(SDL_Joystick* joystick, int axis) {
  if (axis >= SDL_JoystickNumAxes(joystick)) return 0;
  return std::clamp(SDL_JoystickGetAxis(joystick, axis) / 32767.0f, -1.0f, 1.0f);
}

// One joystick's 60 reports, as a DirectInput poll gives them: SDL's axes 0 to 5 in the order x, y, z, rx, ry,
// rz; y grows downwards, so pushing the stick up reports on key 2.
void PollJoystick(OsWindowData* data, SDL_Joystick* joystick, int device, const OsInputEvent& stamp) {
  float x = AxisValue(joystick, 0), y = AxisValue(joystick, 1), z = AxisValue(joystick, 2);
  float rx = AxisValue(joystick, 3), ry = AxisValue(joystick, 4), rz = AxisValue(joystick, 5);
  const float axes[kNumJoystickAxisKeys] = {x, -x, -y, y, z, -z, rz, -rz, rx, -rx, ry, -ry};
  OsInputEvent report = stamp;
  auto queue = [&](int index, float amount) {
    report.key = Key(index, device);
    report.amount = amount;
    QueueReport(data, report);
  };
  for (int i = 0; i < kNumJoystickAxisKeys; ++i) queue(i, axes[i]);
  int num_hats = SDL_JoystickNumHats(joystick);
  for (int h = 0; h < kNumJoystickHats; ++h) {
    int angle = h < num_hats ? HatAngle(SDL_JoystickGetHat(joystick, h)) : -1;
    auto [right, up] = angle < 0 ? std::pair<float, float>(0, 0) : HatComponents(angle);
    int first = kFirstJoystickHatKey + 4 * h;
    queue(first, up);
    queue(first + 1, right);
    queue(first + 2, -up);
    queue(first + 3, -right);
  }
  int num_buttons = SDL_JoystickNumButtons(joystick);
  for (int b = 0; b < kNumJoystickButtons; ++b)
    queue(kFirstJoystickButtonKey + b, b < num_buttons && SDL_JoystickGetButton(joystick, b) ? 1.0f : 0.0f);
}

// Gives a report the pointer and lock states as last known. Called with the mutex held.
void StampState(const OsWindowData& data, OsInputEvent* report) {
  report->cursor_x = data.cursor_x;
  report->cursor_y = data.cursor_y;
  report->num_lock = data.num_lock;
  report->caps_lock = data.caps_lock;
}

// Reports that let go of every key of a joystick that has gone, so no key stays held by a missing device.
void QueueJoystickRelease(OsWindowData* data, int device) {
  OsInputEvent report;
  report.time = ReportTime();
  StampState(*data, &report);
  for (int i = 0; i < kNumJoystickKeys; ++i) {
    report.key = Key(i, device);
    QueueReport(data, report);
  }
}

// Brings the joystick list in line with the attached devices: removed ones are closed and leave their slot
// empty (releasing their keys), new ones are opened into the first empty slot or appended. Main thread only.
void SyncJoysticks(OsWindowData* data) {
  if (!data->has_joystick_subsystem) return;
  OsAcquireMutex(data->mutex);
  SDL_LockJoysticks();
  std::vector<SDL_Joystick*>& slots = data->joysticks;
  for (size_t j = 0; j < slots.size(); ++j) {
    if (slots[j] == nullptr || SDL_JoystickGetAttached(slots[j])) continue;
    SDL_JoystickClose(slots[j]);
    slots[j] = nullptr;
    QueueJoystickRelease(data, int(j));
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool is_open = std::any_of(slots.begin(), slots.end(), [id](SDL_Joystick* joystick) {
      return joystick != nullptr && SDL_JoystickInstanceID(joystick) == id;
    });
    if (id < 0 || is_open) continue;
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (joystick == nullptr) {
      LOGF("cannot open joystick %d: %s\n", i, SDL_GetError());
      continue;
    }
    auto free_slot = std::find(slots.begin(), slots.end(), nullptr);
    if (free_slot != slots.end())
      *free_slot = joystick;
    else
      slots.push_back(joystick);
  }
  SDL_UnlockJoysticks();
  OsReleaseMutex(data->mutex);
}

Key MouseButtonKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kKeyLeftMouseButton;
    case SDL_BUTTON_RIGHT: return kKeyRightMouseButton;
    case SDL_BUTTON_MIDDLE: return kKeyMiddleMouseButton;
    default:
      if (button >= SDL_BUTTON_X1 && button <= 8) return Key(309 + button - SDL_BUTTON_X1, kDeviceKeyboard);
      return kNoKey;
  }
}

void SleepMs(int milliseconds) {
  // Not OsSleep: a test clock must not be moved by this thread.
  timespec ts{0, milliseconds * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The polling thread

class InputPollingThread : public Thread {
 public:
  explicit InputPollingThread(OsWindowData* data) : data_(data) {}

 protected:
  void Run() override {
    while (!IsStopRequested()) {
      if (!data_->has_joystick_subsystem) {
        SleepMs(kPollIntervalMs);
        continue;
      }
      OsAcquireMutex(data_->mutex);
      OsInputEvent stamp;
      stamp.time = ReportTime();
      StampState(*data_, &stamp);
      SDL_LockJoysticks();
      // Also without joysticks: the update is where SDL notices devices plugged in.
      SDL_JoystickUpdate();
      // An empty slot, or a device removed whose closing is still on its way to the main thread: no read.
      for (size_t j = 0; j < data_->joysticks.size(); ++j) {
        SDL_Joystick* joystick = data_->joysticks[j];
        if (joystick != nullptr && SDL_JoystickGetAttached(joystick)) PollJoystick(data_, joystick, (int)j, stamp);
      }
      SDL_UnlockJoysticks();
      OsReleaseMutex(data_->mutex);
      SleepMs(kPollIntervalMs);
    }
  }

 private:
  OsWindowData* data_;
};

// ---------------------------------------------------------------------------------------------------------------
// Hooks of the window layer

void OsStartInput(OsWindowData* data) {
  // Only the polling thread updates joysticks, and their state is read rather than queued as events.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  data->has_joystick_subsystem = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  if (!data->has_joystick_subsystem) LOGF("joysticks unavailable: %s\n", SDL_GetError());
  if (data->has_joystick_subsystem) {
    SDL_JoystickEventState(SDL_IGNORE);
    // Except that devices come and go: those events reach the pump.
    SDL_EventState(SDL_JOYDEVICEADDED, SDL_ENABLE);
    SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_ENABLE);
  }
  // The display server's events come too, for their times (OsServerTime.cpp).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  int x, y;
  SDL_GetGlobalMouseState(&x, &y);
  SDL_Keymod mod = SDL_GetModState();
  OsAcquireMutex(data->mutex);
  data->cursor_x = x;
  data->cursor_y = y;
  data->num_lock = (mod & KMOD_NUM) != 0;
  data->caps_lock = (mod & KMOD_CAPS) != 0;
  OsReleaseMutex(data->mutex);
  OsRefreshJoysticks(data);
  data->polling_thread = new InputPollingThread(data);
  data->polling_thread->Start();
}

void OsStopInput(OsWindowData* data) {
  if (data->polling_thread) {
    data->polling_thread->RequestStop();
    data->polling_thread->Join();
    delete data->polling_thread;
    data->polling_thread = nullptr;
  }
  for (SDL_Joystick* joystick : data->joysticks)
    if (joystick) SDL_JoystickClose(joystick);
  data->joysticks.clear();
  data->reports.clear();
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  if (data->has_joystick_subsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  data->has_joystick_subsystem = false;
}

void OsHandleInputEvent(OsWindowData* data, const SDL_Event& event) {
  if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) {
    SyncJoysticks(data);
    return;
  }
  if (event.type == SDL_SYSWMEVENT) {
    data->server_time = OsServerEventTime(event.syswm.msg);
    return;
  }
  // An event is at least as old as SDL's stamp says (taken when the program pumped it); the server's time says
  // when it happened, also where the program stalled before pumping it.
  int age = int(SDL_GetTicks() - event.common.timestamp);
  if (data->server_time) age = std::max(age, ServerEventAge(data, *data->server_time));
  age = std::clamp(age, 0, kMaxEventAgeMs);
  OsAcquireMutex(data->mutex);
  OsInputEvent report;
  // The age comes from SDL's millisecond clock and the time from ours; the two tick apart, so events taken in
  // one batch could come out a millisecond out of order and swap places in the queue (typed "hello" showing as
  // "hlleo"). A report is never older than the one before it, unless our clock itself started again.
  int now = ReportTime();
  report.time = std::max(now - age, std::min(data->last_event_time, now));
  data->last_event_time = report.time;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      data->num_lock = (event.key.keysym.mod & KMOD_NUM) != 0;
      data->caps_lock = (event.key.keysym.mod & KMOD_CAPS) != 0;
      // Keyboards report by change; SDL's own auto-repeat is not a change.
      if (event.key.repeat) break;
      // Read as a plain integer: a driver may hand over a value outside the enumeration.
      uint32_t scancode;
      static_assert(sizeof scancode == sizeof event.key.keysym.scancode);
      memcpy(&scancode, &event.key.keysym.scancode, sizeof scancode);
      int code = scancode < SDL_NUM_SCANCODES ? ScancodeCodeMap()[scancode] : -1;
      int index = code >= 0 && code < kNumDirectInputCodes ? DirectInputKeyMap()[code] : -1;
      if (index < 0) break;
      report.key = Key(index, kDeviceKeyboard);
      report.amount = event.type == SDL_KEYDOWN ? 1 : 0;
      break;
    }
    case SDL_MOUSEMOTION:
      data->cursor_x = data->x + event.motion.x;
      data->cursor_y = data->y + event.motion.y;
      report.dx = event.motion.xrel;
      report.dy = event.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      data->cursor_x = data->x + event.button.x;
      data->cursor_y = data->y + event.button.y;
      report.key = MouseButtonKey(event.button.button);
      report.amount = event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0;
      break;
    case SDL_TEXTINPUT: {
      size_t length = strnlen(event.text.text, std::min<size_t>(sizeof event.text.text, kMaxReportText));
      report.text.assign(event.text.text, length);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      report.key = notches > 0 ? kKeyMouseWheelUp : kKeyMouseWheelDown;
      StampState(*data, &report);
      // Each notch is a press report followed by a release report, as a polled wheel gives them.
      for (int i = 0; i < std::min(std::abs(notches), kMaxWheelNotchesPerEvent); ++i) {
        report.amount = 1;
        QueueReport(data, report);
        report.amount = 0;
        QueueReport(data, report);
      }
      OsReleaseMutex(data->mutex);
      return;
    }
    default:
      OsReleaseMutex(data->mutex);
      return;
  }
  StampState(*data, &report);
  // A motion report with no key and no motion carries nothing; an unmapped key or button is ignored.
  bool is_motion = event.type == SDL_MOUSEMOTION;
  if (is_motion || report.key != kNoKey || !report.text.empty()) QueueReport(data, report);
  OsReleaseMutex(data->mutex);
}

// ---------------------------------------------------------------------------------------------------------------
// Public functions

void OsGetInputEvents(OsWindowData* data, std::vector<OsInputEvent>* events) {
  // Over the window the pointer is known without a round trip to the display; elsewhere SDL's own position
  // stops at the window's edge, so the display is asked.
  int x, y;
  bool over_window = SDL_GetMouseFocus() == data->window;
  if (over_window) {
    SDL_GetMouseState(&x, &y);
    x += data->x;
    y += data->y;
  } else {
    SDL_GetGlobalMouseState(&x, &y);
  }
  SDL_Keymod mod = SDL_GetModState();
  OsInputEvent sample;
  sample.cursor_x = x;
  sample.cursor_y = y;
  sample.num_lock = (mod & KMOD_NUM) != 0;
  sample.caps_lock = (mod & KMOD_CAPS) != 0;

  events->clear();
  OsAcquireMutex(data->mutex);
  std::swap(*events, data->reports);
  data->cursor_x = x;
  data->cursor_y = y;
  data->num_lock = sample.num_lock;
  data->caps_lock = sample.caps_lock;
  OsReleaseMutex(data->mutex);
  sample.time = ReportTime();
  events->push_back(sample);
}

void OsRefreshJoysticks(OsWindowData* data) {
  if (!data->has_joystick_subsystem) return;
  SDL_LockJoysticks();
  SDL_JoystickUpdate();  // picks up devices attached since the last update
  SDL_UnlockJoysticks();
  SyncJoysticks(data);
}

int OsGetNumJoysticks(OsWindowData* data) {
  OsAcquireMutex(data->mutex);
  int count = (int)data->joysticks.size();
  OsReleaseMutex(data->mutex);
  return count;
}
