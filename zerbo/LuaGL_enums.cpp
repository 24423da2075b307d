// LuaGL_enums: the enum table of the script `gl` table (595 names without their "GL_" prefix), the name and
// value maps built from it, and the enum argument reader with its comma rule and its cache of resolved texts.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <Vell/Base.h>

#include "LuaGL_args.h"
#include "debug.h"

// ---------------------------------------------------------------------------------------------------------
// Constants

namespace {

// Each row pairs a name without its "GL_" prefix with its value. Names must be unique, and
// BuildMaps checks this. Values may repeat: TRUE, LINES, ONE and others are all 0x0001. The row
// order matters only for GetEnumName, which returns the earliest row's name for a value.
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
// Adding or removing a row means updating this count. It must stay well under kHashSlots, so that
// probing in GetEnum always reaches an empty slot. It must also fit the uint16_t row + 1 stored in
// gNameSlots.
static_assert(kEnumCount == 595);

// ---------------------------------------------------------------------------------------------------------
// State

// Name lookup: an open-addressed hash over the table rows, so that reading an enum never allocates.
constexpr size_t kHashSlots = 2048;
// This array has static storage, so every slot starts at 0 (empty). Row 0 is stored as 1, so the
// empty mark never collides with a real row. With 595 rows in 2048 slots, fewer than a third of
// the slots are ever filled.
uint16_t gNameSlots[kHashSlots];  // row index + 1, 0 for empty
// GetEnum compares these stored lengths before calling memcmp, so it never calls strlen on the hot
// path. Every name is far shorter than 255 bytes, so uint8_t holds each one. For example,
// FRAMEBUFFER_INCOMPLETE_ATTACHMENT is 33 bytes.
uint8_t gNameLengths[kEnumCount];
// Filled in table order, then sorted. Pairs compare by name first, so equal names end up adjacent
// for the duplicate check in BuildMaps.
std::vector<std::pair<std::string_view, GlEnumValue>> gNameMap;  // ordered by name
// emplace does not overwrite an existing key, so the first row with a value keeps it. For example,
// 0x0001 maps to "TRUE", and 0x8074 maps to "VERTEX_ARRAY" rather than "VERTEX_ARRAY_EXT".
std::unordered_map<GlEnumValue, const char*> gValueMap;          // first name for each value
// This is set only after all three maps are filled. GetEnum, GetEnumName and PrepareEnums call
// BuildMaps while it is false, and a second build would append every row again.
bool gMapsBuilt = false;

// Resolved enum texts by the address of their Lua string: the hot path of every gl call with an enum.
constexpr size_t kEnumCacheSlots = 256;
// Once a state has anchored this many texts, CacheEnumText stops caching for that state. Its texts
// are then resolved on every call, but they still resolve correctly.
constexpr int kMaxAnchoredTexts = 4096;
// This is the registry field that holds the anchor userdata. InstallEnumAnchor writes it, and
// CacheEnumText reads it to tell whether a state was prepared.
constexpr char kEnumAnchorKey[] = "zerbo.gl_enum_anchor";
// Holds one slot of the address-keyed cache. A null text marks an empty slot and never matches,
// because lua_tolstring on a string never returns null.
struct EnumCacheEntry {
  const char* text = nullptr;
  GlEnumValue value = 0;
};
// A single process-wide array shared by every Lua state. A later text that lands in the same slot
// replaces the earlier entry.
EnumCacheEntry gEnumCache[kEnumCacheSlots];

// ---------------------------------------------------------------------------------------------------------
// Helpers

// Hashes a name from at most 16 of its bytes (its start and its end) and its length: enum reads sit on
// the path of every gl call, and a byte-serial hash costs more than the GL call it guards.
uint32_t HashName(const char* text, size_t length) {
  // a and b take the leading and trailing bytes. For an empty name both stay 0, so the hash is 0
  // and the lookup probes from slot 0.
  uint64_t a = 0, b = 0;
  // For names of 8 to 15 bytes, the two 8-byte loads overlap. For example, "LINE_LOOP" (9 bytes)
  // reads bytes 0–7 and 1–8. For names over 16 bytes, the middle bytes are not read, and names
  // that differ only there are told apart by the memcmp in GetEnum. memcpy loads the bytes in host
  // byte order, so hashes differ between platforms, but each hash is only used within one process.
  if (length >= 8) {
    std::memcpy(&a, text, 8);
    std::memcpy(&b, text + length - 8, 8);
  } else if (length >= 4) {
    // For names of 4 to 7 bytes, the two loads overlap. For example, "BLEND" reads bytes 0–3 and
    // 1–4, and both halves go into a.
    uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, text, 4);
    std::memcpy(&hi, text + length - 4, 4);
    a = lo | (uint64_t{hi} << 32);
  } else if (length > 0) {
    // For names of 1 to 3 bytes, the first, middle and last bytes are taken. For example, "CW"
    // gives 'C', then 'W' at index 1, then 'W' again.
    a = static_cast<uint8_t>(text[0]) | (static_cast<uint8_t>(text[length / 2]) << 8) |
        (static_cast<uint8_t>(text[length - 1]) << 16);
  }
  // Folding in the length separates names whose sampled bytes agree but whose lengths differ.
  uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ length;
  // Callers mask off the low bits for a slot. Taking the high half of a 64-bit product lets those
  // slot bits depend on every input bit.
  return static_cast<uint32_t>((h * 0xD6E8FEB86659FD93ull) >> 32);
}

