-- Soak fixture for bench/soak.sh: every frame it draws text frames, a loaded texture, script-owned textures
-- and display lists, and a shader's output into a framebuffer that is then drawn to the screen; it plays
-- sounds, answers keys and the mouse, and makes and drops GL holders. Each load shows a window of widgets and a
-- scrolling text, makes and drops more widgets, and opens a dialog that the reload closes. After each load it
-- reports, once the first full frame is done, one "soak: loaded N" line with GetStats() so the driver can
-- sample. Keys and clicks are counted from the key states: the dialog keeps them from UI_Key.
local W, H = GetScreenX(), GetScreenY()
-- The counts cross each reload in the shipped layer's `saved` table, restored after this file runs.
local totals = {loads = 1, keys = 0, clicks = 0}
saved.totals = totals
-- bench/soak.sh can ask the stage to leak: that many kB more kept in the saved state at every load.
local self_test_leak_kb = tonumber(os.getenv("SOAK_SELF_TEST_LEAK_KB") or "0") or 0
local function leak()
  if self_test_leak_kb <= 0 then return end
  totals.ballast = totals.ballast or {}
  -- Each string different (equal strings are kept once).
  totals.ballast[#totals.ballast + 1] = string.format("%08d", totals.loads) ..
                                        string.rep("x", self_test_leak_kb * 1024 - 8)
end
leak()
function restored(state)
  totals = state.totals or totals
  totals.loads = totals.loads + 1
  state.totals = totals
  leak()
end

local frames_since_load = 0
local clock = 0

-- 40 plain and 10 marked-up text frames; their texts change every frame.
local texts, fancy = {}, {}
for i = 1, 40 do texts[i] = TextFrame_Make("line " .. i) end
for i = 1, 10 do fancy[i] = FancyTextFrame_Make("fancy " .. i) end

-- A texture loaded by name, five script-owned textures with storage, two display lists.
local picture = Texture("pic")
local holders = {}
for i = 1, 5 do
  holders[i] = GlTexture()
  gl.BindTexture("TEXTURE_2D", holders[i]:get())
  gl.TexImage2D("TEXTURE_2D", 0, "RGBA", 16 * i, 16, 0, "RGBA", "UNSIGNED_BYTE")
  gl.TexParameter("TEXTURE_2D", "TEXTURE_MIN_FILTER", "NEAREST")
end
gl.BindTexture("TEXTURE_2D", 0)
local lists = {GlListID(), GlListID()}
for i, list in ipairs(lists) do
  gl.NewList(list:get(), "COMPILE")
  gl.Begin("QUADS")
  gl.Vertex(0, 0) gl.Vertex(20 * i, 0) gl.Vertex(20 * i, 20) gl.Vertex(0, 20)
  gl.End()
  gl.EndList()
end

-- A shader program drawing into a texture through a framebuffer with a depth renderbuffer.
local vertex, fragment, program = GlShader("VERTEX_SHADER"), GlShader("FRAGMENT_SHADER"), GlProgram()
gl.ShaderSource(vertex:get(), "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; }")
gl.ShaderSource(fragment:get(),
  "uniform float t; void main() { gl_FragColor = vec4(gl_Color.rgb * (0.5 + 0.5 * sin(t)), 1.0); }")
gl.CompileShader(vertex:get())
gl.CompileShader(fragment:get())
gl.AttachShader(program:get(), vertex:get())
gl.AttachShader(program:get(), fragment:get())
gl.LinkProgram(program:get())
local time_location = gl.GetUniformLocation(program:get(), "t")
local target, depth, framebuffer = GlTexture(), GlRenderbuffer(), GlFramebuffer()
gl.BindTexture("TEXTURE_2D", target:get())
gl.TexImage2D("TEXTURE_2D", 0, "RGBA", 128, 128, 0, "RGBA", "UNSIGNED_BYTE")
gl.TexParameter("TEXTURE_2D", "TEXTURE_MIN_FILTER", "LINEAR")
gl.BindTexture("TEXTURE_2D", 0)
gl.BindRenderbuffer("RENDERBUFFER", depth:get())
gl.RenderbufferStorage("RENDERBUFFER", "DEPTH_COMPONENT", 128, 128)
gl.BindRenderbuffer("RENDERBUFFER", 0)
gl.BindFramebuffer("FRAMEBUFFER", framebuffer:get())
gl.FramebufferTexture2D("FRAMEBUFFER", "COLOR_ATTACHMENT0", "TEXTURE_2D", target:get(), 0)
gl.FramebufferRenderbuffer("FRAMEBUFFER", "DEPTH_ATTACHMENT", "RENDERBUFFER", depth:get())
local complete = gl.CheckFramebufferStatus("FRAMEBUFFER")
gl.BindFramebuffer("FRAMEBUFFER", 0)
if complete ~= "FRAMEBUFFER_COMPLETE" then print("soak: framebuffer " .. complete) end
-- Alive for the whole load: the shaders and the depth buffer are not used again by name, and a collector that
-- freed them early (it runs faster or slower with what the frames allocate) would change the counts.
soak_kept = {vertex, fragment, depth}

local loop = ControlSound_Core("tone", 0.25, true)

-- Widgets: a window in the corner, a scrolling text, and (at the third frame) a dialog left open.
local slider = Slider_Make(110, 10, function() end)
local window = Window_Make("Soak", Column_Make(
  Label_Make("\1B\1widgets\1/B\1 " .. totals.loads), slider, StringPrompt_Make("name", 10, function() end),
  IntegerPrompt_Make(5, 0, 99, function() end), Menu_Make({"one", "two", "three"}, 3, function() end),
  Row_Make(Button_Make("OK", function() end), Button_Make("Cancel", function() end))))
window:SetTextSize(0.02)
window:SetColors{interior = {0.2, 0.2, 0.3}, text = {1, 1, 1}}
window:Show(0.85, 0.8)
ScrollingText_Make(string.rep("soak text ", 80), 0.2, 0.15):Show(0.85, 0.2)

local function stats_line()
  local s = GetStats()
  local keys_sorted = {}
  for k in pairs(s) do keys_sorted[#keys_sorted + 1] = k end
  table.sort(keys_sorted)
  local parts = {}
  for _, k in ipairs(keys_sorted) do parts[#parts + 1] = k .. "=" .. tostring(s[k]) end
  return table.concat(parts, " ")
end

function UI_Loop(ms)
  clock = clock + ms
  frames_since_load = frames_since_load + 1
  -- Holders made and dropped every frame: the collector frees them and the frame's flush deletes their names.
  local scratch = GlTexture()
  gl.BindTexture("TEXTURE_2D", scratch:get())
  gl.TexImage2D("TEXTURE_2D", 0, "RGBA", 8, 8, 0, "RGBA", "UNSIGNED_BYTE")
  gl.BindTexture("TEXTURE_2D", 0)
  local scratch_list = GlListID()
  gl.NewList(scratch_list:get(), "COMPILE") gl.EndList()
  -- Widgets made and dropped every frame: the collector destroys them.
  Row_Make(Button_Make("scratch", function() end), Label_Make("scratch"))
  slider:SetPosition(frames_since_load % 100)
  -- From the first frame, so the sound cache holds both volumes before the first sample, however long a load
  -- lasts.
  if frames_since_load % 30 == 1 then PlaySound_Core("tone", 0.5) end
  for _, key in ipairs({"a", "s", "d"}) do
    if WasKeyPressed_Frame(key) then totals.keys = totals.keys + 1 end
  end
  if WasKeyPressed_Frame("mouse_left") then totals.clicks = totals.clicks + 1 end
  if WasKeyPressed_Frame("escape") then
    loop:Stop()
    print("soak: exit " .. stats_line())
    TriggerExit()
  end
  if frames_since_load == 2 then Dialog_Show("okaycancel", "Soaking", function() end) end
  if frames_since_load == 3 then
    -- The dropped widgets are counted only once they are gone, whenever the step collector would free them, and
    -- the script heap is compared across reloads: what the collector has not reached yet is not kept.
    collectgarbage()
    collectgarbage()
    print("soak: loaded " .. totals.loads .. " keys=" .. totals.keys .. " clicks=" .. totals.clicks .. " " ..
          stats_line())
  end
end

-- A dialog is open for most of each load, so UI_Key hears nothing then: the keys are read in UI_Loop.
function UI_Key(name, character, kind) end

local function draw_quad(x, y, w, h, u, v)
  gl.Begin("QUADS")
  gl.TexCoord(0, 0) gl.Vertex(x, y)
  gl.TexCoord(u, 0) gl.Vertex(x + w, y)
  gl.TexCoord(u, v) gl.Vertex(x + w, y + h)
  gl.TexCoord(0, v) gl.Vertex(x, y + h)
  gl.End()
end

function render()
  -- The shader's output into the framebuffer's texture.
  gl.BindFramebuffer("FRAMEBUFFER", framebuffer:get())
  gl.PushAttrib("VIEWPORT_BIT,COLOR_BUFFER_BIT")
  gl.Viewport(0, 0, 128, 128)
  gl.ClearColor(0, 0, 0, 1)
  gl.Clear("COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT")
  gl.UseProgram(program:get())
  gl.UniformF(time_location, clock / 1000)
  gl.Color(1, 0.5, 0.25)
  draw_quad(0, 0, W, H, 1, 1)
  gl.UseProgram(0)
  gl.PopAttrib()
  gl.BindFramebuffer("FRAMEBUFFER", 0)

  gl.Enable("TEXTURE_2D")
  gl.Color(1, 1, 1)
  gl.BindTexture("TEXTURE_2D", target:get())
  draw_quad(10, 10, 128, 128, 1, 1)
  for i, holder in ipairs(holders) do
    gl.BindTexture("TEXTURE_2D", holder:get())
    draw_quad(150 + 40 * i, 10, 32, 32, 1, 1)
  end
  gl.BindTexture("TEXTURE_2D", 0)
  gl.Disable("TEXTURE_2D")
  if picture then
    picture:SetTexture()
    draw_quad(400, 10, picture:GetWidth(), picture:GetHeight(),
              picture:GetWidth() / picture:GetInternalWidth(), picture:GetHeight() / picture:GetInternalHeight())
    SetNoTexture()
  end
  for i, list in ipairs(lists) do
    gl.PushMatrix()
    gl.Translate(500 + 60 * i, 10, 0)
    gl.CallList(list:get())
    gl.PopMatrix()
  end

  for i, frame in ipairs(texts) do
    frame:SetText("line " .. i .. " at " .. math.floor(clock / 100) % 50 .. " keys " .. totals.keys)
    frame:UpdateSize(W, H)
    frame:SetPosition(10 + (i - 1) % 4 * 250, 150 + math.floor((i - 1) / 4) * 22, 0, 0, W - 1, H - 1)
    frame:Render()
  end
  for i, frame in ipairs(fancy) do
    frame:SetText("\1Cff8040\1fancy\1B\1 " .. i .. "\1/B\1 " .. math.floor(clock / 250) % 20)
    frame:UpdateSize(240, 40)
    frame:SetPosition(10 + (i - 1) % 4 * 250, 400 + math.floor((i - 1) / 4) * 44, 0, 0, W - 1, H - 1)
    frame:Render()
  end
  local scope = Perfbar_Init(0.2, 0.2, 0.8)
  scope:Destroy()
  return false
end
