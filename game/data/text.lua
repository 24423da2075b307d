-- text.lua: every word on screen, through the engine's text frames.
--
-- What it shows a developer:
--   * TextFrame_Make(text) is one line in the main font. It is not on screen by itself: each frame you call
--     UpdateSize (measures, and builds glyphs the first time), SetPosition and Render from render();
--   * SetText with an unchanged text costs nothing, so labels can be set every frame; SetTextSize always
--     measures again, so it is only called when the size really changes;
--   * Text_SetColor(frame, r, g, b, a) colours a plain frame;
--   * FancyTextFrame_Make(text) takes markup: byte 1 opens and closes a tag; "C" and six hex digits (lower
--     case) sets the colour, "B" bold, "/B" plain again, "S1.5" a size relative to the frame's own, "J0" left
--     aligned lines. It wraps its lines to the width given to UpdateSize.

local text = {}

local W, H = GetScreenX(), GetScreenY()
local TAG = "\1"

local labels = {}

-- A plain label, made once per key and kept. size: a fraction of the window height.
function text.label(key, content, size, r, g, b, a)
  local l = labels[key]
  if not l then
    l = {frame = TextFrame_Make(content), size = nil}
    labels[key] = l
  end
  l.frame:SetText(content)
  if l.size ~= size then
    l.frame:SetTextSize(size)
    l.size = size
  end
  Text_SetColor(l.frame, r, g, b, a or 1)
  l.frame:UpdateSize(W, H)
  return l.frame
end

-- Draws a label with its top at y; align 0 puts its left edge at x, 0.5 its centre, 1 its right edge.
function text.draw(key, content, x, y, size, align, r, g, b, a)
  local frame = text.label(key, content, size, r, g, b, a)
  local left = math.floor(x - frame:GetWidth() * (align or 0) + 0.5)
  frame:SetPosition(left, math.floor(y + 0.5), 0, 0, W - 1, H - 1)
  frame:Render()
  return frame
end

-- Markup helpers.
function text.colour(hex) return TAG .. "C" .. hex .. TAG end
function text.bold(on) return TAG .. (on and "B" or "/B") .. TAG end
function text.size(scale) return TAG .. "S" .. scale .. TAG end
function text.left() return TAG .. "J0" .. TAG end

local fancy = {}

-- A block of marked-up text, wrapped to width, its top-left corner at (x, y). Returns its height.
function text.draw_fancy(key, markup, x, y, width)
  local f = fancy[key]
  if not f then
    f = FancyTextFrame_Make(markup)
    fancy[key] = f
  end
  f:SetText(markup)
  f:UpdateSize(width, H)
  f:SetPosition(math.floor(x), math.floor(y), 0, 0, W - 1, H - 1)
  f:Render()
  return f:GetHeight()
end

return text
