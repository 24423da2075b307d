// LuaGL_common: the enum table and its two maps, the argument readers and checks shared by every gl
// function, and the 136 functions that wrap OpenGL 1.1 for scripts.
//
// Memory safety. GL reads and writes client memory through pointers the scripts cannot see, so:
// - Pixel transfers (DrawPixels, ReadPixels, Bitmap, PolygonStipple, GetPolygonStipple, GetTexImage and
//   TexImage2D) run under the script's pixel-store settings: the buffers are sized for the exact bytes GL
//   touches under the current pack or unpack row length, skips, image height and alignment (PixelSpanBytes,
//   BitmapSpanBytes), so the standard ways of reading part of a picture work and GL stays inside them.
// - Short tables are padded with zeros: ClipPlane (4), DrawPixels, Bitmap and PolygonStipple (to what GL
//   reads; a flat stipple table of 32 numbers gives one 32-bit row each), ReadPixels (its buffer is as large
//   as the write), Rect, Index and EdgeFlag tables, Fog/Light/Material/TexEnv/TexParameter/TexGen tables (to
//   the largest vector GL reads).
// - Refused (argument error): LoadMatrix/MultMatrix/Normal tables that are too short, DrawPixels and
//   ReadPixels with a format whose component count is unknown here, sizes absurdly large (over 2^26 elements)
//   where this file allocates for them (pixel-store settings included), and any draw (DrawArrays,
//   DrawElements, ArrayElement) that would read an enabled client array beyond the buffer this binding owns,
//   or an array that is not ours (stale after PopClientAttrib, null, in a buffer object, or a kind the scripts
//   cannot set). Negative sizes go to GL, which refuses them with INVALID_VALUE before touching memory.
// - Queries write into scratch space at least as large as GL may write for any pname (GetPointer is
//   clamped to the buffer that actually holds the pointer, and reads select/feedback words in their types).
// - SelectBuffer and FeedbackBuffer buffers are owned here and never released while GL is in the mode that
//   writes them. RenderMode, on leaving SELECT or FEEDBACK mode, returns GL's count and a table of the words
//   written; ReadPixels stores the pixels into the script's table and returns it.
#include "LuaGL_common.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include <Vell/Base.h>

#include "LuaGL_args.h"
#include "debug.h"

using namespace luagl;

// ---------------------------------------------------------------------------------------------------------
// Constants