// Fills the ordered name list, the first-name-per-value map, the length array and the
// open-addressed slots in one pass over kEnumTable. It then checks that no name appears twice.
void BuildMaps() {
  gNameMap.reserve(kEnumCount);
  for (size_t i = 0; i < kEnumCount; ++i) {
    const GlEnumRow& row = kEnumTable[i];
    gNameMap.emplace_back(row.name, row.value);
    gValueMap.emplace(row.value, row.name);  // keeps the first name of a value
    size_t length = std::strlen(row.name);
    gNameLengths[i] = static_cast<uint8_t>(length);
    // Linear probing: a taken slot moves the row to the next slot, wrapping at 2048. This mask
    // works because kHashSlots is a power of two.
    size_t slot = HashName(row.name, length) & (kHashSlots - 1);
    while (gNameSlots[slot] != 0) slot = (slot + 1) & (kHashSlots - 1);
    gNameSlots[slot] = static_cast<uint16_t>(i + 1);
  }
  // After sorting, any duplicate names sit next to each other, so one pass comparing neighbours
  // finds all of them.
  std::sort(gNameMap.begin(), gNameMap.end());
  for (size_t i = 1; i < gNameMap.size(); ++i) {
    // A duplicate name is logged and then CHECK is handed a condition that is false for it. The
    // slots would otherwise hold two rows for one name, and GetEnum would return whichever the
    // probe reaches first.
    if (gNameMap[i].first == gNameMap[i - 1].first) {
      LOGF("what what %s\n", gNameMap[i].first.data());
      CHECK(gNameMap[i].first != gNameMap[i - 1].first);
    }
  }
  // Setting the flag last means an early return in a caller never sees half-filled maps.
  gMapsBuilt = true;
}

