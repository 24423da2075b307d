-- 1,000 one-line text frames, each placed, sized and drawn every frame.
local W, H = COMMON.W, COMMON.H
local strings = COMMON.strings(COMMON.count(1000))
local frames = {}
for i, s in ipairs(strings) do
  frames[i] = TextFrame_Make(s[1])
  Text_SetColor(frames[i], 1, 1, 1, 1)
end

local function draw()
  for i = 1, #frames do
    local f, s = frames[i], strings[i]
    f:SetPosition(s[2], s[3], 0, 0, W - 1, H - 1)
    f:UpdateSize(W, H)
    f:Render()
  end
end

return {draw = draw}