namespace {

constexpr GlEnumRow kEnumTable[] = {
    {"TRUE", 0x0001},
    {"FALSE", 0x0000},
    {"VERSION_1_1", 0x0001},
    {"ACCUM", 0x0100},
    {"LOAD", 0x0101},
    {"RETURN", 0x0102},
    {"MULT", 0x0103},
    {"ADD", 0x0104},
    {"NEVER", 0x0200},
    {"LESS", 0x0201},
    {"EQUAL", 0x0202},
    {"LEQUAL", 0x0203},
    {"GREATER", 0x0204},
    {"NOTEQUAL", 0x0205},
    {"GEQUAL", 0x0206},
    {"ALWAYS", 0x0207},
    {"POINTS", 0x0000},
    {"LINES", 0x0001},
    {"LINE_LOOP", 0x0002},
    {"LINE_STRIP", 0x0003},
    {"TRIANGLES", 0x0004},
    {"TRIANGLE_STRIP", 0x0005},
    {"TRIANGLE_FAN", 0x0006},
    {"QUADS", 0x0007},
    {"QUAD_STRIP", 0x0008},
    {"POLYGON", 0x0009},
    {"ZERO", 0x0000},
    {"ONE", 0x0001},
    {"SRC_COLOR", 0x0300},
    {"ONE_MINUS_SRC_COLOR", 0x0301},
    {"SRC_ALPHA", 0x0302},
    {"ONE_MINUS_SRC_ALPHA", 0x0303},
    {"DST_ALPHA", 0x0304},
    {"ONE_MINUS_DST_ALPHA", 0x0305},
    {"DST_COLOR", 0x0306},
    {"ONE_MINUS_DST_COLOR", 0x0307},
    {"SRC_ALPHA_SATURATE", 0x0308},
    {"CLIP_PLANE0", 0x3000},
    {"CLIP_PLANE1", 0x3001},
    {"CLIP_PLANE2", 0x3002},
    {"CLIP_PLANE3", 0x3003},
    {"CLIP_PLANE4", 0x3004},
    {"CLIP_PLANE5", 0x3005},
    {"BYTE", 0x1400},
    {"UNSIGNED_BYTE", 0x1401},
    {"SHORT", 0x1402},
    {"UNSIGNED_SHORT", 0x1403},
    {"INT", 0x1404},
    {"UNSIGNED_INT", 0x1405},
    {"FLOAT", 0x1406},
    {"2_BYTES", 0x1407},
    {"3_BYTES", 0x1408},
    {"4_BYTES", 0x1409},
    {"DOUBLE", 0x140A},
    {"NONE", 0x0000},
    {"FRONT_LEFT", 0x0400},
    {"FRONT_RIGHT", 0x0401},
    {"BACK_LEFT", 0x0402},
    {"BACK_RIGHT", 0x0403},
    {"FRONT", 0x0404},
    {"BACK", 0x0405},
    {"LEFT", 0x0406},
    {"RIGHT", 0x0407},
    {"FRONT_AND_BACK", 0x0408},
    {"AUX0", 0x0409},
    {"AUX1", 0x040A},
    {"AUX2", 0x040B},
    {"AUX3", 0x040C},
    {"NO_ERROR", 0x0000},
    {"INVALID_ENUM", 0x0500},
    {"INVALID_VALUE", 0x0501},
    {"INVALID_OPERATION", 0x0502},
    {"STACK_OVERFLOW", 0x0503},
    {"STACK_UNDERFLOW", 0x0504},
    {"OUT_OF_MEMORY", 0x0505},
    {"2D", 0x0600},
    {"3D", 0x0601},
    {"3D_COLOR", 0x0602},
    {"3D_COLOR_TEXTURE", 0x0603},
    {"4D_COLOR_TEXTURE", 0x0604},
    {"PASS_THROUGH_TOKEN", 0x0700},
    {"POINT_TOKEN", 0x0701},
    {"LINE_TOKEN", 0x0702},
    {"POLYGON_TOKEN", 0x0703},
    {"BITMAP_TOKEN", 0x0704},
    {"DRAW_PIXEL_TOKEN", 0x0705},
    {"COPY_PIXEL_TOKEN", 0x0706},
    {"LINE_RESET_TOKEN", 0x0707},
    {"EXP", 0x0800},
    {"EXP2", 0x0801},
    {"CW", 0x0900},
    {"CCW", 0x0901},
    {"COEFF", 0x0A00},
    {"ORDER", 0x0A01},
    {"DOMAIN", 0x0A02},
    {"CURRENT_COLOR", 0x0B00},
    {"CURRENT_INDEX", 0x0B01},
    {"CURRENT_NORMAL", 0x0B02},
    {"CURRENT_TEXTURE_COORDS", 0x0B03},
    {"CURRENT_RASTER_COLOR", 0x0B04},
    {"CURRENT_RASTER_INDEX", 0x0B05},
    {"CURRENT_RASTER_TEXTURE_COORDS", 0x0B06},
    {"CURRENT_RASTER_POSITION", 0x0B07},
    {"CURRENT_RASTER_POSITION_VALID", 0x0B08},
    {"CURRENT_RASTER_DISTANCE", 0x0B09},
    {"POINT_SMOOTH", 0x0B10},
    {"POINT_SIZE", 0x0B11},
    {"POINT_SIZE_RANGE", 0x0B12},
    {"POINT_SIZE_GRANULARITY", 0x0B13},
    {"LINE_SMOOTH", 0x0B20},
    {"LINE_WIDTH", 0x0B21},
    {"LINE_WIDTH_RANGE", 0x0B22},
    {"LINE_WIDTH_GRANULARITY", 0x0B23},
    {"LINE_STIPPLE", 0x0B24},
    {"LINE_STIPPLE_PATTERN", 0x0B25},
    {"LINE_STIPPLE_REPEAT", 0x0B26},
    {"LIST_MODE", 0x0B30},
    {"MAX_LIST_NESTING", 0x0B31},
    {"LIST_BASE", 0x0B32},
    {"LIST_INDEX", 0x0B33},
    {"POLYGON_MODE", 0x0B40},
    {"POLYGON_SMOOTH", 0x0B41},
    {"POLYGON_STIPPLE", 0x0B42},
    {"EDGE_FLAG", 0x0B43},
    {"CULL_FACE", 0x0B44},
    {"CULL_FACE_MODE", 0x0B45},
    {"FRONT_FACE", 0x0B46},
    {"LIGHTING", 0x0B50},
    {"LIGHT_MODEL_LOCAL_VIEWER", 0x0B51},
    {"LIGHT_MODEL_TWO_SIDE", 0x0B52},
    {"LIGHT_MODEL_AMBIENT", 0x0B53},
    {"SHADE_MODEL", 0x0B54},
    {"COLOR_MATERIAL_FACE", 0x0B55},
    {"COLOR_MATERIAL_PARAMETER", 0x0B56},
    {"COLOR_MATERIAL", 0x0B57},
    {"FOG", 0x0B60},
    {"FOG_INDEX", 0x0B61},
    {"FOG_DENSITY", 0x0B62},
    {"FOG_START", 0x0B63},
    {"FOG_END", 0x0B64},
    {"FOG_MODE", 0x0B65},
    {"FOG_COLOR", 0x0B66},
    {"DEPTH_RANGE", 0x0B70},
    {"DEPTH_TEST", 0x0B71},
    {"DEPTH_WRITEMASK", 0x0B72},
    {"DEPTH_CLEAR_VALUE", 0x0B73},
    {"DEPTH_FUNC", 0x0B74},
    {"ACCUM_CLEAR_VALUE", 0x0B80},
    {"STENCIL_TEST", 0x0B90},
    {"STENCIL_CLEAR_VALUE", 0x0B91},
    {"STENCIL_FUNC", 0x0B92},
    {"STENCIL_VALUE_MASK", 0x0B93},
    {"STENCIL_FAIL", 0x0B94},
    {"STENCIL_PASS_DEPTH_FAIL", 0x0B95},
    {"STENCIL_PASS_DEPTH_PASS", 0x0B96},
    {"STENCIL_REF", 0x0B97},
    {"STENCIL_WRITEMASK", 0x0B98},
    {"MATRIX_MODE", 0x0BA0},
    {"NORMALIZE", 0x0BA1},
    {"VIEWPORT", 0x0BA2},
    {"MODELVIEW_STACK_DEPTH", 0x0BA3},
    {"PROJECTION_STACK_DEPTH", 0x0BA4},
    {"TEXTURE_STACK_DEPTH", 0x0BA5},
    {"MODELVIEW_MATRIX", 0x0BA6},
    {"PROJECTION_MATRIX", 0x0BA7},
    {"TEXTURE_MATRIX", 0x0BA8},
    {"ATTRIB_STACK_DEPTH", 0x0BB0},
    {"CLIENT_ATTRIB_STACK_DEPTH", 0x0BB1},
    {"ALPHA_TEST", 0x0BC0},
    {"ALPHA_TEST_FUNC", 0x0BC1},
    {"ALPHA_TEST_REF", 0x0BC2},
    {"DITHER", 0x0BD0},
    {"BLEND_DST", 0x0BE0},
    {"BLEND_SRC", 0x0BE1},
    {"BLEND", 0x0BE2},
    {"LOGIC_OP_MODE", 0x0BF0},
    {"LOGIC_OP", 0x0BF1},
    {"INDEX_LOGIC_OP", 0x0BF1},
    {"COLOR_LOGIC_OP", 0x0BF2},
    {"AUX_BUFFERS", 0x0C00},
    {"DRAW_BUFFER", 0x0C01},
    {"READ_BUFFER", 0x0C02},
    {"SCISSOR_BOX", 0x0C10},
    {"SCISSOR_TEST", 0x0C11},
    {"INDEX_CLEAR_VALUE", 0x0C20},
    {"INDEX_WRITEMASK", 0x0C21},
    {"COLOR_CLEAR_VALUE", 0x0C22},
    {"COLOR_WRITEMASK", 0x0C23},
    {"INDEX_MODE", 0x0C30},
    {"RGBA_MODE", 0x0C31},
    {"DOUBLEBUFFER", 0x0C32},
    {"STEREO", 0x0C33},
    {"RENDER_MODE", 0x0C40},
    {"PERSPECTIVE_CORRECTION_HINT", 0x0C50},
    {"POINT_SMOOTH_HINT", 0x0C51},
    {"LINE_SMOOTH_HINT", 0x0C52},
    {"POLYGON_SMOOTH_HINT", 0x0C53},
    {"FOG_HINT", 0x0C54},
    {"TEXTURE_GEN_S", 0x0C60},
    {"TEXTURE_GEN_T", 0x0C61},
    {"TEXTURE_GEN_R", 0x0C62},
    {"TEXTURE_GEN_Q", 0x0C63},
    {"PIXEL_MAP_I_TO_I", 0x0C70},
    {"PIXEL_MAP_S_TO_S", 0x0C71},
    {"PIXEL_MAP_I_TO_R", 0x0C72},
    {"PIXEL_MAP_I_TO_G", 0x0C73},
    {"PIXEL_MAP_I_TO_B", 0x0C74},
    {"PIXEL_MAP_I_TO_A", 0x0C75},
    {"PIXEL_MAP_R_TO_R", 0x0C76},
    {"PIXEL_MAP_G_TO_G", 0x0C77},
    {"PIXEL_MAP_B_TO_B", 0x0C78},
    {"PIXEL_MAP_A_TO_A", 0x0C79},
    {"PIXEL_MAP_I_TO_I_SIZE", 0x0CB0},
    {"PIXEL_MAP_S_TO_S_SIZE", 0x0CB1},
    {"PIXEL_MAP_I_TO_R_SIZE", 0x0CB2},
    {"PIXEL_MAP_I_TO_G_SIZE", 0x0CB3},
    {"PIXEL_MAP_I_TO_B_SIZE", 0x0CB4},
    {"PIXEL_MAP_I_TO_A_SIZE", 0x0CB5},
    {"PIXEL_MAP_R_TO_R_SIZE", 0x0CB6},
    {"PIXEL_MAP_G_TO_G_SIZE", 0x0CB7},
    {"PIXEL_MAP_B_TO_B_SIZE", 0x0CB8},
    {"PIXEL_MAP_A_TO_A_SIZE", 0x0CB9},
    {"UNPACK_SWAP_BYTES", 0x0CF0},
    {"UNPACK_LSB_FIRST", 0x0CF1},
    {"UNPACK_ROW_LENGTH", 0x0CF2},
    {"UNPACK_SKIP_ROWS", 0x0CF3},
    {"UNPACK_SKIP_PIXELS", 0x0CF4},
    {"UNPACK_ALIGNMENT", 0x0CF5},
    {"PACK_SWAP_BYTES", 0x0D00},
    {"PACK_LSB_FIRST", 0x0D01},
    {"PACK_ROW_LENGTH", 0x0D02},
    {"PACK_SKIP_ROWS", 0x0D03},
    {"PACK_SKIP_PIXELS", 0x0D04},
    {"PACK_ALIGNMENT", 0x0D05},
    {"MAP_COLOR", 0x0D10},
    {"MAP_STENCIL", 0x0D11},
    {"INDEX_SHIFT", 0x0D12},
    {"INDEX_OFFSET", 0x0D13},
    {"RED_SCALE", 0x0D14},
    {"RED_BIAS", 0x0D15},
    {"ZOOM_X", 0x0D16},
    {"ZOOM_Y", 0x0D17},
    {"GREEN_SCALE", 0x0D18},
    {"GREEN_BIAS", 0x0D19},
    {"BLUE_SCALE", 0x0D1A},
    {"BLUE_BIAS", 0x0D1B},
    {"ALPHA_SCALE", 0x0D1C},
    {"ALPHA_BIAS", 0x0D1D},
    {"DEPTH_SCALE", 0x0D1E},
    {"DEPTH_BIAS", 0x0D1F},
    {"MAX_EVAL_ORDER", 0x0D30},
    {"MAX_LIGHTS", 0x0D31},
    {"MAX_CLIP_PLANES", 0x0D32},
    {"MAX_TEXTURE_SIZE", 0x0D33},
    {"MAX_PIXEL_MAP_TABLE", 0x0D34},
    {"MAX_ATTRIB_STACK_DEPTH", 0x0D35},
    {"MAX_MODELVIEW_STACK_DEPTH", 0x0D36},
    {"MAX_NAME_STACK_DEPTH", 0x0D37},
    {"MAX_PROJECTION_STACK_DEPTH", 0x0D38},
    {"MAX_TEXTURE_STACK_DEPTH", 0x0D39},
    {"MAX_VIEWPORT_DIMS", 0x0D3A},
    {"MAX_CLIENT_ATTRIB_STACK_DEPTH", 0x0D3B},
    {"SUBPIXEL_BITS", 0x0D50},
    {"INDEX_BITS", 0x0D51},
    {"RED_BITS", 0x0D52},
    {"GREEN_BITS", 0x0D53},
    {"BLUE_BITS", 0x0D54},
    {"ALPHA_BITS", 0x0D55},
    {"DEPTH_BITS", 0x0D56},
    {"STENCIL_BITS", 0x0D57},
    {"ACCUM_RED_BITS", 0x0D58},
    {"ACCUM_GREEN_BITS", 0x0D59},
    {"ACCUM_BLUE_BITS", 0x0D5A},
    {"ACCUM_ALPHA_BITS", 0x0D5B},
    {"NAME_STACK_DEPTH", 0x0D70},
    {"AUTO_NORMAL", 0x0D80},
    {"MAP1_COLOR_4", 0x0D90},
    {"MAP1_INDEX", 0x0D91},
    {"MAP1_NORMAL", 0x0D92},
    {"MAP1_TEXTURE_COORD_1", 0x0D93},
    {"MAP1_TEXTURE_COORD_2", 0x0D94},
    {"MAP1_TEXTURE_COORD_3", 0x0D95},
    {"MAP1_TEXTURE_COORD_4", 0x0D96},
    {"MAP1_VERTEX_3", 0x0D97},
    {"MAP1_VERTEX_4", 0x0D98},
    {"MAP2_COLOR_4", 0x0DB0},
    {"MAP2_INDEX", 0x0DB1},
    {"MAP2_NORMAL", 0x0DB2},
    {"MAP2_TEXTURE_COORD_1", 0x0DB3},
    {"MAP2_TEXTURE_COORD_2", 0x0DB4},
    {"MAP2_TEXTURE_COORD_3", 0x0DB5},
    {"MAP2_TEXTURE_COORD_4", 0x0DB6},
    {"MAP2_VERTEX_3", 0x0DB7},
    {"MAP2_VERTEX_4", 0x0DB8},
    {"MAP1_GRID_DOMAIN", 0x0DD0},
    {"MAP1_GRID_SEGMENTS", 0x0DD1},
    {"MAP2_GRID_DOMAIN", 0x0DD2},
    {"MAP2_GRID_SEGMENTS", 0x0DD3},
    {"TEXTURE_1D", 0x0DE0},
    {"TEXTURE_2D", 0x0DE1},
    {"FEEDBACK_BUFFER_POINTER", 0x0DF0},
    {"FEEDBACK_BUFFER_SIZE", 0x0DF1},
    {"FEEDBACK_BUFFER_TYPE", 0x0DF2},
    {"SELECTION_BUFFER_POINTER", 0x0DF3},
    {"SELECTION_BUFFER_SIZE", 0x0DF4},
    {"TEXTURE_WIDTH", 0x1000},
    {"TEXTURE_HEIGHT", 0x1001},
    {"TEXTURE_COMPONENTS", 0x1003},
    {"TEXTURE_INTERNAL_FORMAT", 0x1003},
    {"TEXTURE_BORDER_COLOR", 0x1004},
    {"TEXTURE_BORDER", 0x1005},
    {"DONT_CARE", 0x1100},
    {"FASTEST", 0x1101},
    {"NICEST", 0x1102},
    {"LIGHT0", 0x4000},
    {"LIGHT1", 0x4001},
    {"LIGHT2", 0x4002},
    {"LIGHT3", 0x4003},
    {"LIGHT4", 0x4004},
    {"LIGHT5", 0x4005},
    {"LIGHT6", 0x4006},
    {"LIGHT7", 0x4007},
    {"AMBIENT", 0x1200},
    {"DIFFUSE", 0x1201},
    {"SPECULAR", 0x1202},
    {"POSITION", 0x1203},
    {"SPOT_DIRECTION", 0x1204},
    {"SPOT_EXPONENT", 0x1205},
    {"SPOT_CUTOFF", 0x1206},
    {"CONSTANT_ATTENUATION", 0x1207},
    {"LINEAR_ATTENUATION", 0x1208},
    {"QUADRATIC_ATTENUATION", 0x1209},
    {"COMPILE", 0x1300},
    {"COMPILE_AND_EXECUTE", 0x1301},
    {"CLEAR", 0x1500},
    {"AND", 0x1501},
    {"AND_REVERSE", 0x1502},
    {"COPY", 0x1503},
    {"AND_INVERTED", 0x1504},
    {"NOOP", 0x1505},
    {"XOR", 0x1506},
    {"OR", 0x1507},
    {"NOR", 0x1508},
    {"EQUIV", 0x1509},
    {"INVERT", 0x150A},
    {"OR_REVERSE", 0x150B},
    {"COPY_INVERTED", 0x150C},
    {"OR_INVERTED", 0x150D},
    {"NAND", 0x150E},
    {"SET", 0x150F},
    {"EMISSION", 0x1600},
    {"SHININESS", 0x1601},
    {"AMBIENT_AND_DIFFUSE", 0x1602},
    {"COLOR_INDEXES", 0x1603},
    {"MODELVIEW", 0x1700},
    {"PROJECTION", 0x1701},
    {"TEXTURE", 0x1702},
    {"COLOR", 0x1800},
    {"DEPTH", 0x1801},
    {"STENCIL", 0x1802},
    {"COLOR_INDEX", 0x1900},
    {"STENCIL_INDEX", 0x1901},
    {"DEPTH_COMPONENT", 0x1902},
    {"RED", 0x1903},
    {"GREEN", 0x1904},
    {"BLUE", 0x1905},
    {"ALPHA", 0x1906},
    {"RGB", 0x1907},
    {"RGBA", 0x1908},
    {"LUMINANCE", 0x1909},
    {"LUMINANCE_ALPHA", 0x190A},
    {"BITMAP", 0x1A00},
    {"POINT", 0x1B00},
    {"LINE", 0x1B01},
    {"FILL", 0x1B02},
    {"RENDER", 0x1C00},
    {"FEEDBACK", 0x1C01},
    {"SELECT", 0x1C02},
    {"FLAT", 0x1D00},
    {"SMOOTH", 0x1D01},
    {"KEEP", 0x1E00},
    {"REPLACE", 0x1E01},
    {"INCR", 0x1E02},
    {"DECR", 0x1E03},
    {"VENDOR", 0x1F00},
    {"RENDERER", 0x1F01},
    {"VERSION", 0x1F02},
    {"EXTENSIONS", 0x1F03},
    {"S", 0x2000},
    {"T", 0x2001},
    {"R", 0x2002},
    {"Q", 0x2003},
    {"MODULATE", 0x2100},
    {"DECAL", 0x2101},
    {"TEXTURE_ENV_MODE", 0x2200},
    {"TEXTURE_ENV_COLOR", 0x2201},
    {"TEXTURE_ENV", 0x2300},
    {"EYE_LINEAR", 0x2400},
    {"OBJECT_LINEAR", 0x2401},
    {"SPHERE_MAP", 0x2402},
    {"TEXTURE_GEN_MODE", 0x2500},
    {"OBJECT_PLANE", 0x2501},
    {"EYE_PLANE", 0x2502},
    {"NEAREST", 0x2600},
    {"LINEAR", 0x2601},
    {"NEAREST_MIPMAP_NEAREST", 0x2700},
    {"LINEAR_MIPMAP_NEAREST", 0x2701},
    {"NEAREST_MIPMAP_LINEAR", 0x2702},
    {"LINEAR_MIPMAP_LINEAR", 0x2703},
    {"TEXTURE_MAG_FILTER", 0x2800},
    {"TEXTURE_MIN_FILTER", 0x2801},
    {"TEXTURE_WRAP_S", 0x2802},
    {"TEXTURE_WRAP_T", 0x2803},
    {"CLAMP", 0x2900},
    {"REPEAT", 0x2901},
    {"POLYGON_OFFSET_FACTOR", 0x8038},
    {"POLYGON_OFFSET_UNITS", 0x2A00},
    {"POLYGON_OFFSET_POINT", 0x2A01},
    {"POLYGON_OFFSET_LINE", 0x2A02},
    {"POLYGON_OFFSET_FILL", 0x8037},
    {"ALPHA4", 0x803B},
    {"ALPHA8", 0x803C},
    {"ALPHA12", 0x803D},
    {"ALPHA16", 0x803E},
    {"LUMINANCE4", 0x803F},
    {"LUMINANCE8", 0x8040},
    {"LUMINANCE12", 0x8041},
    {"LUMINANCE16", 0x8042},
    {"LUMINANCE4_ALPHA4", 0x8043},
    {"LUMINANCE6_ALPHA2", 0x8044},
    {"LUMINANCE8_ALPHA8", 0x8045},
    {"LUMINANCE12_ALPHA4", 0x8046},
    {"LUMINANCE12_ALPHA12", 0x8047},
    {"LUMINANCE16_ALPHA16", 0x8048},
    {"INTENSITY", 0x8049},
    {"INTENSITY4", 0x804A},
    {"INTENSITY8", 0x804B},
    {"INTENSITY12", 0x804C},
    {"INTENSITY16", 0x804D},
    {"R3_G3_B2", 0x2A10},
    {"RGB4", 0x804F},
    {"RGB5", 0x8050},
    {"RGB8", 0x8051},
    {"RGB10", 0x8052},
    {"RGB12", 0x8053},
    {"RGB16", 0x8054},
    {"RGBA2", 0x8055},
    {"RGBA4", 0x8056},
    {"RGB5_A1", 0x8057},
    {"RGBA8", 0x8058},
    {"RGB10_A2", 0x8059},
    {"RGBA12", 0x805A},
    {"RGBA16", 0x805B},
    {"TEXTURE_RED_SIZE", 0x805C},
    {"TEXTURE_GREEN_SIZE", 0x805D},
    {"TEXTURE_BLUE_SIZE", 0x805E},
    {"TEXTURE_ALPHA_SIZE", 0x805F},
    {"TEXTURE_LUMINANCE_SIZE", 0x8060},
    {"TEXTURE_INTENSITY_SIZE", 0x8061},
    {"PROXY_TEXTURE_1D", 0x8063},
    {"PROXY_TEXTURE_2D", 0x8064},
    {"TEXTURE_PRIORITY", 0x8066},
    {"TEXTURE_RESIDENT", 0x8067},
    {"TEXTURE_BINDING_1D", 0x8068},
    {"TEXTURE_BINDING_2D", 0x8069},
    {"VERTEX_ARRAY", 0x8074},
    {"NORMAL_ARRAY", 0x8075},
    {"COLOR_ARRAY", 0x8076},
    {"INDEX_ARRAY", 0x8077},
    {"TEXTURE_COORD_ARRAY", 0x8078},
    {"EDGE_FLAG_ARRAY", 0x8079},
    {"VERTEX_ARRAY_SIZE", 0x807A},
    {"VERTEX_ARRAY_TYPE", 0x807B},
    {"VERTEX_ARRAY_STRIDE", 0x807C},
    {"NORMAL_ARRAY_TYPE", 0x807E},
    {"NORMAL_ARRAY_STRIDE", 0x807F},
    {"COLOR_ARRAY_SIZE", 0x8081},
    {"COLOR_ARRAY_TYPE", 0x8082},
    {"COLOR_ARRAY_STRIDE", 0x8083},
    {"INDEX_ARRAY_TYPE", 0x8085},
    {"INDEX_ARRAY_STRIDE", 0x8086},
    {"TEXTURE_COORD_ARRAY_SIZE", 0x8088},
    {"TEXTURE_COORD_ARRAY_TYPE", 0x8089},
    {"TEXTURE_COORD_ARRAY_STRIDE", 0x808A},
    {"EDGE_FLAG_ARRAY_STRIDE", 0x808C},
    {"VERTEX_ARRAY_POINTER", 0x808E},
    {"NORMAL_ARRAY_POINTER", 0x808F},
    {"COLOR_ARRAY_POINTER", 0x8090},
    {"INDEX_ARRAY_POINTER", 0x8091},
    {"TEXTURE_COORD_ARRAY_POINTER", 0x8092},
    {"EDGE_FLAG_ARRAY_POINTER", 0x8093},
    {"V2F", 0x2A20},
    {"V3F", 0x2A21},
    {"C4UB_V2F", 0x2A22},
    {"C4UB_V3F", 0x2A23},
    {"C3F_V3F", 0x2A24},
    {"N3F_V3F", 0x2A25},
    {"C4F_N3F_V3F", 0x2A26},
    {"T2F_V3F", 0x2A27},
    {"T4F_V4F", 0x2A28},
    {"T2F_C4UB_V3F", 0x2A29},
    {"T2F_C3F_V3F", 0x2A2A},
    {"T2F_N3F_V3F", 0x2A2B},
    {"T2F_C4F_N3F_V3F", 0x2A2C},
    {"T4F_C4F_N3F_V4F", 0x2A2D},
    {"EXT_vertex_array", 0x0001},
    {"EXT_bgra", 0x0001},
    {"EXT_paletted_texture", 0x0001},
    {"VERTEX_ARRAY_EXT", 0x8074},
    {"NORMAL_ARRAY_EXT", 0x8075},
    {"COLOR_ARRAY_EXT", 0x8076},
    {"INDEX_ARRAY_EXT", 0x8077},
    {"TEXTURE_COORD_ARRAY_EXT", 0x8078},
    {"EDGE_FLAG_ARRAY_EXT", 0x8079},
    {"VERTEX_ARRAY_SIZE_EXT", 0x807A},
    {"VERTEX_ARRAY_TYPE_EXT", 0x807B},
    {"VERTEX_ARRAY_STRIDE_EXT", 0x807C},
    {"VERTEX_ARRAY_COUNT_EXT", 0x807D},
    {"NORMAL_ARRAY_TYPE_EXT", 0x807E},
    {"NORMAL_ARRAY_STRIDE_EXT", 0x807F},
    {"NORMAL_ARRAY_COUNT_EXT", 0x8080},
    {"COLOR_ARRAY_SIZE_EXT", 0x8081},
    {"COLOR_ARRAY_TYPE_EXT", 0x8082},
    {"COLOR_ARRAY_STRIDE_EXT", 0x8083},
    {"COLOR_ARRAY_COUNT_EXT", 0x8084},
    {"INDEX_ARRAY_TYPE_EXT", 0x8085},
    {"INDEX_ARRAY_STRIDE_EXT", 0x8086},
    {"INDEX_ARRAY_COUNT_EXT", 0x8087},
    {"TEXTURE_COORD_ARRAY_SIZE_EXT", 0x8088},
    {"TEXTURE_COORD_ARRAY_TYPE_EXT", 0x8089},
    {"TEXTURE_COORD_ARRAY_STRIDE_EXT", 0x808A},
    {"TEXTURE_COORD_ARRAY_COUNT_EXT", 0x808B},
    {"EDGE_FLAG_ARRAY_STRIDE_EXT", 0x808C},
    {"EDGE_FLAG_ARRAY_COUNT_EXT", 0x808D},
    {"VERTEX_ARRAY_POINTER_EXT", 0x808E},
    {"NORMAL_ARRAY_POINTER_EXT", 0x808F},
    {"COLOR_ARRAY_POINTER_EXT", 0x8090},
    {"INDEX_ARRAY_POINTER_EXT", 0x8091},
    {"TEXTURE_COORD_ARRAY_POINTER_EXT", 0x8092},
    {"EDGE_FLAG_ARRAY_POINTER_EXT", 0x8093},
    {"BGR_EXT", 0x80E0},
    {"BGRA_EXT", 0x80E1},
    {"COLOR_INDEX1_EXT", 0x80E2},
    {"COLOR_INDEX2_EXT", 0x80E3},
    {"COLOR_INDEX4_EXT", 0x80E4},
    {"COLOR_INDEX8_EXT", 0x80E5},
    {"COLOR_INDEX12_EXT", 0x80E6},
    {"COLOR_INDEX16_EXT", 0x80E7},
    {"PHONG_WIN", 0x80EA},
    {"PHONG_HINT_WIN", 0x80EB},
    {"FOG_SPECULAR_TEXTURE_WIN", 0x80EC},
    {"CURRENT_BIT", 0x0001},
    {"POINT_BIT", 0x0002},
    {"LINE_BIT", 0x0004},
    {"POLYGON_BIT", 0x0008},
    {"POLYGON_STIPPLE_BIT", 0x0010},
    {"PIXEL_MODE_BIT", 0x0020},
    {"LIGHTING_BIT", 0x0040},
    {"FOG_BIT", 0x0080},
    {"DEPTH_BUFFER_BIT", 0x0100},
    {"ACCUM_BUFFER_BIT", 0x0200},
    {"STENCIL_BUFFER_BIT", 0x0400},
    {"VIEWPORT_BIT", 0x0800},
    {"TRANSFORM_BIT", 0x1000},
    {"ENABLE_BIT", 0x2000},
    {"COLOR_BUFFER_BIT", 0x4000},
    {"HINT_BIT", 0x8000},
    {"EVAL_BIT", 0x10000},
    {"LIST_BIT", 0x20000},
    {"TEXTURE_BIT", 0x40000},
    {"SCISSOR_BIT", 0x80000},
    {"ALL_ATTRIB_BITS", 0xFFFFF},
    {"CLIENT_PIXEL_STORE_BIT", 0x0001},
    {"CLIENT_VERTEX_ARRAY_BIT", 0x0002},
    {"CLIENT_ALL_ATTRIB_BITS", 0xFFFFFFFF},
    {"VERTEX_SHADER", 0x8B31},
    {"FRAGMENT_SHADER", 0x8B30},
    {"SHADER_TYPE", 0x8B4F},
    {"DELETE_STATUS", 0x8B80},
    {"COMPILE_STATUS", 0x8B81},
    {"LINK_STATUS", 0x8B82},
    {"VALIDATE_STATUS", 0x8B83},
    {"DRAW_FRAMEBUFFER", 0x8CA9},
    {"READ_FRAMEBUFFER", 0x8CA8},
    {"FRAMEBUFFER", 0x8D40},
    {"RENDERBUFFER", 0x8D41},
    {"DEPTH_ATTACHMENT", 0x8D00},
    {"STENCIL_ATTACHMENT", 0x8D20},
    {"DEPTH_STENCIL_ATTACHMENT", 0x821A},
    {"COLOR_ATTACHMENT0", 0x8CE0},
    {"COLOR_ATTACHMENT1", 0x8CE1},
    {"COLOR_ATTACHMENT2", 0x8CE2},
    {"COLOR_ATTACHMENT3", 0x8CE3},
    {"FRAMEBUFFER_COMPLETE", 0x8CD5},
    {"FRAMEBUFFER_INCOMPLETE_ATTACHMENT", 0x8CD6},
};

constexpr size_t kEnumCount = sizeof(kEnumTable) / sizeof(kEnumTable[0]);
static_assert(kEnumCount == 595);

// Largest element count this file allocates for on a script's say-so (pixels, select and feedback words).
// With the Lua table that carries them, one call stays a few hundred MB.
constexpr int64_t kMaxElements = int64_t{1} << 24;
// Names one call may make: the driver allocates an object for each display list or texture name it gives out.
constexpr int64_t kMaxNames = int64_t{1} << 16;
// Points one evaluator mesh may draw: the driver evaluates and draws every one of them before returning.
constexpr int64_t kMaxMeshPoints = int64_t{1} << 20;

// ---------------------------------------------------------------------------------------------------------
// State

// Name lookup: an open-addressed hash over the table rows, so that reading an enum never allocates.
constexpr size_t kHashSlots = 2048;
uint16_t gNameSlots[kHashSlots];  // row index + 1, 0 for empty
uint8_t gNameLengths[kEnumCount];
std::vector<std::pair<std::string_view, GlEnumValue>> gNameMap;  // ordered by name
std::unordered_map<GlEnumValue, const char*> gValueMap;          // first name for each value
bool gMapsBuilt = false;

char gMaskString[17];

// Resolved enum texts by the address of their Lua string: the hot path of every gl call with an enum.
constexpr size_t kEnumCacheSlots = 256;
constexpr int kMaxAnchoredTexts = 4096;
constexpr char kEnumAnchorKey[] = "zerbo.gl_enum_anchor";
struct EnumCacheEntry {
  const char* text = nullptr;
  GlEnumValue value = 0;
};
EnumCacheEntry gEnumCache[kEnumCacheSlots];

// Client arrays: GL reads them at draw time, so they live until the next call of the same function.
enum ArrayKind { kColorArray, kNormalArray, kTexCoordArray, kVertexArray, kIndexArray, kEdgeFlagArray, kArrayKinds };
std::vector<double> gArrays[kArrayKinds];  // kEdgeFlagArray uses gEdgeFlags
std::vector<uint8_t> gEdgeFlags;

// Selection and feedback buffers: GL writes them while in the matching render mode.
std::vector<GLuint> gSelectBuffer;
std::vector<GLfloat> gFeedbackBuffer;

// Highest array element that ArrayElement may reach between Begin and End, worked out at Begin while GL
// can still be queried; -1 when unknown or nothing may be read.
bool gInBegin = false;
bool gBeginLimitValid = false;
int64_t gBeginLimit = -1;

// ---------------------------------------------------------------------------------------------------------
// Helpers

// Hashes a name from at most 16 of its bytes (its start and its end) and its length: enum reads sit on
// the path of every gl call, and a byte-serial hash costs more than the GL call it guards.
uint32_t HashName(const char* text, size_t length) {
  uint64_t a = 0, b = 0;
  if (length >= 8) {
    std::memcpy(&a, text, 8);
    std::memcpy(&b, text + length - 8, 8);
  } else if (length >= 4) {
    uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, text, 4);
    std::memcpy(&hi, text + length - 4, 4);
    a = lo | (uint64_t{hi} << 32);
  } else if (length > 0) {
    a = static_cast<uint8_t>(text[0]) | (static_cast<uint8_t>(text[length / 2]) << 8) |
        (static_cast<uint8_t>(text[length - 1]) << 16);
  }
  uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ length;
  return static_cast<uint32_t>((h * 0xD6E8FEB86659FD93ull) >> 32);
}

