// LuaGL_test: the enum table against the system GL headers, the two maps, the enum argument rule, the
// mask strings, the array readers and registration into more than one Lua state. No GL context needed.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LuaGL_common.h"

// Counts operator new calls, to show that enum lookups make none. (GCC takes the replaced pair for a
// mismatch once it inlines them.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
size_t gNewCount = 0;
// Replaces the global throwing operator new for the whole test binary. Every new-expression and
// every standard container allocation therefore passes through here and bumps gNewCount, and
// LookupDoesNotAllocate compares the count before and after its loop.
void* operator new(size_t size) {
  // The count goes up before the allocation is tried, so a failed request is counted as well.
  ++gNewCount;
  // A zero-byte request asks malloc for one byte, so operator new still returns a distinct
  // non-null pointer; for example, new char[0] gets a one-byte block.
  if (void* p = std::malloc(size ? size : 1)) return p;
  // Reached only when malloc returns null. Throwing keeps the rule that a non-nothrow operator new
  // never returns null.
  throw std::bad_alloc();
}
// Releases with free, which matches the malloc in the operator new above.
void operator delete(void* p) noexcept { std::free(p); }
// The sized form, which the compiler may call when the object size is known, ignores the size and
// frees the same way.
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Names in table order with their values: the headers' macros, or the value the table must carry where the
// headers have none or differ (the flag macros and the attribute masks of the Windows header).
struct Expected {
  // Constant name without the GL_ prefix, spelled exactly as the enum table must spell it, because
  // it is compared with EXPECT_STREQ.
  const char* name;
  // GLuint holds both the flag rows written as 1 and the 0xFFFFFFFF mask without a sign change.
  GLuint value;
};
// Row i here must equal row i of GetEnumTable(), so adding, removing or moving a table entry means
// editing this list at the same place. The order also decides which name the value-to-name map
// returns for a shared value, as ValueMapKeepsTheFirstName checks.
const Expected kExpected[] = {
    {"TRUE", GL_TRUE},
    {"FALSE", GL_FALSE},
    {"VERSION_1_1", 1},
    {"ACCUM", GL_ACCUM},
    {"LOAD", GL_LOAD},
    {"RETURN", GL_RETURN},
    {"MULT", GL_MULT},
    {"ADD", GL_ADD},
    {"NEVER", GL_NEVER},
    {"LESS", GL_LESS},
    {"EQUAL", GL_EQUAL},
    {"LEQUAL", GL_LEQUAL},
    {"GREATER", GL_GREATER},
    {"NOTEQUAL", GL_NOTEQUAL},
    {"GEQUAL", GL_GEQUAL},
    {"ALWAYS", GL_ALWAYS},
    {"POINTS", GL_POINTS},
    {"LINES", GL_LINES},
    {"LINE_LOOP", GL_LINE_LOOP},
    {"LINE_STRIP", GL_LINE_STRIP},
    {"TRIANGLES", GL_TRIANGLES},
    {"TRIANGLE_STRIP", GL_TRIANGLE_STRIP},
    {"TRIANGLE_FAN", GL_TRIANGLE_FAN},
    {"QUADS", GL_QUADS},
    {"QUAD_STRIP", GL_QUAD_STRIP},
    {"POLYGON", GL_POLYGON},
    {"ZERO", GL_ZERO},
    {"ONE", GL_ONE},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
    {"DST_COLOR", GL_DST_COLOR},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
    {"CLIP_PLANE0", GL_CLIP_PLANE0},
    {"CLIP_PLANE1", GL_CLIP_PLANE1},
    {"CLIP_PLANE2", GL_CLIP_PLANE2},
    {"CLIP_PLANE3", GL_CLIP_PLANE3},
    {"CLIP_PLANE4", GL_CLIP_PLANE4},
    {"CLIP_PLANE5", GL_CLIP_PLANE5},
    {"BYTE", GL_BYTE},
    {"UNSIGNED_BYTE", GL_UNSIGNED_BYTE},
    {"SHORT", GL_SHORT},
    {"UNSIGNED_SHORT", GL_UNSIGNED_SHORT},
    {"INT", GL_INT},
    {"UNSIGNED_INT", GL_UNSIGNED_INT},
    {"FLOAT", GL_FLOAT},
    {"2_BYTES", GL_2_BYTES},
    {"3_BYTES", GL_3_BYTES},
    {"4_BYTES", GL_4_BYTES},
    {"DOUBLE", GL_DOUBLE},
    {"NONE", GL_NONE},
    {"FRONT_LEFT", GL_FRONT_LEFT},
    {"FRONT_RIGHT", GL_FRONT_RIGHT},
    {"BACK_LEFT", GL_BACK_LEFT},
    {"BACK_RIGHT", GL_BACK_RIGHT},
    {"FRONT", GL_FRONT},
    {"BACK", GL_BACK},
    {"LEFT", GL_LEFT},
    {"RIGHT", GL_RIGHT},
    {"FRONT_AND_BACK", GL_FRONT_AND_BACK},
    {"AUX0", GL_AUX0},
    {"AUX1", GL_AUX1},
    {"AUX2", GL_AUX2},
    {"AUX3", GL_AUX3},
    {"NO_ERROR", GL_NO_ERROR},
    {"INVALID_ENUM", GL_INVALID_ENUM},
    {"INVALID_VALUE", GL_INVALID_VALUE},
    {"INVALID_OPERATION", GL_INVALID_OPERATION},
    {"STACK_OVERFLOW", GL_STACK_OVERFLOW},
    {"STACK_UNDERFLOW", GL_STACK_UNDERFLOW},
    {"OUT_OF_MEMORY", GL_OUT_OF_MEMORY},
    {"2D", GL_2D},
    {"3D", GL_3D},
    {"3D_COLOR", GL_3D_COLOR},
    {"3D_COLOR_TEXTURE", GL_3D_COLOR_TEXTURE},
    {"4D_COLOR_TEXTURE", GL_4D_COLOR_TEXTURE},
    {"PASS_THROUGH_TOKEN", GL_PASS_THROUGH_TOKEN},
    {"POINT_TOKEN", GL_POINT_TOKEN},
    {"LINE_TOKEN", GL_LINE_TOKEN},
    {"POLYGON_TOKEN", GL_POLYGON_TOKEN},
    {"BITMAP_TOKEN", GL_BITMAP_TOKEN},
    {"DRAW_PIXEL_TOKEN", GL_DRAW_PIXEL_TOKEN},
    {"COPY_PIXEL_TOKEN", GL_COPY_PIXEL_TOKEN},
    {"LINE_RESET_TOKEN", GL_LINE_RESET_TOKEN},
    {"EXP", GL_EXP},
    {"EXP2", GL_EXP2},
    {"CW", GL_CW},
    {"CCW", GL_CCW},
    {"COEFF", GL_COEFF},
    {"ORDER", GL_ORDER},
    {"DOMAIN", GL_DOMAIN},
    {"CURRENT_COLOR", GL_CURRENT_COLOR},
    {"CURRENT_INDEX", GL_CURRENT_INDEX},
    {"CURRENT_NORMAL", GL_CURRENT_NORMAL},
    {"CURRENT_TEXTURE_COORDS", GL_CURRENT_TEXTURE_COORDS},
    {"CURRENT_RASTER_COLOR", GL_CURRENT_RASTER_COLOR},
    {"CURRENT_RASTER_INDEX", GL_CURRENT_RASTER_INDEX},
    {"CURRENT_RASTER_TEXTURE_COORDS", GL_CURRENT_RASTER_TEXTURE_COORDS},
    {"CURRENT_RASTER_POSITION", GL_CURRENT_RASTER_POSITION},
    {"CURRENT_RASTER_POSITION_VALID", GL_CURRENT_RASTER_POSITION_VALID},
    {"CURRENT_RASTER_DISTANCE", GL_CURRENT_RASTER_DISTANCE},
    {"POINT_SMOOTH", GL_POINT_SMOOTH},
    {"POINT_SIZE", GL_POINT_SIZE},
    {"POINT_SIZE_RANGE", GL_POINT_SIZE_RANGE},
    {"POINT_SIZE_GRANULARITY", GL_POINT_SIZE_GRANULARITY},
    {"LINE_SMOOTH", GL_LINE_SMOOTH},
    {"LINE_WIDTH", GL_LINE_WIDTH},
    {"LINE_WIDTH_RANGE", GL_LINE_WIDTH_RANGE},
    {"LINE_WIDTH_GRANULARITY", GL_LINE_WIDTH_GRANULARITY},
    {"LINE_STIPPLE", GL_LINE_STIPPLE},
    {"LINE_STIPPLE_PATTERN", GL_LINE_STIPPLE_PATTERN},
    {"LINE_STIPPLE_REPEAT", GL_LINE_STIPPLE_REPEAT},
    {"LIST_MODE", GL_LIST_MODE},
    {"MAX_LIST_NESTING", GL_MAX_LIST_NESTING},
    {"LIST_BASE", GL_LIST_BASE},
    {"LIST_INDEX", GL_LIST_INDEX},
    {"POLYGON_MODE", GL_POLYGON_MODE},
    {"POLYGON_SMOOTH", GL_POLYGON_SMOOTH},
    {"POLYGON_STIPPLE", GL_POLYGON_STIPPLE},
    {"EDGE_FLAG", GL_EDGE_FLAG},
    {"CULL_FACE", GL_CULL_FACE},
    {"CULL_FACE_MODE", GL_CULL_FACE_MODE},
    {"FRONT_FACE", GL_FRONT_FACE},
    {"LIGHTING", GL_LIGHTING},
    {"LIGHT_MODEL_LOCAL_VIEWER", GL_LIGHT_MODEL_LOCAL_VIEWER},
    {"LIGHT_MODEL_TWO_SIDE", GL_LIGHT_MODEL_TWO_SIDE},
    {"LIGHT_MODEL_AMBIENT", GL_LIGHT_MODEL_AMBIENT},
    {"SHADE_MODEL", GL_SHADE_MODEL},
    {"COLOR_MATERIAL_FACE", GL_COLOR_MATERIAL_FACE},
    {"COLOR_MATERIAL_PARAMETER", GL_COLOR_MATERIAL_PARAMETER},
    {"COLOR_MATERIAL", GL_COLOR_MATERIAL},
    {"FOG", GL_FOG},
    {"FOG_INDEX", GL_FOG_INDEX},
    {"FOG_DENSITY", GL_FOG_DENSITY},
    {"FOG_START", GL_FOG_START},
    {"FOG_END", GL_FOG_END},
    {"FOG_MODE", GL_FOG_MODE},
    {"FOG_COLOR", GL_FOG_COLOR},
    {"DEPTH_RANGE", GL_DEPTH_RANGE},
    {"DEPTH_TEST", GL_DEPTH_TEST},
    {"DEPTH_WRITEMASK", GL_DEPTH_WRITEMASK},
    {"DEPTH_CLEAR_VALUE", GL_DEPTH_CLEAR_VALUE},
    {"DEPTH_FUNC", GL_DEPTH_FUNC},
    {"ACCUM_CLEAR_VALUE", GL_ACCUM_CLEAR_VALUE},
    {"STENCIL_TEST", GL_STENCIL_TEST},
    {"STENCIL_CLEAR_VALUE", GL_STENCIL_CLEAR_VALUE},
    {"STENCIL_FUNC", GL_STENCIL_FUNC},
    {"STENCIL_VALUE_MASK", GL_STENCIL_VALUE_MASK},
    {"STENCIL_FAIL", GL_STENCIL_FAIL},
    {"STENCIL_PASS_DEPTH_FAIL", GL_STENCIL_PASS_DEPTH_FAIL},
    {"STENCIL_PASS_DEPTH_PASS", GL_STENCIL_PASS_DEPTH_PASS},
    {"STENCIL_REF", GL_STENCIL_REF},
    {"STENCIL_WRITEMASK", GL_STENCIL_WRITEMASK},
    {"MATRIX_MODE", GL_MATRIX_MODE},
    {"NORMALIZE", GL_NORMALIZE},
    {"VIEWPORT", GL_VIEWPORT},
    {"MODELVIEW_STACK_DEPTH", GL_MODELVIEW_STACK_DEPTH},
    {"PROJECTION_STACK_DEPTH", GL_PROJECTION_STACK_DEPTH},
    {"TEXTURE_STACK_DEPTH", GL_TEXTURE_STACK_DEPTH},
    {"MODELVIEW_MATRIX", GL_MODELVIEW_MATRIX},
    {"PROJECTION_MATRIX", GL_PROJECTION_MATRIX},
    {"TEXTURE_MATRIX", GL_TEXTURE_MATRIX},
    {"ATTRIB_STACK_DEPTH", GL_ATTRIB_STACK_DEPTH},
    {"CLIENT_ATTRIB_STACK_DEPTH", GL_CLIENT_ATTRIB_STACK_DEPTH},
    {"ALPHA_TEST", GL_ALPHA_TEST},
    {"ALPHA_TEST_FUNC", GL_ALPHA_TEST_FUNC},
    {"ALPHA_TEST_REF", GL_ALPHA_TEST_REF},
    {"DITHER", GL_DITHER},
    {"BLEND_DST", GL_BLEND_DST},
    {"BLEND_SRC", GL_BLEND_SRC},
    {"BLEND", GL_BLEND},
    {"LOGIC_OP_MODE", GL_LOGIC_OP_MODE},
    {"LOGIC_OP", GL_LOGIC_OP},
    {"INDEX_LOGIC_OP", GL_INDEX_LOGIC_OP},
    {"COLOR_LOGIC_OP", GL_COLOR_LOGIC_OP},
    {"AUX_BUFFERS", GL_AUX_BUFFERS},
    {"DRAW_BUFFER", GL_DRAW_BUFFER},
    {"READ_BUFFER", GL_READ_BUFFER},
    {"SCISSOR_BOX", GL_SCISSOR_BOX},
    {"SCISSOR_TEST", GL_SCISSOR_TEST},
    {"INDEX_CLEAR_VALUE", GL_INDEX_CLEAR_VALUE},
    {"INDEX_WRITEMASK", GL_INDEX_WRITEMASK},
    {"COLOR_CLEAR_VALUE", GL_COLOR_CLEAR_VALUE},
    {"COLOR_WRITEMASK", GL_COLOR_WRITEMASK},
    {"INDEX_MODE", GL_INDEX_MODE},
    {"RGBA_MODE", GL_RGBA_MODE},
    {"DOUBLEBUFFER", GL_DOUBLEBUFFER},
    {"STEREO", GL_STEREO},
    {"RENDER_MODE", GL_RENDER_MODE},
    {"PERSPECTIVE_CORRECTION_HINT", GL_PERSPECTIVE_CORRECTION_HINT},
    {"POINT_SMOOTH_HINT", GL_POINT_SMOOTH_HINT},
    {"LINE_SMOOTH_HINT", GL_LINE_SMOOTH_HINT},
    {"POLYGON_SMOOTH_HINT", GL_POLYGON_SMOOTH_HINT},
    {"FOG_HINT", GL_FOG_HINT},
    {"TEXTURE_GEN_S", GL_TEXTURE_GEN_S},
    {"TEXTURE_GEN_T", GL_TEXTURE_GEN_T},
    {"TEXTURE_GEN_R", GL_TEXTURE_GEN_R},
    {"TEXTURE_GEN_Q", GL_TEXTURE_GEN_Q},
    {"PIXEL_MAP_I_TO_I", GL_PIXEL_MAP_I_TO_I},
    {"PIXEL_MAP_S_TO_S", GL_PIXEL_MAP_S_TO_S},
    {"PIXEL_MAP_I_TO_R", GL_PIXEL_MAP_I_TO_R},
    {"PIXEL_MAP_I_TO_G", GL_PIXEL_MAP_I_TO_G},
    {"PIXEL_MAP_I_TO_B", GL_PIXEL_MAP_I_TO_B},
    {"PIXEL_MAP_I_TO_A", GL_PIXEL_MAP_I_TO_A},
    {"PIXEL_MAP_R_TO_R", GL_PIXEL_MAP_R_TO_R},
    {"PIXEL_MAP_G_TO_G", GL_PIXEL_MAP_G_TO_G},
    {"PIXEL_MAP_B_TO_B", GL_PIXEL_MAP_B_TO_B},
    {"PIXEL_MAP_A_TO_A", GL_PIXEL_MAP_A_TO_A},
    {"PIXEL_MAP_I_TO_I_SIZE", GL_PIXEL_MAP_I_TO_I_SIZE},
    {"PIXEL_MAP_S_TO_S_SIZE", GL_PIXEL_MAP_S_TO_S_SIZE},
    {"PIXEL_MAP_I_TO_R_SIZE", GL_PIXEL_MAP_I_TO_R_SIZE},
    {"PIXEL_MAP_I_TO_G_SIZE", GL_PIXEL_MAP_I_TO_G_SIZE},
    {"PIXEL_MAP_I_TO_B_SIZE", GL_PIXEL_MAP_I_TO_B_SIZE},
    {"PIXEL_MAP_I_TO_A_SIZE", GL_PIXEL_MAP_I_TO_A_SIZE},
    {"PIXEL_MAP_R_TO_R_SIZE", GL_PIXEL_MAP_R_TO_R_SIZE},
    {"PIXEL_MAP_G_TO_G_SIZE", GL_PIXEL_MAP_G_TO_G_SIZE},
    {"PIXEL_MAP_B_TO_B_SIZE", GL_PIXEL_MAP_B_TO_B_SIZE},
    {"PIXEL_MAP_A_TO_A_SIZE", GL_PIXEL_MAP_A_TO_A_SIZE},
    {"UNPACK_SWAP_BYTES", GL_UNPACK_SWAP_BYTES},
    {"UNPACK_LSB_FIRST", GL_UNPACK_LSB_FIRST},
    {"UNPACK_ROW_LENGTH", GL_UNPACK_ROW_LENGTH},
    {"UNPACK_SKIP_ROWS", GL_UNPACK_SKIP_ROWS},
    {"UNPACK_SKIP_PIXELS", GL_UNPACK_SKIP_PIXELS},
    {"UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT},
    {"PACK_SWAP_BYTES", GL_PACK_SWAP_BYTES},
    {"PACK_LSB_FIRST", GL_PACK_LSB_FIRST},
    {"PACK_ROW_LENGTH", GL_PACK_ROW_LENGTH},
    {"PACK_SKIP_ROWS", GL_PACK_SKIP_ROWS},
    {"PACK_SKIP_PIXELS", GL_PACK_SKIP_PIXELS},
    {"PACK_ALIGNMENT", GL_PACK_ALIGNMENT},
    {"MAP_COLOR", GL_MAP_COLOR},
    {"MAP_STENCIL", GL_MAP_STENCIL},
    {"INDEX_SHIFT", GL_INDEX_SHIFT},
    {"INDEX_OFFSET", GL_INDEX_OFFSET},
    {"RED_SCALE", GL_RED_SCALE},
    {"RED_BIAS", GL_RED_BIAS},
    {"ZOOM_X", GL_ZOOM_X},
    {"ZOOM_Y", GL_ZOOM_Y},
    {"GREEN_SCALE", GL_GREEN_SCALE},
    {"GREEN_BIAS", GL_GREEN_BIAS},
    {"BLUE_SCALE", GL_BLUE_SCALE},
    {"BLUE_BIAS", GL_BLUE_BIAS},
    {"ALPHA_SCALE", GL_ALPHA_SCALE},
    {"ALPHA_BIAS", GL_ALPHA_BIAS},
    {"DEPTH_SCALE", GL_DEPTH_SCALE},
    {"DEPTH_BIAS", GL_DEPTH_BIAS},
    {"MAX_EVAL_ORDER", GL_MAX_EVAL_ORDER},
    {"MAX_LIGHTS", GL_MAX_LIGHTS},
    {"MAX_CLIP_PLANES", GL_MAX_CLIP_PLANES},
    {"MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE},
    {"MAX_PIXEL_MAP_TABLE", GL_MAX_PIXEL_MAP_TABLE},
    {"MAX_ATTRIB_STACK_DEPTH", GL_MAX_ATTRIB_STACK_DEPTH},
    {"MAX_MODELVIEW_STACK_DEPTH", GL_MAX_MODELVIEW_STACK_DEPTH},
    {"MAX_NAME_STACK_DEPTH", GL_MAX_NAME_STACK_DEPTH},
    {"MAX_PROJECTION_STACK_DEPTH", GL_MAX_PROJECTION_STACK_DEPTH},
    {"MAX_TEXTURE_STACK_DEPTH", GL_MAX_TEXTURE_STACK_DEPTH},
    {"MAX_VIEWPORT_DIMS", GL_MAX_VIEWPORT_DIMS},
    {"MAX_CLIENT_ATTRIB_STACK_DEPTH", GL_MAX_CLIENT_ATTRIB_STACK_DEPTH},
    {"SUBPIXEL_BITS", GL_SUBPIXEL_BITS},
    {"INDEX_BITS", GL_INDEX_BITS},
    {"RED_BITS", GL_RED_BITS},
    {"GREEN_BITS", GL_GREEN_BITS},
    {"BLUE_BITS", GL_BLUE_BITS},
    {"ALPHA_BITS", GL_ALPHA_BITS},
    {"DEPTH_BITS", GL_DEPTH_BITS},
    {"STENCIL_BITS", GL_STENCIL_BITS},
    {"ACCUM_RED_BITS", GL_ACCUM_RED_BITS},
    {"ACCUM_GREEN_BITS", GL_ACCUM_GREEN_BITS},
    {"ACCUM_BLUE_BITS", GL_ACCUM_BLUE_BITS},
    {"ACCUM_ALPHA_BITS", GL_ACCUM_ALPHA_BITS},
    {"NAME_STACK_DEPTH", GL_NAME_STACK_DEPTH},
    {"AUTO_NORMAL", GL_AUTO_NORMAL},
    {"MAP1_COLOR_4", GL_MAP1_COLOR_4},
    {"MAP1_INDEX", GL_MAP1_INDEX},
    {"MAP1_NORMAL", GL_MAP1_NORMAL},
    {"MAP1_TEXTURE_COORD_1", GL_MAP1_TEXTURE_COORD_1},
    {"MAP1_TEXTURE_COORD_2", GL_MAP1_TEXTURE_COORD_2},
    {"MAP1_TEXTURE_COORD_3", GL_MAP1_TEXTURE_COORD_3},
    {"MAP1_TEXTURE_COORD_4", GL_MAP1_TEXTURE_COORD_4},
    {"MAP1_VERTEX_3", GL_MAP1_VERTEX_3},
    {"MAP1_VERTEX_4", GL_MAP1_VERTEX_4},
    {"MAP2_COLOR_4", GL_MAP2_COLOR_4},
    {"MAP2_INDEX", GL_MAP2_INDEX},
    {"MAP2_NORMAL", GL_MAP2_NORMAL},
    {"MAP2_TEXTURE_COORD_1", GL_MAP2_TEXTURE_COORD_1},
    {"MAP2_TEXTURE_COORD_2", GL_MAP2_TEXTURE_COORD_2},
    {"MAP2_TEXTURE_COORD_3", GL_MAP2_TEXTURE_COORD_3},
    {"MAP2_TEXTURE_COORD_4", GL_MAP2_TEXTURE_COORD_4},
    {"MAP2_VERTEX_3", GL_MAP2_VERTEX_3},
    {"MAP2_VERTEX_4", GL_MAP2_VERTEX_4},
    {"MAP1_GRID_DOMAIN", GL_MAP1_GRID_DOMAIN},
    {"MAP1_GRID_SEGMENTS", GL_MAP1_GRID_SEGMENTS},
    {"MAP2_GRID_DOMAIN", GL_MAP2_GRID_DOMAIN},
    {"MAP2_GRID_SEGMENTS", GL_MAP2_GRID_SEGMENTS},
    {"TEXTURE_1D", GL_TEXTURE_1D},
    {"TEXTURE_2D", GL_TEXTURE_2D},
    {"FEEDBACK_BUFFER_POINTER", GL_FEEDBACK_BUFFER_POINTER},
    {"FEEDBACK_BUFFER_SIZE", GL_FEEDBACK_BUFFER_SIZE},
    {"FEEDBACK_BUFFER_TYPE", GL_FEEDBACK_BUFFER_TYPE},
    {"SELECTION_BUFFER_POINTER", GL_SELECTION_BUFFER_POINTER},
    {"SELECTION_BUFFER_SIZE", GL_SELECTION_BUFFER_SIZE},
    {"TEXTURE_WIDTH", GL_TEXTURE_WIDTH},
    {"TEXTURE_HEIGHT", GL_TEXTURE_HEIGHT},
    {"TEXTURE_COMPONENTS", GL_TEXTURE_COMPONENTS},
    {"TEXTURE_INTERNAL_FORMAT", GL_TEXTURE_INTERNAL_FORMAT},
    {"TEXTURE_BORDER_COLOR", GL_TEXTURE_BORDER_COLOR},
    {"TEXTURE_BORDER", GL_TEXTURE_BORDER},
    {"DONT_CARE", GL_DONT_CARE},
    {"FASTEST", GL_FASTEST},
    {"NICEST", GL_NICEST},
    {"LIGHT0", GL_LIGHT0},
    {"LIGHT1", GL_LIGHT1},
    {"LIGHT2", GL_LIGHT2},
    {"LIGHT3", GL_LIGHT3},
    {"LIGHT4", GL_LIGHT4},
    {"LIGHT5", GL_LIGHT5},
    {"LIGHT6", GL_LIGHT6},
    {"LIGHT7", GL_LIGHT7},
    {"AMBIENT", GL_AMBIENT},
    {"DIFFUSE", GL_DIFFUSE},
    {"SPECULAR", GL_SPECULAR},
    {"POSITION", GL_POSITION},
    {"SPOT_DIRECTION", GL_SPOT_DIRECTION},
    {"SPOT_EXPONENT", GL_SPOT_EXPONENT},
    {"SPOT_CUTOFF", GL_SPOT_CUTOFF},
    {"CONSTANT_ATTENUATION", GL_CONSTANT_ATTENUATION},
    {"LINEAR_ATTENUATION", GL_LINEAR_ATTENUATION},
    {"QUADRATIC_ATTENUATION", GL_QUADRATIC_ATTENUATION},
    {"COMPILE", GL_COMPILE},
    {"COMPILE_AND_EXECUTE", GL_COMPILE_AND_EXECUTE},
    {"CLEAR", GL_CLEAR},
    {"AND", GL_AND},
    {"AND_REVERSE", GL_AND_REVERSE},
    {"COPY", GL_COPY},
    {"AND_INVERTED", GL_AND_INVERTED},
    {"NOOP", GL_NOOP},
    {"XOR", GL_XOR},
    {"OR", GL_OR},
    {"NOR", GL_NOR},
    {"EQUIV", GL_EQUIV},
    {"INVERT", GL_INVERT},
    {"OR_REVERSE", GL_OR_REVERSE},
    {"COPY_INVERTED", GL_COPY_INVERTED},
    {"OR_INVERTED", GL_OR_INVERTED},
    {"NAND", GL_NAND},
    {"SET", GL_SET},
    {"EMISSION", GL_EMISSION},
    {"SHININESS", GL_SHININESS},
    {"AMBIENT_AND_DIFFUSE", GL_AMBIENT_AND_DIFFUSE},
    {"COLOR_INDEXES", GL_COLOR_INDEXES},
    {"MODELVIEW", GL_MODELVIEW},
    {"PROJECTION", GL_PROJECTION},
    {"TEXTURE", GL_TEXTURE},
    {"COLOR", GL_COLOR},
    {"DEPTH", GL_DEPTH},
    {"STENCIL", GL_STENCIL},
    {"COLOR_INDEX", GL_COLOR_INDEX},
    {"STENCIL_INDEX", GL_STENCIL_INDEX},
    {"DEPTH_COMPONENT", GL_DEPTH_COMPONENT},
    {"RED", GL_RED},
    {"GREEN", GL_GREEN},
    {"BLUE", GL_BLUE},
    {"ALPHA", GL_ALPHA},
    {"RGB", GL_RGB},
    {"RGBA", GL_RGBA},
    {"LUMINANCE", GL_LUMINANCE},
    {"LUMINANCE_ALPHA", GL_LUMINANCE_ALPHA},
    {"BITMAP", GL_BITMAP},
    {"POINT", GL_POINT},
    {"LINE", GL_LINE},
    {"FILL", GL_FILL},
    {"RENDER", GL_RENDER},
    {"FEEDBACK", GL_FEEDBACK},
    {"SELECT", GL_SELECT},
    {"FLAT", GL_FLAT},
    {"SMOOTH", GL_SMOOTH},
    {"KEEP", GL_KEEP},
    {"REPLACE", GL_REPLACE},
    {"INCR", GL_INCR},
    {"DECR", GL_DECR},
    {"VENDOR", GL_VENDOR},
    {"RENDERER", GL_RENDERER},
    {"VERSION", GL_VERSION},
    {"EXTENSIONS", GL_EXTENSIONS},
    {"S", GL_S},
    {"T", GL_T},
    {"R", GL_R},
    {"Q", GL_Q},
    {"MODULATE", GL_MODULATE},
    {"DECAL", GL_DECAL},
    {"TEXTURE_ENV_MODE", GL_TEXTURE_ENV_MODE},
    {"TEXTURE_ENV_COLOR", GL_TEXTURE_ENV_COLOR},
    {"TEXTURE_ENV", GL_TEXTURE_ENV},
    {"EYE_LINEAR", GL_EYE_LINEAR},
    {"OBJECT_LINEAR", GL_OBJECT_LINEAR},
    {"SPHERE_MAP", GL_SPHERE_MAP},
    {"TEXTURE_GEN_MODE", GL_TEXTURE_GEN_MODE},
    {"OBJECT_PLANE", GL_OBJECT_PLANE},
    {"EYE_PLANE", GL_EYE_PLANE},
    {"NEAREST", GL_NEAREST},
    {"LINEAR", GL_LINEAR},
    {"NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
    {"LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
    {"NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
    {"LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
    {"TEXTURE_MAG_FILTER", GL_TEXTURE_MAG_FILTER},
    {"TEXTURE_MIN_FILTER", GL_TEXTURE_MIN_FILTER},
    {"TEXTURE_WRAP_S", GL_TEXTURE_WRAP_S},
    {"TEXTURE_WRAP_T", GL_TEXTURE_WRAP_T},
    {"CLAMP", GL_CLAMP},
    {"REPEAT", GL_REPEAT},
    {"POLYGON_OFFSET_FACTOR", GL_POLYGON_OFFSET_FACTOR},
    {"POLYGON_OFFSET_UNITS", GL_POLYGON_OFFSET_UNITS},
    {"POLYGON_OFFSET_POINT", GL_POLYGON_OFFSET_POINT},
    {"POLYGON_OFFSET_LINE", GL_POLYGON_OFFSET_LINE},
    {"POLYGON_OFFSET_FILL", GL_POLYGON_OFFSET_FILL},
    {"ALPHA4", GL_ALPHA4},
    {"ALPHA8", GL_ALPHA8},
    {"ALPHA12", GL_ALPHA12},
    {"ALPHA16", GL_ALPHA16},
    {"LUMINANCE4", GL_LUMINANCE4},
    {"LUMINANCE8", GL_LUMINANCE8},
    {"LUMINANCE12", GL_LUMINANCE12},
    {"LUMINANCE16", GL_LUMINANCE16},
    {"LUMINANCE4_ALPHA4", GL_LUMINANCE4_ALPHA4},
    {"LUMINANCE6_ALPHA2", GL_LUMINANCE6_ALPHA2},
    {"LUMINANCE8_ALPHA8", GL_LUMINANCE8_ALPHA8},
    {"LUMINANCE12_ALPHA4", GL_LUMINANCE12_ALPHA4},
    {"LUMINANCE12_ALPHA12", GL_LUMINANCE12_ALPHA12},
    {"LUMINANCE16_ALPHA16", GL_LUMINANCE16_ALPHA16},
    {"INTENSITY", GL_INTENSITY},
    {"INTENSITY4", GL_INTENSITY4},
    {"INTENSITY8", GL_INTENSITY8},
    {"INTENSITY12", GL_INTENSITY12},
    {"INTENSITY16", GL_INTENSITY16},
    {"R3_G3_B2", GL_R3_G3_B2},
    {"RGB4", GL_RGB4},
    {"RGB5", GL_RGB5},
    {"RGB8", GL_RGB8},
    {"RGB10", GL_RGB10},
    {"RGB12", GL_RGB12},
    {"RGB16", GL_RGB16},
    {"RGBA2", GL_RGBA2},
    {"RGBA4", GL_RGBA4},
    {"RGB5_A1", GL_RGB5_A1},
    {"RGBA8", GL_RGBA8},
    {"RGB10_A2", GL_RGB10_A2},
    {"RGBA12", GL_RGBA12},
    {"RGBA16", GL_RGBA16},
    {"TEXTURE_RED_SIZE", GL_TEXTURE_RED_SIZE},
    {"TEXTURE_GREEN_SIZE", GL_TEXTURE_GREEN_SIZE},
    {"TEXTURE_BLUE_SIZE", GL_TEXTURE_BLUE_SIZE},
    {"TEXTURE_ALPHA_SIZE", GL_TEXTURE_ALPHA_SIZE},
    {"TEXTURE_LUMINANCE_SIZE", GL_TEXTURE_LUMINANCE_SIZE},
    {"TEXTURE_INTENSITY_SIZE", GL_TEXTURE_INTENSITY_SIZE},
    {"PROXY_TEXTURE_1D", GL_PROXY_TEXTURE_1D},
    {"PROXY_TEXTURE_2D", GL_PROXY_TEXTURE_2D},
    {"TEXTURE_PRIORITY", GL_TEXTURE_PRIORITY},
    {"TEXTURE_RESIDENT", GL_TEXTURE_RESIDENT},
    {"TEXTURE_BINDING_1D", GL_TEXTURE_BINDING_1D},
    {"TEXTURE_BINDING_2D", GL_TEXTURE_BINDING_2D},
    {"VERTEX_ARRAY", GL_VERTEX_ARRAY},
    {"NORMAL_ARRAY", GL_NORMAL_ARRAY},
    {"COLOR_ARRAY", GL_COLOR_ARRAY},
    {"INDEX_ARRAY", GL_INDEX_ARRAY},
    {"TEXTURE_COORD_ARRAY", GL_TEXTURE_COORD_ARRAY},
    {"EDGE_FLAG_ARRAY", GL_EDGE_FLAG_ARRAY},
    {"VERTEX_ARRAY_SIZE", GL_VERTEX_ARRAY_SIZE},
    {"VERTEX_ARRAY_TYPE", GL_VERTEX_ARRAY_TYPE},
    {"VERTEX_ARRAY_STRIDE", GL_VERTEX_ARRAY_STRIDE},
    {"NORMAL_ARRAY_TYPE", GL_NORMAL_ARRAY_TYPE},
    {"NORMAL_ARRAY_STRIDE", GL_NORMAL_ARRAY_STRIDE},
    {"COLOR_ARRAY_SIZE", GL_COLOR_ARRAY_SIZE},
    {"COLOR_ARRAY_TYPE", GL_COLOR_ARRAY_TYPE},
    {"COLOR_ARRAY_STRIDE", GL_COLOR_ARRAY_STRIDE},
    {"INDEX_ARRAY_TYPE", GL_INDEX_ARRAY_TYPE},
    {"INDEX_ARRAY_STRIDE", GL_INDEX_ARRAY_STRIDE},
    {"TEXTURE_COORD_ARRAY_SIZE", GL_TEXTURE_COORD_ARRAY_SIZE},
    {"TEXTURE_COORD_ARRAY_TYPE", GL_TEXTURE_COORD_ARRAY_TYPE},
    {"TEXTURE_COORD_ARRAY_STRIDE", GL_TEXTURE_COORD_ARRAY_STRIDE},
    {"EDGE_FLAG_ARRAY_STRIDE", GL_EDGE_FLAG_ARRAY_STRIDE},
    {"VERTEX_ARRAY_POINTER", GL_VERTEX_ARRAY_POINTER},
    {"NORMAL_ARRAY_POINTER", GL_NORMAL_ARRAY_POINTER},
    {"COLOR_ARRAY_POINTER", GL_COLOR_ARRAY_POINTER},
    {"INDEX_ARRAY_POINTER", GL_INDEX_ARRAY_POINTER},
    {"TEXTURE_COORD_ARRAY_POINTER", GL_TEXTURE_COORD_ARRAY_POINTER},
    {"EDGE_FLAG_ARRAY_POINTER", GL_EDGE_FLAG_ARRAY_POINTER},
    {"V2F", GL_V2F},
    {"V3F", GL_V3F},
    {"C4UB_V2F", GL_C4UB_V2F},
    {"C4UB_V3F", GL_C4UB_V3F},
    {"C3F_V3F", GL_C3F_V3F},
    {"N3F_V3F", GL_N3F_V3F},
    {"C4F_N3F_V3F", GL_C4F_N3F_V3F},
    {"T2F_V3F", GL_T2F_V3F},
    {"T4F_V4F", GL_T4F_V4F},
    {"T2F_C4UB_V3F", GL_T2F_C4UB_V3F},
    {"T2F_C3F_V3F", GL_T2F_C3F_V3F},
    {"T2F_N3F_V3F", GL_T2F_N3F_V3F},
    {"T2F_C4F_N3F_V3F", GL_T2F_C4F_N3F_V3F},
    {"T4F_C4F_N3F_V4F", GL_T4F_C4F_N3F_V4F},
    {"EXT_vertex_array", 1},
    {"EXT_bgra", 1},
    {"EXT_paletted_texture", 1},
    {"VERTEX_ARRAY_EXT", GL_VERTEX_ARRAY_EXT},
    {"NORMAL_ARRAY_EXT", GL_NORMAL_ARRAY_EXT},
    {"COLOR_ARRAY_EXT", GL_COLOR_ARRAY_EXT},
    {"INDEX_ARRAY_EXT", GL_INDEX_ARRAY_EXT},
    {"TEXTURE_COORD_ARRAY_EXT", GL_TEXTURE_COORD_ARRAY_EXT},
    {"EDGE_FLAG_ARRAY_EXT", GL_EDGE_FLAG_ARRAY_EXT},
    {"VERTEX_ARRAY_SIZE_EXT", GL_VERTEX_ARRAY_SIZE_EXT},
    {"VERTEX_ARRAY_TYPE_EXT", GL_VERTEX_ARRAY_TYPE_EXT},
    {"VERTEX_ARRAY_STRIDE_EXT", GL_VERTEX_ARRAY_STRIDE_EXT},
    {"VERTEX_ARRAY_COUNT_EXT", GL_VERTEX_ARRAY_COUNT_EXT},
    {"NORMAL_ARRAY_TYPE_EXT", GL_NORMAL_ARRAY_TYPE_EXT},
    {"NORMAL_ARRAY_STRIDE_EXT", GL_NORMAL_ARRAY_STRIDE_EXT},
    {"NORMAL_ARRAY_COUNT_EXT", GL_NORMAL_ARRAY_COUNT_EXT},
    {"COLOR_ARRAY_SIZE_EXT", GL_COLOR_ARRAY_SIZE_EXT},
    {"COLOR_ARRAY_TYPE_EXT", GL_COLOR_ARRAY_TYPE_EXT},
    {"COLOR_ARRAY_STRIDE_EXT", GL_COLOR_ARRAY_STRIDE_EXT},
    {"COLOR_ARRAY_COUNT_EXT", GL_COLOR_ARRAY_COUNT_EXT},
    {"INDEX_ARRAY_TYPE_EXT", GL_INDEX_ARRAY_TYPE_EXT},
    {"INDEX_ARRAY_STRIDE_EXT", GL_INDEX_ARRAY_STRIDE_EXT},
    {"INDEX_ARRAY_COUNT_EXT", GL_INDEX_ARRAY_COUNT_EXT},
    {"TEXTURE_COORD_ARRAY_SIZE_EXT", GL_TEXTURE_COORD_ARRAY_SIZE_EXT},
    {"TEXTURE_COORD_ARRAY_TYPE_EXT", GL_TEXTURE_COORD_ARRAY_TYPE_EXT},
    {"TEXTURE_COORD_ARRAY_STRIDE_EXT", GL_TEXTURE_COORD_ARRAY_STRIDE_EXT},
    {"TEXTURE_COORD_ARRAY_COUNT_EXT", GL_TEXTURE_COORD_ARRAY_COUNT_EXT},
    {"EDGE_FLAG_ARRAY_STRIDE_EXT", GL_EDGE_FLAG_ARRAY_STRIDE_EXT},
    {"EDGE_FLAG_ARRAY_COUNT_EXT", GL_EDGE_FLAG_ARRAY_COUNT_EXT},
    {"VERTEX_ARRAY_POINTER_EXT", GL_VERTEX_ARRAY_POINTER_EXT},
    {"NORMAL_ARRAY_POINTER_EXT", GL_NORMAL_ARRAY_POINTER_EXT},
    {"COLOR_ARRAY_POINTER_EXT", GL_COLOR_ARRAY_POINTER_EXT},
    {"INDEX_ARRAY_POINTER_EXT", GL_INDEX_ARRAY_POINTER_EXT},
    {"TEXTURE_COORD_ARRAY_POINTER_EXT", GL_TEXTURE_COORD_ARRAY_POINTER_EXT},
    {"EDGE_FLAG_ARRAY_POINTER_EXT", GL_EDGE_FLAG_ARRAY_POINTER_EXT},
    {"BGR_EXT", GL_BGR_EXT},
    {"BGRA_EXT", GL_BGRA_EXT},
    {"COLOR_INDEX1_EXT", GL_COLOR_INDEX1_EXT},
    {"COLOR_INDEX2_EXT", GL_COLOR_INDEX2_EXT},
    {"COLOR_INDEX4_EXT", GL_COLOR_INDEX4_EXT},
    {"COLOR_INDEX8_EXT", GL_COLOR_INDEX8_EXT},
    {"COLOR_INDEX12_EXT", GL_COLOR_INDEX12_EXT},
    {"COLOR_INDEX16_EXT", GL_COLOR_INDEX16_EXT},
    {"PHONG_WIN", GL_PHONG_WIN},
    {"PHONG_HINT_WIN", GL_PHONG_HINT_WIN},
    {"FOG_SPECULAR_TEXTURE_WIN", GL_FOG_SPECULAR_TEXTURE_WIN},
    {"CURRENT_BIT", GL_CURRENT_BIT},
    {"POINT_BIT", GL_POINT_BIT},
    {"LINE_BIT", GL_LINE_BIT},
    {"POLYGON_BIT", GL_POLYGON_BIT},
    {"POLYGON_STIPPLE_BIT", GL_POLYGON_STIPPLE_BIT},
    {"PIXEL_MODE_BIT", GL_PIXEL_MODE_BIT},
    {"LIGHTING_BIT", GL_LIGHTING_BIT},
    {"FOG_BIT", GL_FOG_BIT},
    {"DEPTH_BUFFER_BIT", GL_DEPTH_BUFFER_BIT},
    {"ACCUM_BUFFER_BIT", GL_ACCUM_BUFFER_BIT},
    {"STENCIL_BUFFER_BIT", GL_STENCIL_BUFFER_BIT},
    {"VIEWPORT_BIT", GL_VIEWPORT_BIT},
    {"TRANSFORM_BIT", GL_TRANSFORM_BIT},
    {"ENABLE_BIT", GL_ENABLE_BIT},
    {"COLOR_BUFFER_BIT", GL_COLOR_BUFFER_BIT},
    {"HINT_BIT", GL_HINT_BIT},
    {"EVAL_BIT", GL_EVAL_BIT},
    {"LIST_BIT", GL_LIST_BIT},
    {"TEXTURE_BIT", GL_TEXTURE_BIT},
    {"SCISSOR_BIT", GL_SCISSOR_BIT},
    {"ALL_ATTRIB_BITS", 0x000FFFFF},
    {"CLIENT_PIXEL_STORE_BIT", GL_CLIENT_PIXEL_STORE_BIT},
    {"CLIENT_VERTEX_ARRAY_BIT", GL_CLIENT_VERTEX_ARRAY_BIT},
    {"CLIENT_ALL_ATTRIB_BITS", 0xFFFFFFFF},
    {"VERTEX_SHADER", GL_VERTEX_SHADER},
    {"FRAGMENT_SHADER", GL_FRAGMENT_SHADER},
    {"SHADER_TYPE", GL_SHADER_TYPE},
    {"DELETE_STATUS", GL_DELETE_STATUS},
    {"COMPILE_STATUS", GL_COMPILE_STATUS},
    {"LINK_STATUS", GL_LINK_STATUS},
    {"VALIDATE_STATUS", GL_VALIDATE_STATUS},
    {"DRAW_FRAMEBUFFER", GL_DRAW_FRAMEBUFFER},
    {"READ_FRAMEBUFFER", GL_READ_FRAMEBUFFER},
    {"FRAMEBUFFER", GL_FRAMEBUFFER},
    {"RENDERBUFFER", GL_RENDERBUFFER},
    {"DEPTH_ATTACHMENT", GL_DEPTH_ATTACHMENT},
    {"STENCIL_ATTACHMENT", GL_STENCIL_ATTACHMENT},
    {"DEPTH_STENCIL_ATTACHMENT", GL_DEPTH_STENCIL_ATTACHMENT},
    {"COLOR_ATTACHMENT0", GL_COLOR_ATTACHMENT0},
    {"COLOR_ATTACHMENT1", GL_COLOR_ATTACHMENT1},
    {"COLOR_ATTACHMENT2", GL_COLOR_ATTACHMENT2},
    {"COLOR_ATTACHMENT3", GL_COLOR_ATTACHMENT3},
    {"FRAMEBUFFER_COMPLETE", GL_FRAMEBUFFER_COMPLETE},
    {"FRAMEBUFFER_INCOMPLETE_ATTACHMENT", GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
};

// Owns one fresh Lua state per test or per loop round. The destructor closes it, so objects and
// strings from one round do not survive into the next.
struct LuaState {
  // The state is created in the member initializer, before the constructor body runs, so L is
  // ready when luaL_openlibs is called.
  lua_State* L = luaL_newstate();
  // Opens the standard libraries, which the tests rely on for pairs, collectgarbage, pcall,
  // require and the jit module.
  LuaState() { luaL_openlibs(L); }
  ~LuaState() { lua_close(L); }
  // Pushes the result of `return <expr>` evaluated in this state.
  void Eval(const std::string& expr) {
    // luaL_dostring returns 0 on success and leaves the chunk's results on the stack. On failure
    // the error message is on top and is streamed into the assertion text. ASSERT_EQ in a void
    // helper only returns from Eval, so the calling test keeps running after a failed evaluation.
    ASSERT_EQ(luaL_dostring(L, ("return " + expr).c_str()), 0) << lua_tostring(L, -1);
  }
};

// Walks the table and kExpected in step, so a missing or extra row shows up as the first index
// where the names diverge.
TEST(LuaGlEnums, TableMatchesHeadersInOrder) {
  auto table = GetEnumTable();
  // ASSERT stops the test before the loop when the sizes differ, so table[i] and kExpected[i] are
  // never read past either end.
  ASSERT_EQ(table.size(), std::size(kExpected));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(table[i].name, kExpected[i].name) << "row " << i;
    // The message names the row by its table name, so a wrong value points straight at the
    // constant.
    EXPECT_EQ(table[i].value, kExpected[i].value) << table[i].name;
  }
}

// Looks names up through GetEnum for rows where the values are written as literals, including
// pairs of names that share one value, such as TEXTURE_COMPONENTS and TEXTURE_INTERNAL_FORMAT at
// 0x1003.
TEST(LuaGlEnums, ValuesTheWindowsHeaderFixes) {
  // The values are literals rather than header macros, so they do not change with whichever
  // headers the build machine has.
  struct { const char* name; GlEnumValue value; } cases[] = {
      {"TEXTURE_COMPONENTS", 0x1003}, {"TEXTURE_INTERNAL_FORMAT", 0x1003}, {"LOGIC_OP", 0x0BF1},
      {"INDEX_LOGIC_OP", 0x0BF1}, {"POLYGON_OFFSET_FACTOR", 0x8038}, {"POLYGON_OFFSET_UNITS", 0x2A00},
      {"POLYGON_OFFSET_POINT", 0x2A01}, {"POLYGON_OFFSET_LINE", 0x2A02}, {"POLYGON_OFFSET_FILL", 0x8037},
      {"ALL_ATTRIB_BITS", 0x000FFFFF}, {"CLIENT_ALL_ATTRIB_BITS", 0xFFFFFFFF}, {"VERTEX_ARRAY_EXT", 0x8074},
      {"DEPTH_STENCIL_ATTACHMENT", 0x821A}, {"FRAMEBUFFER_INCOMPLETE_ATTACHMENT", 0x8CD6},
      {"PHONG_WIN", 0x80EA}, {"SRC_ALPHA", 0x0302}, {"TEXTURE_2D", 0x0DE1}};
  // std::strlen supplies the exact length, so the whole name is compared; GetEnum itself reads
  // only the number of characters it is given.
  for (const auto& c : cases) EXPECT_EQ(GetEnum(c.name, std::strlen(c.name)), c.value) << c.name;
}

// Several names share a value (TRUE, VERSION_1_1 and ONE are all 1), and the value-to-name map
// must return the one that comes first in kExpected order.
TEST(LuaGlEnums, ValueMapKeepsTheFirstName) {
  // For example, 0 maps to FALSE, which comes before POINTS, ZERO, NO_ERROR and NONE. 0x1003 maps
  // to TEXTURE_COMPONENTS ahead of TEXTURE_INTERNAL_FORMAT, and 0x8074 maps to VERTEX_ARRAY, not
  // the later VERTEX_ARRAY_EXT. A value with no name, and ENUM_ERROR itself, both come back as the
  // text "ENUM_ERROR".
  struct { GlEnumValue value; const char* name; } cases[] = {
      {0, "FALSE"}, {1, "TRUE"}, {2, "LINE_LOOP"}, {4, "TRIANGLES"}, {0x0100, "ACCUM"},
      {0x1003, "TEXTURE_COMPONENTS"}, {0x8074, "VERTEX_ARRAY"}, {0x0BF1, "LOGIC_OP"},
      {0x8B31, "VERTEX_SHADER"}, {0x12345, "ENUM_ERROR"}, {ENUM_ERROR, "ENUM_ERROR"}};
  // std::hex makes the failure message print the value in hex, matching the literals above.
  for (const auto& c : cases) EXPECT_STREQ(GetEnumName(c.value), c.name) << std::hex << c.value;
}

// GetEnum takes a pointer and a length, not a NUL-terminated string, so a caller can look up one
// piece of a longer text without copying it.
TEST(LuaGlEnums, GetEnumUsesOnlyTheGivenLength) {
  // Only the first five characters, "BLEND", are read; the rest of the buffer is ignored.
  EXPECT_EQ(GetEnum("BLENDING", 5), 0x0BE2u);
  // "BLEN" is not a name: a prefix of a valid name does not match.
  EXPECT_EQ(GetEnum("BLEND", 4), ENUM_ERROR);
  // A zero length never matches any name.
  EXPECT_EQ(GetEnum("", 0), ENUM_ERROR);
  // Matching is case-sensitive; every name in the table is upper case.
  EXPECT_EQ(GetEnum("blend", 5), ENUM_ERROR);
}

// GetGlEnum reads the Lua value at a stack index. A string is split on commas, the known pieces
// are ORed together, and an unknown piece adds nothing. From the cases,
// 'COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT' gives 0x4000 | 0x0100 = 0x4100. A list whose pieces give 0,
// such as 'FALSE,NOT_A_NAME' or ',', yields ENUM_ERROR, while a lone 'FALSE' yields 0. Any
// non-string yields ENUM_ERROR.
TEST(LuaGlEnums, EnumArgumentCommaRule) {
  struct { const char* lua; GlEnumValue value; } cases[] = {
      {"'COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT'", 0x4100},
      {"'BLEND'", 0x0BE2},
      {"'NOT_A_NAME'", ENUM_ERROR},
      {"'DEPTH_BUFFER_BIT,NOT_A_NAME'", 0x0100},
      {"'COLOR_BUFFER_BIT, DEPTH_BUFFER_BIT'", 0x4000},  // the space belongs to the name
      {"'COLOR_BUFFER_BIT,'", 0x4000},                   // trailing comma: empty last piece
      {"'NOT_A_NAME,BLEND'", 0x0BE2},
      {"'FALSE,NOT_A_NAME'", ENUM_ERROR},
      {"','", ENUM_ERROR},
      {"'FALSE'", 0},
      {"3042", ENUM_ERROR},  // numbers never name a constant
      {"{}", ENUM_ERROR},
  };
  // Plain states resolve every time; registered ones remember texts by their Lua string. Many short-lived
  // states make string addresses come back with other text in them.
  for (int round = 0; round < 40; ++round) {
    // Each round gets a new state, so the previous round's strings are freed with it and their
    // memory can come back at the same addresses with other text.
    LuaState s;
    // Round 0 uses an unregistered state and so checks the path that resolves every time. Rounds 1
    // to 39 register first, which turns on the path that remembers texts.
    if (round > 0) RegisterGl(s.L);
    for (size_t k = 0; k < std::size(cases); ++k) {
      // 7 and 12 share no factor, so k*7 visits each of the twelve cases once per round. Adding
      // round shifts the starting case, so the order in which strings are created changes from
      // round to round.
      const auto& c = cases[(k * 7 + round) % std::size(cases)];
      // The second evaluation of the same text must give the same result, whether or not the first
      // read remembered it.
      for (int twice = 0; twice < 2; ++twice) {
        s.Eval(c.lua);
        // Reads the top value in place; it is popped only afterwards.
        EXPECT_EQ(GetGlEnum(s.L, -1), c.value) << c.lua << " round " << round;
        lua_pop(s.L, 1);
      }
    }
    // A number argument is left a number (not converted in place).
    s.Eval("3042");
    // The result is ignored; only the effect on the stack slot matters here.
    GetGlEnum(s.L, -1);
    // lua_tostring on a number would rewrite the slot as a string, so this checks that the number
    // is rejected without such a conversion.
    EXPECT_EQ(lua_type(s.L, -1), LUA_TNUMBER);
  }
}

// Checks that repeated enum lookups create neither C++ heap blocks, counted by the replaced
// operator new, nor Lua objects, measured by the collector's byte count.
TEST(LuaGlEnums, LookupDoesNotAllocate) {
  LuaState s;
  RegisterGl(s.L);
  // Stopping the collector keeps LUA_GCCOUNT from falling when garbage is freed, so any change
  // between the two readings can only come from new allocation.
  ASSERT_EQ(luaL_dostring(s.L, "gl = nil collectgarbage('stop')"), 0);
  lua_pushstring(s.L, "BLEND");
  lua_pushstring(s.L, "COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT");
  lua_pushstring(s.L, "NOT_A_NAME");
  // The pushed strings sit at -3, -2 and -1. One warm-up read of each lets any remembering happen
  // before the counters are taken.
  for (int i = -3; i <= -1; ++i) GetGlEnum(s.L, i);  // the first read of a text may remember it
  // LUA_GCCOUNT is in kilobytes and LUA_GCCOUNTB is the remainder in bytes, so comparing both pins
  // the total to the byte.
  int lua_kb = lua_gc(s.L, LUA_GCCOUNT, 0), lua_b = lua_gc(s.L, LUA_GCCOUNTB, 0);
  size_t news = gNewCount;
  // A thousand passes make even a single small allocation per lookup show up in the counts.
  for (int n = 0; n < 1000; ++n) {
    EXPECT_EQ(GetGlEnum(s.L, -3), 0x0BE2u);
    EXPECT_EQ(GetGlEnum(s.L, -2), 0x4100u);
    EXPECT_EQ(GetGlEnum(s.L, -1), ENUM_ERROR);
    // The direct lookup with an explicit length is in the loop too, so it must not allocate
    // either.
    EXPECT_EQ(GetEnum("TEXTURE_2D", 10), 0x0DE1u);
  }
  // Equal counts mean no operator new call happened anywhere inside the loop.
  EXPECT_EQ(gNewCount, news);
  EXPECT_EQ(lua_gc(s.L, LUA_GCCOUNT, 0), lua_kb);
  EXPECT_EQ(lua_gc(s.L, LUA_GCCOUNTB, 0), lua_b);
}

// StringToMask reads a string of bits with the first character as the highest bit. MaskToString
// writes the low 16 bits back as exactly 16 characters.
TEST(LuaGlMasks, StringToMaskAndBack) {
  // "1010" is 8 + 2 = 10.
  EXPECT_EQ(StringToMask("1010"), 10u);
  // Sixteen characters: the eight leading ones land in bits 15 to 8, giving 0xFF00.
  EXPECT_EQ(StringToMask("1111111100000000"), 0xFF00u);
  EXPECT_EQ(StringToMask("1x1"), 6u);
  // An empty string sets no bits.
  EXPECT_EQ(StringToMask(""), 0u);
  EXPECT_EQ(StringToMask("11111111"), 255u);
  EXPECT_EQ(StringToMask(std::string(40, '1').c_str()), 0xFFFFFFFFu);  // bits beyond 31 are dropped
  // Always padded with leading zeros to 16 characters; 5 is 101 in the last three places.
  EXPECT_STREQ(MaskToString(5), "0000000000000101");
  // 0x1FFFF has bit 16 set, but only bits 15 to 0 are written, so the result is sixteen ones.
  EXPECT_STREQ(MaskToString(0x1FFFF), "1111111111111111");
  // -1 has every bit set, so its low 16 bits print as all ones.
  EXPECT_STREQ(MaskToString(-1), "1111111111111111");
  EXPECT_STREQ(MaskToString(0x8000), "1000000000000000");
}

// Each flat reader takes the table at a stack index, fills a vector of its element type, returns
// the element count, and converts each entry the way a C cast would.
TEST(LuaGlReaders, FlatArrays) {
  LuaState s;
  s.Eval("{1.5, -2.7, 300, 70000, 'x', nil, 4}");  // #t may be 7 or 5; both are a valid border
  // Whichever border lua_objlen picks, ReadDoubleArray must report the same count.
  int n = static_cast<int>(lua_objlen(s.L, -1));
  std::vector<double> d;
  EXPECT_EQ(ReadDoubleArray(s.L, -1, d), n);
  EXPECT_DOUBLE_EQ(d[1], -2.7);
  // The string 'x' is not a number and is read as 0.
  EXPECT_EQ(d[4], 0.0);
  std::vector<int32_t> i;
  ReadIntArray(s.L, -1, i);
  EXPECT_EQ(i[0], 1);
  // -2.7 becomes -2, because conversion to an integer truncates toward zero.
  EXPECT_EQ(i[1], -2);
  std::vector<uint16_t> u;
  ReadUShortArray(s.L, -1, u);
  // 70000 wraps modulo 65536 to 4464, the same as the static_cast in the expectation.
  EXPECT_EQ(u[3], static_cast<uint16_t>(70000));
  std::vector<uint8_t> b;
  ReadUByteArray(s.L, -1, b);
  // 300 wraps modulo 256 to 44.
  EXPECT_EQ(b[2], static_cast<uint8_t>(300));
  std::vector<float> f;
  ReadFloatArray(s.L, -1, f);
  EXPECT_FLOAT_EQ(f[0], 1.5f);
  lua_pop(s.L, 1);

  // The boolean reader judges every value by Lua truthiness and stores it as a 1 or 0 byte.
  s.Eval("{true, false, nil, 0, 'x'}");
  std::vector<uint8_t> flags;
  int count = ReadBoolArray(s.L, -1, flags);
  // With nil at index 3 the length may be 2 or 5, so only the first two entries are certain.
  ASSERT_GE(count, 2);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  if (count == 5) {
    // nil is false in Lua and is stored as 0.
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(flags[3], 1);  // 0 is true in Lua
  }
}

// The 2D readers take a table of row tables and write the rows one after another into a single
// flat vector. The width comes from the first row, and the return value is the row count, or -1 on
// bad input.
TEST(LuaGlReaders, TwoDimensionalArrays) {
  LuaState s;
  std::vector<double> d;
  int width = -1;
  s.Eval("{{1, 2, 3}, {4, 5, 6, 7}, {8}}");
  // Three rows, with width 3 taken from {1, 2, 3}.
  ASSERT_EQ(Read2dDoubleArray(s.L, -1, d, width), 3);
  EXPECT_EQ(width, 3);
  // The second row is cut to 3, dropping the 7, and the third is padded with zeros: 1,2,3 then
  // 4,5,6 then 8,0,0.
  EXPECT_EQ(d, (std::vector<double>{1, 2, 3, 4, 5, 6, 8, 0, 0}));
  lua_pop(s.L, 1);

  // A row that is not a table (the numbers in "{1, 2}", or the 2 in "{{1}, 2}") or an empty outer
  // table makes the reader return -1.
  const char* failures[] = {"{1, 2}", "{{1}, 2}", "{}"};
  for (const char* lua : failures) {
    s.Eval(lua);
    // The same d and width are passed each time, and only the return value is checked, not what a
    // failure leaves in them.
    EXPECT_EQ(Read2dDoubleArray(s.L, -1, d, width), -1) << lua;
    lua_pop(s.L, 1);
  }
  std::vector<uint8_t> bytes;
  s.Eval("{{255, 256}, {1, 2}}");
  ASSERT_EQ(Read2dUByteArray(s.L, -1, bytes, width), 2);
  // 256 does not fit in a byte and wraps to 0.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{255, 0, 1, 2}));
  std::vector<float> floats;
  // The same table is still on the stack, because the byte read did not pop it.
  ASSERT_EQ(Read2dFloatArray(s.L, -1, floats, width), 2);
  // The float reader keeps 256, the value that wrapped in the byte version.
  EXPECT_EQ(floats[1], 256.0f);
}

// Registration must build a fresh gl table in each state. The second round checks that a new state
// does not depend on anything left by the first.
TEST(LuaGlRegistration, EveryStateGetsItsOwnTable) {
  for (int round = 0; round < 2; ++round) {
    LuaState s;
    RegisterGl(s.L);
    RegisterGlExt(s.L);
    // Counts every key in gl with pairs, because # would count only the array part.
    s.Eval("(function() local n = 0 for _ in pairs(gl) do n = n + 1 end return n end)()");
    // 136 + 21 = 157 keys are expected after both registrations.
    EXPECT_EQ(lua_tointeger(s.L, -1), 136 + 21);
    lua_pop(s.L, 1);
    // Functions that fail on kinds work without a context: check one per file.
    ASSERT_NE(luaL_dostring(s.L, "gl.Enable(true)"), 0);
    // The exact text is pinned, including the chunk and line prefix and the function name with its
    // gl. prefix.
    EXPECT_STREQ(lua_tostring(s.L, -1), "[string \"gl.Enable(true)\"]:1: incorrect argument to function 'gl.Enable'");
    lua_pop(s.L, 1);
    // gl.UniformI called with a single number fails its argument check in the same way.
    ASSERT_NE(luaL_dostring(s.L, "gl.UniformI(1)"), 0);
    EXPECT_STREQ(lua_tostring(s.L, -1), "[string \"gl.UniformI(1)\"]:1: incorrect argument to function 'gl.UniformI'");
    lua_pop(s.L, 1);
    // Registering into new states leaves the process-wide value-to-name lookup unchanged.
    EXPECT_EQ(GetEnumName(1), std::string("TRUE"));
  }
}

// RegisterGl must add its functions to a gl table that already exists instead of replacing it.
TEST(LuaGlRegistration, ExistingGlTableIsKept) {
  LuaState s;
  ASSERT_EQ(luaL_dostring(s.L, "gl = {mine = 7}"), 0);
  RegisterGl(s.L);
  s.Eval("gl.mine + (gl.Enable and 1 or 0)");
  // 7 from the existing field plus 1 because gl.Enable is now present.
  EXPECT_EQ(lua_tointeger(s.L, -1), 8);
}

// The per-vertex functions follow jit.on and jit.off, which are wrapped for that: the forms that name a function
// still reach the caller's function, and the engine-wide forms still switch the compiler.
TEST(LuaGlRegistration, JitOnAndOffKeepWhatTheyDo) {
  LuaState s;
  RegisterGl(s.L);
  // The chunk returns six values, which land at stack slots -6 to -1 in order. traces() counts
  // traces by asking jit.util.traceinfo for 1, 2, and so on until it returns nothing, and
  // jit.flush empties them before each measurement.
  s.Eval(R"((function()
    local util = require("jit.util")
    local function traces() local n = 0 while util.traceinfo(n + 1) do n = n + 1 end return n end
    local function control() local s = 0 for i = 1, 1000 do s = s + i end return s end
    local function own() jit.off(true) local s = 0 for i = 1, 1000 do s = s + i end return s end
    local function other() local s = 0 for i = 1, 1000 do s = s + i end return s end
    jit.flush() control()
    local compiled = traces()
    jit.flush() own()
    local own_traces = traces()
    jit.off(other) other()
    local other_traces = traces()
    jit.off()
    local off = jit.status()
    jit.on()
    return compiled, own_traces, other_traces, off, jit.status(), select(2, pcall(jit.off, 5))
  end)())");
  // control() contains no jit call and still produced at least one trace, which shows the compiler
  // is running, so the zeros below carry meaning.
  EXPECT_GT(lua_tonumber(s.L, -6), 0) << "a loop compiles";
  // jit.off(true) inside own() turned compilation off for own itself, so its loop made no trace.
  EXPECT_EQ(lua_tonumber(s.L, -5), 0) << "jit.off(true) reached its caller";
  // Traces are counted since the last flush, so 0 means neither own nor other compiled after
  // jit.off(other).
  EXPECT_EQ(lua_tonumber(s.L, -4), 0) << "jit.off(f)";
  // jit.status() returns false as its first value after jit.off().
  EXPECT_FALSE(lua_toboolean(s.L, -3)) << "jit.off()";
  // jit.on() with no argument switched compilation back on for the whole engine.
  EXPECT_TRUE(lua_toboolean(s.L, -2)) << "jit.on()";
  // 5 is neither a function nor a boolean, so jit.off(5) still raises the standard bad-argument
  // error.
  EXPECT_NE(std::string(lua_tostring(s.L, -1)).find("bad argument #1"), std::string::npos) << lua_tostring(s.L, -1);
}

// Registering again into one state keeps one FFI module (a second would stand beside the first one's types),
// and a state that offers the module to require (luaL_openlibs) gets that same one.
TEST(LuaGlRegistration, RegisteringAgainKeepsOneFfiModule) {
  LuaState s;
  RegisterGl(s.L);
  s.Eval("require('ffi')");
  // lua_topointer gives the module table's address, which is used only to compare identity.
  const void* first = lua_topointer(s.L, -1);
  RegisterGl(s.L);
  s.Eval("require('ffi')");
  // The address is the same after a second RegisterGl, so require still returns the module from
  // the first registration.
  EXPECT_EQ(lua_topointer(s.L, -1), first);
  // Also checks that gl.Vertex stays a single value, that the module's cast is usable, and that
  // registration leaves no global named ffi.
  s.Eval("gl.Vertex == gl.Vertex and type(require('ffi').cast) == 'function' and ffi == nil");
  EXPECT_TRUE(lua_toboolean(s.L, -1));
}

// GlError must raise a Lua error carrying exactly the given text and must not return.
TEST(LuaGlErrors, GlErrorRaisesTheMessage) {
  LuaState s;
  // The lambda has no return statement; it relies on GlError never returning to it.
  lua_pushcfunction(s.L, [](lua_State* L) -> int { GlError(L, "some text"); });
  // lua_pcall catches the raised error and returns nonzero instead of unwinding out of the test.
  ASSERT_NE(lua_pcall(s.L, 0, 0, 0), 0);
  // The text comes back as given, with no position prefix added.
  EXPECT_STREQ(lua_tostring(s.L, -1), "some text");
}

}  // namespace
