// LuaGL_gui_test: every gl function called from Lua with a real GL context: accepted kinds, wrong kinds,
// unknown enum names and the result forms; GL state read back after the calls that change it; drawing with
// immediate mode, textures, display lists, client arrays and a shader into a framebuffer object; and the
// TexImage2D pattern.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <Vell/Base.h>

#include "LuaGlFixture.h"

namespace {

// Sets googletest's death-test style for the whole binary before any test runs. With the
// "threadsafe" style, EXPECT_EXIT starts the test binary again and runs only the death test's
// statement there. The child therefore begins with freshly initialised static state and builds its
// own GL context, rather than inheriting this process's threads and context through a plain fork.
class GlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
// The pointer is held only so that the registration runs during static initialisation, before
// RUN_ALL_TESTS. googletest takes ownership of the environment and deletes it, so nothing here
// frees it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

// The message the binding raises for an argument of the wrong kind, and for counts or layouts it
// refuses. Callers match it with EndsWith or find, so any location prefix Lua adds in front does
// not matter.
std::string ArgText(const std::string& name) { return "incorrect argument to function 'gl." + name + "'"; }
// The message for an enum name the table does not know. It is also raised for numbers where a name
// is required, and by the number checks of the rows marked with `kind_text_is_string`.
std::string StrText(const std::string& name) { return "incorrect string argument to function 'gl." + name + "'"; }

// One row per function: a call that works, a call with a wrong kind, and a call with an unknown name
// (nullptr when the function takes no enum it tests). `kind_text_is_string` marks the functions whose
// number checks raise the string text.
struct Case {
  // Both the function under test and the name expected inside the error text. It is also the
  // SCOPED_TRACE label, so a failing row is reported by its function.
  const char* name;
  // Lua code that must run without any Lua error. It may leave GL errors behind, which the
  // table-driven test clears after each row.
  const char* good;
  // Lua code that must fail with the wrong-kind text. A nullptr skips that check for functions
  // that take no arguments or ignore them.
  const char* wrong_kind;
  // Lua code that must fail with the string text. A nullptr skips the check.
  const char* bad_enum;
  // When true, the wrong-kind call is expected to end with StrText rather than ArgText.
  bool kind_text_is_string = false;
};

// A Lua expression for 32 rows of the bytes {255, 0, 255, 0}, which is 128 bytes and one row per
// stipple line. It becomes the global STIPPLE for the PolygonStipple rows and is also passed
// inline to PolygonStipple in StateReadBack.
const char* const kStipple32 =
    "(function() local t = {} for i = 1, 32 do t[i] = {255, 0, 255, 0} end return t end)()";

// Rows run in order on one Lua state and one GL context, so each good call sees the state left by
// the rows before it. The table must hold exactly one row per gl function apart from TexImage2D,
// because EveryFunctionTableDriven compares the two counts. A new binding function therefore needs
// a new row here.
const Case kCases[] = {
    // No arguments: nothing is checked, extra arguments are ignored.
    {"Finish", "gl.Finish(true, {})", nullptr, nullptr},
    {"Flush", "gl.Flush('x')", nullptr, nullptr},
    {"LoadIdentity", "gl.LoadIdentity()", nullptr, nullptr},
    {"PushMatrix", "gl.PushMatrix() gl.PopMatrix()", nullptr, nullptr},
    {"PopMatrix", "gl.PopMatrix({})", nullptr, nullptr},
    // End after a Begin: libepoxy counts Begin and End calls for the whole process and, at a count of zero,
    // looks a function up on its first call by querying GL, which inside Begin/End raises INVALID_OPERATION.
    // An End without a Begin would leave the count one too low for every later test.
    {"End", "gl.Begin('POINTS') gl.End(true, {})", nullptr, nullptr},
    {"EndList", "gl.EndList()", nullptr, nullptr},
    {"InitNames", "gl.InitNames()", nullptr, nullptr},
    {"PopName", "gl.PopName()", nullptr, nullptr},
    {"PopAttrib", "gl.PopAttrib()", nullptr, nullptr},
    {"PopClientAttrib", "gl.PopClientAttrib()", nullptr, nullptr},
    // Enums only.
    {"Enable", "gl.Enable('BLEND')", "gl.Enable(true)", "gl.Enable('BLENDX')"},
    {"Disable", "gl.Disable('BLEND')", "gl.Disable()", "gl.Disable(3042)"},
    {"EnableClientState", "gl.EnableClientState('VERTEX_ARRAY') gl.DisableClientState('VERTEX_ARRAY')",
     "gl.EnableClientState({})", "gl.EnableClientState('VERTEX')"},
    {"DisableClientState", "gl.DisableClientState('COLOR_ARRAY')", "gl.DisableClientState(nil)",
     "gl.DisableClientState('x')"},
    {"Clear", "gl.Clear('COLOR_BUFFER_BIT')", "gl.Clear({})", "gl.Clear('COLOUR')"},
    {"CullFace", "gl.CullFace('BACK')", "gl.CullFace(false)", "gl.CullFace('BACKS')"},
    {"DepthFunc", "gl.DepthFunc('LEQUAL')", "gl.DepthFunc()", "gl.DepthFunc('LE')"},
    {"FrontFace", "gl.FrontFace('CCW')", "gl.FrontFace()", "gl.FrontFace('ccw')"},
    {"MatrixMode", "gl.MatrixMode('MODELVIEW')", "gl.MatrixMode()", "gl.MatrixMode('GL_MODELVIEW')"},
    {"ShadeModel", "gl.ShadeModel('SMOOTH')", "gl.ShadeModel()", "gl.ShadeModel('SMOOTHER')"},
    {"LogicOp", "gl.LogicOp('COPY')", "gl.LogicOp()", "gl.LogicOp('COPYX')"},
    {"Begin", "gl.Begin('POINTS') gl.End()", "gl.Begin()", "gl.Begin('POINT_LIST')"},
    {"DrawBuffer", "gl.DrawBuffer('BACK')", "gl.DrawBuffer()", "gl.DrawBuffer('BACKX')"},
    {"ReadBuffer", "gl.ReadBuffer('BACK')", "gl.ReadBuffer()", "gl.ReadBuffer('BACKX')"},
    {"RenderMode", "gl.RenderMode('RENDER')", "gl.RenderMode()", "gl.RenderMode('RENDERX')"},
    {"PushAttrib", "gl.PushAttrib('ENABLE_BIT') gl.PopAttrib()", "gl.PushAttrib()", "gl.PushAttrib('E')"},
    {"PushClientAttrib", "gl.PushClientAttrib('CLIENT_ALL_ATTRIB_BITS') gl.PopClientAttrib()",
     "gl.PushClientAttrib()", "gl.PushClientAttrib('X')"},
    {"BlendFunc", "gl.BlendFunc('SRC_ALPHA', 'ONE_MINUS_SRC_ALPHA')", "gl.BlendFunc('ONE', true)",
     "gl.BlendFunc('ONE', 'TWO')"},
    {"Hint", "gl.Hint('FOG_HINT', 'NICEST')", "gl.Hint('FOG_HINT')", "gl.Hint('FOG_HINT', 'BEST')"},
    {"PolygonMode", "gl.PolygonMode('FRONT_AND_BACK', 'FILL')", "gl.PolygonMode({}, 'FILL')",
     "gl.PolygonMode('FRONT_AND_BACK', 'FILLED')"},
    {"ColorMaterial", "gl.ColorMaterial('FRONT', 'AMBIENT')", "gl.ColorMaterial('FRONT')",
     "gl.ColorMaterial('FRONTS', 'AMBIENT')"},
    {"StencilOp", "gl.StencilOp('KEEP', 'KEEP', 'REPLACE')", "gl.StencilOp('KEEP', 'KEEP')",
     "gl.StencilOp('KEEP', 'KEEP', 'SWAP')"},
    // Numbers only.
    {"ClearColor", "gl.ClearColor(0, 0, 0, 1)", "gl.ClearColor(0, 0, 0)", nullptr},
    {"ClearAccum", "gl.ClearAccum(0, 0, 0, 0)", "gl.ClearAccum(0, 0, 0, 'x')", nullptr},
    {"ClearDepth", "gl.ClearDepth(1)", "gl.ClearDepth('one')", nullptr},
    {"ClearStencil", "gl.ClearStencil(0)", "gl.ClearStencil({})", nullptr},
    {"ClearIndex", "gl.ClearIndex(0)", "gl.ClearIndex()", nullptr},
    {"DepthRange", "gl.DepthRange(0, 1)", "gl.DepthRange(0)", nullptr},
    {"Frustum", "gl.Frustum(-1, 1, -1, 1, 1, 10) gl.LoadIdentity()", "gl.Frustum(1)", nullptr},
    {"Ortho", "gl.Ortho(0, 1, 0, 1, -1, 1) gl.LoadIdentity()", "gl.Ortho('a', 1, 0, 1, -1, 1)", nullptr, true},
    {"Viewport", "gl.Viewport(0, 0, 64, 64)", "gl.Viewport(0, 0, 64)", nullptr},
    {"Scissor", "gl.Scissor(0, 0, 64, 64)", "gl.Scissor()", nullptr},
    {"Rotate", "gl.Rotate(0, 0, 0, 1)", "gl.Rotate(0, 0, 0)", nullptr},
    {"Scale", "gl.Scale(1, 1, 1)", "gl.Scale(1, 1)", nullptr},
    {"Translate", "gl.Translate(0, 0, 0)", "gl.Translate(0, {}, 0)", nullptr},
    {"LineWidth", "gl.LineWidth(1)", "gl.LineWidth()", nullptr},
    {"PointSize", "gl.PointSize(1)", "gl.PointSize('big')", nullptr, true},
    {"PolygonOffset", "gl.PolygonOffset(0, 0)", "gl.PolygonOffset(0)", nullptr, true},
    {"PixelZoom", "gl.PixelZoom(1, 1)", "gl.PixelZoom(1, true)", nullptr, true},
    {"PassThrough", "gl.PassThrough(1)", "gl.PassThrough()", nullptr, true},
    {"ArrayElement", "gl.ArrayElement(0)", "gl.ArrayElement({})", nullptr},
    {"CallList", "gl.CallList(1)", "gl.CallList()", nullptr},
    {"ListBase", "gl.ListBase(0)", "gl.ListBase('x')", nullptr},
    {"DeleteLists", "gl.DeleteLists(1, 1)", "gl.DeleteLists(1)", nullptr},
    {"GenLists", "assert(gl.GenLists(1) > 0)", "gl.GenLists()", nullptr},
    {"IsList", "assert(gl.IsList(123456) == false)", "gl.IsList()", nullptr},
    {"IsTexture", "assert(gl.IsTexture(123456) == false)", "gl.IsTexture()", nullptr},
    {"LoadName", "gl.LoadName(1)", "gl.LoadName()", nullptr},
    {"PushName", "gl.PushName(1)", "gl.PushName({})", nullptr},
    // Enums with numbers, masks or booleans.
    {"AlphaFunc", "gl.AlphaFunc('GREATER', 0.5)", "gl.AlphaFunc('GREATER', 'half')", "gl.AlphaFunc('MORE', 0)"},
    {"Accum", "gl.Accum('LOAD', 1)", "gl.Accum('LOAD')", "gl.Accum('STORE', 1)"},
    {"BindTexture", "gl.BindTexture('TEXTURE_2D', 0)", "gl.BindTexture('TEXTURE_2D')",
     "gl.BindTexture('TEXTURE2D', 0)"},
    {"DrawArrays", "gl.DrawArrays('POINTS', 0, 0)", "gl.DrawArrays('POINTS', 0)", "gl.DrawArrays('DOTS', 0, 0)"},
    {"NewList", "local l = gl.GenLists(1) gl.NewList(l, 'COMPILE') gl.EndList()", "gl.NewList('x', 'COMPILE')",
     "gl.NewList(1, 'COMPILE_ONLY')"},
    {"CopyPixels", "gl.CopyPixels(0, 0, 1, 1, 'COLOR')", "gl.CopyPixels(0, 0, 1, 'COLOR')",
     "gl.CopyPixels(0, 0, 1, 1, 'COLOUR')"},
    {"StencilFunc", "gl.StencilFunc('ALWAYS', 1, '11111111')", "gl.StencilFunc('ALWAYS', 1, {})",
     "gl.StencilFunc('SOMETIMES', 1, 255)"},
    {"LineStipple", "gl.LineStipple(1, '1010101010101010')", "gl.LineStipple(1, {})", nullptr},
    {"StencilMask", "gl.StencilMask('11111111')", "gl.StencilMask()", nullptr},
    {"IndexMask", "gl.IndexMask(255)", "gl.IndexMask(true)", nullptr},
    {"DepthMask", "gl.DepthMask(true)", "gl.DepthMask(1)", nullptr},
    {"ColorMask", "gl.ColorMask(true, true, true, true)", "gl.ColorMask(true, true, true, 1)", nullptr},
    // Parameters from a table, number or enum.
    {"Fog", "gl.Fog('FOG_MODE', 'LINEAR') gl.Fog('FOG_START', 1) gl.Fog('FOG_COLOR', {1, 0, 0, 1})",
     "gl.Fog('FOG_MODE', true)", "gl.Fog('FOG_MODUS', 1)"},
    {"LightModel", "gl.LightModel('LIGHT_MODEL_AMBIENT', {0.2, 0.2, 0.2, 1})",
     "gl.LightModel('LIGHT_MODEL_TWO_SIDE', 'yes')", "gl.LightModel('LIGHT_MODEL', 1)"},
    {"Light", "gl.Light('LIGHT0', 'DIFFUSE', {1, 1, 1, 1}) gl.Light('LIGHT0', 'SPOT_CUTOFF', 180)",
     "gl.Light('LIGHT0', 'DIFFUSE')", "gl.Light('LIGHT9', 'DIFFUSE', 1)"},
    {"Material", "gl.Material('FRONT', 'SHININESS', 10)", "gl.Material('FRONT', 'SHININESS', 'x')",
     "gl.Material('FRONT', 'SHINE', 10)"},
    {"TexEnv", "gl.TexEnv('TEXTURE_ENV_MODE', 'MODULATE')", "gl.TexEnv('TEXTURE_ENV_MODE', nil)",
     "gl.TexEnv('TEXTURE_ENV_MOD', 'MODULATE')"},
    {"TexParameter", "gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER', 'LINEAR')",
     "gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER')", "gl.TexParameter('TEXTURE_2D', 'MIN_FILTER', 1)"},
    {"TexGen", "gl.TexGen('S', 'TEXTURE_GEN_MODE', 'OBJECT_LINEAR')", "gl.TexGen('S', 'TEXTURE_GEN_MODE', true)",
     "gl.TexGen('U', 'TEXTURE_GEN_MODE', 'OBJECT_LINEAR')"},
    {"PixelStore", "gl.PixelStore('UNPACK_ALIGNMENT', 4) gl.PixelStore('UNPACK_SWAP_BYTES', false)",
     "gl.PixelStore('UNPACK_ALIGNMENT', '4x')", "gl.PixelStore('UNPACK', 4)"},
    {"PixelTransfer", "gl.PixelTransfer('RED_SCALE', 1) gl.PixelTransfer('MAP_COLOR', false)",
     "gl.PixelTransfer('RED_SCALE', {})", "gl.PixelTransfer('REDSCALE', 1)"},
    // Immediate mode.
    {"Vertex", "gl.Begin('POINTS') gl.Vertex(0, 0) gl.Vertex(0, 0, 0) gl.Vertex({0, 0, 0, 1}) gl.End()",
     "gl.Vertex(1)", nullptr},
    {"Color", "gl.Color(1, 1, 1) gl.Color({1, 1, 1, 1})", "gl.Color(true)", nullptr},
    {"Normal", "gl.Normal(0, 0, 1) gl.Normal({0, 0, 1})", "gl.Normal({0, 1})", nullptr},
    {"TexCoord", "gl.TexCoord(0, 0) gl.TexCoord({0})", "gl.TexCoord()", nullptr},
    {"RasterPos", "gl.RasterPos(0, 0) gl.RasterPos({0, 0, 0})", "gl.RasterPos(0, 'y')", nullptr},
    {"Rect", "gl.Rect(0, 0, 0, 0) gl.Rect({0, 0}, {0})", "gl.Rect(0, 0, 0)", nullptr},
    {"Index", "gl.Index(1) gl.Index({})", "gl.Index(true)", nullptr},
    {"EdgeFlag", "gl.EdgeFlag(true) gl.EdgeFlag({})", "gl.EdgeFlag(1)", nullptr},
    {"EvalCoord", "gl.EvalCoord(0) gl.EvalCoord(0, 0) gl.EvalCoord({0, 0})", "gl.EvalCoord()", nullptr},
    {"EvalPoint", "gl.EvalPoint() gl.EvalPoint(1) gl.EvalPoint(1, 1)", "gl.EvalPoint('x')", nullptr},
    {"EvalMesh", "gl.EvalMesh('POINT', 0, 1) gl.EvalMesh('POINT', 0, 1, 0, 1)", "gl.EvalMesh('POINT', 0)",
     "gl.EvalMesh('DOT', 0, 1)"},
    {"MapGrid", "gl.MapGrid(10, 0, 1) gl.MapGrid(10, 0, 1, 10, 0, 1)", "gl.MapGrid(10, 0, 1, 10, 0, 'x')", nullptr},
    {"Map", "gl.Map('MAP1_VERTEX_3', 0, 1, {0, 0, 0, 1, 1, 0}) gl.Map('MAP2_VERTEX_3', 0, 1, 0, 1, {{0, 0, 0, 1, 0, 0}, {0, 1, 0, 1, 1, 0}})",
     "gl.Map('MAP1_VERTEX_3', 0, 1, 5)", "gl.Map('MAP3_VERTEX_3', 0, 1, {0})"},
    // Client arrays.
    {"VertexPointer", "gl.VertexPointer({0, 0, 1, 0}, 2) gl.VertexPointer({{0, 0}, {1, 1}})",
     "gl.VertexPointer({1, 2})", nullptr},
    {"ColorPointer", "gl.ColorPointer({{1, 0, 0}})", "gl.ColorPointer(5, 3)", nullptr},
    {"TexCoordPointer", "gl.TexCoordPointer({0, 0}, 2)", "gl.TexCoordPointer()", nullptr},
    {"NormalPointer", "gl.NormalPointer({{0, 0, 1}}) gl.NormalPointer({0, 0, 1})", "gl.NormalPointer(1)", nullptr},
    {"IndexPointer", "gl.IndexPointer({1, 2})", "gl.IndexPointer('x')", nullptr},
    {"EdgeFlagPointer", "gl.EdgeFlagPointer({true, false})", "gl.EdgeFlagPointer(true)", nullptr},
    // Tables.
    {"DrawElements", "gl.DrawElements('POINTS', {})", "gl.DrawElements('POINTS', 1)", "gl.DrawElements('P', {})"},
    {"CallLists", "gl.CallLists({1, 2})", "gl.CallLists(1)", nullptr},
    {"ClipPlane", "gl.ClipPlane('CLIP_PLANE0', {0, 0, 1, 0})", "gl.ClipPlane('CLIP_PLANE0', 1)",
     "gl.ClipPlane('CLIP_PLANE9', {})"},
    {"LoadMatrix", "gl.LoadMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1})", "gl.LoadMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0})",
     nullptr},
    {"MultMatrix", "gl.MultMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1, 5})", "gl.MultMatrix(1)", nullptr},
    {"DeleteTextures", "gl.DeleteTextures({})", "gl.DeleteTextures(1)", nullptr},
    {"PrioritizeTextures", "gl.PrioritizeTextures({1, 2}, {1})", "gl.PrioritizeTextures({1})", nullptr},
    {"PixelMap", "gl.PixelMap('PIXEL_MAP_R_TO_R', {0, 1})", "gl.PixelMap('PIXEL_MAP_R_TO_R', 1)",
     "gl.PixelMap('PIXEL_MAP', {1})"},
    {"PolygonStipple", "gl.PolygonStipple(STIPPLE)", "gl.PolygonStipple({{1}})", nullptr},
    {"Bitmap", "gl.Bitmap(0, 0, 0, 0, {{255}})", "gl.Bitmap(0, 0, 0, 0, {1})", nullptr},
    {"DrawPixels", "gl.DrawPixels(1, 1, 'RGBA', {1, 1, 1, 1})", "gl.DrawPixels(1, 1, 'RGBA', 1)",
     "gl.DrawPixels(1, 1, 'RGBX', {})"},
    {"ReadPixels", "assert(#gl.ReadPixels(0, 0, 1, 1, 'RGBA', {}) == 4)", "gl.ReadPixels(0, 0, 1, 1, 'RGBA')",
     "gl.ReadPixels(0, 0, 1, 1, 'RGBX', {})"},
    {"CopyTexImage", "gl.CopyTexImage(0, 'RGBA', 0, 0, 0, 4, 4)", "gl.CopyTexImage(0, 'RGBA', 0, 0, 0)",
     "gl.CopyTexImage(0, 'RGBX', 0, 0, 0, 4)"},
    {"CopyTexSubImage", "gl.CopyTexSubImage(0, 0, 0, 0, 1)", "gl.CopyTexSubImage(0, 0, 0, 0, 1, 'x')", nullptr},
    {"GenTextures", "local t = gl.GenTextures(2) assert(#t == 2 and t[1] ~= t[2]) gl.DeleteTextures(t)",
     "gl.GenTextures('x')", nullptr},
    {"AreTexturesResident", "assert(#gl.AreTexturesResident({}) == 0)", "gl.AreTexturesResident(1)", nullptr},
    {"SelectBuffer", "assert(#gl.SelectBuffer(16) == 16)", "gl.SelectBuffer({})", nullptr},
    {"FeedbackBuffer", "gl.FeedbackBuffer(16, '2D')", "gl.FeedbackBuffer('x', '2D')", "gl.FeedbackBuffer(16, '1D')"},
    // Queries.
    {"GetError", "assert(gl.GetError() == 'NO_ERROR')", nullptr, nullptr},
    {"GetString", "assert(type(gl.GetString('VENDOR')) == 'string')", "gl.GetString({})", "gl.GetString('VENDORS')"},
    {"IsEnabled", "assert(gl.IsEnabled('BLEND') == false)", "gl.IsEnabled()", "gl.IsEnabled('BLENDING')"},
    {"Get", "assert(select('#', gl.Get('VIEWPORT')) == 4)", "gl.Get()", "gl.Get('VIEW')"},
    {"GetConst", "assert(gl.GetConst('MATRIX_MODE') == 'MODELVIEW')", "gl.GetConst()", "gl.GetConst('MODE')"},
    {"GetArray", "assert(#gl.GetArray('VIEWPORT') == 4)", "gl.GetArray()", "gl.GetArray('PORT')"},
    {"GetClipPlane", "assert(#gl.GetClipPlane('CLIP_PLANE0') == 4)", "gl.GetClipPlane()", "gl.GetClipPlane('C')"},
    {"GetLight", "assert(#gl.GetLight('LIGHT0', 'SPOT_DIRECTION') == 3)", "gl.GetLight('LIGHT0')",
     "gl.GetLight('LIGHT0', 'DIFFUSED')"},
    {"GetMaterial", "assert(#gl.GetMaterial('FRONT', 'AMBIENT') == 4)", "gl.GetMaterial('FRONT')",
     "gl.GetMaterial('BEHIND', 'AMBIENT')"},
    {"GetTexEnv", "assert(gl.GetTexEnv('TEXTURE_ENV_MODE') == 'MODULATE')", "gl.GetTexEnv()",
     "gl.GetTexEnv('TEXTURE_ENV')"},
    {"GetTexParameter", "assert(gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_WRAP_S') == 'REPEAT')",
     "gl.GetTexParameter('TEXTURE_2D')", nullptr},
    {"GetTexLevelParameter", "assert(type(gl.GetTexLevelParameter('TEXTURE_2D', 0, 'TEXTURE_WIDTH')) == 'number')",
     "gl.GetTexLevelParameter('TEXTURE_2D', 'x', 'TEXTURE_WIDTH')", nullptr},
    {"GetTexGen", "assert(gl.GetTexGen('S', 'TEXTURE_GEN_MODE'):match('_'))", "gl.GetTexGen('S')",
     "gl.GetTexGen('S', 'MODE')"},
    {"GetTexImage", "assert(type(gl.GetTexImage('TEXTURE_2D', 0, 'RGBA')) == 'table')", "gl.GetTexImage('TEXTURE_2D', 'x', 'RGBA')",
     "gl.GetTexImage('TEXTURE_2D', 0, 'BGRA_EXT')"},
    {"GetMap", "assert(#gl.GetMap('MAP1_VERTEX_3', 'COEFF') == 6)", "gl.GetMap('MAP1_VERTEX_3')",
     "gl.GetMap('MAP1_VERTEX_3', 'COEFFS')"},
    {"GetPixelMap", "assert(#gl.GetPixelMap('PIXEL_MAP_G_TO_G') == 1)", "gl.GetPixelMap()", "gl.GetPixelMap('RX')"},
    {"GetPolygonStipple", "assert(#gl.GetPolygonStipple() == 1024)", nullptr, nullptr},
    {"GetPointer", "gl.VertexPointer({1, 2, 3, 4}, 2) local t = gl.GetPointer('VERTEX_ARRAY_POINTER', 3) assert(#t == 3 and t[3] == 3)",
     "gl.GetPointer('VERTEX_ARRAY_POINTER')", "gl.GetPointer('VERTEX_POINTER', 1)"},
    // Shaders, framebuffers, texture allocation.
    {"ShaderSource", "gl.ShaderSource(0, 'void main() {}')", "gl.ShaderSource(0)", nullptr},
    {"CompileShader", "gl.CompileShader(0)", "gl.CompileShader('x')", nullptr},
    {"AttachShader", "gl.AttachShader(0, 0)", "gl.AttachShader(0)", nullptr},
    {"LinkProgram", "gl.LinkProgram(0)", "gl.LinkProgram()", nullptr},
    {"UseProgram", "gl.UseProgram(0)", "gl.UseProgram({})", nullptr},
    {"GetShader", "assert(gl.GetShader(0, 'COMPILE_STATUS') == 'FALSE')", "gl.GetShader(0)",
     "gl.GetShader(0, 'COMPILED')"},
    {"GetProgram", "assert(gl.GetProgram(0, 'LINK_STATUS') == 'FALSE')", "gl.GetProgram('x', 'LINK_STATUS')",
     "gl.GetProgram(0, 'LINKED')"},
    {"GetShaderInfoLog", "assert(gl.GetShaderInfoLog(0) == '')", "gl.GetShaderInfoLog()", nullptr},
    {"GetProgramInfoLog", "assert(gl.GetProgramInfoLog(0) == '')", "gl.GetProgramInfoLog()", nullptr},
    {"GetUniformLocation", "assert(gl.GetUniformLocation(0, 'u') == -1)", "gl.GetUniformLocation(0)", nullptr},
    {"GetAttribLocation", "assert(gl.GetAttribLocation(0, 'a') == -1)", "gl.GetAttribLocation(0, {})", nullptr},
    {"UniformI", "gl.UniformI(-1, 1) gl.UniformI(-1, 1, 2, 3, 4, 5)", "gl.UniformI(-1)", nullptr},
    {"UniformF", "gl.UniformF(-1, 1, 2)", "gl.UniformF(-1, 1, 'x')", nullptr},
    {"VertexAttribF", "gl.VertexAttribF(1, 1, 2, 3)", "gl.VertexAttribF('a', 1)", nullptr},
    {"BindFramebuffer", "gl.BindFramebuffer('FRAMEBUFFER', 0)", "gl.BindFramebuffer('FRAMEBUFFER')",
     "gl.BindFramebuffer('FRAME', 0)"},
    {"BindRenderbuffer", "gl.BindRenderbuffer('RENDERBUFFER', 0)", "gl.BindRenderbuffer(true, 0)",
     "gl.BindRenderbuffer('RENDER_BUFFER', 0)"},
    {"RenderbufferStorage", "gl.RenderbufferStorage('RENDERBUFFER', 'RGBA8', 1, 1)",
     "gl.RenderbufferStorage('RENDERBUFFER', 'RGBA8', 1)", "gl.RenderbufferStorage('RENDERBUFFER', 'RGBA9', 1, 1)"},
    {"FramebufferRenderbuffer", "gl.FramebufferRenderbuffer('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'RENDERBUFFER', 0)",
     "gl.FramebufferRenderbuffer('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'RENDERBUFFER')",
     "gl.FramebufferRenderbuffer('FRAMEBUFFER', 'COLOR_ATTACHMENT7', 'RENDERBUFFER', 0)"},
    {"FramebufferTexture2D", "gl.FramebufferTexture2D('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'TEXTURE_2D', 0, 0)",
     "gl.FramebufferTexture2D('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'TEXTURE_2D', 0)",
     "gl.FramebufferTexture2D('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'TEXTURE_3D', 0, 0)"},
    {"CheckFramebufferStatus", "assert(gl.CheckFramebufferStatus('FRAMEBUFFER') == 'FRAMEBUFFER_COMPLETE')",
     "gl.CheckFramebufferStatus()", "gl.CheckFramebufferStatus('FRAMEBUFFERS')"},
};

// Counts for which the driver or the binding allocates per name or element: the largest allowed works, one
// more (and 2^31, which once made the driver allocate until the system killed the process) is refused with the
// function's name before anything is allocated.
TEST_F(LuaGlFixture, CountsThatWouldExhaustMemoryAreRefusedByName) {
  // One function whose allocation grows with a count argument. The largest allowed count must
  // work, and anything above it must be refused before any memory is taken.
  struct Limit {
    const char* name;
    const char* largest;  // the largest count allowed
    const char* call;     // "%" stands for the count
  };
  // GenLists and GenTextures stop at 65536 names, and the buffer-like calls at 16777216 elements.
  // The EvalMesh call multiplies its first-direction count by a second-direction span of 1024, so
  // that allowance is smaller.
  const Limit limits[] = {
      {"GenLists", "65536", "assert(gl.GenLists(%) > 0)"},
      {"GenTextures", "65536", "assert(#gl.GenTextures(%) == %)"},
      {"SelectBuffer", "16777216", "assert(#gl.SelectBuffer(%) == %)"},
      {"FeedbackBuffer", "16777216", "gl.FeedbackBuffer(%, '2D')"},
      {"ReadPixels", "16777216", "assert(#gl.ReadPixels(0, 0, %, 1, 'RED', {}) == %)"},
      {"EvalMesh", "1024", "gl.EvalMesh('POINT', 1, %, 1, 1024)"},
  };
  // Replaces every '%' with the count text, searching from the start each time. The counts never
  // contain '%', so the loop ends. For example, "assert(#gl.GenTextures(%) == %)" with "65536"
  // becomes "assert(#gl.GenTextures(65536) == 65536)". Counts such as "2 ^ 31" are pasted in as
  // Lua expressions and evaluated by Lua.
  auto with = [](std::string text, const std::string& count) {
    for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, count);
    return text;
  };
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.name);
    // Parsed only so that one past the limit can be built as text.
    const long long largest = std::stoll(limit.largest);
    // ReadPixels reads what the window holds; past its edge GL leaves the table's zeros.
    EXPECT_EQ(Run(with(limit.call, limit.largest)), "");
    // Three refusals per function: one more than the limit, 2^31 (just past a signed 32-bit int),
    // and 2^40 (past 32 bits entirely). Each must name the function.
    for (const std::string& count : {std::to_string(largest + 1), std::string("2 ^ 31"), std::string("2 ^ 40")}) {
      SCOPED_TRACE(count);
      // find rather than EndsWith, because only the presence of the function's refusal text
      // matters here.
      EXPECT_NE(Run(with(limit.call, count)).find(ArgText(limit.name)), std::string::npos);
    }
    // A full collection after each function releases the tables built at the largest count, which
    // can reach millions of elements. Without it, the next function's allocations would stack on
    // top of them.
    lua_gc(L, LUA_GCCOLLECT, 0);
  }
  // A huge value in EvalMesh's first-bound position is refused as well, not just a large span.
  EXPECT_NE(Run("gl.EvalMesh('POINT', 0, 2 ^ 31)").find(ArgText("EvalMesh")), std::string::npos);
  // A negative count is GL's to refuse.
  ClearGlErrors();
  // The binding hands a negative count to GL instead of refusing it. GL returns 0 names and
  // records INVALID_VALUE.
  EXPECT_EQ(Run("assert(gl.GenLists(-1) == 0)"), "");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