void BuildMaps() {
  gNameMap.reserve(kEnumCount);
  for (size_t i = 0; i < kEnumCount; ++i) {
    const GlEnumRow& row = kEnumTable[i];
    gNameMap.emplace_back(row.name, row.value);
    gValueMap.emplace(row.value, row.name);  // keeps the first name of a value
    size_t length = std::strlen(row.name);
    gNameLengths[i] = static_cast<uint8_t>(length);
    size_t slot = HashName(row.name, length) & (kHashSlots - 1);
    while (gNameSlots[slot] != 0) slot = (slot + 1) & (kHashSlots - 1);
    gNameSlots[slot] = static_cast<uint16_t>(i + 1);
  }
  std::sort(gNameMap.begin(), gNameMap.end());
  for (size_t i = 1; i < gNameMap.size(); ++i) {
    if (gNameMap[i].first == gNameMap[i - 1].first) {
      LOGF("what what %s\n", gNameMap[i].first.data());
      CHECK(gNameMap[i].first != gNameMap[i - 1].first);
    }
  }
  gMapsBuilt = true;
}

template <typename T, typename Convert>
int ReadArray(lua_State* L, int index, std::vector<T>& out, Convert convert) {
  int n = static_cast<int>(lua_objlen(L, index));
  out.assign(static_cast<size_t>(n), T{});
  for (int i = 0; i < n; ++i) {
    lua_rawgeti(L, index, i + 1);
    out[i] = convert(L, -1);
    lua_pop(L, 1);
  }
  return n;
}

template <typename T, typename Convert>
int Read2dArray(lua_State* L, int index, std::vector<T>& out, int& width, Convert convert) {
  out.clear();
  width = 0;
  if (index < 0) index = lua_gettop(L) + index + 1;
  int rows = static_cast<int>(lua_objlen(L, index));
  lua_rawgeti(L, index, 1);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return -1;
  }
  int w = static_cast<int>(lua_objlen(L, -1));
  lua_pop(L, 1);
  if (static_cast<int64_t>(rows) * w > kMaxElements) return -1;
  out.assign(static_cast<size_t>(rows) * w, T{});
  for (int r = 0; r < rows; ++r) {
    lua_rawgeti(L, index, r + 1);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      out.clear();
      return -1;
    }
    for (int c = 0; c < w; ++c) {
      lua_rawgeti(L, -1, c + 1);
      out[static_cast<size_t>(r) * w + c] = convert(L, -1);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  width = w;
  return rows;
}

