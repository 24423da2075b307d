// Key events to scripts and key names from scripts, with the input object but no window: both name tables row by
// row, KeyList delivering UI_Key calls through generic_wrap into a bare Lua state (synthetic events and events
// replayed by the input object), the engine state's failure path, and the key-state and mouse globals with the
// query table's quirks.
#include "core_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Vell/Base.h"
#include "Vell/System.h"
#include "core.h"
#include "host_test_support.h"
#include "LuaRun.h"

namespace {

namespace fs = std::filesystem;

// The engine's logging (every line on stderr) and its crash path, without dumps or the reporter.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new host_test::EngineLoggingEnvironment);

const Key kKeyB(98, kDeviceKeyboard), kKeyComma(44, kDeviceKeyboard), kKeyBackQuote(96, kDeviceKeyboard);

// ---- The event name table -------------------------------------------------------------------------------------

TEST(ScriptKeyNames, EveryEventTableRowAndKeysWithoutAName) {
  struct Row {
    Key key;
    std::string name;
  };
  std::vector<Row> rows = {
      {kKeyLeftMouseButton, "mouse_left"},   {kKeyRightMouseButton, "mouse_right"},
      {kKeyMiddleMouseButton, "mouse_middle"}, {kKeyMouseWheelUp, "mouse_wheel_up"},
      {kKeyMouseWheelDown, "mouse_wheel_down"}, {kKeyLeft, "arrow_left"},
      {kKeyRight, "arrow_right"},             {kKeyUp, "arrow_up"},
      {kKeyDown, "arrow_down"},               {kKeyBackQuote, "`"},
      {kKeyF2, "f2"},                         {kKeyDelete, "delete"},
      {kKeyPrintScreen, "printscreen"},       {kKeyEnter, "enter"},
      {kKeyEscape, "escape"},
      // Without a name.
      {kNoKey, ""}, {kAnyKey, ""}, {kKeyF1, ""}, {kKeyF12, ""}, {kKeyLeftShift, ""}, {kKeyLeftControl, ""},
      {kKeyComma, ""}, {Key(65, kDeviceKeyboard), ""}, {kKeyPad5, ""}, {kKeyMouseUp, ""}, {kKeyMouseLeft, ""},
      // Letter and digit indices on other devices are not keyboard keys.
      {Key(97, kDeviceDerived), ""}, {Key(97, 3), ""}, {Key(-1, 0), ""},
      // Joystick keys, of one joystick or of any: the first stick, the first hat and the buttons.
      {Key(kJoystickRight, 0), "joy_right"}, {Key(kJoystickLeft, 2), "joy_left"},
      {Key(kJoystickUp, kDeviceAnyJoystick), "joy_up"}, {Key(kJoystickDown, 1), "joy_down"},
      {Key(12, 0), "joy_hat_up"}, {Key(13, 0), "joy_hat_right"}, {Key(14, 0), "joy_hat_down"},
      {Key(15, kDeviceAnyJoystick), "joy_hat_left"}, {Key(28, 0), "joy_button1"},
      {Key(48, kDeviceAnyJoystick), "joy_button21"}, {Key(59, 3), "joy_button32"},
      // Other axes and hats have no name.
      {Key(4, 0), ""}, {Key(11, 0), ""}, {Key(16, 0), ""}, {Key(27, kDeviceAnyJoystick), ""},
  };
  for (char c = 'a'; c <= 'z'; ++c) rows.push_back({Key(c, kDeviceKeyboard), std::string(1, c)});
  for (char c = '0'; c <= '9'; ++c) rows.push_back({Key(c, kDeviceKeyboard), std::string(1, c)});
  for (const Row& row : rows)
    EXPECT_EQ(GetScriptKeyName(row.key), row.name) << row.key.index << "/" << row.key.device;
}

TEST(ScriptKeyNames, EventKinds) {
  const std::pair<int, std::string> kinds[] = {
      {KeyEvent::kNothing, "nothing"},       {KeyEvent::kRelease, "release"}, {KeyEvent::kPress, "press"},
      {KeyEvent::kRepeat, "press_repeat"},   {KeyEvent::kDoublePress, "press_double"},
      {5, ""},                               {-1, ""},                        {1000, ""},
  };
  for (const auto& [kind, text] : kinds) EXPECT_EQ(GetScriptKeyKind(kind), text) << kind;
}

// ---- The query table ------------------------------------------------------------------------------------------

TEST(ScriptKeyQueries, EveryQueryTableRowAndTheFirstByteFallback) {
  const std::pair<std::string, Key> rows[] = {
      {"arrow_left", kKeyLeft},
      {"arrow_right", kKeyRight},
      {"arrow_up", kKeyUp},
      {"arrow_down", kKeyDown},
      {"enter", kKeyEnter},
      {"mouse_left", kKeyLeftMouseButton},
      {"mouse_right", kKeyRightMouseButton},
      {"mouse_middle", kKeyMiddleMouseButton},
      {"mouse_wheel_up", kKeyMouseWheelUp},
      {"mouse_wheel_down", kKeyMouseWheelUp},  // the wheel-up key, unlike the event table
      {"shift", kKeyLeftShift},
      {"shift_left", kKeyLeftShift},
      {"shift_right", kKeyRightShift},
      {"ctrl", kKeyLeftControl},
      {"printscreen", kKeyPrintScreen},
      {"escape", kKeyEscape},
      // Everything else: the first byte.
      {"a", Key(97, kDeviceKeyboard)},
      {"z", Key(122, kDeviceKeyboard)},
      {"7", Key(55, kDeviceKeyboard)},
      {"`", Key(96, kDeviceKeyboard)},
      {"f2", Key(102, kDeviceKeyboard)},      // event-table names mean their first letter here
      {"delete", Key(100, kDeviceKeyboard)},
      {"F", Key(70, kDeviceKeyboard)},
      {"Enter", Key(69, kDeviceKeyboard)},    // names compare whole and case-sensitively
      {"arrow_left ", Key(97, kDeviceKeyboard)},
      {"ctrl_left", Key(99, kDeviceKeyboard)},
      {" ", Key(32, kDeviceKeyboard)},
      {"\xC3\xA9", Key(-61, kDeviceKeyboard)},  // a signed byte
      // Joystick names read any joystick.
      {"joy_right", Key(kJoystickRight, kDeviceAnyJoystick)},
      {"joy_down", Key(kJoystickDown, kDeviceAnyJoystick)},
      {"joy_hat_left", Key(15, kDeviceAnyJoystick)},
      {"joy_button1", Key(28, kDeviceAnyJoystick)},
      {"joy_button32", Key(59, kDeviceAnyJoystick)},
      // Not joystick names: the first byte, "j".
      {"joy_button0", Key(106, kDeviceKeyboard)},
      {"joy_button33", Key(106, kDeviceKeyboard)},
      {"joy_button01", Key(106, kDeviceKeyboard)},
      {"joy_button", Key(106, kDeviceKeyboard)},
      {"joy_button1x", Key(106, kDeviceKeyboard)},
      {"joy_axis3", Key(106, kDeviceKeyboard)},
  };
  for (const auto& [name, key] : rows) {
    Key found = GetKeyForScriptName(name);
    EXPECT_EQ(found, key) << "\"" << name << "\" gave " << found.index << "/" << found.device;
  }
}

TEST(ScriptKeyQueriesDeathTest, AnEmptyNameStopsTheEngine) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        GetKeyForScriptName("");
      },
      ::testing::ExitedWithCode(1), "Error at .*core_keys.cpp:[0-9]+ - id.size\\(\\) > 0\n");
}

