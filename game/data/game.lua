-- game.lua: the rules. Modes (title, play, paused, game over), the paddle, balls, bricks, capsules, score,
-- lives and levels.
--
-- What it shows a developer:
--   * all game state in one table of plain values (`G`): numbers, strings, booleans and tables of them. That is
--     what wrap.lua's `saved` can carry across F12, so a reload continues the very same game;
--   * time from UI_Loop's elapsed milliseconds only (never the wall clock), and math.random seeded at each new
--     game: the same keys give the same game, which is what makes a recorded session replay exactly;
--   * movement in small steps, so a fast ball cannot pass through a brick in a slow frame;
--   * one line in the log for everything that matters ("game: score 120", "game: life lost, 2 left"): the
--     tests read them.

local input = require("input")
local sound = require("sound")
local scores = require("scores")
local levels = require("levels")

local game = {}

-- ---- Constants -------------------------------------------------------------------------------------------------

local W, H = GetScreenX(), GetScreenY()
game.FIELD_LEFT, game.FIELD_RIGHT, game.FIELD_TOP = 16, W - 16, 64
game.PADDLE_Y, game.PADDLE_H = 700, 22
game.BALL_R = 9
game.BRICK_W, game.BRICK_H = 72, 26
local BRICK_GAP, BRICK_TOP = 4, 100
local PADDLE_W, PADDLE_WIDE = 120, 180
local PADDLE_SPEED = 0.9          -- pixels per millisecond, keys and stick
local WIDE_MS = 15000
local CAPSULE_SPEED = 0.16
local CAPSULE_CHANCE = 0.14
local MAX_BALLS = 6
local START_LIVES, MAX_LIVES = 3, 5
local MAX_STEP_MS = 40            -- a long frame (loading, a reload) moves things no further than this
local GRAVITY = 0.0005            -- particles, pixels per ms per ms

local L, R, T = game.FIELD_LEFT, game.FIELD_RIGHT, game.FIELD_TOP
local PY, PH, BR = game.PADDLE_Y, game.PADDLE_H, game.BALL_R
local BW, BH = game.BRICK_W, game.BRICK_H

game.COLOURS = {
  ["1"] = {1.0, 0.35, 0.45}, ["2"] = {1.0, 0.6, 0.2}, ["3"] = {1.0, 0.9, 0.3}, ["4"] = {0.35, 1.0, 0.5},
  ["5"] = {0.3, 0.75, 1.0}, ["6"] = {0.75, 0.45, 1.0}, S = {0.85, 0.85, 0.95}, ["#"] = {1, 1, 1},
}

-- ---- State -----------------------------------------------------------------------------------------------------

local G                -- the game; see fresh()
local high_scores = {} -- read from the file at every start, not part of G

local function fresh()
  return {
    mode = "title",    -- "title", "play", "paused" or "over"
    clock = 0,         -- milliseconds in the current mode
    score = 0, lives = START_LIVES, level = 1, speed = 0.4,
    paddle = {x = W / 2, w = PADDLE_W, wide_ms = 0},
    balls = {}, bricks = {}, capsules = {}, particles = {},
    entry = nil,       -- on the game-over screen: {rank, name, done} while a high score is being named
    asking = nil,      -- "quit" while the player is asked whether to leave the game; the rules wait meanwhile
    flash = nil,       -- {text, ms}: a short message at the bottom of the screen
    -- volume: the master volume (the - and + keys); music and effects levels in eighths of it (pause window)
    settings = {volume = 0.625, music = true, music_level = 8, effects_level = 8},
    perfbar = false,
    glow = true,
  }
end

-- The pointer would hide the field in play, where the mouse steers the paddle; a question needs it.
local function show_pointer()
  ShowMouseCursor(G.mode ~= "play" or G.asking ~= nil)
end

local function set_mode(mode)
  G.mode = mode
  G.clock = 0
  show_pointer()
end

local function flash(text)
  G.flash = {text = text, ms = 1500}
end

local function clamp(v, lo, hi) return math.max(lo, math.min(hi, v)) end

-- ---- Setting up a level ----------------------------------------------------------------------------------------