double AsDouble(lua_State* L, int i) { return lua_tonumber(L, i); }
float AsFloat(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }
int32_t AsInt(lua_State* L, int i) { return TruncInt(lua_tonumber(L, i)); }
uint16_t AsUShort(lua_State* L, int i) { return static_cast<uint16_t>(TruncInt(lua_tonumber(L, i))); }
uint8_t AsUByte(lua_State* L, int i) { return static_cast<uint8_t>(TruncInt(lua_tonumber(L, i))); }
uint8_t AsBool(lua_State* L, int i) { return lua_toboolean(L, i) ? 1 : 0; }
GLuint AsUint(lua_State* L, int i) { return static_cast<GLuint>(TruncInt64(lua_tonumber(L, i))); }

template <typename T>
void PushNumberTable(lua_State* L, const T* values, size_t n) {
  lua_createtable(L, static_cast<int>(std::min<size_t>(n, 1 << 30)), 0);
  for (size_t i = 0; i < n; ++i) {
    lua_pushnumber(L, static_cast<lua_Number>(values[i]));
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// Size of a script-chosen element count, refused when negative or beyond what we allocate for.
int64_t CheckedCount(lua_State* L, const char* fn, int64_t n) {
  if (n < 0 || n > kMaxElements) ArgError(L, fn);
  return n;
}

// Components per pixel for the formats DrawPixels and ReadPixels take; 0 for formats not known here.
int FormatComponents(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN:
    case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE:
      return 1;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB: case GL_BGR:
      return 3;
    case GL_RGBA: case GL_BGRA:
      return 4;
    default:
      return 0;
  }
}

// Components of an evaluator map target.
int MapComponents(GLenum target) {
  switch (target) {
    case GL_MAP1_COLOR_4: case GL_MAP1_TEXTURE_COORD_4: case GL_MAP1_VERTEX_4:
    case GL_MAP2_COLOR_4: case GL_MAP2_TEXTURE_COORD_4: case GL_MAP2_VERTEX_4:
      return 4;
    case GL_MAP1_NORMAL: case GL_MAP1_TEXTURE_COORD_3: case GL_MAP1_VERTEX_3:
    case GL_MAP2_NORMAL: case GL_MAP2_TEXTURE_COORD_3: case GL_MAP2_VERTEX_3:
      return 3;
    case GL_MAP1_TEXTURE_COORD_2: case GL_MAP2_TEXTURE_COORD_2:
      return 2;
    default:
      return 1;
  }
}

// Values returned by Get, GetConst and GetArray.
int GetValueCount(GLenum pname) {
  switch (pname) {
    case GL_MODELVIEW_MATRIX: case GL_PROJECTION_MATRIX: case GL_TEXTURE_MATRIX:
      return 16;
    case GL_CURRENT_COLOR: case GL_CURRENT_TEXTURE_COORDS: case GL_CURRENT_RASTER_COLOR:
    case GL_CURRENT_RASTER_TEXTURE_COORDS: case GL_CURRENT_RASTER_POSITION: case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR: case GL_ACCUM_CLEAR_VALUE: case GL_VIEWPORT: case GL_SCISSOR_BOX:
    case GL_COLOR_CLEAR_VALUE: case GL_COLOR_WRITEMASK: case GL_MAP2_GRID_DOMAIN: case GL_TEXTURE_ENV_COLOR:
      return 4;
    case GL_CURRENT_NORMAL:
      return 3;
    case GL_POINT_SIZE_RANGE: case GL_POLYGON_MODE: case GL_DEPTH_RANGE: case GL_MAX_VIEWPORT_DIMS:
    case GL_MAP1_GRID_DOMAIN: case GL_MAP2_GRID_SEGMENTS:
      return 2;
    default:
      return 1;
  }
}

// Room for whatever glGet* may write for any pname: a few fixed-size vectors, plus the lists whose
// length GL reports separately.
size_t GetScratchSize(GLenum pname) {
  GLenum count_pname = 0;
  switch (pname) {
    case GL_COMPRESSED_TEXTURE_FORMATS: count_pname = GL_NUM_COMPRESSED_TEXTURE_FORMATS; break;
    case GL_PROGRAM_BINARY_FORMATS: count_pname = GL_NUM_PROGRAM_BINARY_FORMATS; break;
    case GL_SHADER_BINARY_FORMATS: count_pname = GL_NUM_SHADER_BINARY_FORMATS; break;
    default: return 64;
  }
  GLint n = 0;
  glGetIntegerv(count_pname, &n);
  return 64 + static_cast<size_t>(std::max(n, 0));
}

struct ArrayInfo {
  ArrayKind kind;
  GLenum array, pointer, size, type, stride, binding;
  int fixed_size;  // components when GL has no size query
};
constexpr ArrayInfo kArrayInfo[] = {
    {kColorArray, GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
     GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_BUFFER_BINDING, 0},
    {kNormalArray, GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
     GL_NORMAL_ARRAY_BUFFER_BINDING, 3},
    {kTexCoordArray, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, 0},
    {kVertexArray, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
     GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_BUFFER_BINDING, 0},
    {kIndexArray, GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER, 0, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE,
     GL_INDEX_ARRAY_BUFFER_BINDING, 1},
    {kEdgeFlagArray, GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, 0, 0, GL_EDGE_FLAG_ARRAY_STRIDE,
     GL_EDGE_FLAG_ARRAY_BUFFER_BINDING, 1},
};

size_t TypeBytes(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
  }
}

const uint8_t* ArrayBegin(ArrayKind kind) {
  if (kind == kEdgeFlagArray) return gEdgeFlags.data();
  return reinterpret_cast<const uint8_t*>(gArrays[kind].data());
}
size_t ArrayBytes(ArrayKind kind) {
  if (kind == kEdgeFlagArray) return gEdgeFlags.size();
  return gArrays[kind].size() * sizeof(double);
}

// The highest element index a draw may read from the enabled client arrays: every enabled array must point
// into the buffer this binding owns for its kind. INT64_MAX when no array is enabled, -1 when none may be read.
int64_t ClientArrayLimit() {
  // Arrays scripts cannot set would be read from wherever GL points.
  if (glIsEnabled(GL_FOG_COORD_ARRAY) || glIsEnabled(GL_SECONDARY_COLOR_ARRAY)) return -1;
  int64_t limit = std::numeric_limits<int64_t>::max();
  for (const ArrayInfo& info : kArrayInfo) {
    if (!glIsEnabled(info.array)) continue;
    GLint binding = 0;
    glGetIntegerv(info.binding, &binding);
    if (binding != 0) return -1;
    void* pointer = nullptr;
    glGetPointerv(info.pointer, &pointer);
    GLint size = info.fixed_size, type = GL_UNSIGNED_BYTE, stride = 0;
    if (info.size) glGetIntegerv(info.size, &size);
    if (info.type) glGetIntegerv(info.type, &type);
    glGetIntegerv(info.stride, &stride);
    const uint8_t* begin = ArrayBegin(info.kind);
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    size_t bytes = ArrayBytes(info.kind);
    if (!begin || !p || p < begin || p >= begin + bytes || size <= 0 || stride < 0) return -1;
    size_t element = static_cast<size_t>(size) * TypeBytes(static_cast<GLenum>(type));
    size_t step = stride ? static_cast<size_t>(stride) : element;
    size_t available = static_cast<size_t>(begin + bytes - p);
    if (available < element) return -1;
    limit = std::min<int64_t>(limit, static_cast<int64_t>((available - element) / step));
  }
  return limit;
}

// Refuses a draw that would read elements first..last of the client arrays outside their buffers.
void CheckArrayRange(lua_State* L, const char* fn, int64_t first, int64_t last) {
  if (last < first) return;
  if (first < 0 || last > ClientArrayLimit()) ArgError(L, fn);
}

GLenum CurrentRenderMode() {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  return static_cast<GLenum>(mode);
}


double Num(lua_State* L, int i) { return lua_tonumber(L, i); }
float Flt(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }

// A mask argument: a string of 0 and 1 digits, or a number.
GLuint MaskArg(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TSTRING) return StringToMask(lua_tostring(L, i));
  return ToUint(L, i);
}

// The comma rule over a text.
GlEnumValue ResolveEnumText(const char* text, size_t length) {
  // Names hold no commas, so a whole-text hit is the answer; only misses need the comma rule.
  GlEnumValue whole = GetEnum(text, length);
  if (whole != ENUM_ERROR) return whole;
  const char* end = text + length;
  GlEnumValue combined = 0;
  for (;;) {
    const char* comma = static_cast<const char*>(std::memchr(text, ',', static_cast<size_t>(end - text)));
    if (!comma) {
      GlEnumValue last = GetEnum(text, static_cast<size_t>(end - text));
      if (last != ENUM_ERROR) return combined | last;
      return combined != 0 ? combined : ENUM_ERROR;
    }
    GlEnumValue piece = GetEnum(text, static_cast<size_t>(comma - text));
    if (piece != ENUM_ERROR) combined |= piece;
    text = comma + 1;
  }
}

struct EnumAnchor {
  int count;
};

int ClearEnumCache(lua_State*) {
  std::fill(std::begin(gEnumCache), std::end(gEnumCache), EnumCacheEntry{});
  return 0;
}

// Remembers a resolved text by the address of its interned Lua string. The string is anchored in the
// state's registry so that the address cannot be reused for other text while the state lives, and the
// state's closing clears the cache. States not set up by RegisterGl are not cached.
void CacheEnumText(lua_State* L, int index, const char* text, GlEnumValue value, size_t slot) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  lua_getfield(L, LUA_REGISTRYINDEX, kEnumAnchorKey);
  auto* anchor = static_cast<EnumAnchor*>(lua_touserdata(L, -1));
  if (!anchor || anchor->count >= kMaxAnchoredTexts) {
    lua_pop(L, 1);
    return;
  }
  lua_getfenv(L, -1);
  lua_pushvalue(L, index);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 2);
  ++anchor->count;
  gEnumCache[slot] = {text, value};
}

void InstallEnumAnchor(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kEnumAnchorKey);
  bool present = lua_touserdata(L, -1) != nullptr;
  lua_pop(L, 1);
  if (present) return;
  auto* anchor = static_cast<EnumAnchor*>(lua_newuserdata(L, sizeof(EnumAnchor)));
  anchor->count = 0;
  lua_newtable(L);
  lua_setfenv(L, -2);
  lua_newtable(L);
  lua_pushcfunction(L, ClearEnumCache);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kEnumAnchorKey);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Public helpers

std::span<const GlEnumRow> GetEnumTable() { return {kEnumTable, kEnumCount}; }

GlEnumValue GetEnum(const char* text, size_t length) {
  if (!gMapsBuilt) BuildMaps();
  size_t slot = HashName(text, length) & (kHashSlots - 1);
  while (uint16_t entry = gNameSlots[slot]) {
    size_t row = entry - 1u;
    if (gNameLengths[row] == length && std::memcmp(kEnumTable[row].name, text, length) == 0)
      return kEnumTable[row].value;
    slot = (slot + 1) & (kHashSlots - 1);
  }
  return ENUM_ERROR;
}

GlEnumValue GetGlEnum(lua_State* L, int index) {
  // A number's decimal text names no constant, so only strings can name one.
  if (lua_type(L, index) != LUA_TSTRING) return ENUM_ERROR;
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  size_t slot = (reinterpret_cast<uintptr_t>(text) >> 4) & (kEnumCacheSlots - 1);
  if (gEnumCache[slot].text == text) return gEnumCache[slot].value;
  GlEnumValue value = ResolveEnumText(text, length);
  if (value != ENUM_ERROR) CacheEnumText(L, index, text, value, slot);
  return value;
}

const char* GetEnumName(GlEnumValue value) {
  if (!gMapsBuilt) BuildMaps();
  auto it = gValueMap.find(value);
  return it == gValueMap.end() ? "ENUM_ERROR" : it->second;
}

int ReadDoubleArray(lua_State* L, int index, std::vector<double>& out) { return ReadArray(L, index, out, AsDouble); }
int ReadFloatArray(lua_State* L, int index, std::vector<float>& out) { return ReadArray(L, index, out, AsFloat); }
int ReadIntArray(lua_State* L, int index, std::vector<int32_t>& out) { return ReadArray(L, index, out, AsInt); }
int ReadUShortArray(lua_State* L, int index, std::vector<uint16_t>& out) { return ReadArray(L, index, out, AsUShort); }
int ReadUByteArray(lua_State* L, int index, std::vector<uint8_t>& out) { return ReadArray(L, index, out, AsUByte); }
int ReadBoolArray(lua_State* L, int index, std::vector<uint8_t>& out) { return ReadArray(L, index, out, AsBool); }

int Read2dDoubleArray(lua_State* L, int index, std::vector<double>& out, int& width) {
  return Read2dArray(L, index, out, width, AsDouble);
}
int Read2dFloatArray(lua_State* L, int index, std::vector<float>& out, int& width) {
  return Read2dArray(L, index, out, width, AsFloat);
}
int Read2dUByteArray(lua_State* L, int index, std::vector<uint8_t>& out, int& width) {
  return Read2dArray(L, index, out, width, AsUByte);
}

unsigned StringToMask(const char* text) {
  size_t length = std::strlen(text);
  unsigned mask = 0;
  size_t j = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '1') {
      size_t bit = length - 1 - j;
      if (bit < 32) mask |= 1u << bit;
      ++j;
    } else if (text[i] == '0') {
      ++j;
    }
  }
  return mask;
}

const char* MaskToString(int value) {
  for (int i = 0; i < 16; ++i) gMaskString[i] = (value >> (15 - i)) & 1 ? '1' : '0';
  gMaskString[16] = '\0';
  return gMaskString;
}

void GlError(lua_State* L, const char* message) {
  luaL_error(L, "%s", message);
  __builtin_unreachable();
}

