-- view.lua: everything the player sees, drawn from the game table each frame.
--
-- What it shows a developer:
--   * render() only draws: it reads the state and changes nothing, so drawing and rules stay apart;
--   * the order of a frame: the JPEG background, sprites in batches by texture, the glow added over them, then
--     text on top;
--   * drawing in window pixels with (0, 0) at the top-left corner, y down, whatever the window's size;
--   * a timing scope of its own on the performance bar (P): Perfbar_Init(r, g, b) ... scope:Destroy();
--   * widgets (ui.lua) are drawn by the engine after render(), over all of this.

local sprites = require("sprites")
local text = require("text")
local glow = require("glow")
local game = require("game")

local view = {}

local W, H = GetScreenX(), GetScreenY()
local L, R, T = game.FIELD_LEFT, game.FIELD_RIGHT, game.FIELD_TOP
local PY, PH, BR = game.PADDLE_Y, game.PADDLE_H, game.BALL_R
local BW, BH = game.BRICK_W, game.BRICK_H
local COLOURS = game.COLOURS

local GOLD, LIGHT = "ffd84a", "e8ecff"
local CAPSULES = {wide = "cap_wide", multi = "cap_multi", life = "cap_life"}

function view.load()
  sprites.load()
end

local function help_text()
  local k = function(keys) return text.colour(GOLD) .. keys .. text.colour(LIGHT) end
  return text.left() .. text.colour(GOLD) .. text.bold(true) .. "How to play" .. text.bold(false) ..
      text.size(0.8) .. text.colour(LIGHT) .. "\n" ..
      "Bounce the ball off your paddle and clear every brick. Strong bricks take two hits, steel never " ..
      "breaks. Catch the falling capsules: a wider paddle, more balls, an extra life.\n\n" ..
      k("Arrows, A and D, the mouse or a stick") .. "  move the paddle\n" ..
      k("Space, click or button 1") .. "  launch the ball\n" ..
      k("Enter or button 2") .. "  pause\n" ..
      k("Escape") .. "  back to the title (asks first), then quit\n" ..
      k("-  +") .. "  volume     " .. k("M") .. "  music     " .. k("G") .. "  glow\n" ..
      k("P") .. "  performance bar     " .. k("F12") .. "  reload, keep playing"
end

-- ---- Pieces ----------------------------------------------------------------------------------------------------

local function panel(x, y, w, h, alpha)
  sprites.begin(nil)
  sprites.quad(x, y, w, h, 0.02, 0.03, 0.1, alpha or 0.7)
  sprites.quad(x, y, w, 2, 0.4, 0.8, 1, 0.6)
  sprites.quad(x, y + h - 2, w, 2, 0.4, 0.8, 1, 0.6)
  sprites.finish()
end

local function draw_bricks(state, brightness)
  sprites.begin("brick")
  for _, b in ipairs(state.bricks) do
    if b.kind ~= "#" then
      local c = COLOURS[b.kind]
      sprites.quad(b.x, b.y, BW, BH, c[1] * brightness, c[2] * brightness, c[3] * brightness, 1)
    end
  end
  sprites.finish()
  sprites.begin("steel")
  for _, b in ipairs(state.bricks) do
    if b.kind == "#" then sprites.quad(b.x, b.y, BW, BH, brightness, brightness, brightness, 1) end
  end
  sprites.finish()
end

local function draw_cracks(state)
  sprites.begin("crack")
  for _, b in ipairs(state.bricks) do
    if b.kind == "S" and b.hits == 1 then sprites.quad(b.x, b.y, BW, BH, 1, 1, 1, 1) end
  end
  sprites.finish()
end

local function draw_capsules(state)
  for kind, picture in pairs(CAPSULES) do
    sprites.begin(picture)
    for _, c in ipairs(state.capsules) do
      if c.kind == kind then sprites.quad(c.x - 24, c.y - 12, 48, 24, 1, 1, 1, 1) end
    end
    sprites.finish()
  end
end

local function draw_paddle(state, brightness)
  local p = state.paddle
  local w = p.w + 4
  sprites.draw("paddle", p.x - w / 2, PY - 3, w, PH + 6, brightness, brightness, brightness, 1)
end

local function draw_balls(state, size)
  sprites.begin("ball")
  for _, b in ipairs(state.balls) do
    sprites.quad(b.x - size / 2, b.y - size / 2, size, size, 1, 1, 1, 1)
  end
  sprites.finish()
end

local function draw_particles(state, size)
  sprites.begin("halo", true)
  for _, q in ipairs(state.particles) do
    local a = math.min(1, q.life / 400)
    sprites.quad(q.x - size / 2, q.y - size / 2, size, size, q.r, q.g, q.b, a)
  end
  sprites.finish()
