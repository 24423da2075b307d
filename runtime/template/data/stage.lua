-- stage.lua: the game. The engine runs this file at start (and again after F12), then calls three functions
-- every frame: UI_Loop(ms) moves things, render() draws them, and UI_Key(name, character, kind) hears keys and
-- mouse buttons. Everything else the engine offers is in its script API reference (script-api.md).

local W, H = GetScreenX(), GetScreenY()  -- the size the game is drawn for: 1024 x 768
local SIZE = 64                          -- the square's side, in pixels
local SPEED = 0.5                        -- pixels per millisecond

-- What the game knows, in one plain table: F12 reloads the scripts, and `saved` (from the engine's wrap.lua)
-- carries it across; see saving() and restored() below.
local square = { x = (W - SIZE) / 2, y = (H - SIZE) / 2 }

-- Text frames draw one line each in the main font; their size is a fraction of the window's height.
local greeting = TextFrame_Make("Hello from your new game!")
greeting:SetTextSize(0.05)
Text_SetColor(greeting, 1, 1, 1, 1)
local hint = TextFrame_Make("Arrow keys or the left mouse button move the square. F12 reloads, Escape quits.")
hint:SetTextSize(0.022)
Text_SetColor(hint, 0.7, 0.75, 0.9, 1)

local function clamp(value, low, high) return math.max(low, math.min(high, value)) end

-- Logic: time comes from the engine (ms since the last frame), so the square moves as fast on every machine.
function UI_Loop(ms)
  local dx, dy = 0, 0
  if IsKeyDownFrame("arrow_left") then dx = dx - 1 end
  if IsKeyDownFrame("arrow_right") then dx = dx + 1 end
  if IsKeyDownFrame("arrow_up") then dy = dy - 1 end
  if IsKeyDownFrame("arrow_down") then dy = dy + 1 end
  square.x = square.x + dx * SPEED * ms
  square.y = square.y + dy * SPEED * ms
  if IsKeyDownFrame("mouse_left") then  -- the square follows the mouse while the button is down
    square.x, square.y = GetMouseX() - SIZE / 2, GetMouseY() - SIZE / 2
  end
  square.x = clamp(square.x, 0, W - SIZE)
  square.y = clamp(square.y, 0, H - SIZE)
end

-- Drawing: OpenGL through the gl table, in window pixels with y down; render changes nothing.
function render()
  gl.ClearColor(0.10, 0.12, 0.20, 1)
  gl.Clear("COLOR_BUFFER_BIT")
  SetNoTexture()
  gl.Color(1, 0.6, 0.1, 1)
  gl.Begin("QUADS")
  gl.Vertex(square.x, square.y)
  gl.Vertex(square.x + SIZE, square.y)
  gl.Vertex(square.x + SIZE, square.y + SIZE)
  gl.Vertex(square.x, square.y + SIZE)
  gl.End()
  greeting:UpdateSize(W, H)
  greeting:SetPosition(24, 20, 0, 0, W - 1, H - 1)
  greeting:Render()
  hint:UpdateSize(W, H)
  hint:SetPosition(24, 30 + greeting:GetHeight(), 0, 0, W - 1, H - 1)
  hint:Render()
  return false  -- true would draw an alignment checkerboard over the picture
end

function UI_Key(name, character, kind)
  if name == "escape" and kind == "press" then TriggerExit() end
end

-- Called just before the scripts end (F12, quitting, or an error): the last chance to fill `saved`.
function saving()
  saved.square = square
end

-- Called after F12, once this file ran again: take the old state back.
function restored(state)
  if state.square then square = state.square end
  print(string.format("restored: the square at %d, %d", square.x, square.y))
end