namespace luagl {

void ArgError(lua_State* L, const char* name) {
  luaL_error(L, "incorrect argument to function 'gl.%s'", name);
  __builtin_unreachable();
}

void StringError(lua_State* L, const char* name) {
  luaL_error(L, "incorrect string argument to function 'gl.%s'", name);
  __builtin_unreachable();
}

int32_t TruncInt(double d) {
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

int64_t TruncInt64(double d) {
  if (!(d == d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

namespace {

int64_t SatMul(int64_t a, int64_t b) {
  int64_t r;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<int64_t>::max() : r;
}
int64_t SatAdd(int64_t a, int64_t b) {
  int64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<int64_t>::max() : r;
}
// n rounded up to a multiple of a (a power of two, 1 to 8).
int64_t RoundUp(int64_t n, int64_t a) { return n >= std::numeric_limits<int64_t>::max() - a ? n : (n + a - 1) / a * a; }

}  // namespace

PixelStore GetPixelStore(bool pack) {
  auto get = [](GLenum pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return int64_t{std::max(v, 0)};  // GL refuses negative values; nothing smaller can be set
  };
  PixelStore store;
  store.row_length = get(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH);
  store.skip_rows = get(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS);
  store.skip_pixels = get(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS);
  store.alignment = std::clamp<int64_t>(get(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT), 1, 8);
  store.image_height = get(pack ? GL_PACK_IMAGE_HEIGHT : GL_UNPACK_IMAGE_HEIGHT);
  store.skip_images = get(pack ? GL_PACK_SKIP_IMAGES : GL_UNPACK_SKIP_IMAGES);
  return store;
}

// GL's layout: a row holds row length (or width) pixels, rounded up to the alignment; the transfer starts skip
// pixels and skip rows (and, for 3-D images, skip images of image height rows) in; the last row ends after
// width pixels.
int64_t PixelSpanBytes(const PixelStore& store, int64_t width, int64_t height, int64_t depth, bool layered,
                       int components, int element_bytes) {
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  const int64_t pixel = int64_t{components} * element_bytes;
  const int64_t row = RoundUp(SatMul(pixel, store.row_length > 0 ? store.row_length : width), store.alignment);
  int64_t start = SatAdd(SatMul(store.skip_pixels, pixel), SatMul(store.skip_rows, row));
  int64_t image = 0;
  if (layered) {
    image = SatMul(row, store.image_height > 0 ? store.image_height : height);
    start = SatAdd(start, SatMul(store.skip_images, image));
  }
  int64_t last_row = SatAdd(SatMul(depth - 1, image), SatMul(height - 1, row));
  return SatAdd(SatAdd(start, last_row), SatMul(width, pixel));
}

size_t PixelSpanElements(lua_State* L, const char* fn, int64_t span_bytes, int element_bytes,
                         int64_t tight_elements) {
  int64_t n = span_bytes / element_bytes + (span_bytes % element_bytes != 0);
  if (n > std::max(kMaxElements, tight_elements)) ArgError(L, fn);
  return static_cast<size_t>(n);
}

// Bitmap rows are whole bytes, rounded up to the alignment; skip pixels are bits into each row.
int64_t BitmapRowBytes(const PixelStore& store, int64_t width) {
  const int64_t bits = store.row_length > 0 ? store.row_length : width;
  return RoundUp(bits / 8 + (bits % 8 != 0), store.alignment);
}

int64_t BitmapSpanBytes(const PixelStore& store, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  const int64_t row = BitmapRowBytes(store, width);
  const int64_t last_bit = SatAdd(store.skip_pixels, width);
  return SatAdd(SatMul(SatAdd(store.skip_rows, height - 1), row), last_bit / 8 + (last_bit % 8 != 0));
}

}  // namespace luagl

// ---------------------------------------------------------------------------------------------------------
// The gl functions. Each checks every argument's kind first, then reads its enums, then calls GL.

namespace {

// Functions without arguments.
int gl_Finish(lua_State*) { glFinish(); return 0; }
int gl_Flush(lua_State*) { glFlush(); return 0; }
int gl_LoadIdentity(lua_State*) { glLoadIdentity(); return 0; }
int gl_PushMatrix(lua_State*) { glPushMatrix(); return 0; }
int gl_PopMatrix(lua_State*) { glPopMatrix(); return 0; }
int gl_End(lua_State*) {
  gInBegin = false;
  glEnd();
  return 0;
}
int gl_EndList(lua_State*) { glEndList(); return 0; }
int gl_InitNames(lua_State*) { glInitNames(); return 0; }
int gl_PopName(lua_State*) { glPopName(); return 0; }
int gl_PopAttrib(lua_State*) { glPopAttrib(); return 0; }
int gl_PopClientAttrib(lua_State*) {
  gBeginLimitValid = false;  // may bring back pointers into released buffers
  glPopClientAttrib();
  return 0;
}

// Functions taking only enums.
// With one argument the kind check can wait for a failed lookup: the texts stay the same and the common case
// reads the argument once.
#define GL_ENUM1(name, call)        \
  int gl_##name(lua_State* L) {     \
    call(SoleEnumArg(L, FN));       \
    return 0;                       \
  }
#define GL_ENUM2(name, call)        \
  int gl_##name(lua_State* L) {     \
    STR(1);                         \
    STR(2);                         \
    GLenum a = ENUM(1);             \
    GLenum b = ENUM(2);             \
    call(a, b);                     \
    return 0;                       \
  }

GL_ENUM1(Enable, glEnable)
GL_ENUM1(Disable, glDisable)
GL_ENUM1(Clear, glClear)
GL_ENUM1(CullFace, glCullFace)
GL_ENUM1(DepthFunc, glDepthFunc)
GL_ENUM1(FrontFace, glFrontFace)
GL_ENUM1(MatrixMode, glMatrixMode)
GL_ENUM1(ShadeModel, glShadeModel)
GL_ENUM1(LogicOp, glLogicOp)
GL_ENUM1(DrawBuffer, glDrawBuffer)
GL_ENUM1(ReadBuffer, glReadBuffer)
GL_ENUM1(PushAttrib, glPushAttrib)
GL_ENUM1(PushClientAttrib, glPushClientAttrib)
GL_ENUM2(BlendFunc, glBlendFunc)
GL_ENUM2(Hint, glHint)
GL_ENUM2(PolygonMode, glPolygonMode)
GL_ENUM2(ColorMaterial, glColorMaterial)

int gl_EnableClientState(lua_State* L) {
  STR(1);
  GLenum array = ENUM(1);
  gBeginLimitValid = false;
  glEnableClientState(array);
  return 0;
}

int gl_DisableClientState(lua_State* L) {
  STR(1);
  GLenum array = ENUM(1);
  gBeginLimitValid = false;
  glDisableClientState(array);
  return 0;
}

int gl_Begin(lua_State* L) {
  STR(1);
  GLenum mode = ENUM(1);
  // ArrayElement between Begin and End cannot query GL, so find out now what it may read.
  gBeginLimit = ClientArrayLimit();
  gBeginLimitValid = true;
  gInBegin = true;
  glBegin(mode);
  return 0;
}

// Returns GL's count and, when leaving selection or feedback mode, a table of the words GL wrote.
int gl_RenderMode(lua_State* L) {
  STR(1);
  GLenum mode = ENUM(1);
  GLenum previous = CurrentRenderMode();
  GLint result = glRenderMode(mode);
  if (CurrentRenderMode() == previous || (previous != GL_SELECT && previous != GL_FEEDBACK)) return 0;
  lua_pushnumber(L, result);
  if (previous == GL_SELECT) {
    size_t used = gSelectBuffer.size();
    if (result >= 0) {
      used = 0;
      for (GLint hit = 0; hit < result && used < gSelectBuffer.size(); ++hit)
        used += 3 + static_cast<size_t>(gSelectBuffer[used]);
      used = std::min(used, gSelectBuffer.size());
    }
    PushNumberTable(L, gSelectBuffer.data(), used);
  } else {
    size_t used = result >= 0 ? std::min<size_t>(result, gFeedbackBuffer.size()) : gFeedbackBuffer.size();
    PushNumberTable(L, gFeedbackBuffer.data(), used);
  }
  return 2;
}

int gl_StencilOp(lua_State* L) {
  STR(1);
  STR(2);
  STR(3);
  GLenum fail = ENUM(1);
  GLenum zfail = ENUM(2);
  GLenum zpass = ENUM(3);
  glStencilOp(fail, zfail, zpass);
  return 0;
}

// Functions taking only numbers.
int gl_ClearColor(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glClearColor(Flt(L, 1), Flt(L, 2), Flt(L, 3), Flt(L, 4));
  return 0;
}
int gl_ClearAccum(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glClearAccum(Flt(L, 1), Flt(L, 2), Flt(L, 3), Flt(L, 4));
  return 0;
}
int gl_ClearDepth(lua_State* L) { NUM(1); glClearDepth(Flt(L, 1)); return 0; }
int gl_ClearStencil(lua_State* L) { NUM(1); glClearStencil(ToInt(L, 1)); return 0; }
int gl_ClearIndex(lua_State* L) { NUM(1); glClearIndex(Flt(L, 1)); return 0; }
int gl_DepthRange(lua_State* L) { NUM(1); NUM(2); glDepthRange(Flt(L, 1), Flt(L, 2)); return 0; }
int gl_Frustum(lua_State* L) {
  for (int i = 1; i <= 6; ++i) NUM(i);
  glFrustum(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4), Num(L, 5), Num(L, 6));
  return 0;
}
int gl_Ortho(lua_State* L) {
  for (int i = 1; i <= 6; ++i)
    if (!IsNum(L, i)) StringError(L, FN);
  glOrtho(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4), Num(L, 5), Num(L, 6));
  return 0;
}
int gl_Viewport(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glViewport(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4));
  return 0;
}
int gl_Scissor(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glScissor(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4));
  return 0;
}
int gl_Rotate(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4);
  glRotated(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4));
  return 0;
}
int gl_Scale(lua_State* L) { NUM(1); NUM(2); NUM(3); glScaled(Num(L, 1), Num(L, 2), Num(L, 3)); return 0; }
int gl_Translate(lua_State* L) {
  NUM(1); NUM(2); NUM(3);
  glTranslated(Num(L, 1), Num(L, 2), Num(L, 3));
  return 0;
}
int gl_LineWidth(lua_State* L) { NUM(1); glLineWidth(Flt(L, 1)); return 0; }
int gl_PointSize(lua_State* L) {
  if (!IsNum(L, 1)) StringError(L, FN);
  glPointSize(Flt(L, 1));
  return 0;
}
int gl_PolygonOffset(lua_State* L) {
  if (!IsNum(L, 1) || !IsNum(L, 2)) StringError(L, FN);
  glPolygonOffset(Flt(L, 1), Flt(L, 2));
  return 0;
}
int gl_PixelZoom(lua_State* L) {
  if (!IsNum(L, 1) || !IsNum(L, 2)) StringError(L, FN);
  glPixelZoom(Flt(L, 1), Flt(L, 2));
  return 0;
}
int gl_PassThrough(lua_State* L) {
  if (!IsNum(L, 1)) StringError(L, FN);
  glPassThrough(Flt(L, 1));
  return 0;
}
int gl_ArrayElement(lua_State* L) {
  NUM(1);
  int32_t i = ToInt(L, 1);
  if (gInBegin) {
    if (!gBeginLimitValid || i < 0 || i > gBeginLimit) ArgError(L, FN);
  } else {
    CheckArrayRange(L, FN, i, i);
  }
  glArrayElement(i);
  return 0;
}
int gl_CallList(lua_State* L) { NUM(1); glCallList(ToUint(L, 1)); return 0; }
int gl_ListBase(lua_State* L) { NUM(1); glListBase(ToUint(L, 1)); return 0; }
int gl_DeleteLists(lua_State* L) { NUM(1); NUM(2); glDeleteLists(ToUint(L, 1), ToInt(L, 2)); return 0; }
int gl_GenLists(lua_State* L) {
  NUM(1);
  int32_t n = ToInt(L, 1);
  if (n > kMaxNames) ArgError(L, FN);
  lua_pushnumber(L, glGenLists(n));  // a negative count goes to GL, which records INVALID_VALUE
  return 1;
}
int gl_IsList(lua_State* L) { NUM(1); lua_pushboolean(L, glIsList(ToUint(L, 1))); return 1; }
int gl_IsTexture(lua_State* L) { NUM(1); lua_pushboolean(L, glIsTexture(ToUint(L, 1))); return 1; }
int gl_LoadName(lua_State* L) { NUM(1); glLoadName(ToUint(L, 1)); return 0; }
int gl_PushName(lua_State* L) { NUM(1); glPushName(ToUint(L, 1)); return 0; }

// Functions taking enums with numbers, masks or booleans.
int gl_AlphaFunc(lua_State* L) {
  STR(1); NUM(2);
  glAlphaFunc(ENUM(1), Flt(L, 2));
  return 0;
}
int gl_Accum(lua_State* L) {
  STR(1); NUM(2);
  glAccum(ENUM(1), Flt(L, 2));
  return 0;
}
int gl_BindTexture(lua_State* L) {
  STR(1); NUM(2);
  glBindTexture(ENUM(1), ToUint(L, 2));
  return 0;
}
int gl_DrawArrays(lua_State* L) {
  STR(1); NUM(2); NUM(3);
  GLenum mode = ENUM(1);
  int32_t first = ToInt(L, 2), count = ToInt(L, 3);
  if (count > 0) CheckArrayRange(L, FN, first, int64_t{first} + count - 1);
  glDrawArrays(mode, first, count);
  return 0;
}
int gl_NewList(lua_State* L) {
  NUM(1); STR(2);
  glNewList(ToUint(L, 1), ENUM(2));
  return 0;
}
int gl_CopyPixels(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4); STR(5);
  glCopyPixels(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4), ENUM(5));
  return 0;
}
int gl_StencilFunc(lua_State* L) {
  STR(1); NUM(2); STR(3);
  glStencilFunc(ENUM(1), ToInt(L, 2), MaskArg(L, 3));
  return 0;
}
int gl_LineStipple(lua_State* L) {
  NUM(1); STR(2);
  glLineStipple(ToInt(L, 1), static_cast<GLushort>(MaskArg(L, 2)));
  return 0;
}
int gl_StencilMask(lua_State* L) { STR(1); glStencilMask(MaskArg(L, 1)); return 0; }
int gl_IndexMask(lua_State* L) { STR(1); glIndexMask(MaskArg(L, 1)); return 0; }
int gl_DepthMask(lua_State* L) { BOOL(1); glDepthMask(lua_toboolean(L, 1) ? GL_TRUE : GL_FALSE); return 0; }
int gl_ColorMask(lua_State* L) {
  BOOL(1); BOOL(2); BOOL(3); BOOL(4);
  glColorMask(lua_toboolean(L, 1) ? GL_TRUE : GL_FALSE, lua_toboolean(L, 2) ? GL_TRUE : GL_FALSE,
              lua_toboolean(L, 3) ? GL_TRUE : GL_FALSE, lua_toboolean(L, 4) ? GL_TRUE : GL_FALSE);
  return 0;
}