// The comma rule over a text.
GlEnumValue ResolveEnumText(const char* text, size_t length) {
  // Names hold no commas, so a whole-text hit is the answer; only misses need the comma rule.
  GlEnumValue whole = GetEnum(text, length);
  if (whole != ENUM_ERROR) return whole;
  // Pieces are the text between commas. Nothing is trimmed, so in "BLEND, FOG" the piece " FOG"
  // finds no name.
  const char* end = text + length;
  GlEnumValue combined = 0;
  for (;;) {
    // memchr is bounded by end, because a text's length comes from Lua and the bytes after it are
    // not read.
    const char* comma = static_cast<const char*>(std::memchr(text, ',', static_cast<size_t>(end - text)));
    if (!comma) {
      GlEnumValue last = GetEnum(text, static_cast<size_t>(end - text));
      // The last piece decides success if it is known. For example,
      // "COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT" gives 0x4000 | 0x0100 = 0x4100. "UNKNOWN,NONE" gives
      // 0, because NONE is known and is 0.
      if (last != ENUM_ERROR) return combined | last;
      // An unknown last piece still yields the OR of the earlier known pieces, as long as that OR
      // is nonzero. "COLOR_BUFFER_BIT,BOGUS" gives 0x4000. Both "NONE,BOGUS" and "BOGUS,BOGUS" end
      // with combined equal to 0 and return ENUM_ERROR.
      return combined != 0 ? combined : ENUM_ERROR;
    }
    GlEnumValue piece = GetEnum(text, static_cast<size_t>(comma - text));
    // Unknown or empty pieces are skipped rather than failing the whole text. An empty piece, as
    // from ",," or a leading comma, has length 0 and matches no row.
    if (piece != ENUM_ERROR) combined |= piece;
    // Moves past the comma. A text ending in a comma leaves an empty last piece, which misses and
    // falls to the check on combined.
    text = comma + 1;
  }
}

// The count of texts anchored in the userdata's environment table. Only CacheEnumText changes it,
// and only upward.
struct EnumAnchor {
  int count;
};

// Runs as the anchor's __gc when its state closes. It empties every cache slot, including entries
// that came from other states, because the cache is process-wide. Anchored strings die with the
// state, so their addresses could later hold other text. The function returns no Lua results.
int ClearEnumCache(lua_State*) {
  std::fill(std::begin(gEnumCache), std::end(gEnumCache), EnumCacheEntry{});
  return 0;
}

// Remembers a resolved text by the address of its interned Lua string. The string is anchored in the
// state's registry so that the address cannot be reused for other text while the state lives, and the
// state's closing clears the cache. States not set up by RegisterGl are not cached.
void CacheEnumText(lua_State* L, int index, const char* text, GlEnumValue value, size_t slot) {
  // A relative index is made absolute first, because the two pushes below shift the stack. With a
  // top of 3, index -1 becomes 3. Without this, -1 would later name the environment table instead
  // of the string. Pseudo-indices at or below LUA_REGISTRYINDEX are left as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  lua_getfield(L, LUA_REGISTRYINDEX, kEnumAnchorKey);
  auto* anchor = static_cast<EnumAnchor*>(lua_touserdata(L, -1));
  // A missing anchor means InstallEnumAnchor never ran for this state. A full anchor means
  // kMaxAnchoredTexts was reached. In both cases the text is not cached, so the returned value is
  // unaffected. The pop keeps the stack balanced.
  if (!anchor || anchor->count >= kMaxAnchoredTexts) {
    lua_pop(L, 1);
    return;
  }
  // The environment table of the anchor userdata is the set of anchored strings. Keying it by the
  // string keeps the string reachable for as long as the registry holds the anchor.
  lua_getfenv(L, -1);
  lua_pushvalue(L, index);
  lua_pushboolean(L, 1);
  // lua_rawset consumes the key and the value, leaving the userdata and its table, which the next
  // line pops.
  lua_rawset(L, -3);
  lua_pop(L, 2);
  ++anchor->count;
  // The cache slot is written only after the string is anchored. Any cached address therefore
  // belongs to a string kept alive for the state's lifetime, which makes the pointer-only match in
  // GetGlEnum sound.
  gEnumCache[slot] = {text, value};
}

