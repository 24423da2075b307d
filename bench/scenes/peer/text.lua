-- 1,000 one-line strings printed every frame, in the engine's font at the engine's size.
local strings = COMMON.strings(COMMON.count(1000))
local print = love.graphics.print

local function load()
  love.graphics.setFont(love.graphics.newFont("pallit.ttf", 24))
end

local function draw()
  for i = 1, #strings do
    local s = strings[i]
    print(s[1], s[2], s[3])
  end
end

return {load = load, draw = draw}
