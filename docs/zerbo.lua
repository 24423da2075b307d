---@meta
-- Editor type stubs for the Zerbo script interface (Lua language server). Nothing here runs in the game: the
-- engine provides these names. game/.luarc.json points the language server here, so an editor opened on the
-- runtime folder completes and checks every engine function, class, method and gl function, and the script
-- functions a game defines. docs/script-api.md says what each does; a test keeps this file in step with what
-- the engine registers.

-- ---- Names -------------------------------------------------------------------------------------------------

---The names `UI_Key` receives.
---@alias ZerboKeyName
---| "mouse_left" | "mouse_right" | "mouse_middle" | "mouse_wheel_up" | "mouse_wheel_down"
---| "arrow_left" | "arrow_right" | "arrow_up" | "arrow_down"
---| "a" | "b" | "c" | "d" | "e" | "f" | "g" | "h" | "i" | "j" | "k" | "l" | "m"
---| "n" | "o" | "p" | "q" | "r" | "s" | "t" | "u" | "v" | "w" | "x" | "y" | "z"
---| "0" | "1" | "2" | "3" | "4" | "5" | "6" | "7" | "8" | "9"
---| "`" | "f2" | "delete" | "printscreen" | "enter" | "escape"
---| "joy_left" | "joy_right" | "joy_up" | "joy_down" # the first stick of any joystick
---| "joy_hat_up" | "joy_hat_right" | "joy_hat_down" | "joy_hat_left" # its first hat
---| "joy_button1" | "joy_button2" | "joy_button3" | "joy_button4" | "joy_button5" | "joy_button6"
---| "joy_button7" | "joy_button8" | "joy_button9" | "joy_button10" | "joy_button11" | "joy_button12"
---| "joy_button13" | "joy_button14" | "joy_button15" | "joy_button16" | "joy_button17" | "joy_button18"
---| "joy_button19" | "joy_button20" | "joy_button21" | "joy_button22" | "joy_button23" | "joy_button24"
---| "joy_button25" | "joy_button26" | "joy_button27" | "joy_button28" | "joy_button29" | "joy_button30"
---| "joy_button31" | "joy_button32"
---| "" # an unnamed key that types a character

---The event kinds `UI_Key` receives.
---@alias ZerboKeyKind "press" | "release" | "press_repeat" | "press_double" | "nothing"

---Names `IsKeyDownFrame` and `WasKeyPressed_Frame` know; any other name reads the key of its first character.
---@alias ZerboQueryKeyName
---| "arrow_left" | "arrow_right" | "arrow_up" | "arrow_down" | "enter"
---| "mouse_left" | "mouse_right" | "mouse_middle" | "mouse_wheel_up" | "mouse_wheel_down"
---| "shift" | "shift_left" | "shift_right" | "ctrl" | "printscreen" | "escape"
---| "joy_left" | "joy_right" | "joy_up" | "joy_down" # any joystick holds it
---| "joy_hat_up" | "joy_hat_right" | "joy_hat_down" | "joy_hat_left"
---| "joy_button1" | "joy_button2" | "joy_button3" | "joy_button4" | "joy_button5" | "joy_button6"
---| "joy_button7" | "joy_button8" | "joy_button9" | "joy_button10" | "joy_button11" | "joy_button12"
---| "joy_button13" | "joy_button14" | "joy_button15" | "joy_button16" | "joy_button17" | "joy_button18"
---| "joy_button19" | "joy_button20" | "joy_button21" | "joy_button22" | "joy_button23" | "joy_button24"
---| "joy_button25" | "joy_button26" | "joy_button27" | "joy_button28" | "joy_button29" | "joy_button30"
---| "joy_button31" | "joy_button32"
---| string

---A GL constant's name without "GL_" ("BLEND", "TEXTURE_2D"); bits are joined by commas without spaces.
---@alias GlConst string

-- ---- Script functions the engine calls (defined by the game) -------------------------------------------------

---Wraps every engine-to-script call except `wrap_init`: must call `f(...)` and return its results.
---@param f function
---@param ... any
---@return any ...
function generic_wrap(f, ...) end

---Called once per start and per reload, right after "wrap.lua" ran.
---@param platform "cygwin"
---@param argv0 string the program name
---@param ... string the remaining command-line arguments
function wrap_init(platform, argv0, ...) end

---Once per frame, after the frame was drawn and shown: game logic.
---@param ms integer milliseconds since the previous frame
function UI_Loop(ms) end

