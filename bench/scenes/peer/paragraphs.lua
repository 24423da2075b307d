-- 200 paragraphs of coloured text, wrapped to 300 pixels and centred, printed every frame.
local paragraphs = COMMON.paragraphs(COMMON.count(200), 300)
local texts = {}
local printf = love.graphics.printf

local function load()
  love.graphics.setFont(love.graphics.newFont("pallit.ttf", 24))
  for i, p in ipairs(paragraphs) do
    local coloured = {}
    for _, piece in ipairs(p.pieces) do
      coloured[#coloured + 1] = piece[1]
      coloured[#coloured + 1] = piece[2]
    end
    texts[i] = coloured
  end
end

local function draw()
  for i = 1, #paragraphs do
    local p = paragraphs[i]
    printf(texts[i], p.x, p.y, 300, "center")
  end
end

return {load = load, draw = draw}