end

-- What glows: drawn into the small framebuffer with additive blending.
local function bright_things(state)
  draw_bricks(state, 0.45)
  draw_capsules(state)
  draw_paddle(state, 1)
  draw_balls(state, 34)
  draw_particles(state, 26)
end

-- Where the glow of the bright things reaches: {x1, y1, x2, y2} rectangles.
local REACH = 20
local function glow_areas(state)
  local areas = {}
  local function add(x1, y1, x2, y2) areas[#areas + 1] = {x1 - REACH, y1 - REACH, x2 + REACH, y2 + REACH} end
  if #state.bricks > 0 then
    local x1, y1, x2, y2 = math.huge, math.huge, -math.huge, -math.huge
    for _, b in ipairs(state.bricks) do
      x1, y1, x2, y2 = math.min(x1, b.x), math.min(y1, b.y), math.max(x2, b.x + BW), math.max(y2, b.y + BH)
    end
    add(x1, y1, x2, y2)
  end
  local p = state.paddle
  add(p.x - p.w / 2, PY, p.x + p.w / 2, PY + PH)
  for _, b in ipairs(state.balls) do add(b.x - 17, b.y - 17, b.x + 17, b.y + 17) end
  for _, c in ipairs(state.capsules) do add(c.x - 24, c.y - 12, c.x + 24, c.y + 12) end
  for _, q in ipairs(state.particles) do add(q.x - 13, q.y - 13, q.x + 13, q.y + 13) end
  return areas
end

-- The same without shaders: soft halos under the bright things.
local function halos(state)
  sprites.begin("halo", true)
  for _, b in ipairs(state.balls) do sprites.quad(b.x - 40, b.y - 40, 80, 80, 0.5, 0.9, 1, 0.7) end
  local p = state.paddle
  sprites.quad(p.x - p.w / 2 - 30, PY - 30, p.w + 60, PH + 60, 0.3, 0.7, 1, 0.45)
  for _, c in ipairs(state.capsules) do sprites.quad(c.x - 40, c.y - 30, 80, 60, 1, 0.9, 0.6, 0.5) end
  sprites.finish()
end

local function draw_field(state)
  sprites.begin(nil)
  sprites.quad(L - 4, T - 4, R - L + 8, 4, 0.3, 0.6, 0.9, 0.9)
  sprites.quad(L - 4, T, 4, H - T, 0.3, 0.6, 0.9, 0.9)
  sprites.quad(R, T, 4, H - T, 0.3, 0.6, 0.9, 0.9)
  sprites.finish()
  draw_bricks(state, 1)
  draw_cracks(state)
  draw_capsules(state)
  draw_paddle(state, 1)
  draw_balls(state, 21)
  sprites.additive()
  draw_particles(state, 14)
  sprites.normal()
  if state.glow then glow.composite(function() halos(state) end, glow_areas(state)) end
end

local function draw_hud(state)
  sprites.rect(0, 0, W, T - 8, 0.02, 0.03, 0.1, 0.75)
  text.draw("score", string.format("SCORE %06d", state.score), 24, 14, 0.04, 0, 1, 1, 1)
  text.draw("level", "LEVEL " .. state.level, W / 2, 14, 0.04, 0.5, 0.6, 0.9, 1)
  local best = game.high_scores()[1]
  text.draw("best", string.format("HI %d", math.max(best and best.score or 0, state.score)), 700, 18, 0.03,
            0.5, 1, 0.85, 0.3)
  sprites.begin("heart")
  for i = 1, state.lives do sprites.quad(W - 24 - i * 30, 16, 24, 24, 1, 1, 1, 1) end
  sprites.finish()
end

local function draw_table(x, y, width)
  text.draw("table title", "HIGH SCORES", x + width / 2, y, 0.035, 0.5, 1, 0.85, 0.3)
  local list = game.high_scores()
  if #list == 0 then
    text.draw("table empty", "No scores yet: be the first!", x + width / 2, y + 50, 0.027, 0.5, 0.8, 0.85, 1)
  end
  for i = 1, #list do
    local e = list[i]
    local row = y + 14 + i * 36
    text.draw("table rank " .. i, i .. ".", x + 10, row, 0.03, 0, 0.6, 0.7, 0.9)
    text.draw("table name " .. i, e.name, x + 50, row, 0.03, 0, 0.95, 0.95, 1)
    text.draw("table score " .. i, tostring(e.score), x + width - 10, row, 0.03, 1, 1, 0.85, 0.3)
  end
end

-- ---- Screens ---------------------------------------------------------------------------------------------------

local function draw_title(state)
  local t = state.clock / 1000
  local pulse = 0.75 + 0.25 * math.sin(t * 2.5)
  text.draw("title", "GLOWBREAK", W / 2, 70, 0.13, 0.5, 0.45 * pulse, 0.95 * pulse, 1, 1)
  if state.glow then
    glow.composite(function() sprites.draw("halo", W / 2 - 330, 30, 660, 180, 0.3, 0.8, 1, 0.5, true) end,
                   {{W / 2 - 440, 40, W / 2 + 440, 200}})
    -- The letters again over their own glow.
    text.draw("title", "GLOWBREAK", W / 2, 70, 0.13, 0.5, 0.45 * pulse, 0.95 * pulse, 1, 1)
  end
  text.draw("subtitle", "a small breakout game for the Zerbo engine", W / 2, 185, 0.03, 0.5, 0.75, 0.8, 1)

  panel(40, 250, 610, 360)
  text.draw_fancy("help", help_text(), 60, 266, 570)
  local x = 60
  for i, c in ipairs({{"cap_wide", "wider paddle"}, {"cap_multi", "more balls"}, {"cap_life", "extra life"}}) do
    sprites.draw(c[1], x, 540, 48, 24, 1, 1, 1, 1)
    local label = text.draw("capsule " .. i, c[2], x + 54, 542, 0.022, 0, 0.85, 0.9, 1)
    x = x + 54 + label:GetWidth() + 26
  end
  panel(670, 250, 314, 360)
  draw_table(680, 266, 294)

  if math.floor(t * 1.6) % 2 == 0 then
    text.draw("press", "Press Enter, Space or click to play", W / 2, 650, 0.04, 0.5, 1, 0.85, 0.3)
  end
  text.draw("quit", "Escape quits", W / 2, 705, 0.027, 0.5, 0.6, 0.65, 0.8)
end

-- The pause window itself is ui.lua's; the engine draws it over this.
local function draw_paused()
  sprites.rect(0, 0, W, H, 0, 0, 0.05, 0.55)
  text.draw("paused", "PAUSED", W / 2, 130, 0.1, 0.5, 0.5, 0.9, 1)
end

local function draw_over(state)
  sprites.rect(0, 0, W, H, 0.05, 0, 0.05, 0.6)
  text.draw("over", "GAME OVER", W / 2, 110, 0.11, 0.5, 1, 0.35, 0.5)
  text.draw("over score", string.format("Score %d   Level %d", state.score, state.level), W / 2, 215, 0.04,
            0.5, 1, 1, 1)
  local e = state.entry
  if e and not e.done then
    -- The name goes into ui.lua's prompt, below this line.
    text.draw("entry", "A new high score! Type your name, then press Enter", W / 2, 300, 0.032, 0.5, 1, 0.85,
              0.3)
  else
    panel(W / 2 - 180, 280, 360, 250, 0.8)
    draw_table(W / 2 - 170, 292, 340)
    text.draw("again", "Enter, Space or click to play again, Escape for the title", W / 2, 580, 0.03, 0.5,
              0.85, 0.9, 1)
  end
end

-- What glows on each screen, drawn into the glow's framebuffer before anything else.
local function capture_glow(state)
  if not state.glow then return end
  if state.mode == "title" then
    local pulse = 0.75 + 0.25 * math.sin(state.clock / 1000 * 2.5)
    glow.capture(function()
      text.draw("title", "GLOWBREAK", W / 2, 70, 0.13, 0.5, 0.45 * pulse, 0.95 * pulse, 1, 1)
    end)
  else
    glow.capture(function() bright_things(state) end)
  end
end

function view.render(state)
  local scope = Perfbar_Init(0.9, 0.5, 0.1)
  capture_glow(state)
  -- The background covers everything: no blending, which saves the renderer reading every pixel back.
  gl.Disable("BLEND")
  sprites.draw("background", 0, 0, W, H, 1, 1, 1, 1)
  gl.Enable("BLEND")
  if state.mode == "title" then
    draw_title(state)
  else
    draw_field(state)
    draw_hud(state)
    local stuck = state.balls[1] and state.balls[1].stuck
    if state.mode == "play" and stuck then
      text.draw("serve", "Space, click or button 1 to launch", W / 2, 560, 0.03, 0.5, 0.85, 0.9, 1, 0.8)
    elseif state.mode == "paused" then
      draw_paused()
    elseif state.mode == "over" then
      draw_over(state)
    end
  end
  if state.flash then
    text.draw("flash", state.flash.text, W / 2, H - 34, 0.03, 0.5, 1, 1, 1, math.min(1, state.flash.ms / 300))
  end
  scope:Destroy()
end

return view
