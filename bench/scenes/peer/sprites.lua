-- 10,000 textured 24 x 24 sprites from one image.
local sprites = COMMON.squares(COMMON.count(10000), 24)
local image
local drawImage = love.graphics.draw

local function load()
  image = love.graphics.newImage("sprite.png")
end

local function draw()
  for i = 1, #sprites do
    local s = sprites[i]
    drawImage(image, s[1], s[2])
  end
end

return {load = load, draw = draw}
