-- stage.lua: the entry point. The engine runs it after "zerbo/wrap.lua" and then calls the globals it defines.
--
-- What it shows a developer:
--   * the engine's calls into the scripts: UI_Loop(ms) for logic, render() for drawing, UI_Key(name, char,
--     kind) for key and mouse events; everything else hangs off these three (and the widgets' callbacks, ui.lua);
--   * how a game splits into modules: package.path points `require` at "data/", so each file here is one
--     concern (input, sound, text, sprites, the shader glow, high scores, levels, rules, drawing, widgets);
--   * the arguments after the engine's flags (ARGV, set by wrap_init): "noshaders" turns the shader glow off;
--   * F12: the engine closes Lua and runs these scripts again. The whole game lives in one plain table that
--     wrap.lua's `saved` carries across (see restored and saving below), so play continues where it was.
--
-- Glowbreak: bounce the ball off the paddle and clear every brick. Keys are listed on the title screen.

package.path = "data/?.lua;" .. package.path

local game = require("game")
local view = require("view")
local input = require("input")
local sound = require("sound")
local glow = require("glow")
local ui = require("ui")

local function has_argument(wanted)
  for i = 2, #(ARGV or {}) do
    if ARGV[i] == wanted then return true end
  end
  return false
end

view.load()
glow.init(has_argument("noshaders"))
game.init()

function UI_Loop(elapsed_ms)
  local scope = Perfbar_Init(0.7, 0.7, 0.1)
  game.update(elapsed_ms)
  ui.sync(game.state())
  scope:Destroy()
end

function render()
  view.render(game.state())
  return false
end

function UI_Key(name, character, kind)
  local action = input.action(name, character, kind)
  if action then game.on_action(action) end
end

-- wrap.lua calls this just before it writes `saved` (reload, shut-down or a script error).
function saving()
  saved.game = game.state()
  print("game: saving " .. game.describe())
  sound.stop_music()
end

-- After F12 the new scripts ran from the top (a fresh game) and now get the old game back.
function restored(state)
  if state.game then game.resume(state.game) end
end
