-- 10,000 coloured 8 x 8 squares.
local squares = COMMON.squares(COMMON.count(10000), 8)
local setColor, rectangle = love.graphics.setColor, love.graphics.rectangle

local function draw()
  for i = 1, #squares do
    local s = squares[i]
    setColor(s[3], s[4], s[5])
    rectangle("fill", s[1], s[2], 8, 8)
  end
  setColor(1, 1, 1)
end

return {draw = draw}
