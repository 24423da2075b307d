// The real executable end to end (the EngineRun fixture): the frame loop, start-up scripts, script errors,
// drawing, keys, the shipped wrap layer and the crash reporter's box.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EngineRun.h"

namespace {

using namespace engine_test;
namespace fs = std::filesystem;
using host_test::ReadFile;
using host_test::RegexSearch;
using host_test::SplitLines;
using host_test::WriteFile;

// ---- The frame loop -------------------------------------------------------------------------------------------

TEST(EngineLoop, EveryFrameRunsRenderLoopAndGcstepThenExitsAfterTheFrame) {
  EngineRun run;
  run.Standard(R"(
    local loops, renders, gcs = 0, 0, 0
    local non_integer = false
    function UI_Loop(ms)
      loops = loops + 1
      if ms ~= math.floor(ms) or ms < 0 then non_integer = true end
      if loops == 30 then TriggerExit() end
      if loops > 30 then print("UI_Loop after exit") end
    end
    function render() renders = renders + 1 return false end
    function gcstep()
      gcs = gcs + 1
      if renders ~= loops or gcs ~= loops then print("uneven frame " .. renders .. " " .. loops .. " " .. gcs) end
      if loops == 30 then print("gcstep of the exit frame; integers " .. tostring(not non_integer)) end
    end
    function fuckshit() print("fuckshit after " .. loops .. " frames") return "x" end
  )");
  run.Start();
  EXPECT_EQ(run.Wait(), 0);
  std::string log = run.Log();
  EXPECT_EQ(Messages(log, "gcstep of the exit frame; integers true").size(), 1u) << log;
  EXPECT_TRUE(Messages(log, "uneven frame").empty()) << log;
  EXPECT_TRUE(Messages(log, "UI_Loop after exit").empty()) << log;
  // Shut-down: the state is saved once, then Lua closes, then the engine's last line.
  std::vector<std::string> order;
  for (const std::string& l : SplitLines(log))
    for (const char* step : {"] fuckshit after 30 frames", "] lua closing", "] lua closed", "] exiting"})
      if (l.find(step) != std::string::npos) order.push_back(step);
  EXPECT_EQ(order, (std::vector<std::string>{"] fuckshit after 30 frames", "] lua closing", "] lua closed",
                                             "] exiting"}))
      << log;
}

TEST(EngineLoop, ClosingTheWindowSavesTheStateAndExitsWithZero) {
  EngineRun run;
  run.Standard(R"(
    local frames = 0
    function UI_Loop(ms) frames = frames + 1 if frames == 5 then print("running") end end
  )");
  run.Start();
  ASSERT_TRUE(run.WaitFor("running")) << run.Log();
  ASSERT_TRUE(CloseWindowLikeWindowManager(run.FindWindow()));
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  std::string log = run.Log();
  EXPECT_EQ(Messages(log, "fuckshit called").size(), 1u) << log;
  EXPECT_EQ(Messages(log, "lua closed").size(), 1u) << log;
  EXPECT_EQ(Messages(log, "exiting").size(), 1u) << log;
}

TEST(EngineLoop, F12ReloadsOncePerPressAndCarriesTheState) {
  EngineRun run;
  // Every load counts its frames from 1 and logs them as "load N frame M".
  run.Standard(R"(
    local frames = 0
    local load = 1
    print("screen " .. GetScreenX() .. " " .. GetScreenY())
    function UI_Loop(ms) frames = frames + 1 print("load " .. load .. " frame " .. frames) end
    function UI_Key(name, character, kind) if name == "escape" and kind == "release" then TriggerExit() end end
    function fuckshit()
      local s = "state " .. math.floor(os.clock() * 1e6) .. " " .. frames .. " " .. load
      print("saving " .. s)
      return s
    end
    function de_fuckshit(s) print("restored " .. s) load = tonumber(s:match("(%d+)$")) + 1 end
  )");
  run.Start();
  ASSERT_TRUE(run.WaitFor("load 1 frame 3")) << run.Log();
  run.Xdotool({"key", "F12"});
  ASSERT_TRUE(run.WaitFor("load 2 frame 3")) << run.Log();
  // Held for many frames: one more reload, on the frame it goes down.
  run.Xdotool({"keydown", "F12"});
  ASSERT_TRUE(run.WaitFor("load 3 frame 20")) << run.Log();
  run.Xdotool({"keyup", "F12"});
  run.Xdotool({"key", "Escape"}, true);
  EXPECT_EQ(run.Wait(), 0);
  std::string log = run.Log();

  std::vector<std::string> saved = Messages(log, "saving ");
  std::vector<std::string> restored = Messages(log, "restored ");
  ASSERT_EQ(restored.size(), 2u) << log;
  ASSERT_EQ(saved.size(), 3u) << log;  // two reloads and the shut-down
  for (size_t i = 0; i < restored.size(); ++i)
    EXPECT_EQ(restored[i].substr(9), saved[i].substr(7)) << "the string saved just before reload " << i;
  EXPECT_EQ(Messages(log, "screen 1024 768").size(), 3u) << log;
  EXPECT_EQ(Messages(log, "lua closing").size(), 3u) << log;
}

TEST(EngineLoop, HoldersCollectedByAReloadAreDeletedAtTheEndOfThatFrame) {
  EngineRun run;
  // Before the reload a texture holder lives in a global; its GL name crosses the reload in the saved state.
  // The first frame after the reload finds the name deleted.
  run.Standard(R"(
    local kept = nil
    local frames = 0
    function de_fuckshit(s) kept = tonumber(s) end
    function fuckshit() return tostring(holder and holder:get() or kept or "") end
    function UI_Loop(ms)
      frames = frames + 1
      if kept then
        print("after reload " .. kept .. " is texture " .. tostring(gl.IsTexture(kept)))
        TriggerExit()
      elseif frames == 1 then
        holder = GlTexture()
        gl.BindTexture("TEXTURE_2D", holder:get())
        gl.BindTexture("TEXTURE_2D", 0)
        print("made " .. holder:get() .. " is texture " .. tostring(gl.IsTexture(holder:get())))
      elseif frames == 3 then
        print("ready")
      end
    end
  )");
  run.Start();
  ASSERT_TRUE(run.WaitFor("ready")) << run.Log();
  run.Xdotool({"key", "F12"}, true);  // the reload's first frame closes the window, perhaps before the key's release
  EXPECT_EQ(run.Wait(), 0);
  std::string log = run.Log();
  std::vector<std::string> made = Messages(log, "made ");
  ASSERT_EQ(made.size(), 1u) << log;
  std::string name = made[0].substr(5, made[0].find(' ', 5) - 5);
  EXPECT_EQ(made[0], "made " + name + " is texture true") << log;
  EXPECT_EQ(Messages(log, "after reload " + name + " is texture false").size(), 1u) << log;
}

TEST(EngineLoop, AReloadBringsEveryObjectCountBackAndFreesTheOldStatesTextures) {
  EngineRun run;
  fs::copy_file(ZERBO_TEST_DATA "/pngsuite/basn6a08.png", run.dir() + "/data/pic.png");
  // Each load makes objects of every kind GetStats counts, drawn every frame; a scratch holder is made and
  // dropped every frame. On its fourth frame each load prints its counts.
  run.Standard(R"(
    local loads = 1
    function fuckshit() return tostring(loads) end
    function de_fuckshit(s) loads = tonumber(s) + 1 end
    local pic, texts, fancy = Texture("pic"), {TextFrame_Make("a"), TextFrame_Make("b")}, FancyTextFrame_Make("c d")
    local holder, list, program = GlTexture(), GlListID(), GlProgram()
    local shader, framebuffer, renderbuffer = GlShader("VERTEX_SHADER"), GlFramebuffer(), GlRenderbuffer()
    gl.BindTexture("TEXTURE_2D", holder:get())
    gl.TexImage2D("TEXTURE_2D", 0, "RGBA", 8, 8, 0, "RGBA", "UNSIGNED_BYTE")
    gl.BindTexture("TEXTURE_2D", 0)
    gl.NewList(list:get(), "COMPILE") gl.EndList()
    gl.BindFramebuffer("FRAMEBUFFER", framebuffer:get()) gl.BindFramebuffer("FRAMEBUFFER", 0)
    gl.BindRenderbuffer("RENDERBUFFER", renderbuffer:get()) gl.BindRenderbuffer("RENDERBUFFER", 0)
    local frames = 0
    function render()
      for i, f in ipairs(texts) do f:UpdateSize(1024, 768) f:SetPosition(10, 20 * i, 0, 0, 1023, 767) f:Render() end
      fancy:UpdateSize(300, 100) fancy:SetPosition(10, 100, 0, 0, 1023, 767) fancy:Render()
      pic:SetTexture() gl.Rect(200, 10, 232, 42) SetNoTexture()
      return false
    end
    function UI_Loop()
      frames = frames + 1
      GlTexture()
      if frames == 4 then
        local s, keys = GetStats(), {}
        for _, k in ipairs({"textures", "displaylists", "framebuffers", "renderbuffers", "programs", "shaders",
                            "texturememory", "textframes", "fancytextframes", "fontatlases", "textrenderers"}) do
          keys[#keys + 1] = k .. "=" .. s[k]
        end
        print("stats " .. loads .. " " .. table.concat(keys, " ") .. " draws " .. s.drawcalls .. " calls " .. s.glcalls)
        if loads == 3 then TriggerExit() end
      end
    end
  )");
  run.Start();
  for (int load = 1; load < 3; ++load) {
    ASSERT_TRUE(run.WaitFor("stats " + std::to_string(load) + " ")) << run.Log();
    // The last load ends the run on its fourth frame, perhaps before the key's release.
    run.Xdotool({"key", "F12"}, load == 2);
  }
  EXPECT_EQ(run.Wait(), 0);
  std::string log = run.Log();
  std::vector<std::string> stats = Messages(log, "stats ");
  ASSERT_EQ(stats.size(), 3u) << log;
  std::vector<std::string> counts;
  for (const std::string& line : stats) counts.push_back(line.substr(8, line.find(" draws ") - 8));
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
  // At least pic, the holder and the font's atlas; the script's display list (text frames draw from vertex
  // arrays, so the font's per-character lists are never compiled here).
  std::vector<std::string> groups;
  ASSERT_TRUE(host_test::RegexSearch(counts[0], "textures=([0-9]+) displaylists=([0-9]+) framebuffers=1 "
                                     "renderbuffers=1 programs=1 shaders=1 texturememory=([0-9]+) textframes=([0-9]+) "
                                     "fancytextframes=1 ", &groups)) << counts[0];
  EXPECT_GE(std::stoi(groups[1]), 3);
  EXPECT_GE(std::stoi(groups[2]), 1);
  EXPECT_GT(std::stoi(groups[3]), 32 * 32 * 4);
  EXPECT_GE(std::stoi(groups[4]), 3);  // the two plain frames and the fancy frame's runs
  EXPECT_TRUE(host_test::RegexSearch(stats[0], " draws [1-9][0-9]* calls [1-9][0-9]+$")) << stats[0];
}

// ---- Start-up scripts -----------------------------------------------------------------------------------------

struct SearchCase {
  std::vector<std::string> wraps;   // directories holding a wrap.lua
  std::vector<std::string> stages;  // directories holding a stage.lua ("" is the working directory)
  std::string wrap_used, stage_used;
};

TEST(EngineStartUp, ScriptSearchOrderAndArguments) {
  const SearchCase cases[] = {
      {{"data/", "zerbo/"}, {"data/", "zerbo/", ""}, "data/", "data/"},
      {{"zerbo/"}, {"zerbo/", ""}, "zerbo/", "zerbo/"},
      {{"zerbo/"}, {""}, "zerbo/", ""},
  };
  for (const SearchCase& c : cases) {
    EngineRun run;
    run.AddFont();
    for (const std::string& d : c.wraps)
      run.Write(d + "wrap.lua", std::string(kWrap) + "print('wrap from " + d + "')\n");
    for (const std::string& d : c.stages)
      run.Write(d + "stage.lua",
                "print('stage from " + d + "')\nprint('stage args: ' .. table.concat({...}, ' '))\nTriggerExit()\n");
    run.Start({"--addr2line=false", "first", "--second"});
    EXPECT_EQ(run.Wait(), 0);
    std::string log = run.Log();
    EXPECT_EQ(Messages(log, "wrap from ").size(), 1u) << log;
    EXPECT_EQ(Messages(log, "wrap from " + c.wrap_used).size(), 1u) << log;
    EXPECT_EQ(Messages(log, "stage from ").size(), 1u) << log;
    EXPECT_EQ(CountMessages(log, "stage from " + c.stage_used), 1) << log;
    // The flags are gone; what is left follows "cygwin", argv[0] first.
    std::string args = "cygwin " + kEngine + " first --second";
    EXPECT_EQ(Messages(log, "wrap_init: " + args).size(), 1u) << log;
    EXPECT_EQ(Messages(log, "stage args: " + args).size(), 1u) << log;
  }
}

// Every global and class of the script interface is there from the first script on, and again after a reload.
TEST(EngineStartUp, TheWholeScriptInterfaceIsRegistered) {
  EngineRun run;
  run.Standard(R"(
    local names = {"GetScreenY", "GetScreenX", "debugstack_annotated", "get_stack_entry", "Perfbar_Set",
      "MakeConfigDirectory", "GetConfigDirectory", "GetDesktopDirectory", "GetMidName", "ScreenshotTo",
      "ShowMouseCursor", "GetMouseY", "GetMouseX", "TriggerExit", "ControlSound_Core", "PlaySound_Core",
      "WasKeyPressed_Frame", "IsKeyDownFrame", "SetNoTexture", "Text_SetColor", "Texture", "GlTexture",
      "GlRenderbuffer", "GlFramebuffer", "GlProgram", "GlShader", "GlListID", "SourceSource_Make",
      "FancyTextFrame_Make", "TextFrame_Make", "WrappedTex_Internal", "Perfbar_Init"}
    local missing = {}
    for _, name in ipairs(names) do if _G[name] == nil then missing[#missing + 1] = name end end
    if type(gl) ~= "table" or type(gl.Begin) ~= "function" or type(gl.ShaderSource) ~= "function" then
      missing[#missing + 1] = "gl"
    end
    print("missing: [" .. table.concat(missing, " ") .. "]")
    TriggerExit()
  )");
  run.Start();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(CountMessages(run.Log(), "missing: []"), 1) << run.Log();
}

TEST(EngineStartUp, MainFontIsFoundUnderData) {
  EngineRun run;
  run.AddFont("data/pallit.ttf");
  run.Write("zerbo/wrap.lua", kWrap);
  run.Write("data/stage.lua", "TriggerExit()");
  run.Start();
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_TRUE(Messages(run.Log(), "from the engine (").size() == 1 &&
              Messages(run.Log(), "from the engine (")[0].ends_with("): zerbo/settings"))
      << "the game's own font, not the engine's\n" << run.Log();
}

// Without a main font of its own, and without the engine's (an executable with none of its files beside it).
TEST(EngineStartUp, MissingFontFailsTheFontCheck) {
  EngineRun run;
  run.UseExecutable(EngineWithoutReporter());
  run.Write("zerbo/wrap.lua", kWrap);
  run.Write("data/stage.lua", "TriggerExit()");
  run.Start();
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_TRUE(host_test::RegexSearch(run.Log(), host_test::CheckFailure("core_main.cpp", "font"))) << run.Log();
}

// ---- Script errors --------------------------------------------------------------------------------------------

struct ErrorCase {
  const char* function;
  bool crash_line;  // the main loop's calls log "Crash" first
};

TEST(EngineErrors, ScriptErrorsSaveTheStateAndEndThroughTheCrashPath) {
  const ErrorCase cases[] = {{"UI_Loop", true}, {"gcstep", true}, {"render", false}, {"UI_Key", false}};
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.function);
    EngineRun run;
    run.Standard(std::string(R"(
      local frames = 0
      function UI_Loop() frames = frames + 1 if frames == 3 then print("ready") end end
      function fuckshit() print("state saved") return "s" end
      local failing = ")") + c.function + R"("
      _G[failing] = function() if frames >= 3 then error("broken " .. failing, 0) end end
      if failing == "UI_Loop" then
        UI_Loop = function() frames = frames + 1 if frames >= 3 then error("broken UI_Loop", 0) end end
      end
    )");
    run.Start();
    if (std::string(c.function) == "UI_Key") {
      ASSERT_TRUE(run.WaitFor("ready")) << run.Log();
      run.Xdotool({"key", "a"}, true);  // the press ends the process
    }
    EXPECT_EQ(run.Wait(), 1);
    std::string log = run.Log();
    std::string pattern = std::string(c.crash_line ? "\\] Crash\n\n[^\n]*\\] " : "\\] ") + "broken " +
                          c.function + "\n[^\n]*\\] state saved\n[^\n]*" + "Error at [^\n]*- 0\n";
    EXPECT_TRUE(host_test::RegexSearch(log, pattern)) << log;
    EXPECT_TRUE(Messages(log, "exiting").empty()) << log;
  }
}

// ---- Drawing --------------------------------------------------------------------------------------------------

// The alignment checkerboard: render returning true draws it, anything else does not. The script reads the
// frame back in the next UI_Loop from the back buffer, which Mesa's software renderer keeps across the swap.
// Squares with i + j odd are red: (-5, -2) is red, (-4, -2) white.
TEST(EngineDrawing, RenderTrueDrawsTheCheckerboard) {
  for (const char* result : {"true", "1"}) {
    SCOPED_TRACE(result);
    EngineRun run;
    run.Standard(std::string("local result = ") + result + R"(
      local frames = 0
      function render() return result end
      local function pixel(x, y)
        local p = gl.ReadPixels(x, GetScreenY() - 1 - y, 1, 1, "RGB", {})
        return string.format("%d%d%d", math.floor(p[1] + 0.5), math.floor(p[2] + 0.5), math.floor(p[3] + 0.5))
      end
      function UI_Loop()
        frames = frames + 1
        if frames == 5 then
          gl.ReadBuffer("BACK")
          -- Square (i, j) spans 512 + 51 i .. 512 + 51 (i + 1) and 384 + 51 j .. 384 + 51 (j + 1).
          local out = {}
          for _, ij in ipairs({{-5, -2}, {-4, -2}, {0, 0}, {-1, 0}, {4, 1}, {3, 1}, {0, -1}}) do
            out[#out + 1] = pixel(512 + 51 * ij[1] + 25, 384 + 51 * ij[2] + 25)
          end
          -- Just outside the board on every side.
          out[#out + 1] = pixel(512 - 255 - 3, 384)
          out[#out + 1] = pixel(512 + 255 + 3, 384)
          out[#out + 1] = pixel(512, 384 - 102 - 3)
          out[#out + 1] = pixel(512, 384 + 102 + 3)
          print("pixels " .. table.concat(out, " "))
          TriggerExit()
        end
      end
    )");
    run.Start();
    EXPECT_EQ(run.Wait(), 0);
    std::string log = run.Log();
    std::string expected = std::string(result) == "true" ? "pixels 100 111 111 100 100 111 100 000 000 000 000"
                                                         : "pixels 000 000 000 000 000 000 000 000 000 000 000";
    EXPECT_EQ(Messages(log, expected).size(), 1u) << log;
  }
}

// ---- Keys -----------------------------------------------------------------------------------------------------

TEST(EngineKeys, KeyEventsReachUiKeyWithNamesCharactersAndKinds) {
  EngineRun run;
  run.Standard(R"(
    local frames = 0
    function UI_Loop() frames = frames + 1 if frames == 3 then print("ready") end end
    function UI_Key(name, character, kind)
      print(string.format("key [%s] [%s] [%s]", name, character, kind))
      if name == "escape" and kind == "release" then TriggerExit() end
    end
  )");
  run.Start();
  ASSERT_TRUE(run.WaitFor("ready")) << run.Log();
  run.Xdotool({"key", "--delay", "120", "a", "Left", "space", "Escape"});
  EXPECT_EQ(run.Wait(), 0);
  std::string log = run.Log();
  for (const char* line : {"key [a] [a] [press]", "key [a] [a] [release]", "key [arrow_left] [] [press]",
                           "key [] [ ] [press]", "key [escape] ["})
    EXPECT_FALSE(Messages(log, line).empty()) << line << "\n" << log;
}

// ---- The shipped wrap layer -----------------------------------------------------------------------------------

// The square demo (a fixture folder) on the shipped zerbo/wrap.lua: its `saved` table carries the square across
// a real F12, and Escape quits. The shipped game itself is played in game_gui_test.
TEST(EngineGame, ShippedWrapLayerCarriesSavedAcrossF12) {
  EngineRun run;
  run.AddFont();
  fs::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", run.dir() + "/zerbo/wrap.lua");
  fs::copy_file(ZERBO_SOURCE_DIR "/tests/fixtures/square/data/stage.lua", run.dir() + "/data/stage.lua");
  run.Start();
  ASSERT_TRUE(run.WaitFor("stage.lua: cygwin")) << run.Log();
  // Two colour steps, then a reload: the square's state comes back through the shipped wrap layer's table.
  run.Xdotool({"key", "--delay", "100", "c", "space", "space", "F12"});
  ASSERT_TRUE(run.WaitFor("stage.lua: restored")) << run.Log();
  run.Xdotool({"key", "Escape"}, true);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  std::string log = run.Log();
  EXPECT_EQ(Messages(log, "stage.lua: restored x 512 y 384 colour 3").size(), 1u) << log;
  EXPECT_EQ(Messages(log, "exiting").size(), 1u);
}

// A script error under the shipped wrap layer reaches the crash log with its traceback.
TEST(EngineGame, ShippedWrapLayerAddsATracebackToScriptErrors) {
  EngineRun run;
  run.AddFont();
  fs::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", run.dir() + "/zerbo/wrap.lua");
  run.Write("data/stage.lua", R"(
    local frames = 0
    local function explode() error("stage exploded") end
    function UI_Loop() frames = frames + 1 if frames == 3 then explode() end end
  )");
  run.Start();
  EXPECT_EQ(run.Wait(), 1);
  std::string log = run.Log();
  EXPECT_TRUE(host_test::RegexSearch(log, "stage exploded\nstack traceback:\n[^\n]*explode")) << log;
}

// On a display the reporter also tells the player, in a box, why the game stopped and where the report is.
TEST(EngineGame, AfterACrashTheReporterShowsABoxOnTheDisplay) {
  const std::string config = host_test::MakeTempDir();
  EngineRun run;
  run.EnableReport();
  run.SetEnv("XDG_CONFIG_HOME", config);
  run.Standard("local frames = 0\nfunction UI_Loop() frames = frames + 1 if frames == 3 then error('out of rope', 0) end end");
  run.Start();
  EXPECT_EQ(run.Wait(), 1);
  // xdotool does not match the box's UTF-8 title; xwininfo lists it.
  auto find_box = [] {
    std::string tree;
    RunProgram({"xwininfo", "-root", "-tree"}, &tree);
    std::vector<std::string> groups;
    return RegexSearch(tree, "(0x[0-9a-f]+) \"Ovrel Tamsk stopped\"", &groups) ? std::stoul(groups[1], nullptr, 16)
                                                                             : 0ul;
  };
  unsigned long box = 0;
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while ((box = find_box()) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(box, 0ul) << "no box\n" << run.Log();
  // Dismissed, it goes; so does the reporter. A close sent before the box reads its events can go unseen, so
  // it is sent again until the box is gone; a box that stays is killed, so no reporter outlives the test.
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < deadline) {
    CloseWindowLikeWindowManager(box);
    for (int i = 0; i < 10 && !gone; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gone = find_box() == 0;
    }
  }
  if (!gone) RunProgram({"xdotool", "windowkill", std::to_string(box)});
  EXPECT_TRUE(gone) << "the box stays";
  EXPECT_TRUE(fs::exists(config + "/Ovrel Tamsk/crashes"));
}

}  // namespace
