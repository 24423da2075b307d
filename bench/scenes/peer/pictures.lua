-- 2,000 pictures of one image at 24 x 24 pixels (the engine's side is bench/pictures_scene).
local pictures = COMMON.squares(COMMON.count(2000), 24)
local image
local drawImage = love.graphics.draw

local function load()
  image = love.graphics.newImage("sprite.png")
end

local function draw()
  for i = 1, #pictures do
    local p = pictures[i]
    drawImage(image, p[1], p[2])
  end
end

return {load = load, draw = draw}
