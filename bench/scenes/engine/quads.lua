-- 10,000 coloured 8 x 8 squares, drawn by the script through the gl table.
local squares = COMMON.squares(COMMON.count(10000), 8)
local Begin, End, Color, Vertex = gl.Begin, gl.End, gl.Color, gl.Vertex

local function draw()
  Begin("QUADS")
  for i = 1, #squares do
    local s = squares[i]
    local x, y = s[1], s[2]
    Color(s[3], s[4], s[5])
    -- Clockwise on screen: the window culls the other winding.
    Vertex(x, y); Vertex(x + 8, y); Vertex(x + 8, y + 8); Vertex(x, y + 8)
  end
  End()
end

return {draw = draw}