// Does nothing if this state's registry already holds an anchor, so calling it more than once is
// harmless. Otherwise it stores a userdata that has a fresh environment table for anchored strings
// and a metatable whose __gc clears the cache.
void InstallEnumAnchor(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kEnumAnchorKey);
  bool present = lua_touserdata(L, -1) != nullptr;
  lua_pop(L, 1);
  if (present) return;
  // The userdata exists to own the environment table and to carry the __gc hook. Its only own
  // state is the anchored count.
  auto* anchor = static_cast<EnumAnchor*>(lua_newuserdata(L, sizeof(EnumAnchor)));
  anchor->count = 0;
  lua_newtable(L);
  lua_setfenv(L, -2);
  // The metatable must be set before the userdata is stored. Then closing the state, which
  // collects the registry, runs ClearEnumCache.
  lua_newtable(L);
  lua_pushcfunction(L, ClearEnumCache);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kEnumAnchorKey);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Public functions


std::span<const GlEnumRow> GetEnumTable() { return {kEnumTable, kEnumCount}; }

// Looks up a whole name, with no comma handling, in the slots built by BuildMaps. Neither the text
// nor the maps are copied. The text need not be NUL-terminated, because only length bytes are
// compared.
GlEnumValue GetEnum(const char* text, size_t length) {
  if (!gMapsBuilt) BuildMaps();
  size_t slot = HashName(text, length) & (kHashSlots - 1);
  // The loop ends at the first empty slot. There is always one, because fewer than a third of the
  // slots are taken.
  while (uint16_t entry = gNameSlots[slot]) {
    size_t row = entry - 1u;
    if (gNameLengths[row] == length && std::memcmp(kEnumTable[row].name, text, length) == 0)
      return kEnumTable[row].value;
    // A slot holding another row with the same masked hash, or a different name, sends the probe
    // on to the next slot, as at insertion.
    slot = (slot + 1) & (kHashSlots - 1);
  }
  // The name is not in the table, which includes the empty text. ResolveEnumText relies on this
  // result to skip a piece.
  return ENUM_ERROR;
}

// Reads an enum argument at a stack index. The result is a single name, a comma-joined OR of
// names, or ENUM_ERROR.
GlEnumValue GetGlEnum(lua_State* L, int index) {
  // A number's decimal text names no constant, so only strings can name one.
  if (lua_type(L, index) != LUA_TSTRING) return ENUM_ERROR;
  // A string argument is read in place. lua_tolstring converts nothing here, because lua_type was
  // checked above.
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  // Lua string data is aligned, so the lowest 4 address bits carry little spread. For example,
  // text at 0x1000 maps to slot 0 and 0x1010 to slot 1.
  size_t slot = (reinterpret_cast<uintptr_t>(text) >> 4) & (kEnumCacheSlots - 1);
  // Only the address is compared. This is sound because CacheEnumText stores an address only after
  // anchoring its string, and ClearEnumCache empties the cache when the anchoring state closes.
  if (gEnumCache[slot].text == text) return gEnumCache[slot].value;
  GlEnumValue value = ResolveEnumText(text, length);
  // Misses are never cached, so an unknown text is resolved again, comma rule and all, on every
  // call.
  if (value != ENUM_ERROR) CacheEnumText(L, index, text, value, slot);
  return value;
}

// Maps a value back to the first row's name. For example, 0x0000 returns "FALSE" and 0x1003
// returns "TEXTURE_COMPONENTS". The returned pointer refers to kEnumTable or a string literal, so
// it stays valid for the program's life.
const char* GetEnumName(GlEnumValue value) {
  if (!gMapsBuilt) BuildMaps();
  auto it = gValueMap.find(value);
  // Unknown values return the literal text "ENUM_ERROR" rather than null, so callers can print the
  // result directly.
  return it == gValueMap.end() ? "ENUM_ERROR" : it->second;
}

namespace luagl {

// Builds the maps and installs the anchor for this state. Until this runs, GetGlEnum still
// resolves this state's texts, but caches none of them.
void PrepareEnums(lua_State* L) {
  if (!gMapsBuilt) BuildMaps();
  InstallEnumAnchor(L);
}

}  // namespace luagl