// ---- KeyList into a bare Lua state ----------------------------------------------------------------------------

// generic_wrap checks that it was handed UI_Key and records each call as "name|character|kind".
const char kRecorder[] = R"(
  calls = {}
  function UI_Key(name, character, kind) calls[#calls + 1] = name .. "|" .. character .. "|" .. kind end
  function generic_wrap(f, ...)
    assert(f == UI_Key and select("#", ...) == 3, "generic_wrap called wrongly")
    return f(...)
  end
)";

class KeyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    System::Init();
    input_ = GetInput();
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    ASSERT_EQ(luaL_dostring(L_, kRecorder), 0);
    Frame({});  // the first frame sets the replay clock
  }
  void TearDown() override {
    lua_close(L_);
    System::ShutDown();
  }

  // The recorded calls since the last look, then forgets them.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    lua_getglobal(L_, "calls");
    for (int i = 1;; ++i) {
      lua_rawgeti(L_, -1, i);
      if (lua_isnil(L_, -1)) break;
      calls.push_back(lua_tostring(L_, -1));
      lua_pop(L_, 1);
    }
    lua_pop(L_, 2);
    EXPECT_EQ(luaL_dostring(L_, "calls = {}"), 0);
    EXPECT_EQ(lua_gettop(L_), 0);
    return calls;
  }

  // One 10 ms frame of the input object with these key reports (amount 1 down, 0 up).
  void Frame(const std::vector<std::pair<Key, float>>& keys) {
    now_ += 10;
    std::vector<OsInputEvent> reports;
    for (const auto& [key, amount] : keys) {
      OsInputEvent report;
      report.key = key;
      report.amount = amount;
      report.time = now_ - 5;
      report.cursor_x = mouse_x_;
      report.cursor_y = mouse_y_;
      reports.push_back(report);
    }
    OsInputEvent sample;
    sample.time = now_;
    sample.cursor_x = mouse_x_;
    sample.cursor_y = mouse_y_;
    reports.push_back(sample);
    input_->ReplayReports(false, reports);
  }

  Input* input_ = nullptr;
  lua_State* L_ = nullptr;
  int now_ = 1000;
  int mouse_x_ = 0, mouse_y_ = 0;
};