---Once per frame after `UI_Loop`.
function gcstep() end

---Once per frame while the window draws, in window pixels (0, 0 top-left, y down).
---@return boolean checkerboard true draws the alignment checkerboard over the picture
function render() end

---Every key and mouse-button event.
---@param name ZerboKeyName
---@param char string the typed character, "" if none
---@param kind ZerboKeyKind
function UI_Key(name, char, kind) end

---Before a reload (F12), at shut-down and before the engine stops on a script error.
---@return string? state kept across the reload; nil keeps the last one
function fuckshit() end

---After a reload, once "stage.lua" has run, if a state was saved.
---@param state string
function de_fuckshit(state) end

-- ---- Global functions -----------------------------------------------------------------------------------------

---The screen height the game was designed for (768), whatever the window's size.
---@return integer
function GetScreenY() end

---The design width (1024).
---@return integer
function GetScreenX() end

---A traceback of the calling Lua stack, frames annotated with their first local's `__name`.
---@return string
function debugstack_annotated() end

---One traceback line for a stack level (1 is the caller); a level with no frame stops the engine.
---@param level integer
---@return string
function get_stack_entry(level) end

---Switches the frame-time bar on or off (off at start).
---@param on boolean
function Perfbar_Set(on) end

---Creates the configuration directory and its parents.
function MakeConfigDirectory() end

---The per-user configuration directory, ending in "/".
---@return string
function GetConfigDirectory() end

---The user's desktop directory, without a trailing "/".
---@return string
function GetDesktopDirectory() end

---"OvrelTamsk".
---@return string
function GetMidName() end

---Writes the next frame shown as an RGBA PNG file, just before it is shown (from UI_Loop: the frame drawn next;
---from UI_Key or render: the frame being drawn); false if the file cannot be created.
---@param path string
---@return boolean
function ScreenshotTo(path) end

---@param show boolean
function ShowMouseCursor(show) end

---The mouse y position in window pixels, y down.
---@return integer
function GetMouseY() end

---The mouse x position in window pixels.
---@return integer
function GetMouseX() end

---Ends the game at the end of the frame.
function TriggerExit() end

---Plays "data/NAME" (.caf, .ogg, .wav or .flac) and returns its handle; a loop also stops when the Lua state
---closes.
---@param name string
---@param volume number 0 to 1, rounded up to a multiple of 1/16
---@param loop boolean
---@return SourceSource_Make
function ControlSound_Core(name, volume, loop) end

---Plays a sound once; the engine keeps the handle.
---@param name string
---@param volume number
function PlaySound_Core(name, volume) end

---True if the key was pressed (or double-pressed) during this frame; repeats do not count.
---@param key ZerboQueryKeyName
---@return boolean
function WasKeyPressed_Frame(key) end

---True if the key was down at some moment during this frame.
---@param key ZerboQueryKeyName
---@return boolean
function IsKeyDownFrame(key) end

---Texturing off and the texture matrix reset; the counterpart of `tex:SetTexture()`.
function SetNoTexture() end

---Sets a text frame's colour (components 0 to 1).
---@param frame TextFrame_Make
---@param r number
---@param g number
---@param b number
---@param a number
function Text_SetColor(frame, r, g, b, a) end

---Loads "data/NAME.png", "data/NAME.jpg", "NAME.png" or "NAME.jpg" as a texture; nil if none loads.
---@param name string
---@return WrappedTex_Internal?
function Texture(name) end

---What the engine holds and did, for finding leaks and heavy frames: GL objects alive, texture memory in bytes,
---the last shown frame's draws and GL calls, text frames, font atlases and renderers, cached sounds, playing
---channels and the Lua state's memory in kilobytes.
---@class ZerboStats
---@field textures integer
---@field displaylists integer
---@field framebuffers integer
---@field renderbuffers integer
---@field programs integer
---@field shaders integer
---@field texturememory integer
---@field drawcalls integer
---@field glcalls integer
---@field textframes integer
---@field fancytextframes integer
---@field fontatlases integer
---@field textrenderers integer
---@field soundscached integer
---@field channelsplaying integer
---@field widgets integer
---@field dialogs integer
---@field luamemory number
---@field heapmemory integer

---A new table of the engine's counts; see the script API page.
---@return ZerboStats
function GetStats() end

---@alias ZerboDialogKind "message" | "okay" | "okaycancel" | "yesno" | "yesnocancel" | "string" | "integer"