// Parameter setters. GL reads up to 4 values from a vector parameter (16 covers any pname).
constexpr size_t kParamRoom = 16;

template <typename T>
void ReadParamTable(lua_State* L, int i, std::vector<T>& out) {
  if constexpr (std::is_same_v<T, double>)
    ReadDoubleArray(L, i, out);
  else
    ReadFloatArray(L, i, out);
  if (out.size() < kParamRoom) out.resize(kParamRoom, T{});
}

int gl_Fog(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum pname = ENUM(1);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 2, v);
    glFogfv(pname, v.data());
  } else if (kind == LUA_TNUMBER) {
    glFogf(pname, Flt(L, 2));
  } else {
    glFogi(pname, static_cast<GLint>(GetGlEnum(L, 2)));
  }
  return 0;
}

int gl_LightModel(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER);
  GLenum pname = ENUM(1);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 2, v);
    glLightModelfv(pname, v.data());
  } else {
    glLightModelf(pname, Flt(L, 2));
  }
  return 0;
}

int gl_Light(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER);
  GLenum light = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 3, v);
    glLightfv(light, pname, v.data());
  } else {
    glLightf(light, pname, Flt(L, 3));
  }
  return 0;
}

int gl_Material(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER);
  GLenum face = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 3, v);
    glMaterialfv(face, pname, v.data());
  } else {
    glMaterialf(face, pname, Flt(L, 3));
  }
  return 0;
}

int gl_TexEnv(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum pname = ENUM(1);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 2, v);
    glTexEnvfv(GL_TEXTURE_ENV, pname, v.data());
  } else if (kind == LUA_TNUMBER) {
    glTexEnvf(GL_TEXTURE_ENV, pname, Flt(L, 2));
  } else {
    glTexEnvi(GL_TEXTURE_ENV, pname, static_cast<GLint>(GetGlEnum(L, 2)));
  }
  return 0;
}

int gl_TexParameter(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum target = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<float> v;
    ReadParamTable(L, 3, v);
    glTexParameterfv(target, pname, v.data());
  } else if (kind == LUA_TNUMBER) {
    glTexParameterf(target, pname, Flt(L, 3));
  } else {
    glTexParameteri(target, pname, static_cast<GLint>(GetGlEnum(L, 3)));
  }
  return 0;
}

int gl_TexGen(lua_State* L) {
  STR(1); STR(2);
  int kind = lua_type(L, 3);
  NEED(kind == LUA_TTABLE || kind == LUA_TNUMBER || kind == LUA_TSTRING);
  GLenum coord = ENUM(1);
  GLenum pname = ENUM(2);
  if (kind == LUA_TTABLE) {
    std::vector<double> v;
    ReadParamTable(L, 3, v);
    glTexGendv(coord, pname, v.data());
  } else {
    glTexGeni(coord, pname, static_cast<GLint>(GetGlEnum(L, 3)));
  }
  return 0;
}

int gl_PixelStore(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TNUMBER || kind == LUA_TBOOLEAN);
  GLenum pname = ENUM(1);
  glPixelStoref(pname, kind == LUA_TBOOLEAN ? (lua_toboolean(L, 2) ? 1.0f : 0.0f) : Flt(L, 2));
  return 0;
}

int gl_PixelTransfer(lua_State* L) {
  STR(1);
  int kind = lua_type(L, 2);
  NEED(kind == LUA_TNUMBER || kind == LUA_TBOOLEAN);
  GLenum pname = ENUM(1);
  glPixelTransferf(pname, kind == LUA_TBOOLEAN ? (lua_toboolean(L, 2) ? 1.0f : 0.0f) : Flt(L, 2));
  return 0;
}

// Immediate mode. Up to four numbers are gathered into a small array.
int GatherNumbers(lua_State* L, const char* fn, int from, int max, double* out) {
  int n = std::min(lua_gettop(L) - from + 1, max);
  for (int i = 0; i < n; ++i) {
    int is_number;
    out[i] = lua_tonumberx(L, from + i, &is_number);
    if (!is_number) ArgError(L, fn);
  }
  return std::max(n, 0);
}

// Vertex, Color and TexCoord run once per vertex: each first tries the common count of plain numbers (a number,
// or a string that converts to one, as the general path accepts), and leaves everything else to the general path
// out of line. lua_tonumber gives 0 for anything it cannot convert, so only a 0 needs asking whether it was a
// number: the usual call costs one lua_tonumber per argument, as a hand-written function would.
template <int kCount>
[[gnu::always_inline]] inline bool ReadExactly(lua_State* L, double* v) {
  if (lua_gettop(L) != kCount) return false;
#pragma GCC unroll 4
  for (int i = 0; i < kCount; ++i) {
    v[i] = lua_tonumber(L, i + 1);
    if (v[i] == 0) {
      int is_number;
      lua_tonumberx(L, i + 1, &is_number);
      if (!is_number) return false;
    }
  }
  return true;
}

[[gnu::noinline]] int VertexGeneral(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 2) glVertex2dv(v.data());
    else if (n == 3) glVertex3dv(v.data());
    else if (n >= 4) glVertex4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, "Vertex", 1, 4, v);
  if (n < 2) ArgError(L, "Vertex");
  if (n == 2) glVertex2dv(v);
  else if (n == 3) glVertex3dv(v);
  else glVertex4dv(v);
  return 0;
}

int gl_Vertex(lua_State* L) {
  double v[2];
  if (!ReadExactly<2>(L, v)) return VertexGeneral(L);
  glVertex2d(v[0], v[1]);
  return 0;
}

[[gnu::noinline]] int ColorGeneral(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 3) glColor3dv(v.data());
    else if (n >= 4) glColor4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, "Color", 1, 4, v);
  if (n == 3) glColor3d(v[0], v[1], v[2]);
  else if (n == 4) glColor4d(v[0], v[1], v[2], v[3]);
  return 0;
}

int gl_Color(lua_State* L) {
  double v[4];
  if (ReadExactly<3>(L, v)) {
    glColor3d(v[0], v[1], v[2]);
  } else if (ReadExactly<4>(L, v)) {
    glColor4d(v[0], v[1], v[2], v[3]);
  } else {
    return ColorGeneral(L);
  }
  return 0;
}

int gl_Normal(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    NEED(ReadDoubleArray(L, 1, v) >= 3);
    glNormal3dv(v.data());
    return 0;
  }
  NUM(1); NUM(2); NUM(3);
  glNormal3d(Num(L, 1), Num(L, 2), Num(L, 3));
  return 0;
}

[[gnu::noinline]] int TexCoordGeneral(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 1) glTexCoord1dv(v.data());
    else if (n == 2) glTexCoord2dv(v.data());
    else if (n == 3) glTexCoord3dv(v.data());
    else if (n == 4) glTexCoord4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, "TexCoord", 1, 4, v);
  if (n < 1) ArgError(L, "TexCoord");
  if (n == 1) glTexCoord1dv(v);
  else if (n == 2) glTexCoord2dv(v);
  else if (n == 3) glTexCoord3dv(v);
  else glTexCoord4dv(v);
  return 0;
}

int gl_TexCoord(lua_State* L) {
  double v[2];
  if (!ReadExactly<2>(L, v)) return TexCoordGeneral(L);
  glTexCoord2d(v[0], v[1]);
  return 0;
}

int gl_RasterPos(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 2) glRasterPos2dv(v.data());
    else if (n == 3) glRasterPos3dv(v.data());
    else if (n >= 4) glRasterPos4dv(v.data());
    return 0;
  }
  double v[4];
  int n = GatherNumbers(L, FN, 1, 4, v);
  if (n == 2) glRasterPos2d(v[0], v[1]);
  else if (n == 3) glRasterPos3d(v[0], v[1], v[2]);
  else if (n == 4) glRasterPos4d(v[0], v[1], v[2], v[3]);
  return 0;
}

int gl_Rect(lua_State* L) {
  if (IsTable(L, 1) && IsTable(L, 2)) {
    std::vector<double> a, b;
    ReadDoubleArray(L, 1, a);
    ReadDoubleArray(L, 2, b);
    a.resize(std::max<size_t>(a.size(), 2));
    b.resize(std::max<size_t>(b.size(), 2));
    glRectdv(a.data(), b.data());
    return 0;
  }
  NUM(1); NUM(2); NUM(3); NUM(4);
  glRectd(Num(L, 1), Num(L, 2), Num(L, 3), Num(L, 4));
  return 0;
}

int gl_Index(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    ReadDoubleArray(L, 1, v);
    v.resize(std::max<size_t>(v.size(), 1));
    glIndexdv(v.data());
    return 0;
  }
  NUM(1);
  glIndexd(Num(L, 1));
  return 0;
}

int gl_EdgeFlag(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<uint8_t> v;
    ReadBoolArray(L, 1, v);
    v.resize(std::max<size_t>(v.size(), 1));
    glEdgeFlagv(v.data());
    return 0;
  }
  BOOL(1);
  glEdgeFlag(lua_toboolean(L, 1) ? GL_TRUE : GL_FALSE);
  return 0;
}

int gl_EvalCoord(lua_State* L) {
  if (IsTable(L, 1)) {
    std::vector<double> v;
    int n = ReadDoubleArray(L, 1, v);
    if (n == 1) glEvalCoord1dv(v.data());
    else if (n >= 2) glEvalCoord2dv(v.data());
    return 0;
  }
  double v[2];
  int n = GatherNumbers(L, FN, 1, 2, v);
  NEED(n >= 1);
  if (n == 1) glEvalCoord1d(v[0]);
  else glEvalCoord2d(v[0], v[1]);
  return 0;
}

int gl_EvalPoint(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) {
    glEvalPoint2(0, 0);
  } else if (n == 1) {
    NUM(1);
    glEvalPoint1(ToInt(L, 1));
  } else {
    NUM(1); NUM(2);
    glEvalPoint2(ToInt(L, 1), ToInt(L, 2));
  }
  return 0;
}

int gl_EvalMesh(lua_State* L) {
  int n = lua_gettop(L);
  NEED(n >= 3);
  STR(1);
  for (int i = 2; i <= std::min(n, 5); ++i) NUM(i);
  GLenum mode = ENUM(1);
  auto span = [](int32_t first, int32_t last) { return std::max<int64_t>(int64_t{last} - first + 1, 0); };
  const int64_t points = n > 4 ? span(ToInt(L, 2), ToInt(L, 3)) * span(ToInt(L, 4), ToInt(L, 5))
                               : span(ToInt(L, 2), ToInt(L, 3));
  if (points > kMaxMeshPoints) ArgError(L, FN);
  if (n > 4) glEvalMesh2(mode, ToInt(L, 2), ToInt(L, 3), ToInt(L, 4), ToInt(L, 5));
  else glEvalMesh1(mode, ToInt(L, 2), ToInt(L, 3));
  return 0;
}

int gl_MapGrid(lua_State* L) {
  NUM(1); NUM(2); NUM(3);
  if (lua_gettop(L) > 5) {
    NUM(4); NUM(5); NUM(6);
    glMapGrid2d(ToInt(L, 1), Num(L, 2), Num(L, 3), ToInt(L, 4), Num(L, 5), Num(L, 6));
  } else {
    glMapGrid1d(ToInt(L, 1), Num(L, 2), Num(L, 3));
  }
  return 0;
}

int gl_Map(lua_State* L) {
  STR(1); NUM(2); NUM(3);
  if (lua_gettop(L) <= 5) {
    TAB(4);
    std::vector<double> points;
    int n = ReadDoubleArray(L, 4, points);
    GLenum target = ENUM(1);
    int k = MapComponents(target);
    points.resize(std::max<size_t>(points.size(), 1));
    glMap1d(target, Num(L, 2), Num(L, 3), k, n / k, points.data());
    return 0;
  }
  NUM(4); NUM(5); TAB(6);
  std::vector<double> points;
  int w = 0;
  int rows = Read2dDoubleArray(L, 6, points, w);
  NEED(rows >= 0);
  GLenum target = ENUM(1);
  int k = MapComponents(target);
  points.resize(std::max<size_t>(points.size(), 1));
  glMap2d(target, Num(L, 2), Num(L, 3), k, w / k, Num(L, 4), Num(L, 5), (w / k) * k, rows, points.data());
  return 0;
}

// Client arrays: a flat table with a size, or a 2-D table whose row width is the size.
int ReadClientArray(lua_State* L, const char* fn, ArrayKind kind, bool sized) {
  if (!IsTable(L, 1)) ArgError(L, fn);
  std::vector<double>& buffer = gArrays[kind];
  std::vector<double>().swap(buffer);  // the previous array goes now
  gBeginLimitValid = false;
  if (sized && IsNum(L, 2)) {
    int size = ToInt(L, 2);
    ReadDoubleArray(L, 1, buffer);
    return size;
  }
  int width = 0;
  if (Read2dDoubleArray(L, 1, buffer, width) >= 0) return width;
  if (sized) ArgError(L, fn);
  ReadDoubleArray(L, 1, buffer);  // a flat table of normals
  return 3;
}

