-- glow.lua: a bloom around everything bright, drawn with a shader through framebuffer objects, and the plain
-- fallback when that is not available.
--
-- What it shows a developer:
--   * asking the driver first: shaders need OpenGL 2.0 and framebuffer objects 3.0 or the
--     ARB_framebuffer_object extension (calling an entry point the driver lacks would stop the program);
--   * the holder classes GlShader, GlProgram, GlTexture and GlFramebuffer: their get() is the GL name for the
--     gl table, and the engine deletes the GL object after the frame in which Lua collected the holder;
--   * compile and link results come back as names: gl.GetShader(s, "COMPILE_STATUS") == "TRUE";
--   * gl.TexImage2D gives a texture its storage before it becomes a framebuffer's colour attachment;
--   * rendering into a small framebuffer: the window's projection stays, only the viewport changes, so the
--     game draws its bright things there with the same coordinates as on screen;
--   * two blur passes (across, then down) between two framebuffers, and the result added over the screen;
--   * the fallback: a soft halo picture under each bright thing, with nothing but textured quads.

local sprites = require("sprites")

local glow = {}

local SIZE_X, SIZE_Y = 256, 192       -- a quarter of the screen each way: blurring is cheap at this size
local W, H = GetScreenX(), GetScreenY()

local VERTEX = [[
#version 110
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
]]

-- A 9-tap Gaussian along `direction`, with linear filtering doing half of the taps.
local FRAGMENT = [[
#version 110
uniform sampler2D image;
uniform vec2 direction;
uniform float gain;
void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 d1 = direction * 1.3846153846;
  vec2 d2 = direction * 3.2307692308;
  vec4 sum = texture2D(image, uv) * 0.2270270270;
  sum += (texture2D(image, uv + d1) + texture2D(image, uv - d1)) * 0.3162162162;
  sum += (texture2D(image, uv + d2) + texture2D(image, uv - d2)) * 0.0702702703;
  gl_FragColor = sum * gain;
}
]]

local shader                -- the compiled parts, or nil when glowing plainly
local reason = ""           -- why there is no shader
local checked = false       -- whether the first shader frame was checked for GL errors

local function driver_version()
  local text = gl.GetString("VERSION") or ""
  local major, minor = text:match("^(%d+)%.(%d+)")
  return tonumber(major) or 0, tonumber(minor) or 0, text
end

local function compile(kind, source)
  local s = GlShader(kind)
  gl.ShaderSource(s:get(), source)
  gl.CompileShader(s:get())
  if gl.GetShader(s:get(), "COMPILE_STATUS") ~= "TRUE" then
    error(kind .. " does not compile: " .. gl.GetShaderInfoLog(s:get()), 0)
  end
  return s
end

local function build()
  local parts = {vertex = compile("VERTEX_SHADER", VERTEX), fragment = compile("FRAGMENT_SHADER", FRAGMENT)}
  parts.program = GlProgram()
  local p = parts.program:get()
  gl.AttachShader(p, parts.vertex:get())
  gl.AttachShader(p, parts.fragment:get())
  gl.LinkProgram(p)
  if gl.GetProgram(p, "LINK_STATUS") ~= "TRUE" then
    error("the program does not link: " .. gl.GetProgramInfoLog(p), 0)
  end
  parts.image = gl.GetUniformLocation(p, "image")
  parts.direction = gl.GetUniformLocation(p, "direction")
  parts.gain = gl.GetUniformLocation(p, "gain")
  parts.textures, parts.framebuffers = {}, {}
  for i = 1, 2 do
    local t = GlTexture()
    gl.BindTexture("TEXTURE_2D", t:get())
    gl.TexParameter("TEXTURE_2D", "TEXTURE_MIN_FILTER", "LINEAR")
    gl.TexParameter("TEXTURE_2D", "TEXTURE_MAG_FILTER", "LINEAR")
    gl.TexParameter("TEXTURE_2D", "TEXTURE_WRAP_S", 0x812F)  -- CLAMP_TO_EDGE, which the table does not name
    gl.TexParameter("TEXTURE_2D", "TEXTURE_WRAP_T", 0x812F)
    gl.TexImage2D("TEXTURE_2D", 0, "RGBA", SIZE_X, SIZE_Y, 0, "RGBA", "UNSIGNED_BYTE")
    local f = GlFramebuffer()
    gl.BindFramebuffer("FRAMEBUFFER", f:get())
    gl.FramebufferTexture2D("FRAMEBUFFER", "COLOR_ATTACHMENT0", "TEXTURE_2D", t:get(), 0)
    local status = gl.CheckFramebufferStatus("FRAMEBUFFER")
    gl.BindFramebuffer("FRAMEBUFFER", 0)
    if status ~= "FRAMEBUFFER_COMPLETE" then error("framebuffer incomplete: " .. status, 0) end
    parts.textures[i], parts.framebuffers[i] = t, f
  end
  gl.BindTexture("TEXTURE_2D", 0)
  return parts