TEST_F(LuaGlFixture, EveryFunctionTableDriven) {
  lua_pushstring(L, "");
  // Eval leaves the stipple table on top of the stack, and lua_setglobal pops it into STIPPLE. The
  // PolygonStipple row's good call refers to that global.
  Eval(kStipple32);
  lua_setglobal(L, "STIPPLE");
  int functions = 0;
  // Counts every key of the gl table with pairs, which includes functions that no row names.
  Eval("(function() local n = 0 for _ in pairs(gl) do n = n + 1 end return n end)()");
  functions = static_cast<int>(lua_tointeger(L, -1));
  // The extra one is TexImage2D, which TexImage2DUsesItsOwnNameInMessages covers because it
  // reports under a different name.
  EXPECT_EQ(functions, static_cast<int>(std::size(kCases)) + 1);  // TexImage2D has its own test
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The good call runs first, so the state it leaves, such as a bound texture or a compiled
    // list, is what the wrong and bad calls meet.
    EXPECT_EQ(Run(c.good), "") << c.good;
    // Good calls such as PopMatrix on an empty stack leave GL errors. Clearing them keeps them
    // from reaching the GetError row, which asserts NO_ERROR.
    ClearGlErrors();
    if (c.wrong_kind) {
      std::string text = c.kind_text_is_string ? StrText(c.name) : ArgText(c.name);
      // On failure the call is run a second time only to print its message.
      EXPECT_TRUE(EndsWith(Run(c.wrong_kind), text)) << c.wrong_kind << " -> " << Run(c.wrong_kind);
    }
    if (c.bad_enum) {
      // Every unknown enum name gives the string text, whatever function it goes to.
      EXPECT_TRUE(EndsWith(Run(c.bad_enum), StrText(c.name))) << c.bad_enum << " -> " << Run(c.bad_enum);
    }
    // Clears again, because the wrong and bad calls may also have reached GL and set an error.
    ClearGlErrors();
  }
}