int gl_VertexPointer(lua_State* L) {
  int size = ReadClientArray(L, FN, kVertexArray, true);
  glVertexPointer(size, GL_DOUBLE, 0, gArrays[kVertexArray].data());
  return 0;
}
int gl_ColorPointer(lua_State* L) {
  int size = ReadClientArray(L, FN, kColorArray, true);
  glColorPointer(size, GL_DOUBLE, 0, gArrays[kColorArray].data());
  return 0;
}
int gl_TexCoordPointer(lua_State* L) {
  int size = ReadClientArray(L, FN, kTexCoordArray, true);
  glTexCoordPointer(size, GL_DOUBLE, 0, gArrays[kTexCoordArray].data());
  return 0;
}
int gl_NormalPointer(lua_State* L) {
  ReadClientArray(L, FN, kNormalArray, false);
  glNormalPointer(GL_DOUBLE, 0, gArrays[kNormalArray].data());
  return 0;
}
int gl_IndexPointer(lua_State* L) {
  TAB(1);
  std::vector<double>().swap(gArrays[kIndexArray]);
  gBeginLimitValid = false;
  ReadDoubleArray(L, 1, gArrays[kIndexArray]);
  glIndexPointer(GL_DOUBLE, 0, gArrays[kIndexArray].data());
  return 0;
}
int gl_EdgeFlagPointer(lua_State* L) {
  TAB(1);
  std::vector<uint8_t>().swap(gEdgeFlags);
  gBeginLimitValid = false;
  ReadBoolArray(L, 1, gEdgeFlags);
  glEdgeFlagPointer(0, gEdgeFlags.data());
  return 0;
}

// Functions reading tables.
int gl_DrawElements(lua_State* L) {
  STR(1); TAB(2);
  std::vector<uint16_t> indices;
  int n = ReadUShortArray(L, 2, indices);
  GLenum mode = ENUM(1);
  if (n > 0) {
    GLint element_buffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
    NEED(element_buffer == 0);
    CheckArrayRange(L, FN, 0, *std::max_element(indices.begin(), indices.end()));
  }
  glDrawElements(mode, n, GL_UNSIGNED_SHORT, indices.data());
  return 0;
}

int gl_CallLists(lua_State* L) {
  TAB(1);
  std::vector<float> lists;
  int n = ReadFloatArray(L, 1, lists);
  glCallLists(n, GL_FLOAT, lists.data());
  return 0;
}

int gl_ClipPlane(lua_State* L) {
  STR(1); TAB(2);
  GLenum plane = ENUM(1);
  std::vector<double> equation;
  ReadDoubleArray(L, 2, equation);
  equation.resize(std::max<size_t>(equation.size(), 4));
  glClipPlane(plane, equation.data());
  return 0;
}

int gl_LoadMatrix(lua_State* L) {
  TAB(1);
  std::vector<double> m;
  NEED(ReadDoubleArray(L, 1, m) >= 16);
  glLoadMatrixd(m.data());
  return 0;
}

int gl_MultMatrix(lua_State* L) {
  TAB(1);
  std::vector<double> m;
  NEED(ReadDoubleArray(L, 1, m) >= 16);
  glMultMatrixd(m.data());
  return 0;
}

int gl_DeleteTextures(lua_State* L) {
  TAB(1);
  std::vector<GLuint> names;
  int n = ReadArray(L, 1, names, AsUint);
  glDeleteTextures(n, names.data());
  return 0;
}

int gl_PrioritizeTextures(lua_State* L) {
  TAB(1); TAB(2);
  std::vector<GLuint> names;
  std::vector<float> priorities;
  int n = std::min(ReadArray(L, 1, names, AsUint), ReadFloatArray(L, 2, priorities));
  glPrioritizeTextures(n, names.data(), priorities.data());
  return 0;
}

int gl_PixelMap(lua_State* L) {
  STR(1); TAB(2);
  GLenum map = ENUM(1);
  std::vector<float> values;
  int n = ReadFloatArray(L, 2, values);
  values.resize(std::max<size_t>(values.size(), 1));
  glPixelMapfv(map, n, values.data());
  return 0;
}

// A 2-D table's bytes are the stipple's bytes, row after row; a flat table of 32 numbers gives each row as one
// 32-bit pattern, most significant bit leftmost. GL reads them under the unpack pixel-store settings (by default
// 32 rows of 4 bytes); missing bytes are zero.
int gl_PolygonStipple(lua_State* L) {
  TAB(1);
  std::vector<uint8_t> stipple(128, 0);
  lua_rawgeti(L, 1, 1);
  bool flat = lua_type(L, -1) == LUA_TNUMBER;
  lua_pop(L, 1);
  if (flat) {
    std::vector<double> rows;
    NEED(ReadDoubleArray(L, 1, rows) == 32);
    for (int r = 0; r < 32; ++r) {
      uint32_t bits = static_cast<uint32_t>(TruncInt64(rows[r]));
      for (int b = 0; b < 4; ++b) stipple[r * 4 + b] = static_cast<uint8_t>(bits >> (24 - 8 * b));
    }
  } else {
    int width = 0;
    int rows = Read2dUByteArray(L, 1, stipple, width);
    NEED(rows == 32 || width == 32);
  }
  const PixelStore store = GetPixelStore(false);
  size_t needed = PixelSpanElements(L, FN, BitmapSpanBytes(store, 32, 32), 1, 128);
  stipple.resize(std::max({stipple.size(), needed, size_t{128}}));
  // Mesa's own unpacking of a stipple whose rows start at a skipped pixel writes a byte past its 128-byte copy,
  // into the heap. So the bits are taken out under the settings here, and GL gets 32 plain rows of 4 bytes.
  GLint lsb_first = 0;
  glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb_first);
  const int64_t row_bytes = BitmapRowBytes(store, 32);
  uint8_t plain[128] = {};
  for (int r = 0; r < 32; ++r)
    for (int x = 0; x < 32; ++x) {
      const int64_t bit = store.skip_pixels + x;
      const uint8_t byte = stipple[static_cast<size_t>((store.skip_rows + r) * row_bytes + bit / 8)];
      if ((byte >> (lsb_first ? bit % 8 : 7 - bit % 8)) & 1) plain[r * 4 + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  // The script's settings are put back one by one (its client attribute stack may be full).
  const GLenum kUnpack[] = {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT,
                            GL_UNPACK_LSB_FIRST};
  GLint saved[std::size(kUnpack)];
  for (size_t i = 0; i < std::size(kUnpack); ++i) glGetIntegerv(kUnpack[i], &saved[i]);
  for (GLenum pname : kUnpack) glPixelStorei(pname, pname == GL_UNPACK_ALIGNMENT ? 4 : 0);
  glPolygonStipple(plain);
  for (size_t i = 0; i < std::size(kUnpack); ++i) glPixelStorei(kUnpack[i], saved[i]);
  return 0;
}

// The rows' bytes, row after row, are a bitmap as wide as a row has bytes, read under the unpack settings.
int gl_Bitmap(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4); TAB(5);
  std::vector<uint8_t> bytes;
  int width = 0;
  int rows = Read2dUByteArray(L, 5, bytes, width);
  NEED(rows >= 0);
  size_t needed = PixelSpanElements(L, FN, BitmapSpanBytes(GetPixelStore(false), width, rows), 1);
  bytes.resize(std::max<size_t>({bytes.size(), needed, 1}));
  glBitmap(width, rows, Flt(L, 1), Flt(L, 2), Flt(L, 3), Flt(L, 4), bytes.data());
  return 0;
}

// Floats GL touches for a width x height image in a format under the pack or unpack settings, refusing formats
// and sizes GL would read unknown amounts of.
size_t PixelCount(lua_State* L, const char* fn, int32_t width, int32_t height, GLenum format, bool pack) {
  int c = FormatComponents(format);
  if (c == 0) StringError(L, fn);
  return PixelSpanElements(L, fn, PixelSpanBytes(GetPixelStore(pack), width, height, 1, false, c, sizeof(float)),
                           sizeof(float));
}

int gl_DrawPixels(lua_State* L) {
  NUM(1); NUM(2); STR(3); TAB(4);
  std::vector<float> pixels;
  ReadFloatArray(L, 4, pixels);
  GLenum format = ENUM(3);
  size_t needed = PixelCount(L, FN, ToInt(L, 1), ToInt(L, 2), format, false);
  pixels.resize(std::max<size_t>({pixels.size(), needed, 1}));
  glDrawPixels(ToInt(L, 1), ToInt(L, 2), format, GL_FLOAT, pixels.data());
  return 0;
}

// The table is the client memory GL writes into under the pack settings: the pixels land where those put them,
// every other element keeps its value. Returns the table, elements 1 to the end of the last pixel written.
int gl_ReadPixels(lua_State* L) {
  NUM(1); NUM(2); NUM(3); NUM(4); STR(5); TAB(6);
  std::vector<float> pixels;
  ReadFloatArray(L, 6, pixels);
  GLenum format = ENUM(5);
  size_t needed = PixelCount(L, FN, ToInt(L, 3), ToInt(L, 4), format, true);
  pixels.resize(std::max<size_t>({pixels.size(), needed, 1}));
  glReadPixels(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4), format, GL_FLOAT, pixels.data());
  for (size_t i = 0; i < needed; ++i) {
    lua_pushnumber(L, pixels[i]);
    lua_rawseti(L, 6, static_cast<int>(i + 1));
  }
  lua_pushvalue(L, 6);
  return 1;
}

int gl_CopyTexImage(lua_State* L) {
  NUM(1); STR(2); NUM(3); NUM(4); NUM(5); NUM(6);
  GLenum internalformat = ENUM(2);
  if (IsNum(L, 7))
    glCopyTexImage2D(GL_TEXTURE_2D, ToInt(L, 1), internalformat, ToInt(L, 4), ToInt(L, 5), ToInt(L, 6),
                     ToInt(L, 7), ToInt(L, 3));
  else
    glCopyTexImage1D(GL_TEXTURE_1D, ToInt(L, 1), internalformat, ToInt(L, 4), ToInt(L, 5), ToInt(L, 6),
                     ToInt(L, 3));
  return 0;
}

int gl_CopyTexSubImage(lua_State* L) {
  int n = std::max(lua_gettop(L), 5);
  for (int i = 1; i <= n; ++i) NUM(i);
  if (n >= 7)
    glCopyTexSubImage2D(GL_TEXTURE_2D, ToInt(L, 1), ToInt(L, 4), ToInt(L, 6), ToInt(L, 2), ToInt(L, 3),
                        ToInt(L, 5), ToInt(L, 7));
  else
    glCopyTexSubImage1D(GL_TEXTURE_1D, ToInt(L, 1), ToInt(L, 4), ToInt(L, 2), ToInt(L, 3), ToInt(L, 5));
  return 0;
}

int gl_GenTextures(lua_State* L) {
  NUM(1);
  int32_t n = ToInt(L, 1);
  if (n > kMaxNames) ArgError(L, FN);
  std::vector<GLuint> names(static_cast<size_t>(std::max(n, 0)) + 1);
  glGenTextures(n, names.data());
  PushNumberTable(L, names.data(), static_cast<size_t>(std::max(n, 0)));
  return 1;
}

int gl_AreTexturesResident(lua_State* L) {
  TAB(1);
  std::vector<GLuint> names;
  int n = ReadArray(L, 1, names, AsUint);
  std::vector<GLboolean> resident(static_cast<size_t>(n) + 1, GL_TRUE);
  GLboolean all = glAreTexturesResident(n, names.data(), resident.data());
  lua_createtable(L, n, 0);
  for (int i = 0; i < n; ++i) {
    lua_pushnumber(L, all || resident[i] ? 1 : 0);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int gl_SelectBuffer(lua_State* L) {
  NUM(1);
  int32_t size = ToInt(L, 1);
  std::vector<GLuint> buffer(static_cast<size_t>(CheckedCount(L, FN, std::max(size, 0))) + 1, 0);
  glSelectBuffer(size, buffer.data());
  PushNumberTable(L, buffer.data(), static_cast<size_t>(std::max(size, 0)));
  // Only a buffer GL took may replace the one it may still be writing (it refuses while selecting).
  void* current = nullptr;
  glGetPointerv(GL_SELECTION_BUFFER_POINTER, &current);
  if (current == buffer.data()) {
    buffer.resize(static_cast<size_t>(size));
    gSelectBuffer.swap(buffer);
  }
  return 1;
}

int gl_FeedbackBuffer(lua_State* L) {
  NUM(1); STR(2);
  GLenum type = ENUM(2);
  int32_t size = ToInt(L, 1);
  std::vector<GLfloat> buffer(static_cast<size_t>(CheckedCount(L, FN, std::max(size, 0))) + 1, 0.0f);
  glFeedbackBuffer(size, type, buffer.data());
  void* current = nullptr;
  glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &current);
  if (current == buffer.data()) {
    buffer.resize(static_cast<size_t>(size));
    gFeedbackBuffer.swap(buffer);
  }
  return 0;
}

// Query functions.
int gl_GetError(lua_State* L) {
  GLenum error = glGetError();
  lua_pushstring(L, error == GL_NO_ERROR ? "NO_ERROR" : GetEnumName(error));
  return 1;
}

int gl_GetString(lua_State* L) {
  STR(1);
  const GLubyte* text = glGetString(ENUM(1));
  if (text) lua_pushstring(L, reinterpret_cast<const char*>(text));
  else lua_pushnil(L);
  return 1;
}

int gl_IsEnabled(lua_State* L) {
  STR(1);
  lua_pushboolean(L, glIsEnabled(ENUM(1)));
  return 1;
}

int gl_Get(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  if (pname == GL_LINE_STIPPLE_PATTERN || pname == GL_STENCIL_VALUE_MASK || pname == GL_STENCIL_WRITEMASK ||
      pname == GL_INDEX_WRITEMASK) {
    GLint mask = 0;
    glGetIntegerv(pname, &mask);
    lua_pushstring(L, MaskToString(mask));
    return 1;
  }
  int n = GetValueCount(pname);
  std::vector<double> values(GetScratchSize(pname), 0.0);
  values[0] = 1234;
  glGetDoublev(pname, values.data());
  for (int i = 0; i < n; ++i) lua_pushnumber(L, values[i]);
  return n;
}

int gl_GetConst(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  int n = GetValueCount(pname);
  std::vector<GLint> values(GetScratchSize(pname), 0);
  glGetIntegerv(pname, values.data());
  for (int i = 0; i < n; ++i) lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[i])));
  return n;
}