---Shows a modal dialog without stopping the game; on_result(result, value) is called once: result 0 Yes, 1 No,
---2 Okay, 3 Cancel; value is the typed text or number of the "string" and "integer" kinds, nil otherwise.
---@overload fun(kind: "string", text: string, default: string, max_length: integer, on_result: fun(result: integer, value: string))
---@overload fun(kind: "integer", text: string, default: integer, min: integer, max: integer, on_result: fun(result: integer, value: integer))
---@param kind ZerboDialogKind
---@param text string marked-up text
---@param on_result fun(result: integer, value: nil)
function Dialog_Show(kind, text, on_result) end

-- ---- Classes ------------------------------------------------------------------------------------------------

---A script-owned GL texture name, deleted at the end of the frame in which it is collected.
---@class GlTexture
---@overload fun(): GlTexture
GlTexture = {}
---@return integer
function GlTexture:get() end

---A script-owned renderbuffer name.
---@class GlRenderbuffer
---@overload fun(): GlRenderbuffer
GlRenderbuffer = {}
---@return integer
function GlRenderbuffer:get() end

---A script-owned framebuffer name.
---@class GlFramebuffer
---@overload fun(): GlFramebuffer
GlFramebuffer = {}
---@return integer
function GlFramebuffer:get() end

---A script-owned shader program.
---@class GlProgram
---@overload fun(): GlProgram
GlProgram = {}
---@return integer
function GlProgram:get() end

---A script-owned shader.
---@class GlShader
---@overload fun(type: "VERTEX_SHADER"|"FRAGMENT_SHADER"): GlShader
GlShader = {}
---@return integer
function GlShader:get() end

---A script-owned display-list name.
---@class GlListID
---@overload fun(): GlListID
GlListID = {}
---@return integer
function GlListID:get() end

---A timing scope on the frame-time bar; close it with `Destroy` within the frame.
---@class Perfbar_Init
---@overload fun(r: number, g: number, b: number): Perfbar_Init
Perfbar_Init = {}
function Perfbar_Init:Destroy() end

---A playing sound, returned by `ControlSound_Core`.
---@class SourceSource_Make
SourceSource_Make = {}
function SourceSource_Make:Stop() end

---One line of text in the main font; place, size and draw it from `render`.
---@class TextFrame_Make
---@overload fun(text: string): TextFrame_Make
TextFrame_Make = {}
---@return integer
function TextFrame_Make:GetX() end
---@return integer
function TextFrame_Make:GetY() end
---@return integer
function TextFrame_Make:GetWidth() end
---@return integer
function TextFrame_Make:GetHeight() end
---@return integer
function TextFrame_Make:GetClipX1() end
---@return integer
function TextFrame_Make:GetClipY1() end
---@return integer
function TextFrame_Make:GetClipX2() end
---@return integer
function TextFrame_Make:GetClipY2() end
---@param x integer
---@param y integer
---@param x1 integer
---@param y1 integer
---@param x2 integer
---@param y2 integer
function TextFrame_Make:SetPosition(x, y, x1, y1, x2, y2) end
---@param width integer
---@param height integer
function TextFrame_Make:UpdateSize(width, height) end
function TextFrame_Make:Render() end
---@param size number a fraction of the window height
function TextFrame_Make:SetTextSize(size) end
---Needs a Color object, which scripts cannot make: use `Text_SetColor`.
---@param color userdata
function TextFrame_Make:SetColor(color) end
---@param text string
function TextFrame_Make:SetText(text) end
---@return string
function TextFrame_Make:GetText() end

---Marked-up text, word-wrapped to the width given to `UpdateSize`.
---@class FancyTextFrame_Make
---@overload fun(text: string): FancyTextFrame_Make
FancyTextFrame_Make = {}
---@return integer
function FancyTextFrame_Make:GetX() end
---@return integer
function FancyTextFrame_Make:GetY() end
---@return integer
function FancyTextFrame_Make:GetClipX1() end
---@return integer
function FancyTextFrame_Make:GetClipY1() end
---@return integer
function FancyTextFrame_Make:GetClipX2() end
---@return integer
function FancyTextFrame_Make:GetClipY2() end
---@return integer
function FancyTextFrame_Make:GetHeight() end
---@param x integer
---@param y integer
---@param x1 integer
---@param y1 integer
---@param x2 integer
---@param y2 integer
function FancyTextFrame_Make:SetPosition(x, y, x1, y1, x2, y2) end
---@param width integer
---@param height integer
function FancyTextFrame_Make:UpdateSize(width, height) end
function FancyTextFrame_Make:Render() end
---@param text string
function FancyTextFrame_Make:SetText(text) end
---@return string
function FancyTextFrame_Make:GetText() end

