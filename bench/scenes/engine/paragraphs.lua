-- 200 paragraphs of marked-up text (colour tags), word-wrapped to 300 pixels and centred, drawn every frame.
local W, H = COMMON.W, COMMON.H
local TAG = "\1"
local paragraphs = COMMON.paragraphs(COMMON.count(200), 300)
local frames = {}
for i, p in ipairs(paragraphs) do
  local parts = {}
  for _, piece in ipairs(p.pieces) do
    local c = piece[1]
    parts[#parts + 1] = string.format("%sC%02x%02x%02x%s%s", TAG, math.floor(c[1] * 255), math.floor(c[2] * 255),
                                      math.floor(c[3] * 255), TAG, piece[2])
  end
  frames[i] = FancyTextFrame_Make(table.concat(parts))
end

local function draw()
  for i = 1, #frames do
    local f, p = frames[i], paragraphs[i]
    f:SetPosition(p.x, p.y, 0, 0, W - 1, H - 1)
    f:UpdateSize(300, H)
    f:Render()
  end
end

return {draw = draw}
