-- 10,000 textured 24 x 24 sprites from one texture, drawn by the script through the gl table.
local sprites = COMMON.squares(COMMON.count(10000), 24)
local texture = Texture("sprite")
local u, v = 24 / texture:GetInternalWidth(), 24 / texture:GetInternalHeight()
local Begin, End, Color, Vertex, TexCoord = gl.Begin, gl.End, gl.Color, gl.Vertex, gl.TexCoord

local function draw()
  texture:SetTexture()
  Color(1, 1, 1, 1)
  Begin("QUADS")
  for i = 1, #sprites do
    local s = sprites[i]
    local x, y = s[1], s[2]
    TexCoord(0, 0); Vertex(x, y)
    TexCoord(u, 0); Vertex(x + 24, y)
    TexCoord(u, v); Vertex(x + 24, y + 24)
    TexCoord(0, v); Vertex(x, y + 24)
  end
  End()
  SetNoTexture()
end

return {draw = draw}