// TexImage2D reports its errors under the name "TexImage", so its messages are checked with that
// name.
TEST_F(LuaGlFixture, TexImage2DUsesItsOwnNameInMessages) {
  // A level given as a non-numeric string is a wrong kind and gives the argument text.
  EXPECT_TRUE(EndsWith(Run("gl.TexImage2D('TEXTURE_2D', 'x', 'RGBA', 1, 1, 0, 'RGBA', 'UNSIGNED_BYTE')"),
                       ArgText("TexImage")));
  // A bare number where the internal format name belongs is refused with the string text, like an
  // unknown name.
  EXPECT_TRUE(EndsWith(Run("gl.TexImage2D('TEXTURE_2D', 0, 6408, 1, 1, 0, 'RGBA', 'UNSIGNED_BYTE')"),
                       StrText("TexImage")));
  // An unknown type name gives the string text.
  EXPECT_TRUE(EndsWith(Run("gl.TexImage2D('TEXTURE_2D', 0, 'RGBA', 1, 1, 0, 'RGBA', 'BYTES')"),
                       StrText("TexImage")));
  // Leaving out the final type argument gives the argument text.
  EXPECT_TRUE(EndsWith(Run("gl.TexImage2D('TEXTURE_2D', 0, 'RGBA', 1, 1, 0, 'RGBA')"), ArgText("TexImage")));
}