TEST_F(KeyListTest, SyntheticEventsBecomeUIKeyCallsWithNameCharacterAndKind) {
  KeyList keys(L_);
  EXPECT_TRUE(keys.IsListening());
  struct Case {
    KeyEvent event;
    std::string call;  // "" for no call
  } cases[] = {
      {{{kKeyA}, KeyEvent::kPress}, "a|a|press"},
      {{{kKeyA}, KeyEvent::kRepeat}, "a|a|press_repeat"},
      {{{kKeyA}, KeyEvent::kDoublePress}, "a|a|press_double"},
      {{{kKeyA}, KeyEvent::kRelease}, "a|a|release"},
      {{{kKeyA}, KeyEvent::kNothing}, "a|a|nothing"},
      {{{kKeyA}, 9}, "a|a|"},
      {{{Key('7', kDeviceKeyboard)}, KeyEvent::kPress}, "7|7|press"},
      {{{kKeyBackQuote}, KeyEvent::kPress}, "`|`|press"},
      {{{kKeyComma}, KeyEvent::kPress}, "|,|press"},  // a character without a name
      {{{kKeyLeftMouseButton}, KeyEvent::kPress}, "mouse_left||press"},
      {{{kKeyRightMouseButton}, KeyEvent::kRelease}, "mouse_right||release"},
      {{{kKeyMiddleMouseButton}, KeyEvent::kPress}, "mouse_middle||press"},
      {{{kKeyMouseWheelUp}, KeyEvent::kRepeat}, "mouse_wheel_up||press_repeat"},
      {{{kKeyMouseWheelDown}, KeyEvent::kPress}, "mouse_wheel_down||press"},
      {{{kKeyLeft}, KeyEvent::kPress}, "arrow_left||press"},
      {{{kKeyF2}, KeyEvent::kPress}, "f2||press"},
      {{{kKeyDelete}, KeyEvent::kPress}, "delete||press"},
      {{{kKeyPrintScreen}, KeyEvent::kPress}, "printscreen||press"},
      // Only the first key counts.
      {{{kKeyB, kKeyA, kGuiKeyConfirm}, KeyEvent::kPress}, "b|b|press"},
      {{{kGuiKeyConfirm, kKeyA}, KeyEvent::kPress}, ""},
      // Neither a name nor a character: no call.
      {{{kKeyLeftShift}, KeyEvent::kPress}, ""},
      {{{kKeyF1}, KeyEvent::kPress}, ""},
      {{{kKeyMouseRight}, KeyEvent::kPress}, ""},
      {{{}, KeyEvent::kPress}, ""},
  };
  for (const Case& c : cases) {
    keys.OnKeyEvent(c.event);
    std::vector<std::string> expected;
    if (!c.call.empty()) expected.push_back(c.call);
    EXPECT_EQ(TakeCalls(), expected) << c.call;
  }
  // Enter and Escape carry whatever character the input object types for them.
  for (const auto& [key, name] : {std::pair{kKeyEnter, "enter"}, std::pair{kKeyEscape, "escape"}}) {
    keys.OnKeyEvent({{key}, KeyEvent::kRelease});
    char typed = input_->GetAsciiValue(key);
    std::string character = typed ? std::string(1, typed) : "";
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{std::string(name) + "|" + character + "|release"});
  }
}