local function build_level()
  local layout = levels[(G.level - 1) % #levels + 1]
  G.bricks = {}
  local left = L + math.floor(((R - L) - (13 * (BW + BRICK_GAP) - BRICK_GAP)) / 2)
  for row, line in ipairs(layout) do
    for col = 1, #line do
      local kind = line:sub(col, col)
      if kind ~= "." then
        G.bricks[#G.bricks + 1] = {
          x = left + (col - 1) * (BW + BRICK_GAP), y = BRICK_TOP + (row - 1) * (BH + BRICK_GAP),
          kind = kind, hits = kind == "S" and 2 or 1,
        }
      end
    end
  end
  G.speed = math.min(0.7, 0.4 + 0.035 * (G.level - 1))
end

local function serve()
  G.balls = {{x = G.paddle.x, y = PY - BR - 1, vx = 0, vy = 0, stuck = true}}
  G.capsules = {}
  G.paddle.w, G.paddle.wide_ms = PADDLE_W, 0
end

local function new_game()
  local settings, perfbar, glow = G.settings, G.perfbar, G.glow
  G = fresh()
  G.settings, G.perfbar, G.glow = settings, perfbar, glow
  sound.use(G.settings)
  math.randomseed(G.level)
  build_level()
  serve()
  set_mode("play")
  sound.play("start")
  print("game: new game")
  print("game: level " .. G.level)
end

local function breakable_left()
  for _, b in ipairs(G.bricks) do
    if b.kind ~= "#" then return true end
  end
  return false
end

-- ---- Events of play --------------------------------------------------------------------------------------------

local function burst(x, y, colour, count)
  for _ = 1, count do
    if #G.particles >= 240 then break end
    local a = math.random() * 2 * math.pi
    local s = 0.05 + math.random() * 0.22
    G.particles[#G.particles + 1] = {
      x = x, y = y, vx = math.cos(a) * s, vy = math.sin(a) * s - 0.08,
      life = 500 + math.random() * 500, r = colour[1], g = colour[2], b = colour[3],
    }
  end
end

local function maybe_drop_capsule(x, y)
  if math.random() >= CAPSULE_CHANCE then return end
  local roll = math.random()
  local kind = roll < 0.45 and "wide" or (roll < 0.85 and "multi" or "life")
  G.capsules[#G.capsules + 1] = {x = x, y = y, kind = kind}
end

local function hit_brick(index)
  local b = G.bricks[index]
  if b.kind == "#" then
    sound.play("steel", 0.6)
    return
  end
  b.hits = b.hits - 1
  if b.hits > 0 then
    G.score = G.score + 5 * G.level
    sound.play("steel", 0.4)
    burst(b.x + BW / 2, b.y + BH / 2, game.COLOURS[b.kind], 4)
    return
  end
  table.remove(G.bricks, index)
  G.score = G.score + (b.kind == "S" and 25 or 10) * G.level
  sound.play("brick", 0.8)
  burst(b.x + BW / 2, b.y + BH / 2, game.COLOURS[b.kind], 12)
  maybe_drop_capsule(b.x + BW / 2, b.y + BH / 2)
end

-- Sends the ball away from the paddle; where it lands on the paddle sets the angle (up to 60 degrees).
local function bounce_off_paddle(ball)
  local p = G.paddle
  local off = clamp((ball.x - p.x) / (p.w / 2), -1, 1)
  local angle = off * 1.05
  G.speed = math.min(G.speed + 0.004, 0.4 + 0.035 * (G.level - 1) + 0.15)
  ball.vx = G.speed * math.sin(angle)
  ball.vy = -G.speed * math.cos(angle)
  ball.y = PY - BR
  sound.play("bounce", 0.7)
end

-- One small step of a ball: walls, paddle, then at most one brick.
local function step_ball(ball, ms)
  ball.x = ball.x + ball.vx * ms
  ball.y = ball.y + ball.vy * ms
  if ball.x < L + BR then
    ball.x, ball.vx = L + BR, math.abs(ball.vx)
    sound.play("wall", 0.5)
  elseif ball.x > R - BR then
    ball.x, ball.vx = R - BR, -math.abs(ball.vx)
    sound.play("wall", 0.5)
  end
  if ball.y < T + BR then
    ball.y, ball.vy = T + BR, math.abs(ball.vy)
    sound.play("wall", 0.5)
  end
  local p = G.paddle
  if ball.vy > 0 and ball.y + BR >= PY and ball.y - BR <= PY + PH
      and ball.x >= p.x - p.w / 2 - BR and ball.x <= p.x + p.w / 2 + BR then
    bounce_off_paddle(ball)
    return
  end
  for i, b in ipairs(G.bricks) do
    local cx, cy = clamp(ball.x, b.x, b.x + BW), clamp(ball.y, b.y, b.y + BH)
    local dx, dy = ball.x - cx, ball.y - cy
    if dx * dx + dy * dy < BR * BR then
      if math.abs(dx) > math.abs(dy) then
        ball.vx = dx > 0 and math.abs(ball.vx) or -math.abs(ball.vx)
      elseif dy ~= 0 then
        ball.vy = dy > 0 and math.abs(ball.vy) or -math.abs(ball.vy)
      else
        ball.vy = -ball.vy  -- the centre is inside: turn back the way it came
      end
      hit_brick(i)
      return
    end
  end
end

local function move_ball(ball, ms)
  local speed = math.sqrt(ball.vx * ball.vx + ball.vy * ball.vy)
  local steps = math.max(1, math.ceil(speed * ms / 4))
  for _ = 1, steps do
    step_ball(ball, ms / steps)
    if ball.y > H + 2 * BR then return end
  end
end

local function catch_capsule(c)
  sound.play("powerup", 0.8)
  if c.kind == "wide" then
    G.paddle.w, G.paddle.wide_ms = PADDLE_WIDE, WIDE_MS
  elseif c.kind == "life" then
    G.lives = math.min(MAX_LIVES, G.lives + 1)
  else
    local more = {}
    for _, b in ipairs(G.balls) do
      if not b.stuck then
        for _, turn in ipairs({-0.4, 0.4}) do
          local cs, sn = math.cos(turn), math.sin(turn)
          more[#more + 1] = {x = b.x, y = b.y, vx = b.vx * cs - b.vy * sn, vy = b.vx * sn + b.vy * cs}
        end
      end
    end
    for _, b in ipairs(more) do
      if #G.balls < MAX_BALLS then G.balls[#G.balls + 1] = b end
    end
  end
  print("game: capsule " .. c.kind)
end

local function game_over()
  set_mode("over")
  G.capsules = {}
  sound.play("gameover")
  print(string.format("game: over, score %d, level %d", G.score, G.level))
  local rank = scores.rank(high_scores, G.score)
  if rank then
    G.entry = {rank = rank, name = "", done = false}
    print(string.format("game: high score, rank %d", rank))
  end
end

local function lose_life()
  G.lives = G.lives - 1
  sound.play("lose")
  print(string.format("game: life lost, %d left", G.lives))
  if G.lives <= 0 then
    game_over()
  else
    serve()
  end
end

local function launch()
  for _, b in ipairs(G.balls) do
    if b.stuck then
      b.stuck = nil
      local angle = clamp((b.x - G.paddle.x) / (G.paddle.w / 2), -1, 1) * 0.5 + 0.25
      b.vx, b.vy = G.speed * math.sin(angle), -G.speed * math.cos(angle)
      sound.play("bounce", 0.5)
      print(string.format("game: launch from x %d", b.x))
    end
  end
end

local function save_entry()
  local e = G.entry
  if not e or e.done then return end
  e.done = true
  if e.name == "" then e.name = "PLAYER" end
  scores.insert(high_scores, e.rank, {score = G.score, level = G.level, name = e.name})
  scores.save(high_scores)
  print(string.format("game: high score %d saved for %s", G.score, e.name))
end

-- ---- Updates per mode ------------------------------------------------------------------------------------------

local function update_play(ms, mouse_x)
  local p = G.paddle
  if mouse_x then
    p.x = mouse_x
  else
    p.x = p.x + input.steer() * PADDLE_SPEED * ms
  end
  p.x = clamp(p.x, L + p.w / 2, R - p.w / 2)
  if p.wide_ms > 0 then
    p.wide_ms = p.wide_ms - ms
    if p.wide_ms <= 0 then p.w, p.wide_ms = PADDLE_W, 0 end
  end

  for _, b in ipairs(G.balls) do
    if b.stuck then
      b.x, b.y = p.x, PY - BR - 1
    else
      move_ball(b, ms)
    end
  end
  for i = #G.balls, 1, -1 do
    if G.balls[i].y > H + 2 * BR then table.remove(G.balls, i) end
  end

  for i = #G.capsules, 1, -1 do
    local c = G.capsules[i]
    c.y = c.y + CAPSULE_SPEED * ms
    if c.y + 12 >= PY and c.y - 12 <= PY + PH and math.abs(c.x - p.x) <= p.w / 2 + 24 then
      table.remove(G.capsules, i)
      catch_capsule(c)
    elseif c.y > H + 20 then
      table.remove(G.capsules, i)
    end
  end

  if #G.balls == 0 then
    lose_life()
  elseif not breakable_left() then
    G.level = G.level + 1
    print("game: level " .. G.level)
    sound.play("start")
    build_level()
    serve()
  end
end

local function update_particles(ms)
  for i = #G.particles, 1, -1 do
    local q = G.particles[i]
    q.life = q.life - ms
    if q.life <= 0 then
      table.remove(G.particles, i)
    else
      q.vy = q.vy + GRAVITY * ms
      q.x, q.y = q.x + q.vx * ms, q.y + q.vy * ms
    end
  end
end

-- ---- Interface for stage.lua -----------------------------------------------------------------------------------

function game.init()
  G = fresh()
  sound.use(G.settings)
  high_scores = scores.load()
  sound.start_music()
  print("game: title")
end

-- After F12: the new scripts take over the old game.
function game.resume(state)
  G = state
  sound.use(G.settings)
  sound.start_music()
  Perfbar_Set(G.perfbar)
  show_pointer()
  print("game: reloaded " .. game.describe())
end

function game.state() return G end

-- Writes a value with table keys in sorted order, so equal games give equal text.
local function canonical(v, out)
  local kind = type(v)
  if kind == "table" then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
      if type(a) ~= type(b) then return type(a) < type(b) end
      return a < b
    end)
    out[#out + 1] = "{"
    for _, k in ipairs(keys) do
      canonical(k, out)
      out[#out + 1] = "="
      canonical(v[k], out)
      out[#out + 1] = ","
    end
    out[#out + 1] = "}"
  elseif kind == "number" then
    out[#out + 1] = string.format("%.17g", v)
  elseif kind == "string" then
    out[#out + 1] = string.format("%q", v)
  else
    out[#out + 1] = tostring(v)
  end
end

-- One line about the game, ending in a digest of the whole table: a reload that keeps every value keeps it.
function game.describe()
  local out = {}
  canonical(G, out)
  return string.format("%s, score %d, lives %d, level %d, bricks %d, balls %d, digest %d", G.mode, G.score,
                       G.lives, G.level, #G.bricks, #G.balls, scores.checksum(table.concat(out)))
end
function game.high_scores() return high_scores end

function game.update(elapsed_ms)
  local ms = math.min(elapsed_ms, MAX_STEP_MS)
  local mouse_x = input.mouse_moved_to()
  local score = G.score
  G.clock = G.clock + ms
  if G.flash then
    G.flash.ms = G.flash.ms - ms
    if G.flash.ms <= 0 then G.flash = nil end
  end
  -- While a question is on screen the game stands still; the engine's loop and drawing go on.
  local frozen = G.asking ~= nil
  if G.mode == "play" and not frozen then update_play(ms, mouse_x) end
  if G.mode ~= "paused" and not frozen then update_particles(ms) end
  if G.score ~= score then print("game: score " .. G.score) end
end

-- The high-score name as typed into ui.lua's prompt.
function game.name_entry(name)
  local e = G.entry
  if G.mode == "over" and e and not e.done then e.name = name:sub(1, scores.MAX_NAME) end
end

local function go_to_title()
  save_entry()
  set_mode("title")
  G.balls, G.capsules = {}, {}
  print("game: title")
end

-- Leaving a game asks first (ui.lua shows the question while G.asking is set).
function game.ask_quit()
  if G.asking then return end
  G.asking = "quit"
  show_pointer()
  print("game: asking to quit")
end

function game.answer_quit(yes)
  G.asking = nil
  if yes then
    go_to_title()
  else
    show_pointer()
    print("game: playing on")
  end
end

function game.on_action(action)
  local mode = G.mode
  if G.asking then return end
  if action == "perfbar" then
    G.perfbar = not G.perfbar
    Perfbar_Set(G.perfbar)
    flash(G.perfbar and "Performance bar on" or "Performance bar off")
    print("game: performance bar " .. (G.perfbar and "on" or "off"))
  elseif action == "music" then
    sound.toggle_music()
    flash(G.settings.music and "Music on" or "Music off")
  elseif action == "volume_up" or action == "volume_down" then
    sound.change_volume(action == "volume_up" and 1 or -1)
    flash(string.format("Volume %d/8", G.settings.volume * 8))
  elseif action == "glow" then
    G.glow = not G.glow
    flash(G.glow and "Glow on" or "Glow off")
    print("game: glow " .. (G.glow and "on" or "off"))
  elseif mode == "title" then
    if action == "fire" or action == "confirm" then
      new_game()
    elseif action == "back" then
      print("game: quit")
      TriggerExit()
    end
  elseif mode == "play" then
    if action == "fire" then
      launch()
    elseif action == "confirm" then
      set_mode("paused")
      print("game: paused")
    elseif action == "back" then
      game.ask_quit()
    end
  elseif mode == "paused" then
    if action == "fire" or action == "confirm" then
      G.mode = "play"
      show_pointer()
      print("game: resumed")
    elseif action == "back" then
      game.ask_quit()
    end
  elseif mode == "over" then
    local e = G.entry
    if e and not e.done then
      if action == "confirm" then
        save_entry()
      elseif action == "back" then
        go_to_title()
      end
    elseif action == "fire" or action == "confirm" then
      print("game: restart")
      new_game()
    elseif action == "back" then
      go_to_title()
    end
  end
end

return game