// Calls that change state, read back through GL.
TEST_F(LuaGlFixture, StateReadBack) {
  // Reads into four integers because some pnames return several values, so a one-value buffer
  // could be overrun. It returns only the first value.
  auto get_int = [](GLenum pname) {
    GLint v[4] = {};
    glGetIntegerv(pname, v);
    return v[0];
  };
  EXPECT_EQ(Run("gl.Enable('BLEND')"), "");
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Run("gl.Disable('BLEND')"), "");
  // A capability given as a number is refused with the string text, and the refused call must not
  // enable anything.
  EXPECT_TRUE(EndsWith(Run("gl.Enable(3042)"), StrText("Enable")));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  EXPECT_EQ(Run("gl.BlendFunc('SRC_ALPHA', 'ONE_MINUS_SRC_ALPHA')"), "");
  EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

  EXPECT_EQ(Run("gl.StencilFunc('ALWAYS', 1, '11111111')"), "");
  EXPECT_EQ(get_int(GL_STENCIL_FUNC), GL_ALWAYS);
  EXPECT_EQ(get_int(GL_STENCIL_REF), 1);
  // A mask given as a string is read as binary digits, so '11111111' becomes 255.
  EXPECT_EQ(get_int(GL_STENCIL_VALUE_MASK), 255);
  EXPECT_EQ(Run("gl.StencilMask('1010')"), "");
  // '1010' read as binary is 8 + 2 = 10.
  EXPECT_EQ(get_int(GL_STENCIL_WRITEMASK), 10);
  Eval("gl.Get('STENCIL_WRITEMASK')");
  // Get returns this mask as a string of 16 binary digits, zero-padded on the left.
  EXPECT_STREQ(lua_tostring(L, -1), "0000000000001010");

  EXPECT_EQ(Run("gl.LineStipple(3, '1111000011110000')"), "");
  // '1111000011110000' as binary is 0xF0F0, the first digit being the highest bit.
  EXPECT_EQ(get_int(GL_LINE_STIPPLE_PATTERN), 0xF0F0);
  EXPECT_EQ(get_int(GL_LINE_STIPPLE_REPEAT), 3);

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  EXPECT_EQ(Run("gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER', 'LINEAR')"), "");
  // The texture bound from C is the one that TexParameter changes, which shows the binding does
  // not bind a texture of its own.
  EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  EXPECT_EQ(Run("gl.TexParameter('TEXTURE_2D', 'TEXTURE_MAG_FILTER', 9728)"), "");  // NEAREST as a float
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  // Only two of the four border colour components are given. The rest are filled with zeros before
  // the call reaches GL.
  EXPECT_EQ(Run("gl.TexParameter('TEXTURE_2D', 'TEXTURE_BORDER_COLOR', {1, 0.5})"), "");
  float border[4] = {};
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_FLOAT_EQ(border[1], 0.5f);
  EXPECT_FLOAT_EQ(border[2], 0.0f);  // padded
  Eval("gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER')");
  // GetTexParameter turns the stored filter back into its enum name.
  EXPECT_STREQ(lua_tostring(L, -1), "LINEAR");

  // CopyTexImage: six numbers make a 1-D texture, a seventh a 2-D one with the third as border.
  EXPECT_EQ(Run("gl.CopyTexImage(0, 'RGBA', 0, 0, 0, 8, 4)"), "");
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  Eval("gl.GetTexLevelParameter('TEXTURE_2D', 0, 'TEXTURE_WIDTH')");
  EXPECT_EQ(lua_tonumber(L, -1), 8);
  GLuint texture1d = 0;
  glGenTextures(1, &texture1d);
  glBindTexture(GL_TEXTURE_1D, texture1d);
  // With GL_TEXTURE_1D bound to a fresh texture, six arguments give a 1-D image of width 16.
  EXPECT_EQ(Run("gl.CopyTexImage(0, 'RGBA', 0, 0, 0, 16)"), "");
  glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 16);
  glDeleteTextures(1, &texture1d);
  // The 1-D texture is deleted on the C side, and no GL error may remain from either CopyTexImage
  // form.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_EQ(Run("gl.Viewport(1, 2, 30, 40)"), "");
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[3], 40);
  // Eval returns the number of results and leaves them from stack index 1 upward. That is why the
  // next lines read the viewport as indices 1 to 4: x is 1 and height is 40.
  EXPECT_EQ(Eval("gl.Get('VIEWPORT')"), 4);
  EXPECT_EQ(lua_tonumber(L, 1), 1);
  EXPECT_EQ(lua_tonumber(L, 4), 40);
  // GetArray returns the same four values packed into one table.
  Eval("gl.GetArray('VIEWPORT')");
  ASSERT_TRUE(lua_istable(L, -1));
  EXPECT_EQ(lua_objlen(L, -1), 4u);
  // GetConst returns enum names rather than numbers.
  EXPECT_EQ(Eval("gl.GetConst('MATRIX_MODE')"), 1);
  EXPECT_STREQ(lua_tostring(L, -1), "MODELVIEW");
  // A comma list whose first piece is unknown is refused as a whole.
  EXPECT_TRUE(EndsWith(Run("gl.Get('NOT_THERE,VIEWPORT_X')"), StrText("Get")));
  Eval("gl.Get('SHADE_MODEL,FALSE')");  // comma rule: SHADE_MODEL
  // Get returns numbers, so the shade model comes back as GL_SMOOTH's value, unlike GetConst.
  EXPECT_EQ(lua_tonumber(L, 1), GL_SMOOTH);

  EXPECT_EQ(Run("gl.ClearColor(0.25, 0.5, 0.75, 1)"), "");
  float clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[2], 0.75f);

  // The table is read in GL's column-major order, so its 13th element, 5, is the x translation at
  // matrix[12].
  EXPECT_EQ(Run("gl.MatrixMode('MODELVIEW') gl.LoadMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1})"), "");
  double matrix[16] = {};
  glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_EQ(matrix[12], 5.0);
  // Multiplying by a translation of (1, 1, 1) adds it to the current (5, 6, 7). The y translation
  // becomes 6 + 1 = 7.
  EXPECT_EQ(Run("gl.MultMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 1,1,1,1})"), "");
  glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_EQ(matrix[13], 7.0);
  // Fifteen numbers are refused. The matrix needs sixteen, though MultMatrix accepts extra ones.
  EXPECT_TRUE(EndsWith(Run("gl.LoadMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7})"), ArgText("LoadMatrix")));
  // The product is T(1,2,3)·S(2)·R(90° about z). Its first column is R's x axis (0, 1, 0) scaled
  // by 2, giving matrix[1] = 2. The translation column keeps x = 1.
  EXPECT_EQ(Run("gl.LoadIdentity() gl.Translate(1, 2, 3) gl.Scale(2, 2, 2) gl.Rotate(90, 0, 0, 1)"), "");
  glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_EQ(matrix[12], 1.0);
  EXPECT_NEAR(matrix[1], 2.0, 1e-9);  // x axis turned onto y, scaled by 2
  EXPECT_EQ(Run("gl.LoadIdentity()"), "");

  // Colour: two numbers do nothing, five use the first four.
  EXPECT_EQ(Run("gl.Color(0.5, 0.5, 0.5, 0.5)"), "");
  // Two numbers match no colour form, so the call is accepted but the 0.5 set before stays.
  EXPECT_EQ(Run("gl.Color(1, 1)"), "");
  float color[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[0], 0.5f);
  // Five numbers use the first four: blue 0.25 and alpha 0.75. The trailing 9 is dropped.
  EXPECT_EQ(Run("gl.Color(1, 0, 0.25, 0.75, 9)"), "");
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[2], 0.25f);
  EXPECT_FLOAT_EQ(color[3], 0.75f);
  // A table of five uses its first four elements for the colour.
  EXPECT_EQ(Run("gl.Color({0, 1, 0, 1, 7})"), "");
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[1], 1.0f);
  // The colour array is reused as scratch space for the normal read-back.
  EXPECT_EQ(Run("gl.Normal({0, 1, 0})"), "");
  glGetFloatv(GL_CURRENT_NORMAL, color);
  EXPECT_FLOAT_EQ(color[1], 1.0f);
  // Five numbers set s and t from the first two of the first four, so t is 0.25.
  EXPECT_EQ(Run("gl.TexCoord(0.5, 0.25, 0, 1, 99)"), "");
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, color);
  EXPECT_FLOAT_EQ(color[1], 0.25f);
  // For TexCoord, a table of five changes nothing, so s remains 0.5 from the previous call.
  EXPECT_EQ(Run("gl.TexCoord({1, 2, 3, 4, 5})"), "");  // more than 4: nothing
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, color);
  EXPECT_FLOAT_EQ(color[0], 0.5f);
  // One-element and empty tables inside Begin/End must raise no Lua error.
  EXPECT_EQ(Run("gl.Begin('POINTS') gl.Vertex({1}) gl.Vertex({}) gl.End()"), "");
  // With no argument at all, Vertex has no form to take and is refused.
  EXPECT_TRUE(EndsWith(Run("gl.Vertex()"), ArgText("Vertex")));

  // The usual counts take a quick path that must read numeric strings and refuse the rest like the others.
  EXPECT_EQ(Run("gl.Color('0.25', 0.5, '1')"), "");
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[0], 0.25f);
  EXPECT_FLOAT_EQ(color[2], 1.0f);
  EXPECT_EQ(Run("gl.Color(0, '0.75', 0, '0.5')"), "");
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[1], 0.75f);
  EXPECT_FLOAT_EQ(color[3], 0.5f);
  EXPECT_EQ(Run("gl.TexCoord('0.125', 2)"), "");
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, color);
  EXPECT_FLOAT_EQ(color[0], 0.125f);
  EXPECT_EQ(Run("gl.TexCoord('0', 0)"), "");  // a zero is asked again whether it was a number
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, color);
  EXPECT_FLOAT_EQ(color[0], 0.0f);
  // A Color call with no arguments is accepted and does nothing, unlike Vertex.
  EXPECT_EQ(Run("gl.Color()"), "");
  // A non-numeric string after a number is refused.
  EXPECT_TRUE(EndsWith(Run("gl.Vertex(1, 'x')"), ArgText("Vertex")));
  // A nil before a number is refused too.
  EXPECT_TRUE(EndsWith(Run("gl.Vertex(nil, 1)"), ArgText("Vertex")));
  // A table first is the table form; inside Begin/End it must leave no GL error.
  EXPECT_EQ(Run("gl.Begin('POINTS') gl.Vertex({1, 2}, 3) gl.End()"), "");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The table form again: the string and the 1 after it are ignored, and green becomes 0.5 from
  // the table.
  EXPECT_EQ(Run("gl.Color({0.5, 0.5, 0.5}, 'ignored', 1)"), "");
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[1], 0.5f);
  // A table in a later position is refused as a wrong kind.
  EXPECT_TRUE(EndsWith(Run("gl.Color(1, {}, 1)"), ArgText("Color")));
  // A boolean as the fourth number is refused.
  EXPECT_TRUE(EndsWith(Run("gl.Color(1, 1, 1, false)"), ArgText("Color")));
  // A boolean as the first number is refused.
  EXPECT_TRUE(EndsWith(Run("gl.TexCoord(true, 1)"), ArgText("TexCoord")));

  EXPECT_EQ(Run("gl.DepthMask(false) gl.ColorMask(true, false, true, false)"), "");
  GLboolean depth_mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  EXPECT_EQ(depth_mask, GL_FALSE);
  GLboolean color_mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
  EXPECT_EQ(color_mask[1], GL_FALSE);
  EXPECT_EQ(color_mask[2], GL_TRUE);
  Eval("gl.Get('DEPTH_WRITEMASK')");
  // Get returns the depth mask as the number 0, not as a boolean.
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  // GetConst gives one name per value, four for the colour mask. Each 0 or 1 comes back as FALSE
  // or TRUE.
  EXPECT_EQ(Eval("gl.GetConst('COLOR_WRITEMASK')"), 4);
  EXPECT_STREQ(lua_tostring(L, 1), "TRUE");
  EXPECT_STREQ(lua_tostring(L, 2), "FALSE");
  // Restores both masks so that later clears and draws in this test still write colour and depth.
  EXPECT_EQ(Run("gl.DepthMask(true) gl.ColorMask(true, true, true, true)"), "");

  EXPECT_EQ(Run("gl.PixelStore('UNPACK_SWAP_BYTES', true) gl.PixelStore('UNPACK_ALIGNMENT', 2)"), "");
  // A boolean passed to PixelStore reaches GL as 1.
  EXPECT_EQ(get_int(GL_UNPACK_SWAP_BYTES), 1);
  EXPECT_EQ(get_int(GL_UNPACK_ALIGNMENT), 2);
  // Puts the unpack settings back to GL's defaults, because later calls in this test unpack
  // tables.
  EXPECT_EQ(Run("gl.PixelStore('UNPACK_SWAP_BYTES', false) gl.PixelStore('UNPACK_ALIGNMENT', 4)"), "");
  EXPECT_EQ(Run("gl.PixelTransfer('RED_SCALE', 2)"), "");
  float red_scale = 0;
  glGetFloatv(GL_RED_SCALE, &red_scale);
  EXPECT_EQ(red_scale, 2.0f);
  EXPECT_EQ(Run("gl.PixelTransfer('RED_SCALE', 1)"), "");

  // FOG_COLOR with two values is padded with zeros to four.
  EXPECT_EQ(Run("gl.Fog('FOG_MODE', 'LINEAR') gl.Fog('FOG_END', 5) gl.Fog('FOG_COLOR', {0, 1})"), "");
  EXPECT_EQ(get_int(GL_FOG_MODE), GL_LINEAR);
  float fog[4] = {};
  glGetFloatv(GL_FOG_END, fog);
  EXPECT_EQ(fog[0], 5.0f);
  glGetFloatv(GL_FOG_COLOR, fog);
  EXPECT_EQ(fog[1], 1.0f);
  // An unknown mode name at this position does not raise a Lua error. GL receives a value it
  // rejects and records INVALID_ENUM.
  EXPECT_EQ(Run("gl.Fog('FOG_MODE', 'NO_SUCH_MODE')"), "");  // reaches GL as -2
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

  EXPECT_EQ(Run("gl.Light('LIGHT1', 'DIFFUSE', {0.5, 0.25, 0, 1}) gl.Light('LIGHT1', 'SPOT_EXPONENT', 3)"), "");
  float light[4] = {};
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, light);
  EXPECT_EQ(light[1], 0.25f);
  // GetLight returns a table even when the parameter has a single value, so the spot exponent 3 is
  // element 1.
  Eval("gl.GetLight('LIGHT1', 'SPOT_EXPONENT')");
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 3);
  EXPECT_EQ(Run("gl.LightModel('LIGHT_MODEL_TWO_SIDE', 1)"), "");
  EXPECT_EQ(get_int(GL_LIGHT_MODEL_TWO_SIDE), 1);
  EXPECT_EQ(Run("gl.Material('FRONT', 'DIFFUSE', {0.1, 0.2, 0.3, 0.4})"), "");
  Eval("gl.GetMaterial('FRONT', 'DIFFUSE')");
  lua_rawgeti(L, -1, 4);
  // A tolerance is used because the material is stored as a float, and 0.4 does not round-trip
  // exactly to a double.
  EXPECT_NEAR(lua_tonumber(L, -1), 0.4, 1e-6);
  EXPECT_EQ(Run("gl.TexEnv('TEXTURE_ENV_MODE', 'REPLACE') gl.TexEnv('TEXTURE_ENV_COLOR', {1, 0, 0, 1})"), "");
  Eval("gl.GetTexEnv('TEXTURE_ENV_MODE')");
  EXPECT_STREQ(lua_tostring(L, -1), "REPLACE");
  Eval("gl.GetTexEnv('TEXTURE_ENV_COLOR')");
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  // FOG is a known name but not a texture environment parameter, and it is refused with the string
  // text.
  EXPECT_TRUE(EndsWith(Run("gl.GetTexEnv('FOG')"), StrText("GetTexEnv")));
  EXPECT_EQ(Run("gl.TexGen('S', 'TEXTURE_GEN_MODE', 'SPHERE_MAP') gl.TexGen('T', 'OBJECT_PLANE', {1, 2, 3})"), "");
  Eval("gl.GetTexGen('S', 'TEXTURE_GEN_MODE')");
  EXPECT_STREQ(lua_tostring(L, -1), "SPHERE_MAP");
  Eval("gl.GetTexGen('T', 'OBJECT_PLANE')");
  // OBJECT_PLANE was given three numbers. The third comes back as element 3.
  lua_rawgeti(L, -1, 3);
  EXPECT_EQ(lua_tonumber(L, -1), 3);
  // Clears errors so the INVALID_ENUM read below can only come from the numeric TexGen mode.
  ClearGlErrors();
  EXPECT_EQ(Run("gl.TexGen('S', 'TEXTURE_GEN_MODE', 9216)"), "");  // a number reaches GL as -2
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

  EXPECT_EQ(Run("gl.ClipPlane('CLIP_PLANE2', {1, 2})"), "");  // padded with zeros
  // The buffer is pre-filled with 9, so a 0 read back shows that GL stored the zero padding.
  double plane[4] = {9, 9, 9, 9};
  glGetClipPlane(GL_CLIP_PLANE2, plane);
  EXPECT_EQ(plane[1], 2.0);
  EXPECT_EQ(plane[3], 0.0);
  Eval("gl.GetClipPlane('CLIP_PLANE2')");
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 1);

  EXPECT_EQ(Run("gl.PixelMap('PIXEL_MAP_R_TO_R', {0, 0.5, 1})"), "");
  // The map size equals the length of the table passed in.
  EXPECT_EQ(get_int(GL_PIXEL_MAP_R_TO_R_SIZE), 3);
  Eval("gl.GetPixelMap('PIXEL_MAP_R_TO_R')");
  // GetPixelMap returns as many elements as the map holds.
  EXPECT_EQ(lua_objlen(L, -1), 3u);
  lua_rawgeti(L, -1, 2);
  EXPECT_EQ(lua_tonumber(L, -1), 0.5);

  // Three numbers set only the 1-D grid.
  EXPECT_EQ(Run("gl.MapGrid(7, 0, 1)"), "");
  EXPECT_EQ(get_int(GL_MAP1_GRID_SEGMENTS), 7);
  // Six numbers set the 2-D grid, with u and v segments (3, 5).
  EXPECT_EQ(Run("gl.MapGrid(3, 0, 1, 5, 0, 1)"), "");
  GLint segments[2] = {};
  glGetIntegerv(GL_MAP2_GRID_SEGMENTS, segments);
  EXPECT_EQ(segments[1], 5);
  // Eight numbers for a 4-component map give two control points, so ORDER reads 2. Element 6 is
  // the second point's green.
  EXPECT_EQ(Run("gl.Map('MAP1_COLOR_4', 0, 1, {1, 0, 0, 1, 0, 1, 0, 1})"), "");
  Eval("gl.GetMap('MAP1_COLOR_4', 'COEFF')");
  EXPECT_EQ(lua_objlen(L, -1), 8u);
  lua_rawgeti(L, -1, 6);
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  Eval("gl.GetMap('MAP1_COLOR_4', 'ORDER')");
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 2);

  // Polygon stipple: 2-D rows of bytes, or 32 numbers each one 32-bit row.
  EXPECT_EQ(Run("gl.PolygonStipple(" + std::string(kStipple32) + ")"), "");
  GLubyte stipple[128] = {};
  glGetPolygonStipple(stipple);
  // With 4 bytes per row, byte 126 is row 31 at byte 2. Every row is {255, 0, 255, 0}, so it reads
  // 255.
  EXPECT_EQ(stipple[0], 255);
  EXPECT_EQ(stipple[1], 0);
  EXPECT_EQ(stipple[126], 255);
  // A flat table of 32 numbers, each taken as one 32-bit row with its high byte first: 0x80000001
  // gives bytes 0x80, 0, 0, 0x01.
  EXPECT_EQ(Run("local t = {} for i = 1, 32 do t[i] = 0x80000001 end gl.PolygonStipple(t)"), "");
  glGetPolygonStipple(stipple);
  EXPECT_EQ(stipple[0], 0x80);
  EXPECT_EQ(stipple[3], 0x01);
  Eval("gl.GetPolygonStipple()");
  // The table holds bytes, so element 4 is the row's last byte, 0x01.
  lua_rawgeti(L, -1, 4);
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  // The nested form is read row after row as a byte stream, so one row of 32 bytes fills the first
  // 32 stipple bytes. Byte 31 is 32 and byte 32 is 0.
  EXPECT_EQ(Run("gl.PolygonStipple({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
                "21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}})"),
            "");  // one row of 32 bytes; the rest is zero
  glGetPolygonStipple(stipple);
  EXPECT_EQ(stipple[31], 32);
  EXPECT_EQ(stipple[32], 0);
  // A flat table of three numbers matches neither stipple form and is refused.
  EXPECT_TRUE(EndsWith(Run("gl.PolygonStipple({1, 2, 3})"), ArgText("PolygonStipple")));

  EXPECT_EQ(Run("gl.ListBase(5) gl.PointSize(3) gl.LineWidth(2) gl.PolygonOffset(1, 2) gl.PixelZoom(2, 3)"), "");
  EXPECT_EQ(get_int(GL_LIST_BASE), 5);
  float value = 0;
  glGetFloatv(GL_POINT_SIZE, &value);
  EXPECT_EQ(value, 3.0f);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &value);
  EXPECT_EQ(value, 2.0f);
  glGetFloatv(GL_ZOOM_Y, &value);
  EXPECT_EQ(value, 3.0f);
  EXPECT_EQ(Run("gl.ClearDepth(0.5) gl.ClearStencil(3) gl.DepthRange(0.25, 0.75) gl.Scissor(1, 2, 3, 4)"), "");
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(get_int(GL_STENCIL_CLEAR_VALUE), 3);
  // DEPTH_RANGE returns two values, and the far value 0.75 is at index 2.
  EXPECT_EQ(Eval("gl.Get('DEPTH_RANGE')"), 2);
  EXPECT_EQ(lua_tonumber(L, 2), 0.75);
  GLint scissor[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  EXPECT_EQ(scissor[3], 4);
  EXPECT_EQ(Run("gl.AlphaFunc('GEQUAL', 0.5) gl.DepthFunc('GREATER') gl.CullFace('FRONT') gl.FrontFace('CW') "
                "gl.ShadeModel('FLAT') gl.LogicOp('XOR') gl.Hint('FOG_HINT', 'FASTEST') "
                "gl.PolygonMode('FRONT_AND_BACK', 'LINE') gl.ColorMaterial('FRONT', 'EMISSION') "
                "gl.StencilOp('INCR', 'DECR', 'INVERT')"),
            "");
  EXPECT_EQ(get_int(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
  EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_GREATER);
  EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_FRONT);
  EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
  EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_FLAT);
  EXPECT_EQ(get_int(GL_LOGIC_OP_MODE), GL_XOR);
  EXPECT_EQ(get_int(GL_FOG_HINT), GL_FASTEST);
  EXPECT_EQ(get_int(GL_POLYGON_MODE), GL_LINE);
  EXPECT_EQ(get_int(GL_COLOR_MATERIAL_PARAMETER), GL_EMISSION);
  EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_INVERT);
  // POLYGON_MODE returns two values, for front and back. Both were set to LINE.
  EXPECT_EQ(Eval("gl.GetConst('POLYGON_MODE')"), 2);
  EXPECT_STREQ(lua_tostring(L, 1), "LINE");

  // Comma pieces are combined into one mask. The Enable/Disable of DITHER happens inside the
  // pushed state.
  EXPECT_EQ(Run("gl.PushAttrib('ENABLE_BIT,COLOR_BUFFER_BIT') gl.Enable('DITHER') gl.Disable('DITHER')"), "");
  EXPECT_EQ(get_int(GL_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(Run("gl.PopAttrib() gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT')"), "");
  EXPECT_EQ(get_int(GL_ATTRIB_STACK_DEPTH), 0);
  EXPECT_EQ(get_int(GL_CLIENT_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(Run("gl.PopClientAttrib() gl.PushMatrix()"), "");
  // A push on a modelview stack that already holds the one base entry makes the depth 2.
  EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), 2);
  EXPECT_EQ(Run("gl.PopMatrix() gl.EnableClientState('NORMAL_ARRAY')"), "");
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
  // 'NORMAL_ARRAY_EXT' is accepted and disables the same array as 'NORMAL_ARRAY'.
  EXPECT_EQ(Run("gl.DisableClientState('NORMAL_ARRAY_EXT')"), "");
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_EQ(Run("gl.Index(3) gl.ClearIndex(2) gl.IndexMask('11') gl.EdgeFlag(false)"), "");
  GLboolean edge = GL_TRUE;
  glGetBooleanv(GL_EDGE_FLAG, &edge);
  EXPECT_EQ(edge, GL_FALSE);
  // The table form of EdgeFlag takes its first element, true.
  EXPECT_EQ(Run("gl.EdgeFlag({true})"), "");
  glGetBooleanv(GL_EDGE_FLAG, &edge);
  EXPECT_EQ(edge, GL_TRUE);
  // Extra arguments are ignored. A position at the origin is inside the view, so the raster
  // position is valid.
  EXPECT_EQ(Run("gl.RasterPos(0, 0, 0, 1, 'ignored')"), "");
  EXPECT_EQ(get_int(GL_CURRENT_RASTER_POSITION_VALID), 1);
  EXPECT_EQ(Run("gl.DrawBuffer('FRONT') gl.ReadBuffer('FRONT')"), "");
  EXPECT_EQ(get_int(GL_DRAW_BUFFER), GL_FRONT);
  EXPECT_EQ(get_int(GL_READ_BUFFER), GL_FRONT);
  // Switches back to the back buffer so later tests draw and read where they expect.
  EXPECT_EQ(Run("gl.DrawBuffer('BACK') gl.ReadBuffer('BACK')"), "");

  Eval("gl.GetString('VERSION')");
  // The string must match GL's own text exactly, character for character.
  EXPECT_STREQ(lua_tostring(L, -1), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  Eval("gl.IsEnabled('CLIP_PLANE2')");
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Deletes the texture created earlier in this test. No GL error may remain from anything the
  // test did.
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LuaGlFixture, GetErrorNamesTheError) {
  Eval("gl.GetError()");
  EXPECT_STREQ(lua_tostring(L, -1), "NO_ERROR");
  // Any table name is accepted here. GL then rejects the value and records INVALID_ENUM.
  EXPECT_EQ(Run("gl.Enable('TRUE')"), "");  // 1 is no capability
  Eval("gl.GetError()");
  EXPECT_STREQ(lua_tostring(L, -1), "INVALID_ENUM");
  // Popping an empty matrix stack is not refused by the binding. GL records the underflow.
  EXPECT_EQ(Run("gl.PopMatrix()"), "");
  Eval("gl.GetError()");
  EXPECT_STREQ(lua_tostring(L, -1), "STACK_UNDERFLOW");
  // A pname GL rejects leaves the 1234 marker in the first value.
  Eval("gl.Get('TRUE')");
  EXPECT_EQ(lua_tonumber(L, -1), 1234);
  // Clears the error that the rejected Get left behind.
  ClearGlErrors();
  // A query the table cannot name comes back as ENUM_ERROR; 0 and 1 as FALSE and TRUE.
  ASSERT_EQ(Run("gl.LineStipple(200, 1)"), "");
  Eval("gl.GetConst('LINE_STIPPLE_REPEAT')");
  EXPECT_STREQ(lua_tostring(L, -1), "ENUM_ERROR");
  // A query value of 1 is named TRUE.
  Eval("gl.GetConst('DOUBLEBUFFER')");
  EXPECT_STREQ(lua_tostring(L, -1), "TRUE");
}

TEST_F(LuaGlFixture, ClearWithTheCommaRule) {
  // Reads colour and depth at (5, 5) as floats, so cleared values compare exactly or within a
  // small tolerance.
  auto read = [](GLfloat* rgba, GLfloat* depth) {
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
  };
  float rgba[4], depth = 0;
  // A known baseline: black, with depth 1.
  ASSERT_EQ(Run("gl.ClearColor(0, 0, 0, 1) gl.ClearDepth(1) gl.Clear('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')"), "");
  // Both pieces are known, so colour turns red and depth 0.5.
  ASSERT_EQ(Run("gl.ClearColor(1, 0, 0, 1) gl.ClearDepth(0.5) gl.Clear('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')"), "");
  read(rgba, &depth);
  EXPECT_EQ(rgba[0], 1.0f);
  EXPECT_NEAR(depth, 0.5f, 1e-3);
  // With a space after the comma the depth piece names nothing: only the colour is cleared.
  ASSERT_EQ(Run("gl.ClearColor(0, 1, 0, 1) gl.ClearDepth(0.25) gl.Clear('COLOR_BUFFER_BIT, DEPTH_BUFFER_BIT')"), "");
  read(rgba, &depth);
  EXPECT_EQ(rgba[1], 1.0f);
  // Depth is still 0.5 from before, so the piece after ", " was dropped.
  EXPECT_NEAR(depth, 0.5f, 1e-3);
  // An unknown piece is dropped while the known depth piece clears depth to 0.25, the value the
  // previous call set. Colour is not touched.
  ASSERT_EQ(Run("gl.ClearColor(0, 0, 1, 1) gl.Clear('DEPTH_BUFFER_BIT,NOT_A_BIT')"), "");
  read(rgba, &depth);
  EXPECT_EQ(rgba[1], 1.0f);  // colour untouched
  EXPECT_NEAR(depth, 0.25f, 1e-3);
  // When no piece is known at all, the call is refused.
  EXPECT_TRUE(EndsWith(Run("gl.Clear('NOT_A_BIT')"), StrText("Clear")));
}

// Drawing: immediate-mode quads with colour and texture, display lists, client arrays.
TEST_F(LuaGlFixture, DrawingReadsBackThePixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // The texture name is created in C and handed to the script as the number TEX.
  lua_pushnumber(L, texture);
  lua_setglobal(L, "TEX");
  ASSERT_EQ(Run(R"(
    gl.Viewport(0, 0, 64, 64)
    gl.MatrixMode('PROJECTION') gl.LoadIdentity() gl.Ortho(0, 64, 0, 64, -1, 1)
    gl.MatrixMode('MODELVIEW') gl.LoadIdentity()
    gl.ClearColor(0, 0, 0, 1) gl.Clear('COLOR_BUFFER_BIT')
    -- a red quad in the lower left corner
    gl.Color(1, 0, 0)
    gl.Begin('QUADS') gl.Vertex(0, 0) gl.Vertex(16, 0) gl.Vertex(16, 16) gl.Vertex(0, 16) gl.End()
    -- copy it into a texture, then draw it textured in the lower right corner
    gl.BindTexture('TEXTURE_2D', TEX)
    gl.CopyTexImage(0, 'RGBA', 0, 0, 0, 16, 16)
    gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER', 'NEAREST')
    gl.TexParameter('TEXTURE_2D', 'TEXTURE_MAG_FILTER', 'NEAREST')
    gl.Enable('TEXTURE_2D') gl.TexEnv('TEXTURE_ENV_MODE', 'REPLACE')
    gl.Color(1, 1, 1)
    gl.Begin('QUADS')
    gl.TexCoord(0, 0) gl.Vertex(48, 0) gl.TexCoord(1, 0) gl.Vertex(64, 0)
    gl.TexCoord(1, 1) gl.Vertex(64, 16) gl.TexCoord(0, 1) gl.Vertex(48, 16)
    gl.End()
    gl.Disable('TEXTURE_2D')
    -- a green quad through a display list, upper left
    local list = gl.GenLists(1)
    gl.NewList(list, 'COMPILE')
    gl.Color(0, 1, 0) gl.Rect(0, 48, 16, 64)
    gl.EndList()
    assert(gl.IsList(list))
    gl.CallList(list)
    gl.CallLists({list})
    -- blue quad from client arrays with DrawArrays, upper right; yellow with DrawElements in the middle
    gl.EnableClientState('VERTEX_ARRAY') gl.EnableClientState('COLOR_ARRAY')
    gl.VertexPointer({{48, 48}, {64, 48}, {64, 64}, {48, 64}})
    gl.ColorPointer({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3)
    gl.DrawArrays('QUADS', 0, 4)
    gl.VertexPointer({24, 24, 40, 24, 40, 40, 24, 40}, 2)
    gl.ColorPointer({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}})
    gl.DrawElements('TRIANGLES', {0, 1, 2, 0, 2, 3})
    gl.DisableClientState('VERTEX_ARRAY') gl.DisableClientState('COLOR_ARRAY')
    gl.Finish()
    PIXELS = gl.ReadPixels(0, 0, 64, 64, 'RGB', {})
  )"),
            "");
  // Reads one pixel as three floats, so whole colours compare exactly.
  auto pixel = [](int x, int y) {
    std::array<float, 3> p{};
    glReadPixels(x, y, 1, 1, GL_RGB, GL_FLOAT, p.data());
    return p;
  };
  using P = std::array<float, 3>;
  EXPECT_EQ(pixel(8, 8), (P{1, 0, 0}));
  // The texture was copied from the red quad, so the textured quad in the lower right is red too.
  EXPECT_EQ(pixel(56, 8), (P{1, 0, 0}));   // textured
  EXPECT_EQ(pixel(8, 56), (P{0, 1, 0}));   // display list
  EXPECT_EQ(pixel(56, 56), (P{0, 0, 1}));  // DrawArrays
  EXPECT_EQ(pixel(32, 32), (P{1, 1, 0}));  // DrawElements
  // The gap between the two lower quads stays at the clear colour.
  EXPECT_EQ(pixel(32, 8), (P{0, 0, 0}));
  // ReadPixels filled and returned the table: 64 x 64 x 3, row 56 column 56 blue.
  lua_getglobal(L, "PIXELS");
  ASSERT_EQ(lua_objlen(L, -1), 64u * 64 * 3);
  // The table is 1-based, row by row, with 3 values per pixel. Pixel (56, 56) starts after (56 ×
  // 64 + 56) × 3 = 10920 values, so its blue is element 10923.
  lua_rawgeti(L, -1, (56 * 64 + 56) * 3 + 3);
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- Pixel transfers under the script's pixel-store settings -------------------------------------------------
// GL itself is the reference: the same client bytes handed to GL directly, in a buffer far larger than any read,
// under the same settings, must give what the script's call gives; and what GL writes must be what the script
// gets back, ending where GL's writes end.

struct Layout {
  // Values for the four pixel-store settings, applied in one direction at a time.
  int row_length, skip_pixels, skip_rows, alignment;
};
// Ten layouts that mix default and custom row lengths, both skips, and alignments 1 to 8.
const Layout kLayouts[] = {
    {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 0, 8}, {7, 0, 0, 4},
    {0, 2, 0, 4}, {0, 0, 3, 4}, {9, 1, 2, 8}, {5, 3, 1, 2}, {11, 5, 0, 1},
};
// Prints a layout for SCOPED_TRACE, so a failure names the layout it happened under.
std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << "row length " << l.row_length << ", skip pixels " << l.skip_pixels << ", skip rows " << l.skip_rows
             << ", alignment " << l.alignment;
}

// The script sets a layout through gl.PixelStore, in one direction ("PACK" or "UNPACK").
std::string StoreCode(const std::string& direction, const Layout& l) {
  // Builds the four PixelStore calls as Lua source. The trailing newline lets the transfer call be
  // appended to the same chunk.
  return "gl.PixelStore('" + direction + "_ROW_LENGTH', " + std::to_string(l.row_length) + ") gl.PixelStore('" +
         direction + "_SKIP_PIXELS', " + std::to_string(l.skip_pixels) + ") gl.PixelStore('" + direction +
         "_SKIP_ROWS', " + std::to_string(l.skip_rows) + ") gl.PixelStore('" + direction + "_ALIGNMENT', " +
         std::to_string(l.alignment) + ")\n";
}
// GL's defaults: zero lengths and skips, alignment 4. Reference reads and uploads on the C side
// run under these, so the script's settings cannot leak into them.
void ResetStores() {
  for (GLenum p : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS, GL_UNPACK_ROW_LENGTH,
                   GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS})
    glPixelStorei(p, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
// Gives the C reference call exactly the settings the script gave its own call.
void SetStores(bool pack, const Layout& l) {
  glPixelStorei(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, l.row_length);
  glPixelStorei(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, l.skip_pixels);
  glPixelStorei(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, l.skip_rows);
  glPixelStorei(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, l.alignment);
}

// A w x h region of the window as RGBA bytes, read in GL's default layout.
std::vector<uint8_t> Region(int x, int y, int w, int h) {
  // Sized for tightly packed rows, which is why pack alignment is set to 1 for the read.
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  // Waits for pending drawing before the region is read.
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return rgba;
}

// The table at the top of the stack as numbers.
std::vector<double> TableOnTop(lua_State* L) {
  // Every element is read with lua_tonumber, so a non-number reads 0. The table stays on the
  // stack.
  std::vector<double> values(lua_objlen(L, -1));
  for (size_t i = 0; i < values.size(); ++i) {
    lua_rawgeti(L, -1, int(i + 1));
    values[i] = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  return values;
}

// What GL wrote into a reference buffer filled with `unwritten` beforehand, against the script's table (whose
// elements GL did not write read 0): equal where GL wrote, and the table ends with GL's last write (or at
// min_size).
template <typename T>
void ExpectSameWrites(const std::vector<double>& script, const std::vector<T>& reference, T unwritten,
                      size_t min_size = 0) {
  // Walks back from the end over the marker to find one past GL's last write.
  size_t end = reference.size();
  while (end > 0 && reference[end - 1] == unwritten) --end;
  ASSERT_GT(end, 0u) << "GL wrote nothing";
  // If GL wrote into the upper half, the reference buffer might have been too short to hold
  // everything GL meant to write, and the comparison would prove nothing.
  ASSERT_LT(end, reference.size() / 2) << "the reference buffer is too small";
  // The script's table must end exactly at GL's last write, or at min_size when that is larger.
  ASSERT_EQ(script.size(), std::max(end, min_size));
  for (size_t i = 0; i < end; ++i) {
    // Positions GL skipped hold the marker in the reference and 0 in the script's table. The
    // marker must be a value GL never writes, such as 7.0 for colour floats.
    double expected = reference[i] == unwritten ? 0 : double(reference[i]);
    ASSERT_EQ(script[i], expected) << "element " << i + 1;
  }
}

TEST_F(LuaGlFixture, PixelTransfersFollowTheScriptsPixelStore) {
  ASSERT_EQ(Run(R"(
    gl.MatrixMode('PROJECTION') gl.LoadIdentity() gl.Ortho(0, 64, 0, 64, -1, 1)
    gl.MatrixMode('MODELVIEW') gl.LoadIdentity()
    gl.Disable('CULL_FACE') gl.Disable('BLEND') gl.Disable('TEXTURE_2D')
    -- client memory the reads start in; shorter than some layouts reach, which then read zeros
    FLOATS = {} for i = 1, 60 do FLOATS[i] = ((i - 1) % 17) / 16 end
    -- 4 rows of 8 bytes: an 8 pixel wide bitmap, and 32 rows of 8 bytes for the stipple
    BITMAP = {} for r = 1, 4 do BITMAP[r] = {} for c = 1, 8 do BITMAP[r][c] = (r * 8 + c) * 37 % 256 end end
    STIPPLE = {} for r = 1, 32 do STIPPLE[r] = {} for c = 1, 8 do STIPPLE[r][c] = (r * 8 + c) * 53 % 251 end end
  )"),
            "");
  // Mirrors the script's FLOATS. The shift from (i - 1) to i is the move from 1-based to 0-based
  // indexing. The rest of the 4096 stays zero, as the script's short tables read zeros past their
  // end.
  std::vector<float> floats(4096, 0.0f);
  for (int i = 0; i < 60; ++i) floats[i] = float(i % 17) / 16;
  std::vector<uint8_t> bitmap(4096, 0), stipple(4096, 0);
  // Mirrors the BITMAP table: row r, column c lands at byte (r - 1) × 8 + c - 1.
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 8; ++c) bitmap[(r - 1) * 8 + c - 1] = uint8_t((r * 8 + c) * 37 % 256);
  // Mirrors the STIPPLE table with the same row-major placement.
  for (int r = 1; r <= 32; ++r)
    for (int c = 1; c <= 8; ++c) stipple[(r - 1) * 8 + c - 1] = uint8_t((r * 8 + c) * 53 % 251);

  GLuint texture = 0;
  glGenTextures(1, &texture);
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(::testing::Message() << layout);
    // Starts each layout from defaults on a cleared window, so nothing carries over from the
    // previous layout.
    ResetStores();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // DrawPixels: 3 x 2 RGBA floats. (Rows of an odd number of floats are padded at alignment 8, and Mesa's
    // drawing paths disagree among themselves there, so the pictures cannot be compared; the binding sizes its
    // buffer for the padded rows, the larger reading. The reads below and GetTexImage cover odd float rows.)
    ASSERT_EQ(Run(StoreCode("UNPACK", layout) + "gl.RasterPos(2, 2) gl.DrawPixels(3, 2, 'RGBA', FLOATS)"), "");
    // GL draws the same bytes under the same layout 10 pixels to the right, and the two regions
    // must match.
    SetStores(false, layout);
    glRasterPos2i(12, 2);
    glDrawPixels(3, 2, GL_RGBA, GL_FLOAT, floats.data());
    ResetStores();
    EXPECT_EQ(Region(2, 2, 3, 2), Region(12, 2, 3, 2)) << "DrawPixels";

    // Bitmap: the 32 bytes as an 8 x 4 bitmap.
    ASSERT_EQ(Run(StoreCode("UNPACK", layout) + "gl.Color(1, 1, 1) gl.RasterPos(2, 10) gl.Bitmap(0, 0, 0, 0, BITMAP)"),
              "");
    SetStores(false, layout);
    glRasterPos2i(12, 10);
    // The C side takes the 4 rows of 8 bytes as an 8 by 4 bitmap. The script's call must arrive at
    // the same sizes from its table.
    glBitmap(8, 4, 0, 0, 0, 0, bitmap.data());
    ResetStores();
    std::vector<uint8_t> bits = Region(2, 10, 8, 4);
    EXPECT_EQ(bits, Region(12, 10, 8, 4)) << "Bitmap";

    // PolygonStipple: the 256 bytes, of which GL takes 32 rows of 4 where the layout puts them. Not compared
    // with GL's own unpacking where rows start at a skipped pixel: Mesa's then writes past its buffer.
    ASSERT_EQ(Run(StoreCode("UNPACK", layout) + "gl.PolygonStipple(STIPPLE)"), "");
    ResetStores();
    std::vector<uint8_t> set_by_script(128), expected(128, 0);
    glGetPolygonStipple(set_by_script.data());
    // Bytes per source row: the row length, or 32 pixels when it is 0, rounded up to whole bytes.
    const int row_bytes = ((layout.row_length > 0 ? layout.row_length : 32) + 7) / 8;
    // Rounds the row up to the alignment. For {9, 1, 2, 8}: row_bytes is (9 + 7) / 8 = 2 and the
    // stride is 8, so stipple row r starts at byte (2 + r) × 8 and takes its bits from bit 1 on.
    const int stride = (row_bytes + layout.alignment - 1) / layout.alignment * layout.alignment;
    for (int r = 0; r < 32; ++r)
      for (int x = 0; x < 32; ++x) {
        int bit = layout.skip_pixels + x;
        // Bits are taken high bit first, so bit b of a row is 0x80 >> (b % 8) in byte b / 8.
        if (stipple[(layout.skip_rows + r) * stride + bit / 8] & (0x80 >> (bit % 8)))
          expected[r * 4 + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    EXPECT_EQ(set_by_script, expected) << "PolygonStipple";
    if (layout.skip_pixels == 0) {  // where GL's own unpacking is sound, it agrees
      std::vector<uint8_t> set_directly(128);
      SetStores(false, layout);
      glPolygonStipple(stipple.data());
      ResetStores();
      glGetPolygonStipple(set_directly.data());
      EXPECT_EQ(set_by_script, set_directly) << "PolygonStipple";
    }

    // ReadPixels of the drawn pixels, into an empty table.
    ASSERT_EQ(Eval("(function() " + StoreCode("PACK", layout) + " return gl.ReadPixels(2, 2, 3, 2, 'RGB', {}) end)()"),
              1);
    // Read while the script's pack settings are still set. Reset afterwards, so the C reference
    // gets them only through SetStores.
    std::vector<double> read = TableOnTop(L);
    ResetStores();
    std::vector<float> written(4096, 7.0f);
    SetStores(true, layout);
    glReadPixels(2, 2, 3, 2, GL_RGB, GL_FLOAT, written.data());
    ResetStores();
    ExpectSameWrites(read, written, 7.0f);

    // GetPolygonStipple: at least 1024 bytes, the stipple's rows where the layout puts them.
    ASSERT_EQ(Eval("(function() " + StoreCode("PACK", layout) + " return gl.GetPolygonStipple() end)()"), 1);
    std::vector<double> stipple_read = TableOnTop(L);
    ResetStores();
    // 0xFF cannot be a stipple byte, because every byte is a value modulo 251. GL's writes can
    // therefore be told from untouched bytes.
    std::vector<uint8_t> stipple_written(8192, 0xFF);  // no stipple byte is 255 (they are below 251)
    SetStores(true, layout);
    glGetPolygonStipple(stipple_written.data());
    ResetStores();
    // The script's table is at least 1024 elements even when GL writes fewer.
    ExpectSameWrites(stipple_read, stipple_written, uint8_t{0xFF}, 1024);

    // GetTexImage of a 3 x 2 RGB float texture.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Uploaded under default settings, which ResetStores set just before, so only the read is
    // under the layout.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F, 3, 2, 0, GL_RGB, GL_FLOAT, floats.data());
    ASSERT_EQ(Eval("(function() " + StoreCode("PACK", layout) + " return gl.GetTexImage('TEXTURE_2D', 0, 'RGB') end)()"),
              1);
    std::vector<double> texels = TableOnTop(L);
    ResetStores();
    std::vector<float> texels_written(4096, 7.0f);
    SetStores(true, layout);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels_written.data());
    ResetStores();
    ExpectSameWrites(texels, texels_written, 7.0f);

    // TexImage2D: its counter pattern fills the memory GL reads word by word. Uploading the word indices
    // directly shows which word each texel comes from; the script's texels must be the pattern at those words.
    std::vector<uint32_t> indices(1024);
    // Each word holds its own index. Once uploaded, a texel's 32 bits tell which word of client
    // memory it came from.
    for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
    SetStores(false, layout);
    // Uploaded under the layout, so the texels are the words that this layout makes GL read.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 5, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, indices.data());
    ResetStores();
    std::vector<uint32_t> from(15), pattern(15);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, from.data());
    ASSERT_EQ(Run(StoreCode("UNPACK", layout) + "gl.TexImage2D('TEXTURE_2D', 0, 'RGBA', 5, 3, 0, 'RGBA', 'UNSIGNED_BYTE')"),
              "");
    ResetStores();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
    // Both sides are unsigned. The check passes exactly when the script's texel equals a fixed
    // base plus 256 times the word index from the reference, so the pattern must advance by 256
    // per word.
    for (size_t i = 0; i < 15; ++i)
      EXPECT_EQ(pattern[i] - 256u * from[i], pattern[0] - 256u * from[0]) << "TexImage2D texel " << i;
  }
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LuaGlFixture, PixelTablesArePaddedAndAbsurdLayoutsRefused) {
  ASSERT_EQ(Run(R"(
    gl.MatrixMode('PROJECTION') gl.LoadIdentity() gl.Ortho(0, 64, 0, 64, -1, 1)
    gl.MatrixMode('MODELVIEW') gl.LoadIdentity()
    gl.ClearColor(0, 0, 0, 1) gl.Clear('COLOR_BUFFER_BIT')
    -- rows of an odd number of floats, padded at alignment 8: the padded table is read in bounds
    gl.RasterPos(50, 50)
    gl.PixelStore('UNPACK_ALIGNMENT', 8)
    gl.DrawPixels(3, 3, 'RGB', {})
    gl.PixelStore('UNPACK_ALIGNMENT', 4)
    -- short pixel tables are padded with zeros
    gl.RasterPos(30, 30)
    gl.DrawPixels(2, 2, 'RGBA', {1, 1, 1, 1})
    local s = gl.ReadPixels(30, 30, 2, 2, 'RGB', {})
    assert(#s == 12 and s[1] == 1 and s[4] == 0 and s[12] == 0)
    -- elements GL does not write keep the table's values
    gl.PixelStore('PACK_SKIP_PIXELS', 1)
    local b = gl.ReadPixels(30, 30, 1, 1, 'LUMINANCE', {7, 7, 7})
    assert(#b == 3 and b[1] == 7 and b[2] == 1 and b[3] == 7, table.concat(b, ','))
    gl.PixelStore('PACK_SKIP_PIXELS', 0)
  )"),
            "");
  // An unknown format name leaves the pixel size unknown, and the call is refused with the string
  // text.
  EXPECT_TRUE(EndsWith(Run("gl.DrawPixels(1, 1, 'TRUE', {0})"), StrText("DrawPixels")));  // unknown size
  // A 100000 by 100000 read is refused before any table is built.
  EXPECT_TRUE(EndsWith(Run("gl.ReadPixels(0, 0, 100000, 100000, 'RGBA', {})"), ArgText("ReadPixels")));
  // Settings that would make a small transfer reach gigabytes are refused, not allocated for.
  const std::pair<const char*, const char*> kAbsurd[] = {
      {"gl.PixelStore('UNPACK_ROW_LENGTH', 1e9) gl.PixelStore('UNPACK_SKIP_ROWS', 1e9)", "DrawPixels(1, 1, 'RGB', {})"},
      {"gl.PixelStore('PACK_SKIP_ROWS', 2e9) gl.PixelStore('PACK_ROW_LENGTH', 2e9)", "ReadPixels(0, 0, 1, 1, 'RGB', {})"},
      {"gl.PixelStore('UNPACK_SKIP_ROWS', 2e9) gl.PixelStore('UNPACK_ROW_LENGTH', 2e9)", "Bitmap(0, 0, 0, 0, {{1}})"},
      {"gl.PixelStore('UNPACK_SKIP_ROWS', 2e9)", "PolygonStipple(STIPPLE)"},
      {"gl.PixelStore('PACK_SKIP_PIXELS', 2e9)", "GetPolygonStipple()"},
      {"gl.PixelStore('PACK_SKIP_PIXELS', 2e9)", "GetTexImage('TEXTURE_2D', 0, 'RGB')"},
      {"gl.PixelStore('UNPACK_SKIP_PIXELS', 2e9)", "TexImage2D('TEXTURE_2D', 0, 'RGBA', 2, 2, 0, 'RGBA', 'UNSIGNED_BYTE')"},
  };
  // Gives the PolygonStipple entry in kAbsurd a valid 32-row table, so only the layout can be the
  // reason for refusal.
  ASSERT_EQ(Run(std::string("STIPPLE = ") + kStipple32), "");
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // A bound 2 by 2 level 0 gives GetTexImage a real image to size from.
  glBindTexture(GL_TEXTURE_2D, texture);
  const float texels[12] = {};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_FLOAT, texels);
  for (auto [store, call] : kAbsurd) {
    std::string name = call;
    // The function's name is the call text up to '('. TexImage2D is then renamed because it
    // reports as "TexImage".
    name = name.substr(0, name.find('('));
    if (name == "TexImage2D") name = "TexImage";
    EXPECT_TRUE(EndsWith(Run(std::string(store) + " gl." + call), ArgText(name))) << call;
    // The script's PixelStore values stay in GL state and would change the next entry's transfer,
    // so they are reset each time.
    ResetStores();
  }
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LuaGlFixture, CopiesEvaluatorsListsAndArrayState) {
  auto pixel = [](int x, int y) {
    std::array<float, 3> p{};
    glReadPixels(x, y, 1, 1, GL_RGB, GL_FLOAT, p.data());
    return p;
  };
  using P = std::array<float, 3>;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  lua_pushnumber(L, texture);
  lua_setglobal(L, "TEX");
  ASSERT_EQ(Run(R"(
    gl.MatrixMode('PROJECTION') gl.LoadIdentity() gl.Ortho(0, 64, 0, 64, -1, 1)
    gl.MatrixMode('MODELVIEW') gl.LoadIdentity()
    gl.ClearColor(0, 0, 0, 1) gl.Clear('COLOR_BUFFER_BIT')
    gl.Color(0, 0, 1) gl.Rect(0, 0, 8, 8)
    -- CopyPixels: the blue square again at (32, 0)
    gl.RasterPos(32, 0) gl.CopyPixels(0, 0, 8, 8, 'COLOR')
    -- CopyTexSubImage into a 2-D texture from the blue square
    gl.BindTexture('TEXTURE_2D', TEX)
    gl.CopyTexImage(0, 'RGB', 0, 16, 16, 4, 4)   -- black
    gl.CopyTexSubImage(0, 0, 0, 1, 2, 1, 2)       -- 2 x 2 blue at offset (1, 1)
    -- a 2-D evaluator drawing a red quad over (16..32, 32..48)
    gl.Map('MAP2_VERTEX_3', 0, 1, 0, 1, {{16, 32, 0, 32, 32, 0}, {16, 48, 0, 32, 48, 0}})
    gl.Enable('MAP2_VERTEX_3')
    gl.MapGrid(4, 0, 1, 4, 0, 1)
    gl.Color(1, 0, 0)
    gl.EvalMesh('FILL', 0, 4, 0, 4)
    gl.Disable('MAP2_VERTEX_3')
    gl.ClearAccum(0.25, 0, 0, 1)
    local list = gl.GenLists(2)
    gl.NewList(list, 'COMPILE') gl.EndList()
    gl.DeleteLists(list, 2)
    assert(not gl.IsList(list))
    gl.Finish()
  )"),
            "");
  // CopyPixels put the blue square at x 32 to 40.
  EXPECT_EQ(pixel(36, 4), (P{0, 0, 1}));
  // The evaluator filled 16 to 32 by 32 to 48 in red.
  EXPECT_EQ(pixel(24, 40), (P{1, 0, 0}));
  // Above the evaluator's span, the window keeps the clear colour.
  EXPECT_EQ(pixel(24, 52), (P{0, 0, 0}));
  float texels[4 * 4 * 3] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels);
  // Each texel is 3 floats, and (y × 4 + x) × 3 + 2 is its blue. For (1, 1) that is element 17.
  EXPECT_EQ(texels[(1 * 4 + 1) * 3 + 2], 1.0f);  // blue copied to (1, 1) and (2, 2)
  EXPECT_EQ(texels[(2 * 4 + 2) * 3 + 2], 1.0f);
  EXPECT_EQ(texels[(0 * 4 + 0) * 3 + 2], 0.0f);  // the black of (16, 16)
  EXPECT_EQ(texels[(3 * 4 + 3) * 3 + 2], 0.0f);
  float accum[4] = {};
  glGetFloatv(GL_ACCUM_CLEAR_VALUE, accum);
  EXPECT_EQ(accum[0], 0.25f);
  // The pointer functions hand GL doubles with the size of the table's rows.
  ASSERT_EQ(Run("gl.TexCoordPointer({{0, 0, 1}, {1, 1, 1}}) gl.NormalPointer({0, 0, 1, 0, 1, 0}) "
                "gl.IndexPointer({1, 2, 3}) gl.ColorPointer({1, 0, 0, 1}, 4)"),
            "");
  GLint value = 0;
  glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &value);
  // Rows of three numbers give an array size of 3.
  EXPECT_EQ(value, 3);
  glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &value);
  // The binding stores table arrays as doubles, whatever the input form.
  EXPECT_EQ(value, GL_DOUBLE);
  glGetIntegerv(GL_COLOR_ARRAY_SIZE, &value);
  EXPECT_EQ(value, 4);
  void* pointer = nullptr;
  glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
  ASSERT_NE(pointer, nullptr);
  // The flat normal table {0, 0, 1, 0, 1, 0} is stored as given, so double 4 is 1.
  EXPECT_EQ(static_cast<const double*>(pointer)[4], 1.0);
  glGetPointerv(GL_INDEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(static_cast<const double*>(pointer)[2], 3.0);
  Eval("gl.GetPointer('TEXTURE_COORD_ARRAY_POINTER', 6)");
  lua_rawgeti(L, -1, 4);
  // Asking for six values gives the rows {0, 0, 1}, {1, 1, 1} flattened, and element 4 is 1.
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LuaGlFixture, ClientArraysAreCheckedAtDrawTime) {
  // The array holds two 2-D vertices, indices 0 and 1.
  ASSERT_EQ(Run("gl.EnableClientState('VERTEX_ARRAY') gl.VertexPointer({0, 0, 1, 1}, 2)"), "");
  EXPECT_EQ(Run("gl.DrawArrays('POINTS', 0, 2)"), "");
  // Three elements from index 0 run past the two that exist.
  EXPECT_TRUE(EndsWith(Run("gl.DrawArrays('POINTS', 0, 3)"), ArgText("DrawArrays")));
  // Starting at 1 with two elements also needs index 2.
  EXPECT_TRUE(EndsWith(Run("gl.DrawArrays('POINTS', 1, 2)"), ArgText("DrawArrays")));
  // Index 2 is past the array and refused. Indices 1 and 0 below are within it.
  EXPECT_TRUE(EndsWith(Run("gl.DrawElements('POINTS', {0, 2})"), ArgText("DrawElements")));
  EXPECT_EQ(Run("gl.DrawElements('POINTS', {1, 0})"), "");
  EXPECT_EQ(Run("gl.Begin('POINTS') gl.ArrayElement(1) gl.End()"), "");
  // The refused call leaves Begin open, so the next line must close it before anything else is
  // drawn.
  EXPECT_TRUE(EndsWith(Run("gl.Begin('POINTS') gl.ArrayElement(2)"), ArgText("ArrayElement")));
  EXPECT_EQ(Run("gl.End()"), "");
  // A negative index is refused.
  EXPECT_TRUE(EndsWith(Run("gl.ArrayElement(-1)"), ArgText("ArrayElement")));
  // A colour array of one element limits the draw too.
  ASSERT_EQ(Run("gl.EnableClientState('COLOR_ARRAY') gl.ColorPointer({1, 0, 0}, 3)"), "");
  // Enabled arrays are checked together, so the single colour limits the draw to one element even
  // though there are two vertices.
  EXPECT_TRUE(EndsWith(Run("gl.DrawArrays('POINTS', 0, 2)"), ArgText("DrawArrays")));
  EXPECT_EQ(Run("gl.DisableClientState('COLOR_ARRAY')"), "");
  // A pointer restored by PopClientAttrib into a released buffer is not followed.
  ASSERT_EQ(Run("gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT') gl.VertexPointer({0, 0, 1, 1, 2, 2}, 2) "
                "gl.PopClientAttrib()"),
            "");
  // The restored pointer points into a table the binding has released, and the draw is refused
  // even for one element.
  EXPECT_TRUE(EndsWith(Run("gl.DrawArrays('POINTS', 0, 1)"), ArgText("DrawArrays")));
  EXPECT_EQ(Run("return gl.GetPointer('VERTEX_ARRAY_POINTER', 2)"), "");
  // No results at all, not an empty table.
  EXPECT_EQ(Eval("gl.GetPointer('VERTEX_ARRAY_POINTER', 2)"), 0);  // not ours any more: nothing
  // The first array stays readable until the second call.
  ASSERT_EQ(Run("gl.VertexPointer({5, 6, 7, 8}, 2)"), "");
  Eval("gl.GetPointer('VERTEX_ARRAY_POINTER', 100)");  // clamped to the array
  // A request past the array's end is clamped to its 4 numbers.
  EXPECT_EQ(lua_objlen(L, -1), 4u);
  ASSERT_EQ(Run("gl.VertexPointer({9, 10}, 2)"), "");
  Eval("gl.GetPointer('VERTEX_ARRAY_POINTER', 4)");
  // After the next VertexPointer call, the pointer sees the new 2-number array, and the request
  // for 4 is clamped to 2.
  EXPECT_EQ(lua_objlen(L, -1), 2u);
  ASSERT_EQ(Run("gl.EdgeFlagPointer({true, false, true})"), "");
  Eval("gl.GetPointer('EDGE_FLAG_ARRAY_POINTER', 3)");
  lua_rawgeti(L, -1, 2);
  // Edge flags come back as numbers: false as 0, true as 1.
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  lua_rawgeti(L, -2, 3);
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  // An array kind scripts cannot set, when enabled, stops every draw.
  glEnableClientState(GL_FOG_COORD_ARRAY);
  EXPECT_TRUE(EndsWith(Run("gl.DrawArrays('POINTS', 0, 1)"), ArgText("DrawArrays")));
  glDisableClientState(GL_FOG_COORD_ARRAY);
  // With the vertex array disabled nothing is read from client memory, so even 100 elements are
  // allowed.
  EXPECT_EQ(Run("gl.DisableClientState('VERTEX_ARRAY') gl.DrawArrays('POINTS', 0, 100)"), "");
}

TEST_F(LuaGlFixture, SelectionAndFeedbackReturnWhatGlWrote) {
  ASSERT_EQ(Run(R"(
    gl.MatrixMode('PROJECTION') gl.LoadIdentity() gl.Ortho(0, 64, 0, 64, -1, 1)
    gl.MatrixMode('MODELVIEW') gl.LoadIdentity()
    local initial = gl.SelectBuffer(64)
    assert(#initial == 64 and initial[1] == 0)
    gl.RenderMode('SELECT')
    assert(#gl.SelectBuffer(8) == 8)  -- refused by GL while selecting; the first buffer stays
    gl.InitNames() gl.PushName(7)
    gl.Rect(0, 0, 10, 10)
    gl.LoadName(9)
    gl.Rect(100, 100, 110, 110)  -- outside: no hit
    hits, records = gl.RenderMode('RENDER')
    gl.GetError()
    gl.FeedbackBuffer(32, '2D')
    gl.RenderMode('FEEDBACK')
    gl.PassThrough(5)
    count, values = gl.RenderMode('RENDER')
  )"),
            "");
  lua_getglobal(L, "hits");
  // Only the first rectangle is inside the view, so there is one hit.
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  lua_getglobal(L, "records");
  ASSERT_TRUE(lua_istable(L, -1));
  // One hit record: the name count, two depths, then the name 7 pushed before the first rectangle.
  EXPECT_EQ(lua_objlen(L, -1), 4u);  // names, zmin, zmax, name
  lua_rawgeti(L, -1, 4);
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  lua_getglobal(L, "count");
  // The feedback holds the pass-through token and its value, two numbers.
  EXPECT_EQ(lua_tonumber(L, -1), 2);
  lua_getglobal(L, "values");
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), GL_PASS_THROUGH_TOKEN);
  lua_rawgeti(L, -2, 2);
  EXPECT_EQ(lua_tonumber(L, -1), 5);
  // Leaving render mode while already in render mode returns no results at all.
  EXPECT_EQ(Eval("gl.RenderMode('RENDER')"), 0);  // leaving render mode returns nothing
}

TEST_F(LuaGlFixture, TexturesNamesAndResidency) {
  ASSERT_EQ(Run(R"(
    names = gl.GenTextures(3)
    gl.BindTexture('TEXTURE_2D', names[1])
    assert(gl.IsTexture(names[1]))
    gl.PrioritizeTextures({names[1]}, {0.25, 1})
    assert(gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_PRIORITY') == 0.25)
    local r = gl.AreTexturesResident({names[1]})
    assert(#r == 1 and (r[1] == 1 or r[1] == 0))
    gl.DeleteTextures(names)
    assert(not gl.IsTexture(names[1]))
  )"),
            "");
  // A negative count reaches GL, which returns no names and records INVALID_VALUE.
  Eval("#gl.GenTextures(-5)");  // GL refuses a negative count
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
  // 1e12 is far above the GenTextures limit and is refused before allocation.
  EXPECT_TRUE(EndsWith(Run("gl.GenTextures(1e12)"), ArgText("GenTextures")));  // more than we allocate for
}

// A shader program with uniforms renders into a framebuffer object whose texture storage comes from
// TexImage2D; the pixels read back are the uniform's colour.
TEST_F(LuaGlFixture, ShaderIntoFramebuffer) {
  // The shader, program and framebuffer names are made in C and handed to the script as numbers.
  // Only their use is tested here, not their creation.
  GLuint names[4];
  names[0] = glCreateShader(GL_VERTEX_SHADER);
  names[1] = glCreateShader(GL_FRAGMENT_SHADER);
  names[2] = glCreateProgram();
  glGenFramebuffers(1, &names[3]);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  lua_pushnumber(L, names[0]);
  lua_setglobal(L, "VS");
  lua_pushnumber(L, names[1]);
  lua_setglobal(L, "FS");
  lua_pushnumber(L, names[2]);
  lua_setglobal(L, "PROG");
  lua_pushnumber(L, names[3]);
  lua_setglobal(L, "FBO");
  lua_pushnumber(L, texture);
  lua_setglobal(L, "TEX");
  ASSERT_EQ(Run(R"(
    gl.ShaderSource(VS, 'attribute vec2 pos; void main() { gl_Position = vec4(pos, 0.0, 1.0); }')
    gl.CompileShader(VS)
    assert(gl.GetShader(VS, 'COMPILE_STATUS') == 'TRUE', gl.GetShaderInfoLog(VS))
    assert(gl.GetShader(VS, 'SHADER_TYPE') == 'VERTEX_SHADER')
    gl.ShaderSource(FS, 'uniform vec4 tint; uniform int halve; void main() { gl_FragColor = halve == 2 ? tint * 0.5 : tint; }')
    gl.CompileShader(FS)
    assert(gl.GetShader(FS, 'COMPILE_STATUS') == 'TRUE', gl.GetShaderInfoLog(FS))
    gl.AttachShader(PROG, VS) gl.AttachShader(PROG, FS)
    gl.LinkProgram(PROG)
    assert(gl.GetProgram(PROG, 'LINK_STATUS') == 'TRUE', gl.GetProgramInfoLog(PROG))
    gl.UseProgram(PROG)
    local tint = gl.GetUniformLocation(PROG, 'tint')
    local halve = gl.GetUniformLocation(PROG, 'halve')
    assert(tint >= 0 and halve >= 0 and gl.GetUniformLocation(PROG, 'missing') == -1)
    pos = gl.GetAttribLocation(PROG, 'pos')
    assert(pos >= 0)
    gl.UniformF(tint, 0, 1, 0.5, 1, 99, 99)  -- first four values
    gl.UniformI(halve, 2)
    gl.BindTexture('TEXTURE_2D', TEX)
    gl.TexImage2D('TEXTURE_2D', 0, 'RGBA', 8, 8, 0, 'RGBA', 'UNSIGNED_BYTE')
    gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER', 'NEAREST')
    gl.BindFramebuffer('FRAMEBUFFER', FBO)
    assert(gl.CheckFramebufferStatus('FRAMEBUFFER') ~= 'FRAMEBUFFER_COMPLETE')
    gl.FramebufferTexture2D('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'TEXTURE_2D', TEX, 0)
    assert(gl.CheckFramebufferStatus('FRAMEBUFFER') == 'FRAMEBUFFER_COMPLETE')
    gl.Viewport(0, 0, 8, 8)
    gl.ClearColor(0, 0, 0, 0) gl.Clear('COLOR_BUFFER_BIT')
    gl.Begin('QUADS')
    for _, v in ipairs({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) do
      gl.VertexAttribF(pos, v[1], v[2])
    end
    gl.End()
    gl.Finish()
    gl.UseProgram(0)
    gl.BindFramebuffer('FRAMEBUFFER', 0)
  )"),
            "");
  std::vector<GLubyte> pixels(8 * 8 * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Texel 27 is row 3, column 3 of the 8 by 8 target. The tint (0, 1, 0.5, 1) is halved because
  // halve is 2, giving (0, 0.5, 0.25, 0.5), or bytes near 0, 128, 64, 128.
  EXPECT_EQ(pixels[4 * 27 + 0], 0);
  EXPECT_NEAR(pixels[4 * 27 + 1], 128, 1);
  EXPECT_NEAR(pixels[4 * 27 + 2], 64, 1);
  EXPECT_NEAR(pixels[4 * 27 + 3], 128, 1);
  // Renderbuffers: a colour renderbuffer makes a complete framebuffer as well.
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  lua_pushnumber(L, renderbuffer);
  lua_setglobal(L, "RB");
  ASSERT_EQ(Run(R"(
    gl.BindRenderbuffer('RENDERBUFFER', RB)
    gl.RenderbufferStorage('RENDERBUFFER', 'RGBA8', 4, 4)
    gl.BindFramebuffer('FRAMEBUFFER', FBO)
    gl.FramebufferTexture2D('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'TEXTURE_2D', 0, 0)
    gl.FramebufferRenderbuffer('FRAMEBUFFER', 'COLOR_ATTACHMENT0', 'RENDERBUFFER', RB)
    assert(gl.CheckFramebufferStatus('FRAMEBUFFER') == 'FRAMEBUFFER_COMPLETE')
    gl.BindFramebuffer('FRAMEBUFFER', 0)
  )"),
            "");
  GLint width = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  // The renderbuffer storage call sized it to 4 by 4.
  EXPECT_EQ(width, 4);
  // The log of a failed compile comes back whole.
  ASSERT_EQ(Run("gl.ShaderSource(FS, 'void main() { oops }') gl.CompileShader(FS) "
                "LOG = gl.GetShaderInfoLog(FS) STATUS = gl.GetShader(FS, 'COMPILE_STATUS')"),
            "");
  lua_getglobal(L, "LOG");
  GLint length = 0;
  glGetShaderiv(names[1], GL_INFO_LOG_LENGTH, &length);
  // GL's log length counts the terminating NUL and the Lua string does not, so they differ by one.
  EXPECT_EQ(lua_objlen(L, -1), static_cast<size_t>(length - 1));
  lua_getglobal(L, "STATUS");
  EXPECT_STREQ(lua_tostring(L, -1), "FALSE");
  // Deletes every object this test created, in order. No GL error may remain.
  glDeleteRenderbuffers(1, &renderbuffer);
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &names[3]);
  glDeleteProgram(names[2]);
  glDeleteShader(names[1]);
  glDeleteShader(names[0]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Runs in a fresh process so that the pattern counter starts at zero.
void TexImagePatternChild() {
  std::vector<std::string> lines;
  // Collects the log lines, so the child can count the two messages its uploads must log.
  LogToFunction([&lines](const std::string& line) { lines.push_back(line); }, false);
  // The fixture is built by hand because the child runs outside the test that requested it. SetUp
  // and TearDown are therefore called explicitly.
  struct Child : LuaGlFixture {
    void TestBody() override {}
  } fixture;
  fixture.SetUp();
  // Exit code 2 marks a fixture failure, distinct from 3 for a script error and 1 for a pattern
  // mismatch.
  if (::testing::Test::HasFatalFailure()) std::exit(2);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  uint32_t words[2][2] = {};
  // The same 2 by 1 upload runs twice, so the second pair of words shows how far the pattern has
  // moved between calls.
  for (auto& w : words) {
    if (fixture.Run("gl.TexImage2D('TEXTURE_2D', 0, 'RGBA', 2, 1, 0, 'RGBA', 'UNSIGNED_BYTE')") != "")
      std::exit(3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, w);
  }
  glDeleteTextures(1, &texture);
  fixture.TearDown();
  int logged = 0;
  for (const std::string& line : lines) logged += line.find("teximage 2/1") != std::string::npos;
  // The result is right only when all four words equal their fixed values and exactly two log
  // lines name the 2 by 1 upload.
  bool ok = words[0][0] == 0x80000080u && words[0][1] == 0x80000180u && words[1][0] == 0x800000B2u &&
            words[1][1] == 0x800001B2u && logged == 2;
  // Printed whatever the outcome, so the parent can match the words. A failing run shows what was
  // read instead.
  std::fprintf(stderr, "words %08x %08x %08x %08x logged %d\n", words[0][0], words[0][1], words[1][0], words[1][1],
               logged);
  std::exit(ok ? 0 : 1);
}

TEST(LuaGlTexImage, UploadsTheCounterPatternAndLogs) {
  // Passes only when the child exits with 0 and its standard error contains this exact line, so
  // both the exit code and the words are checked.
  EXPECT_EXIT(TexImagePatternChild(), ::testing::ExitedWithCode(0),
              "words 80000080 80000180 800000b2 800001b2 logged 2");
}

}  // namespace
