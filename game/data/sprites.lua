-- sprites.lua: pictures loaded by name from "data/" and drawn as textured quads.
--
-- What it shows a developer:
--   * Texture("ball") finds "data/ball.png" (or .jpg) and returns a texture the engine keeps for the whole run,
--     or nil when no file loads; the game then draws plain quads instead of failing;
--   * pictures are padded to powers of two inside the texture: a picture's corner is at
--     (GetWidth / GetInternalWidth, GetHeight / GetInternalHeight) in texture coordinates;
--   * tex:SetTexture() binds a texture and SetNoTexture() turns texturing off again; many quads with one
--     texture go between one gl.Begin and gl.End, which keeps the number of calls per frame small;
--   * gl.Color multiplies the picture: one grey brick picture gives every brick colour;
--   * quads go clockwise on screen (top-left, top-right, bottom-right, bottom-left): the window culls the
--     other winding.

local sprites = {}

local NAMES = {"background", "ball", "paddle", "brick", "steel", "crack", "halo", "heart", "cap_wide",
               "cap_multi", "cap_life"}

local textures = {}
local current         -- the texture between sprites.begin and sprites.finish, or false for plain quads
local u_max, v_max

function sprites.load()
  for _, name in ipairs(NAMES) do
    textures[name] = Texture(name)
    if not textures[name] then print("sprites: no picture for " .. name .. ", drawing plain quads") end
  end
end

function sprites.get(name) return textures[name] end

-- Starts a batch of quads with one texture (nil or a missing picture: untextured). smooth: linear
-- magnification for pictures drawn larger than they are.
function sprites.begin(name, smooth)
  local tex = name and textures[name]
  if tex then
    tex:SetTexture()
    if smooth then gl.TexParameter("TEXTURE_2D", "TEXTURE_MAG_FILTER", "LINEAR") end
    u_max = tex:GetWidth() / tex:GetInternalWidth()
    v_max = tex:GetHeight() / tex:GetInternalHeight()
    current = tex
  else
    SetNoTexture()
    current = false
  end
  gl.Begin("QUADS")
end

-- One quad of the batch, at (x, y) with size (w, h), in colour (r, g, b, a).
function sprites.quad(x, y, w, h, r, g, b, a)
  gl.Color(r, g, b, a or 1)
  if current then
    gl.TexCoord(0, 0) gl.Vertex(x, y)
    gl.TexCoord(u_max, 0) gl.Vertex(x + w, y)
    gl.TexCoord(u_max, v_max) gl.Vertex(x + w, y + h)
    gl.TexCoord(0, v_max) gl.Vertex(x, y + h)
  else
    gl.Vertex(x, y) gl.Vertex(x + w, y) gl.Vertex(x + w, y + h) gl.Vertex(x, y + h)
  end
end

function sprites.finish()
  gl.End()
  if current then SetNoTexture() end
  current = nil
end

-- One sprite on its own.
function sprites.draw(name, x, y, w, h, r, g, b, a, smooth)
  sprites.begin(name, smooth)
  sprites.quad(x, y, w, h, r, g, b, a)
  sprites.finish()
end

-- A plain rectangle.
function sprites.rect(x, y, w, h, r, g, b, a)
  sprites.begin(nil)
  sprites.quad(x, y, w, h, r, g, b, a)
  sprites.finish()
end

-- Additive blending (light adds up) between these two calls; the window's default is alpha blending.
function sprites.additive() gl.BlendFunc("SRC_ALPHA", "ONE") end
function sprites.normal() gl.BlendFunc("SRC_ALPHA", "ONE_MINUS_SRC_ALPHA") end

return sprites