---A texture returned by `Texture(name)`; it stays loaded until the Lua state that loaded it closes.
---@class WrappedTex_Internal
WrappedTex_Internal = {}
---@return integer
function WrappedTex_Internal:GetWidth() end
---@return integer
function WrappedTex_Internal:GetHeight() end
---@return integer
function WrappedTex_Internal:GetInternalWidth() end
---@return integer
function WrappedTex_Internal:GetInternalHeight() end
---Binds the texture for drawing.
function WrappedTex_Internal:SetTexture() end
---The pixel's 32 bits, red in the lowest byte for RGBA pictures.
---@param x integer
---@param y integer
---@return integer
function WrappedTex_Internal:GetPixel(x, y) end

-- ---- Widgets ------------------------------------------------------------------------------------------------

---What every widget can do (each widget class below has these methods).
---@class ZerboWidget
local ZerboWidget = {}
---Shows the widget (a top-level one: not inside a layout) centred at fractions of the window, 0 to 1; shown
---again, it moves. The Lua state keeps a shown widget until it is hidden.
---@param fx number
---@param fy number
function ZerboWidget:Show(fx, fy) end
---Takes the widget off the screen.
function ZerboWidget:Hide() end
---Frees the widget now (a layout lets its widgets go); using it afterwards raises an error.
function ZerboWidget:Destroy() end
---Gives the widget (a layout: its first widget that takes keys) the keyboard focus.
function ZerboWidget:Focus() end
---x, y, width, height in window pixels as laid out now; nil while not on the screen.
---@return integer? x
---@return integer y
---@return integer width
---@return integer height
function ZerboWidget:GetRect() end
---A disabled widget (a layout: with everything in it) takes no keys or clicks and is drawn greyed.
---@param enabled boolean
function ZerboWidget:SetEnabled(enabled) end
---The widget's width as a fraction of the window's width (above 0, at most 1): sliders and prompts are this
---wide, other widgets at least this wide.
---@param fraction number
function ZerboWidget:SetWidth(fraction) end
---The size of every text of the widget (a layout: of its widgets too), as a fraction of the window's height.
---@param size number
function ZerboWidget:SetTextSize(size) end
---Colours by name, each {r, g, b} or {r, g, b, a} from 0 to 1; a widget uses the names of its kind and ignores
---the others (a layout passes the table on), see the script API page.
---@param colors table<string, number[]>
function ZerboWidget:SetColors(colors) end

---A push button; on_press(button) is called once per click or Enter while it has the focus.
---@class Button_Make: ZerboWidget
---@overload fun(label: string, on_press: fun(button: Button_Make)): Button_Make
Button_Make = {}
---@param text string
function Button_Make:SetText(text) end
---@return string
function Button_Make:GetText() end

---A horizontal slider over positions 0 to total - tab; on_change(slider, position) when the player moves it.
---@class Slider_Make: ZerboWidget
---@overload fun(total: integer, tab: integer, on_change: fun(slider: Slider_Make, position: integer)): Slider_Make
Slider_Make = {}
---@return integer
function Slider_Make:GetPosition() end
---Clamped to the range; calls no callback.
---@param position integer
function Slider_Make:SetPosition(position) end

---A one-line text field of printable characters; on_change(prompt, text) after each edit.
---@class StringPrompt_Make: ZerboWidget
---@overload fun(text: string, max_length: integer, on_change: fun(prompt: StringPrompt_Make, text: string)): StringPrompt_Make
StringPrompt_Make = {}
---@return string
function StringPrompt_Make:GetText() end
---Cut to the maximum length; calls no callback.
---@param text string
function StringPrompt_Make:SetText(text) end

---A number field kept from min to max; on_change(prompt, value) when the value changes.
---@class IntegerPrompt_Make: ZerboWidget
---@overload fun(value: integer, min: integer, max: integer, on_change: fun(prompt: IntegerPrompt_Make, value: integer)): IntegerPrompt_Make
IntegerPrompt_Make = {}
---@return integer
function IntegerPrompt_Make:GetValue() end
---Kept within the limits; calls no callback.
---@param value integer
function IntegerPrompt_Make:SetValue(value) end

