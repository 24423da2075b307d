-- ui.lua: the game's widgets: the pause window (a menu and the music and effects volume sliders), the question
-- before a game is left, and the prompt that takes a high-score name.
--
-- What it shows a developer:
--   * widgets made once and shown or hidden from the game's state every frame (ui.sync). F12 destroys every
--     widget with the old scripts; the new ones are made at load and sync shows what the state asks for, so a
--     reload in the pause window or in the middle of a question comes back to it;
--   * callbacks that turn widget use into the game's own actions, and print what happened like everything else;
--   * a theme: one SetColors table and one text size for the whole pause window, passed on to every widget in it;
--   * a dialog does not stop the game's loop: the rules pause themselves while G.asking is set, and the answer
--     comes back through on_result;
--   * keys: the focused widget takes the keys it uses (the menu's arrows and Enter, a slider's arrows, the
--     prompt's letters); every other key still reaches UI_Key, so - + M G P and Escape work in the pause window.

local game = require("game")
local sound = require("sound")

local ui = {}

local THEME = {
  interior = {0.03, 0.05, 0.14, 0.94}, light = {0.45, 0.8, 1}, dark = {0.12, 0.3, 0.55}, title = {1, 0.85, 0.3},
  text = {0.9, 0.93, 1}, selection = {0.2, 0.45, 0.85}, selection_unfocused = {0.12, 0.25, 0.45},
  track = {0.08, 0.12, 0.28}, tab = {0.45, 0.8, 1}, face = {0.25, 0.45, 0.75}, pressed = {0.15, 0.3, 0.55},
  arrow = {1, 1, 1}, border = {0.4, 0.75, 1}, highlight = {0.7, 0.9, 1}, shadow = {0.08, 0.18, 0.4},
  focus = {1, 0.85, 0.3}, background = {0.05, 0.07, 0.2}, cursor = {1, 0.85, 0.3},
}
local MENU = {"Resume", "Quit to the title"}

-- Shown now: what sync last did.
local pause_shown, name_shown, asking = false, false, nil

local menu = Menu_Make(MENU, 1, function(_, index)
  if index == 1 then game.on_action("confirm") else game.ask_quit() end
end)
menu:SetWidth(0.3)
local music = Slider_Make(9, 1, function(_, position) sound.set_level("music", position) end)
local effects = Slider_Make(9, 1, function(_, position) sound.set_level("effects", position) end)
local pause_window = Window_Make("Paused", Column_Make(menu, Label_Make("Music volume"), music,
                                                       Label_Make("Effects volume"), effects))
pause_window:SetTextSize(0.032)
pause_window:SetColors(THEME)

local name_prompt = StringPrompt_Make("", 8, function(prompt, text)
  -- High-score names are letters and digits, written in capitals.
  local clean = text:gsub("%W", ""):upper()
  if clean ~= text then prompt:SetText(clean) end
  game.name_entry(clean)
end)
name_prompt:SetTextSize(0.05)
name_prompt:SetWidth(0.36)
name_prompt:SetColors(THEME)

local function show_pause(G)
  local settings = G.settings
  music:SetPosition(settings.music_level or 8)
  effects:SetPosition(settings.effects_level or 8)
  menu:SetSelection(1)
  pause_window:Show(0.5, 0.56)
  menu:Focus()
end

-- Shows and hides the widgets as the game's state asks; called every frame after the rules.
function ui.sync(G)
  local want_pause = G.mode == "paused"
  if want_pause ~= pause_shown then
    if want_pause then show_pause(G) else pause_window:Hide() end
    pause_shown = want_pause
  end
  local e = G.entry
  local want_name = G.mode == "over" and e ~= nil and not e.done
  if want_name ~= name_shown then
    if want_name then
      name_prompt:SetText(e.name)
      name_prompt:Show(0.5, 0.5)
      name_prompt:Focus()
    else
      name_prompt:Hide()
    end
    name_shown = want_name
  end
  if G.asking and not asking then
    asking = G.asking
    Dialog_Show("yesno", "Leave this game for the title screen?", function(result)
      asking = nil
      game.answer_quit(result == 0)
    end)
  end
end

return ui