TEST_F(KeyListTest, TheCharacterFollowsTheModifiersAndTheNameDoesNot) {
  KeyList keys(L_);
  Frame({{kKeyLeftShift, 1}});  // the shift press itself reaches the listener but makes no call
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
  keys.OnKeyEvent({{kKeyA}, KeyEvent::kPress});
  keys.OnKeyEvent({{Key('1', kDeviceKeyboard)}, KeyEvent::kPress});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a|A|press", "1|!|press"}));

  Frame({{kKeyLeftShift, 0}, {kKeyLeftControl, 1}});
  keys.OnKeyEvent({{kKeyA}, KeyEvent::kPress});
  keys.OnKeyEvent({{kKeyComma}, KeyEvent::kPress});  // no character with control down, and no name
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"a||press"});
}

TEST_F(KeyListTest, ListensToTheInputObjectFromConstructionToDestruction) {
  {
    KeyList keys(L_);
    Frame({{kKeyA, 1}});
    Frame({{kKeyA, 0}, {kKeyLeftMouseButton, 1}});
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a|a|press", "a|a|release", "mouse_left||press"}));
  }
  Frame({{kKeyLeftMouseButton, 0}, {kKeyB, 1}});
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

// ---- KeyList on the engine's Lua state ------------------------------------------------------------------------

class EngineKeyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string pattern = ::testing::TempDir() + "keylist_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    fs::create_directories("data");
    std::ofstream("data/wrap.lua") << R"(
      function generic_wrap(f, ...) return f(...) end
      function wrap_init() end
      function fuckshit() print("state saved") return "kept" end
    )";
    std::ofstream("data/stage.lua") << R"(
      calls = {}
      function UI_Key(name, character, kind)
        if name == "escape" then error("key broke") end
        calls[#calls + 1] = name .. "|" .. character .. "|" .. kind
      end
    )";
    System::Init();
    static char arg0[] = "ovrel";
    static char* argv[] = {arg0, nullptr};
    InitLua(1, argv);
  }
  void TearDown() override {
    CloseLua();
    System::ShutDown();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  fs::path old_cwd_, dir_;
};

TEST_F(EngineKeyListTest, EventsGoToTheEngineStateAndAScriptErrorStopsTheEngine) {
  KeyList keys;
  keys.OnKeyEvent({{kKeyUp}, KeyEvent::kPress});
  lua_State* L = GetLuaState();
  ASSERT_EQ(luaL_dostring(L, "return calls[1]"), 0);
  EXPECT_STREQ(lua_tostring(L, -1), "arrow_up||press");
  lua_pop(L, 1);

  EXPECT_EXIT(
      {
        dup2(2, 1);
        keys.OnKeyEvent({{kKeyEscape}, KeyEvent::kPress});
      },
      ::testing::ExitedWithCode(1), "key broke\n.*state saved\n.*Error at .*- 0\n");
}

// ---- Key-state and mouse globals ------------------------------------------------------------------------------

class KeyGlobalsTest : public KeyListTest {
 protected:
  void SetUp() override {
    KeyListTest::SetUp();
    RegisterKeyApi(L_);
  }
  // Runs a chunk and returns its one result as text, or "error: " and the message.
  std::string Run(const std::string& code) { return lua_test::Run(L_, code); }
  std::string Down(const std::string& name) { return Run("return IsKeyDownFrame(\"" + name + "\")"); }
  std::string Pressed(const std::string& name) { return Run("return WasKeyPressed_Frame(\"" + name + "\")"); }
};

TEST_F(KeyGlobalsTest, KeyStateQueriesReadTheNamedKey) {
  Frame({{kKeyLeftShift, 1}, {kKeyA, 1}});
  EXPECT_EQ(Down("shift"), "true");
  EXPECT_EQ(Down("shift_left"), "true");
  EXPECT_EQ(Down("shift_right"), "false");
  EXPECT_EQ(Pressed("shift"), "true");
  EXPECT_EQ(Down("a"), "true");
  EXPECT_EQ(Down("arrow_left"), "false");
  EXPECT_EQ(Down("arrow_lefty"), "true");  // not a whole name of the table: the A key
  EXPECT_EQ(Pressed("a"), "true");
  EXPECT_EQ(Down("b"), "false");

  Frame({});  // held, but not newly pressed
  EXPECT_EQ(Down("shift"), "true");
  EXPECT_EQ(Pressed("shift"), "false");
  EXPECT_EQ(Pressed("a"), "false");

  // Only the left shift key counts as "shift".
  Frame({{kKeyLeftShift, 0}, {kKeyA, 0}, {kKeyRightShift, 1}});
  Frame({});
  EXPECT_EQ(Down("shift"), "false");
  EXPECT_EQ(Down("shift_right"), "true");
  EXPECT_EQ(Down("A"), "false");  // index 65, which no key has
}