---A grid of text items, `columns` to a row; on_confirm(menu, index, item) on Enter or a double click (indices
---from 1).
---@class Menu_Make: ZerboWidget
---@overload fun(items: string[], columns: integer, on_confirm: fun(menu: Menu_Make, index: integer, item: string)): Menu_Make
Menu_Make = {}
---@return integer
function Menu_Make:GetSelection() end
---@param index integer from 1 to the number of items
function Menu_Make:SetSelection(index) end

---Marked-up text (the markup of `FancyTextFrame_Make`).
---@class Label_Make: ZerboWidget
---@overload fun(markup: string): Label_Make
Label_Make = {}
---@param markup string
function Label_Make:SetText(markup) end
---@return string
function Label_Make:GetText() end

---Marked-up text in a box of a fixed size (fractions of the window), with a scroll bar when it is longer.
---@class ScrollingText_Make: ZerboWidget
---@overload fun(markup: string, width: number, height: number): ScrollingText_Make
ScrollingText_Make = {}
---@param markup string
function ScrollingText_Make:SetText(markup) end
---@return string
function ScrollingText_Make:GetText() end

---Widgets side by side, each given once and not shown by itself.
---@class Row_Make: ZerboWidget
---@overload fun(...: ZerboWidget): Row_Make
Row_Make = {}

---Widgets one above the other.
---@class Column_Make: ZerboWidget
---@overload fun(...: ZerboWidget): Column_Make
Column_Make = {}

---A decorated window with a title bar around one widget (usually a column).
---@class Window_Make: ZerboWidget
---@overload fun(title: string, content: ZerboWidget): Window_Make
Window_Make = {}