end

-- Decides once per start (and again after F12) how to glow.
function glow.init(turned_off)
  shader = nil
  local major, minor, version = driver_version()
  local extensions = gl.GetString("EXTENSIONS") or ""
  if turned_off then
    reason = "turned off by the noshaders argument"
  elseif major < 2 then
    reason = "OpenGL " .. version .. " has no shaders"
  elseif major < 3 and not extensions:find("GL_ARB_framebuffer_object", 1, true) then
    reason = "OpenGL " .. version .. " has no framebuffer objects"
  else
    local ok, result = pcall(build)
    if ok then shader = result else reason = result end
  end
  if shader then
    print("glow: shader glow through a framebuffer (OpenGL " .. version .. ")")
  else
    print("glow: plain drawing (" .. reason .. ")")
  end
end

function glow.has_shader() return shader ~= nil end

-- A full-screen quad sampling the texture right way up (the framebuffer's bottom row is v = 0).
local function screen_quad()
  gl.Begin("QUADS")
  gl.TexCoord(0, 1) gl.Vertex(0, 0)
  gl.TexCoord(1, 1) gl.Vertex(W, 0)
  gl.TexCoord(1, 0) gl.Vertex(W, H)
  gl.TexCoord(0, 0) gl.Vertex(0, H)
  gl.End()
end

local function blur(from, to, dx, dy, gain)
  gl.BindFramebuffer("FRAMEBUFFER", shader.framebuffers[to]:get())
  gl.BindTexture("TEXTURE_2D", shader.textures[from]:get())
  gl.UniformF(shader.direction, dx, dy)
  gl.UniformF(shader.gain, gain)
  screen_quad()
end

-- Renders what draw_bright draws into the small framebuffer and blurs it there (with additive blending on).
-- Call it first thing in render(), before the picture itself is queued (see the end). Nothing without the
-- shader.
function glow.capture(draw_bright)
  if not shader then return end
  local scope = Perfbar_Init(0.8, 0.3, 0.8)
  local x, y, w, h = gl.Get("VIEWPORT")

  -- 1. The bright things, small.
  gl.BindFramebuffer("FRAMEBUFFER", shader.framebuffers[1]:get())
  gl.Viewport(0, 0, SIZE_X, SIZE_Y)
  gl.ClearColor(0, 0, 0, 0)
  gl.Clear("COLOR_BUFFER_BIT")
  sprites.additive()
  draw_bright()
  sprites.normal()

  -- 2. Blur across into the second buffer, then down into the first, overwriting.
  gl.Disable("BLEND")
  SetNoTexture()
  gl.Enable("TEXTURE_2D")
  gl.Color(1, 1, 1, 1)
  gl.UseProgram(shader.program:get())
  gl.UniformI(shader.image, 0)
  blur(1, 2, 1 / SIZE_X, 0, 1.0)
  blur(2, 1, 0, 1 / SIZE_Y, 1.6)
  gl.UseProgram(0)
  gl.Enable("BLEND")
  SetNoTexture()

  gl.BindFramebuffer("FRAMEBUFFER", 0)
  gl.Viewport(x, y, w, h)
  -- Sampling a texture the renderer may still be drawing makes it finish its work first, the window's picture
  -- drawn so far included. An invisible quad that samples it now, before the picture is drawn, keeps that wait
  -- short instead of holding up the middle of the frame.
  gl.Enable("TEXTURE_2D")
  gl.BindTexture("TEXTURE_2D", shader.textures[1]:get())
  gl.Color(0, 0, 0, 0)
  gl.Begin("QUADS")
  gl.TexCoord(0, 1) gl.Vertex(0, 0) gl.Vertex(1, 0) gl.Vertex(1, 1) gl.Vertex(0, 1)
  gl.End()
  gl.BindTexture("TEXTURE_2D", 0)
  SetNoTexture()
  scope:Destroy()
end

-- The screen in cells of 32 x 32 pixels: the glow is added only over cells that something bright touches. A
-- full-screen pass of a magnified texture costs the software renderer about as much as the rest of the frame.
local CELL = 32
local COLUMNS, ROWS = math.ceil(W / CELL), math.ceil(H / CELL)
local marked = {}

local function mark(x1, y1, x2, y2)
  local c1, c2 = math.max(0, math.floor(x1 / CELL)), math.min(COLUMNS - 1, math.floor(x2 / CELL))
  local r1, r2 = math.max(0, math.floor(y1 / CELL)), math.min(ROWS - 1, math.floor(y2 / CELL))
  for r = r1, r2 do
    for c = c1, c2 do marked[r * COLUMNS + c] = true end
  end
end

-- Quads over runs of marked cells, row by row: no pixel twice, since the light adds up.
local function marked_quads()
  gl.Begin("QUADS")
  for r = 0, ROWS - 1 do
    local c = 0
    while c < COLUMNS do
      if marked[r * COLUMNS + c] then
        local first = c
        while c < COLUMNS and marked[r * COLUMNS + c] do
          marked[r * COLUMNS + c] = nil
          c = c + 1
        end
        local x1, x2, y1, y2 = first * CELL, math.min(W, c * CELL), r * CELL, math.min(H, (r + 1) * CELL)
        gl.TexCoord(x1 / W, 1 - y1 / H) gl.Vertex(x1, y1)
        gl.TexCoord(x2 / W, 1 - y1 / H) gl.Vertex(x2, y1)
        gl.TexCoord(x2 / W, 1 - y2 / H) gl.Vertex(x2, y2)
        gl.TexCoord(x1 / W, 1 - y2 / H) gl.Vertex(x1, y2)
      end
      c = c + 1
    end
  end
  gl.End()
end

-- Adds the glow over the picture where `areas` ({x1, y1, x2, y2} rectangles) say it is; without the shader,
-- draw_halos draws soft halos instead (additive blending on for both).
function glow.composite(draw_halos, areas)
  if not shader then
    sprites.additive()
    draw_halos()
    sprites.normal()
    return
  end
  for _, a in ipairs(areas) do mark(a[1], a[2], a[3], a[4]) end
  gl.BlendFunc("ONE", "ONE")
  SetNoTexture()
  gl.Enable("TEXTURE_2D")
  gl.Color(1, 1, 1, 1)
  gl.BindTexture("TEXTURE_2D", shader.textures[1]:get())
  marked_quads()
  gl.BindTexture("TEXTURE_2D", 0)
  SetNoTexture()
  sprites.normal()
  -- A driver that took everything above but failed to draw it: fall back rather than show garbage.
  if not checked then
    checked = true
    local err = gl.GetError()
    if err ~= "NO_ERROR" then
      print("glow: GL error " .. err .. ", plain drawing from now on")
      shader = nil
    end
  end
end

return glow