// Joystick names ask every joystick at once, and the events name the key that moved.
TEST_F(KeyGlobalsTest, JoystickKeysByName) {
  input_->SetNumJoysticks(2);
  KeyList keys(L_);
  Frame({});
  EXPECT_EQ(Down("joy_left"), "false");
  Frame({{Key(kJoystickLeft, 1), 1}, {Key(kFirstJoystickButtonKey + 1, 0), 1}});
  EXPECT_EQ(Down("joy_left"), "true");
  EXPECT_EQ(Pressed("joy_left"), "true");
  EXPECT_EQ(Down("joy_button2"), "true");
  EXPECT_EQ(Down("joy_button1"), "false");
  EXPECT_EQ(Down("joy_right"), "false");
  EXPECT_EQ(Down("j"), "false");
  Frame({{Key(kJoystickLeft, 1), 0}, {Key(kFirstJoystickButtonKey + 1, 0), 0}});
  Frame({});
  EXPECT_EQ(Down("joy_left"), "false");
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"joy_left||press", "joy_button2||press", "joy_left||release",
                                                   "joy_button2||release"}));
}

TEST_F(KeyGlobalsTest, QueryTableQuirks) {
  Frame({{kKeyF2, 1}, {kKeyDelete, 1}});
  EXPECT_EQ(Down("f2"), "false");      // the F key, not F2
  EXPECT_EQ(Down("delete"), "false");  // the D key, not Delete
  Frame({{Key('f', kDeviceKeyboard), 1}, {Key('d', kDeviceKeyboard), 1}});
  EXPECT_EQ(Down("f2"), "true");
  EXPECT_EQ(Down("delete"), "true");
  EXPECT_EQ(Down("F"), "false");  // index 70, which no key has

  // "mouse_wheel_down" asks for the wheel-up key.
  Frame({{kKeyMouseWheelDown, 1}});
  EXPECT_EQ(Down("mouse_wheel_down"), "false");
  EXPECT_EQ(Down("mouse_wheel_up"), "false");
  Frame({{kKeyMouseWheelUp, 1}});
  EXPECT_EQ(Down("mouse_wheel_down"), "true");
  EXPECT_EQ(Pressed("mouse_wheel_down"), "true");

  // A first byte of 128 or more names no key: false, not a failure.
  EXPECT_EQ(Down("\xC3\xA9"), "false");
  EXPECT_EQ(Pressed("\xFF"), "false");
}

TEST_F(KeyGlobalsTest, MouseCursorAndNameGlobalsAndArgumentErrors) {
  mouse_x_ = 321;
  mouse_y_ = 123;
  Frame({});
  EXPECT_EQ(Run("return GetMouseX()"), "321");
  EXPECT_EQ(Run("return GetMouseY()"), "123");
  EXPECT_EQ(Run("ShowMouseCursor(false)"), "nil");
  EXPECT_FALSE(input_->IsMouseCursorVisible());
  EXPECT_EQ(Run("ShowMouseCursor(true)"), "nil");
  EXPECT_TRUE(input_->IsMouseCursorVisible());
  EXPECT_EQ(Run("return GetMidName()"), "OvrelTamsk");

  for (const char* call : {"IsKeyDownFrame()", "IsKeyDownFrame(1, 2)", "WasKeyPressed_Frame({})",
                           "ShowMouseCursor('yes')", "GetMouseX(1)"})
    EXPECT_NE(Run(call).find("No matching overload found"), std::string::npos) << call;
}

using KeyGlobalsDeathTest = KeyGlobalsTest;

TEST_F(KeyGlobalsDeathTest, AnEmptyKeyNameStopsTheEngine) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Run("return WasKeyPressed_Frame('')");
      },
      ::testing::ExitedWithCode(1), "Error at .*- id.size\\(\\) > 0\n");
}

}  // namespace