-- Every widget class has the common methods (for this file's own check; editors read the annotations).
for _, class in ipairs({Button_Make, Slider_Make, StringPrompt_Make, IntegerPrompt_Make, Menu_Make, Label_Make,
                        ScrollingText_Make, Row_Make, Column_Make, Window_Make}) do
  for name, method in pairs(ZerboWidget) do class[name] = method end
end

-- ---- The gl table -------------------------------------------------------------------------------------------

---OpenGL 1.1 plus shaders and framebuffer objects; names without "gl", constants as strings without "GL_".
gl = {}

function gl.Finish() end

function gl.Flush() end

function gl.LoadIdentity() end

function gl.PushMatrix() end

function gl.PopMatrix() end

function gl.End() end

function gl.EndList() end

function gl.InitNames() end

function gl.PopName() end

function gl.PopAttrib() end

function gl.PopClientAttrib() end

---@param cap GlConst
function gl.Enable(cap) end

---@param cap GlConst
function gl.Disable(cap) end

---@param array GlConst
function gl.EnableClientState(array) end

---@param array GlConst
function gl.DisableClientState(array) end

--- Bits joined by commas: "COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT".
---@param mask GlConst
function gl.Clear(mask) end

---@param mode GlConst
function gl.CullFace(mode) end

---@param func GlConst
function gl.DepthFunc(func) end

---@param mode GlConst
function gl.FrontFace(mode) end

---@param mode GlConst
function gl.MatrixMode(mode) end

---@param mode GlConst
function gl.ShadeModel(mode) end

---@param opcode GlConst
function gl.LogicOp(opcode) end

---@param mode GlConst
function gl.Begin(mode) end

---@param mode GlConst
function gl.DrawBuffer(mode) end

---@param mode GlConst
function gl.ReadBuffer(mode) end

--- Leaving SELECT or FEEDBACK mode returns GL's count and the words GL wrote.
---@param mode GlConst
---@return integer?
---@return table?
function gl.RenderMode(mode) end

---@param mask GlConst
function gl.PushAttrib(mask) end

---@param mask GlConst
function gl.PushClientAttrib(mask) end

---@param sfactor GlConst
---@param dfactor GlConst
function gl.BlendFunc(sfactor, dfactor) end

---@param target GlConst
---@param mode GlConst
function gl.Hint(target, mode) end

---@param face GlConst
---@param mode GlConst
function gl.PolygonMode(face, mode) end

---@param face GlConst
---@param mode GlConst
function gl.ColorMaterial(face, mode) end

---@param fail GlConst
---@param zfail GlConst
---@param zpass GlConst
function gl.StencilOp(fail, zfail, zpass) end

---@param red number
---@param green number
---@param blue number
---@param alpha number
function gl.ClearColor(red, green, blue, alpha) end

---@param red number
---@param green number
---@param blue number
---@param alpha number
function gl.ClearAccum(red, green, blue, alpha) end

---@param depth number
function gl.ClearDepth(depth) end

---@param s integer
function gl.ClearStencil(s) end

---@param c number
function gl.ClearIndex(c) end

---@param near number
---@param far number
function gl.DepthRange(near, far) end

---@param left number
---@param right number
---@param bottom number
---@param top number
---@param near number
---@param far number
function gl.Frustum(left, right, bottom, top, near, far) end

---@param left number
---@param right number
---@param bottom number
---@param top number
---@param near number
---@param far number
function gl.Ortho(left, right, bottom, top, near, far) end

---@param x integer
---@param y integer
---@param width integer
---@param height integer
function gl.Viewport(x, y, width, height) end

---@param x integer
---@param y integer
---@param width integer
---@param height integer
function gl.Scissor(x, y, width, height) end

---@param angle number
---@param x number
---@param y number
---@param z number
function gl.Rotate(angle, x, y, z) end

---@param x number
---@param y number
---@param z number
function gl.Scale(x, y, z) end

---@param x number
---@param y number
---@param z number
function gl.Translate(x, y, z) end

---@param width number
function gl.LineWidth(width) end

---@param size number
function gl.PointSize(size) end

---@param factor number
---@param units number
function gl.PolygonOffset(factor, units) end

---@param xfactor number
---@param yfactor number
function gl.PixelZoom(xfactor, yfactor) end

---@param token number
function gl.PassThrough(token) end

---@param i integer
function gl.ArrayElement(i) end

---@param list integer
function gl.CallList(list) end

---@param base integer
function gl.ListBase(base) end

---@param list integer
---@param range integer
function gl.DeleteLists(list, range) end

---Refuses more than 65536 names in one call.
---@param range integer
---@return integer
function gl.GenLists(range) end

---@param list integer
---@return boolean
function gl.IsList(list) end

---@param texture integer
---@return boolean
function gl.IsTexture(texture) end

---@param name integer
function gl.LoadName(name) end

---@param name integer
function gl.PushName(name) end

---@param func GlConst
---@param ref number
function gl.AlphaFunc(func, ref) end

---@param op GlConst
---@param value number
function gl.Accum(op, value) end

---@param target GlConst
---@param texture integer
function gl.BindTexture(target, texture) end

---@param mode GlConst
---@param first integer
---@param count integer
function gl.DrawArrays(mode, first, count) end

---@param list integer
---@param mode GlConst
function gl.NewList(list, mode) end

---@param x integer
---@param y integer
---@param width integer
---@param height integer
---@param type GlConst
function gl.CopyPixels(x, y, width, height, type) end

--- A mask is a string of 0 and 1.
---@param func GlConst
---@param ref integer
---@param mask string
function gl.StencilFunc(func, ref, mask) end

--- The pattern is a string of 0 and 1.
---@param factor integer
---@param pattern string
function gl.LineStipple(factor, pattern) end

---@param mask string
function gl.StencilMask(mask) end

---@param mask string
function gl.IndexMask(mask) end

---@param flag boolean
function gl.DepthMask(flag) end

---@param red boolean
---@param green boolean
---@param blue boolean
---@param alpha boolean
function gl.ColorMask(red, green, blue, alpha) end

---@param pname GlConst
---@param param number|number[]|GlConst
function gl.Fog(pname, param) end

---@param pname GlConst
---@param param number|number[]|GlConst
function gl.LightModel(pname, param) end

---@param light GlConst
---@param pname GlConst
---@param param number|number[]|GlConst
function gl.Light(light, pname, param) end

---@param face GlConst
---@param pname GlConst
---@param param number|number[]|GlConst
function gl.Material(face, pname, param) end

---@param target GlConst
---@param pname GlConst
---@param param number|number[]|GlConst
function gl.TexEnv(target, pname, param) end

---@param target GlConst
---@param pname GlConst
---@param param number|number[]|GlConst
function gl.TexParameter(target, pname, param) end

---@param coord GlConst
---@param pname GlConst
---@param param number|number[]|GlConst
function gl.TexGen(coord, pname, param) end

---@param pname GlConst
---@param param number|boolean
function gl.PixelStore(pname, param) end

---@param pname GlConst
---@param param number|boolean
function gl.PixelTransfer(pname, param) end

--- Two to four numbers, or one table of them.
---@param x number|number[]
---@param y number?
---@param z number?
---@param w number?
function gl.Vertex(x, y, z, w) end

--- Three or four numbers (0 to 1), or one table of them.
---@param red number|number[]
---@param green number?
---@param blue number?
---@param alpha number?
function gl.Color(red, green, blue, alpha) end

---@param nx number|number[]
---@param ny number?
---@param nz number?
function gl.Normal(nx, ny, nz) end

---@param s number|number[]
---@param t number?
---@param r number?
---@param q number?
function gl.TexCoord(s, t, r, q) end

---@param x number|number[]
---@param y number?
---@param z number?
---@param w number?
function gl.RasterPos(x, y, z, w) end

--- Four numbers, or two tables (the corners).
---@param x1 number|number[]
---@param y1 number|number[]
---@param x2 number?
---@param y2 number?
function gl.Rect(x1, y1, x2, y2) end

---@param c number|number[]
function gl.Index(c) end

---@param flag boolean|boolean[]
function gl.EdgeFlag(flag) end

---@param u number|number[]
---@param v number?
function gl.EvalCoord(u, v) end

---@param i integer
---@param j integer?
function gl.EvalPoint(i, j) end

---Refuses a mesh of more than 1048576 points.
---@param mode GlConst
---@param i1 integer
---@param i2 integer
---@param j1 integer?
---@param j2 integer?
function gl.EvalMesh(mode, i1, i2, j1, j2) end

---@param un integer
---@param u1 number
---@param u2 number
---@param vn integer?
---@param v1 number?
---@param v2 number?
function gl.MapGrid(un, u1, u2, vn, v1, v2) end

--- One-dimensional: (target, u1, u2, points); two-dimensional: (target, u1, u2, v1, v2, points).
---@param target GlConst
---@param u1 number
---@param u2 number
---@param points_or_v1 number|table
---@param v2 number?
---@param points table?
function gl.Map(target, u1, u2, points_or_v1, v2, points) end

--- A flat table with its size, or a table of rows whose width is the size. The engine keeps a copy until the next call.
---@param array number[]|number[][]
---@param size integer?
function gl.VertexPointer(array, size) end

--- A flat table with its size, or a table of rows whose width is the size. The engine keeps a copy until the next call.
---@param array number[]|number[][]
---@param size integer?
function gl.ColorPointer(array, size) end

--- A flat table with its size, or a table of rows whose width is the size. The engine keeps a copy until the next call.
---@param array number[]|number[][]
---@param size integer?
function gl.TexCoordPointer(array, size) end

---@param array number[]|number[][]
function gl.NormalPointer(array) end

---@param array number[]
function gl.IndexPointer(array) end

---@param array boolean[]|number[]
function gl.EdgeFlagPointer(array) end

---@param mode GlConst
---@param indices integer[]
function gl.DrawElements(mode, indices) end

---@param lists integer[]
function gl.CallLists(lists) end

---@param plane GlConst
---@param equation number[]
function gl.ClipPlane(plane, equation) end

---@param m number[]
function gl.LoadMatrix(m) end

---@param m number[]
function gl.MultMatrix(m) end

---@param textures integer[]
function gl.DeleteTextures(textures) end

---@param textures integer[]
---@param priorities number[]
function gl.PrioritizeTextures(textures, priorities) end

---@param map GlConst
---@param values number[]
function gl.PixelMap(map, values) end

---@param mask number[]|number[][]
function gl.PolygonStipple(mask) end

---@param xorig number
---@param yorig number
---@param xmove number
---@param ymove number
---@param bitmap number[]|number[][]
function gl.Bitmap(xorig, yorig, xmove, ymove, bitmap) end

---@param width integer
---@param height integer
---@param format GlConst
---@param pixels number[]
function gl.DrawPixels(width, height, format, pixels) end

--- Fills and returns the table: rows bottom first, components in format order, colours 0 to 1, placed as the
--- PACK pixel-store settings place them.
---@param x integer
---@param y integer
---@param width integer
---@param height integer
---@param format GlConst
---@param pixels number[]
---@return number[]
function gl.ReadPixels(x, y, width, height, format, pixels) end

---@param level integer
---@param internalformat GlConst
---@param x integer
---@param y integer
---@param width integer
---@param height integer
---@param border integer?
function gl.CopyTexImage(level, internalformat, x, y, width, height, border) end

---@param level integer
---@param x integer
---@param y integer
---@param width integer
---@param height integer
---@param ... integer
function gl.CopyTexSubImage(level, x, y, width, height, ...) end

---Refuses more than 65536 names in one call.
---@param n integer
---@return integer[]
function gl.GenTextures(n) end

---@param textures integer[]
---@return number[]
function gl.AreTexturesResident(textures) end

---Refuses a size above 16777216.
---@param size integer
---@return number[]
function gl.SelectBuffer(size) end

---Refuses a size above 16777216.
---@param size integer
---@param type GlConst
function gl.FeedbackBuffer(size, type) end

--- "NO_ERROR" or the error's name.
---@return string
function gl.GetError() end

---@param name GlConst
---@return string?
function gl.GetString(name) end

---@param cap GlConst
---@return boolean
function gl.IsEnabled(cap) end

--- Every value of the state variable, as separate results.
---@param pname GlConst
---@return any
function gl.Get(pname) end

---@param pname GlConst
---@return GlConst
function gl.GetConst(pname) end

---@param pname GlConst
---@return number[]
function gl.GetArray(pname) end

---@param plane GlConst
---@return number[]
function gl.GetClipPlane(plane) end

---@param light GlConst
---@param pname GlConst
---@return number[]
function gl.GetLight(light, pname) end

---@param face GlConst
---@param pname GlConst
---@return number[]
function gl.GetMaterial(face, pname) end

---@param pname GlConst
---@return any
function gl.GetTexEnv(pname) end

---@param target GlConst
---@param pname GlConst
---@return any
function gl.GetTexParameter(target, pname) end

---@param target GlConst
---@param level integer
---@param pname GlConst
---@return number
function gl.GetTexLevelParameter(target, level, pname) end

---@param coord GlConst
---@param pname GlConst
---@return any
function gl.GetTexGen(coord, pname) end

---@param target GlConst
---@param level integer
---@param format GlConst
---@return number[]
function gl.GetTexImage(target, level, format) end

---@param target GlConst
---@param query GlConst
---@return number[]
function gl.GetMap(target, query) end

---@param map GlConst
---@return number[]
function gl.GetPixelMap(map) end

---@return number[]
function gl.GetPolygonStipple() end

---@param pname GlConst
---@param index integer
---@return number?
function gl.GetPointer(pname, index) end

---@param shader integer
---@param source string
function gl.ShaderSource(shader, source) end

---@param shader integer
function gl.CompileShader(shader) end

---@param program integer
---@param shader integer
function gl.AttachShader(program, shader) end

---@param program integer
function gl.LinkProgram(program) end

---@param program integer
function gl.UseProgram(program) end

--- "COMPILE_STATUS" gives "TRUE" or "FALSE".
---@param shader integer
---@param pname GlConst
---@return any
function gl.GetShader(shader, pname) end

---@param program integer
---@param pname GlConst
---@return any
function gl.GetProgram(program, pname) end

---@param shader integer
---@return string
function gl.GetShaderInfoLog(shader) end

---@param program integer
---@return string
function gl.GetProgramInfoLog(program) end

---@param program integer
---@param name string
---@return integer
function gl.GetUniformLocation(program, name) end

---@param program integer
---@param name string
---@return integer
function gl.GetAttribLocation(program, name) end

--- One to four values, or one table of them.
---@param location integer
---@param ... integer
function gl.UniformI(location, ...) end

--- One to four values, or one table of them.
---@param location integer
---@param ... number
function gl.UniformF(location, ...) end

--- One to four values, or one table of them.
---@param index integer
---@param ... number
function gl.VertexAttribF(index, ...) end

---@param target GlConst
---@param framebuffer integer
function gl.BindFramebuffer(target, framebuffer) end

---@param target GlConst
---@param renderbuffer integer
function gl.BindRenderbuffer(target, renderbuffer) end

---@param target GlConst
---@param internalformat GlConst
---@param width integer
---@param height integer
function gl.RenderbufferStorage(target, internalformat, width, height) end

---@param target GlConst
---@param attachment GlConst
---@param renderbuffertarget GlConst
---@param renderbuffer integer
function gl.FramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer) end

---@param target GlConst
---@param attachment GlConst
---@param textarget GlConst
---@param texture integer
---@param level integer
function gl.FramebufferTexture2D(target, attachment, textarget, texture, level) end

--- "FRAMEBUFFER_COMPLETE" when ready.
---@param target GlConst
---@return GlConst
function gl.CheckFramebufferStatus(target) end

---@param target GlConst
---@param level integer
---@param internalformat GlConst
---@param width integer
---@param height integer
---@param border integer
---@param format GlConst
---@param type GlConst
function gl.TexImage2D(target, level, internalformat, width, height, border, format, type) end

