-- Demo stage: a square you steer with the arrow keys over a field of spinning tiles.
--   arrows   move            space   next colour        c   alignment checkerboard
--   p        performance bar F12     reload the scripts  escape   quit
-- The square's position and colour survive an F12 reload in the table `saved` (see zerbo/wrap.lua).

local W, H = GetScreenX(), GetScreenY()
local SPEED = 0.4  -- pixels per millisecond
local SIZE = 40
local colours = {{1, 0.8, 0.2}, {0.3, 0.9, 0.4}, {0.3, 0.6, 1}, {1, 0.4, 0.7}}

local x, y, colour = W / 2, H / 2, 1
local clock = 0
local show_checkerboard, show_perfbar = false, false

print("stage.lua: " .. table.concat({...}, " "))

local function quad(x1, y1, x2, y2)
  -- Clockwise on screen: the window culls the other winding.
  gl.Vertex(x1, y1); gl.Vertex(x2, y1); gl.Vertex(x2, y2); gl.Vertex(x1, y2)
end

function UI_Loop(elapsed_ms)
  clock = clock + elapsed_ms
  local d = SPEED * elapsed_ms
  if IsKeyDownFrame("arrow_left") then x = x - d end
  if IsKeyDownFrame("arrow_right") then x = x + d end
  if IsKeyDownFrame("arrow_up") then y = y - d end
  if IsKeyDownFrame("arrow_down") then y = y + d end
  x = math.max(SIZE / 2, math.min(W - SIZE / 2, x))
  y = math.max(SIZE / 2, math.min(H - SIZE / 2, y))
  saved.x, saved.y, saved.colour = x, y, colour
end

function UI_Key(name, character, kind)
  -- A quick second press comes as "press_double"; it is still a press.
  if kind ~= "press" and kind ~= "press_double" then return end
  if name == "escape" then
    TriggerExit()
  elseif character == " " then
    colour = colour % #colours + 1
    saved.colour = colour
  elseif name == "c" then
    show_checkerboard = not show_checkerboard
  elseif name == "p" then
    show_perfbar = not show_perfbar
    Perfbar_Set(show_perfbar)
  end
end

function render()
  gl.Disable("TEXTURE_2D")
  gl.Begin("QUADS")
  -- Background tiles pulsing in a wave.
  local t = clock / 1000
  for i = 0, 15 do
    for j = 0, 11 do
      local v = 0.15 + 0.1 * math.sin(t * 2 + i * 0.5 + j * 0.7)
      gl.Color(v, v * 0.8, v * 1.4)
      local cx, cy = (i + 0.5) * W / 16, (j + 0.5) * H / 12
      local r = 24 + 6 * math.sin(t * 3 + i + j)
      quad(cx - r, cy - r, cx + r, cy + r)
    end
  end
  -- The player.
  local c = colours[colour]
  gl.Color(c[1], c[2], c[3])
  quad(x - SIZE / 2, y - SIZE / 2, x + SIZE / 2, y + SIZE / 2)
  gl.End()
  return show_checkerboard
end

function restored(state)
  x, y, colour = state.x or x, state.y or y, state.colour or colour
  print(string.format("stage.lua: restored x %d y %d colour %d", x, y, colour))
end