int gl_GetArray(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  std::vector<double> values(GetScratchSize(pname), 0.0);
  glGetDoublev(pname, values.data());
  PushNumberTable(L, values.data(), static_cast<size_t>(GetValueCount(pname)));
  return 1;
}

int gl_GetClipPlane(lua_State* L) {
  STR(1);
  double equation[4] = {};
  glGetClipPlane(ENUM(1), equation);
  PushNumberTable(L, equation, 4);
  return 1;
}

int gl_GetLight(lua_State* L) {
  STR(1); STR(2);
  GLenum light = ENUM(1);
  GLenum pname = ENUM(2);
  float values[kParamRoom] = {};
  glGetLightfv(light, pname, values);
  size_t n = 1;
  if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION) n = 4;
  else if (pname == GL_SPOT_DIRECTION) n = 3;
  PushNumberTable(L, values, n);
  return 1;
}

int gl_GetMaterial(lua_State* L) {
  STR(1); STR(2);
  GLenum face = ENUM(1);
  GLenum pname = ENUM(2);
  float values[kParamRoom] = {};
  glGetMaterialfv(face, pname, values);
  size_t n = 1;
  if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_EMISSION) n = 4;
  else if (pname == GL_COLOR_INDEXES) n = 3;
  PushNumberTable(L, values, n);
  return 1;
}

int gl_GetTexEnv(lua_State* L) {
  STR(1);
  GLenum pname = ENUM(1);
  if (pname == GL_TEXTURE_ENV_MODE) {
    GLint values[kParamRoom] = {};
    glGetTexEnviv(GL_TEXTURE_ENV, pname, values);
    lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  } else if (pname == GL_TEXTURE_ENV_COLOR) {
    float values[kParamRoom] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, pname, values);
    PushNumberTable(L, values, 4);
  } else {
    StringError(L, FN);
  }
  return 1;
}

int gl_GetTexParameter(lua_State* L) {
  STR(1); STR(2);
  GLenum target = GetGlEnum(L, 1);
  GLenum pname = GetGlEnum(L, 2);
  if (pname == GL_TEXTURE_BORDER_COLOR || pname == GL_TEXTURE_PRIORITY) {
    float values[kParamRoom] = {};
    glGetTexParameterfv(target, pname, values);
    if (pname == GL_TEXTURE_PRIORITY) lua_pushnumber(L, values[0]);
    else PushNumberTable(L, values, 4);
  } else {
    GLint values[kParamRoom] = {};
    glGetTexParameteriv(target, pname, values);
    lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  }
  return 1;
}

int gl_GetTexLevelParameter(lua_State* L) {
  STR(1); NUM(2); STR(3);
  float values[kParamRoom] = {};
  glGetTexLevelParameterfv(GetGlEnum(L, 1), ToInt(L, 2), GetGlEnum(L, 3), values);
  lua_pushnumber(L, values[0]);
  return 1;
}

int gl_GetTexGen(lua_State* L) {
  STR(1); STR(2);
  GLenum coord = ENUM(1);
  GLenum pname = ENUM(2);
  if (pname == GL_TEXTURE_GEN_MODE) {
    GLint values[kParamRoom] = {};
    glGetTexGeniv(coord, pname, values);
    lua_pushstring(L, GetEnumName(static_cast<GlEnumValue>(values[0])));
  } else {
    double values[kParamRoom] = {};
    glGetTexGendv(coord, pname, values);
    PushNumberTable(L, values, 4);
  }
  return 1;
}

int gl_GetTexImage(lua_State* L) {
  STR(1); NUM(2); STR(3);
  GLenum target = GetGlEnum(L, 1);
  GLenum format = ENUM(3);
  int c = 0;
  switch (format) {
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: c = 1; break;
    case GL_LUMINANCE_ALPHA: c = 2; break;
    case GL_RGB: c = 3; break;
    case GL_RGBA: c = 4; break;
    default: StringError(L, FN);
  }
  int32_t level = ToInt(L, 2);
  GLint width = 0, height = 0, depth = 0;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &depth);
  // Layered targets write every layer, as images of the pack image height.
  bool layered = depth > 1 || target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY ||
                 target == GL_TEXTURE_CUBE_MAP_ARRAY;
  int64_t layers = layered ? std::max(depth, 1) : 1;
  int64_t tight = int64_t{std::max(width, 0)} * std::max(height, 0) * layers * c;
  size_t n = PixelSpanElements(
      L, FN, PixelSpanBytes(GetPixelStore(true), width, height, layers, layered, c, sizeof(float)),
      sizeof(float), tight);
  std::vector<float> pixels(n + 1, 0.0f);
  glGetTexImage(target, level, format, GL_FLOAT, pixels.data());
  PushNumberTable(L, pixels.data(), n);
  return 1;
}

int gl_GetMap(lua_State* L) {
  STR(1); STR(2);
  GLenum target = ENUM(1);
  GLenum query = ENUM(2);
  GLint order[2] = {0, 0};
  glGetMapiv(target, GL_ORDER, order);
  bool two_d = target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4;
  int64_t points = two_d ? int64_t{std::max(order[0], 0)} * std::max(order[1], 0) : std::max(order[0], 0);
  size_t n = static_cast<size_t>(points * MapComponents(target));
  std::vector<double> values(n + 4, 0.0);  // DOMAIN and ORDER may write more than a tiny map has points
  glGetMapdv(target, query, values.data());
  PushNumberTable(L, values.data(), n);
  return 1;
}

int gl_GetPixelMap(lua_State* L) {
  STR(1);
  GLenum map = ENUM(1);
  GLenum size_pname = GL_PIXEL_MAP_R_TO_R_SIZE;
  if (map >= GL_PIXEL_MAP_I_TO_I && map <= GL_PIXEL_MAP_A_TO_A)
    size_pname = GL_PIXEL_MAP_I_TO_I_SIZE + (map - GL_PIXEL_MAP_I_TO_I);
  GLint size = 0;
  glGetIntegerv(size_pname, &size);
  // GL writes the size of the map it was asked for, which is at most the maximum table size.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_PIXEL_MAP_TABLE, &max_size);
  std::vector<float> values(static_cast<size_t>(std::max({size, max_size, 0})) + 1, 0.0f);
  glGetPixelMapfv(map, values.data());
  PushNumberTable(L, values.data(), static_cast<size_t>(std::max(size, 0)));
  return 1;
}

// At least 1024 bytes, more when the pack settings place the stipple's 32 rows of 4 bytes further out.
int gl_GetPolygonStipple(lua_State* L) {
  size_t n = std::max<size_t>(PixelSpanElements(L, FN, BitmapSpanBytes(GetPixelStore(true), 32, 32), 1), 1024);
  std::vector<uint8_t> stipple(n, 0);
  glGetPolygonStipple(stipple.data());
  PushNumberTable(L, stipple.data(), n);
  return 1;
}

// Reads at most n elements, and only from a buffer this binding owns; nothing for any other pointer.
int gl_GetPointer(lua_State* L) {
  STR(1); NUM(2);
  GLenum pname = ENUM(1);
  int64_t n = std::max<int64_t>(ToInt(L, 2), 0);
  void* pointer = nullptr;
  glGetPointerv(pname, &pointer);
  if (!pointer) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  auto within = [p](const void* begin, size_t bytes) {
    const uint8_t* b = static_cast<const uint8_t*>(begin);
    return b && p >= b && p < b + bytes ? static_cast<size_t>(b + bytes - p) : size_t{0};
  };
  if (size_t left = within(gSelectBuffer.data(), gSelectBuffer.size() * sizeof(GLuint))) {
    PushNumberTable(L, reinterpret_cast<const GLuint*>(p), std::min<size_t>(n, left / sizeof(GLuint)));
    return 1;
  }
  if (size_t left = within(gFeedbackBuffer.data(), gFeedbackBuffer.size() * sizeof(GLfloat))) {
    PushNumberTable(L, reinterpret_cast<const GLfloat*>(p), std::min<size_t>(n, left / sizeof(GLfloat)));
    return 1;
  }
  if (size_t left = within(gEdgeFlags.data(), gEdgeFlags.size())) {
    PushNumberTable(L, p, std::min<size_t>(n, left));
    return 1;
  }
  for (const std::vector<double>& array : gArrays) {
    if (size_t left = within(array.data(), array.size() * sizeof(double))) {
      if (left % sizeof(double) != 0) return 0;
      PushNumberTable(L, reinterpret_cast<const double*>(p), std::min<size_t>(n, left / sizeof(double)));
      return 1;
    }
  }
  return 0;
}

// Registration, in two batches.
#define REG(name) {#name, gl_##name}
const luaL_Reg kGlFunctions1[] = {
    REG(AlphaFunc), REG(BindTexture), REG(Begin), REG(BlendFunc), REG(Clear), REG(ClearColor),
    REG(ClearDepth), REG(ClearStencil), REG(ColorPointer), REG(CullFace), REG(DeleteTextures),
    REG(DepthFunc), REG(DepthMask), REG(DepthRange), REG(Disable), REG(DisableClientState), REG(DrawArrays),
    REG(DrawElements), REG(Enable), REG(EnableClientState), REG(End), REG(EndList), REG(Finish), REG(Flush),
    REG(FrontFace), REG(Frustum), REG(GenTextures), REG(Get), REG(GetArray), REG(GetConst), REG(GetError),
    REG(GetString), REG(Hint), REG(IsEnabled), REG(IsTexture), REG(LineWidth), REG(LoadIdentity),
    REG(LoadMatrix), REG(MatrixMode), REG(MultMatrix), REG(NewList), REG(Normal), REG(NormalPointer),
    REG(Ortho), REG(PointSize), REG(PolygonMode), REG(PolygonOffset), REG(PopAttrib), REG(PopMatrix),
    REG(PushAttrib), REG(Rotate), REG(Scale), REG(Scissor), REG(ShadeModel), REG(StencilFunc),
    REG(StencilMask), REG(StencilOp), REG(TexCoordPointer), REG(Translate), REG(VertexPointer),
    REG(Viewport), REG(PixelZoom), REG(PassThrough), REG(ReadBuffer), REG(DrawBuffer), REG(LogicOp),
    REG(PushMatrix), {nullptr, nullptr}};
const luaL_Reg kGlFunctions2[] = {
    REG(Accum), REG(AreTexturesResident), REG(ArrayElement), REG(Bitmap), REG(CallList), REG(CallLists),
    REG(ClearAccum), REG(ClearIndex), REG(ClipPlane), REG(Color), REG(ColorMask), REG(ColorMaterial),
    REG(CopyPixels), REG(CopyTexImage), REG(CopyTexSubImage), REG(DeleteLists), REG(DrawPixels),
    REG(EdgeFlag), REG(EdgeFlagPointer), REG(EvalCoord), REG(EvalMesh), REG(EvalPoint), REG(FeedbackBuffer),
    REG(Fog), REG(GenLists), REG(GetClipPlane), REG(GetLight), REG(GetMap), REG(GetMaterial),
    REG(GetPixelMap), REG(GetPointer), REG(GetPolygonStipple), REG(GetTexEnv), REG(GetTexGen),
    REG(GetTexImage), REG(GetTexLevelParameter), REG(GetTexParameter), REG(Index), REG(IndexMask),
    REG(IndexPointer), REG(InitNames), REG(IsList), REG(Light), REG(LightModel), REG(LineStipple),
    REG(ListBase), REG(LoadName), REG(Map), REG(MapGrid), REG(Material), REG(PixelMap), REG(PixelStore),
    REG(PixelTransfer), REG(PolygonStipple), REG(PopClientAttrib), REG(PopName), REG(PrioritizeTextures),
    REG(PushClientAttrib), REG(PushName), REG(RasterPos), REG(ReadPixels), REG(Rect), REG(RenderMode),
    REG(SelectBuffer), REG(TexCoord), REG(TexEnv), REG(TexGen), REG(Vertex), REG(TexParameter),
    {nullptr, nullptr}};
static_assert(sizeof(kGlFunctions1) / sizeof(luaL_Reg) == 67 + 1);
static_assert(sizeof(kGlFunctions2) / sizeof(luaL_Reg) == 69 + 1);

}  // namespace

namespace luagl {
// Pushes the global `gl` table, creating it when absent.
void PushGlTable(lua_State* L) {
  lua_getglobal(L, "gl");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "gl");
  }
}

void SetFunctions(lua_State* L, const luaL_Reg* functions) {
  for (const luaL_Reg* f = functions; f->name; ++f) {
    lua_pushcfunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
}
}  // namespace luagl

void RegisterGl(lua_State* L) {
  if (!gMapsBuilt) BuildMaps();
  InstallEnumAnchor(L);
  PushGlTable(L);
  SetFunctions(L, kGlFunctions1);
  SetFunctions(L, kGlFunctions2);
  lua_pop(L, 1);
}

void EndOpenPrimitive() {
  if (!gInBegin) return;
  gInBegin = false;
  glEnd();
}
