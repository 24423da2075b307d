// LuaGL_common: the script `gl` table for OpenGL 1.1, and what every gl function shares: the enum names,
// argument readers and checks, the bit-mask strings and the two error texts.
// Written directly on the Lua C API; GL entry points come from libepoxy (only the .cpp files include it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <lua.hpp>

using GlEnumValue = uint32_t;

// Stands for a name that is not in the enum table.
constexpr GlEnumValue ENUM_ERROR = 0xFFFFFFFEu;

struct GlEnumRow {
  const char* name;  // without the "GL_" prefix
  GlEnumValue value;
};

// The compiled-in enum table, in its fixed order.
std::span<const GlEnumRow> GetEnumTable();

// Registration into the global table `gl` (created if absent); safe to repeat for every new Lua state.
void RegisterGl(lua_State* L);
void RegisterGlExt(lua_State* L);  // LuaGL_ext.cpp
// A script that failed between gl.Begin and gl.End left GL inside them, where it refuses every other call:
// ends the primitive so that the engine can draw again.
void EndOpenPrimitive();

// Enum names. GetEnum looks the first `length` characters up; GetGlEnum reads a script argument with the
// comma rule (pieces OR-ed together); GetEnumName gives the first name carrying a value, or "ENUM_ERROR".
GlEnumValue GetEnum(const char* text, size_t length);
GlEnumValue GetGlEnum(lua_State* L, int index);
const char* GetEnumName(GlEnumValue value);

// Flat array readers: elements 1..#t of the table at `index`, each converted from a number; return the count.
int ReadDoubleArray(lua_State* L, int index, std::vector<double>& out);
int ReadFloatArray(lua_State* L, int index, std::vector<float>& out);
int ReadIntArray(lua_State* L, int index, std::vector<int32_t>& out);
int ReadUShortArray(lua_State* L, int index, std::vector<uint16_t>& out);
int ReadUByteArray(lua_State* L, int index, std::vector<uint8_t>& out);
int ReadBoolArray(lua_State* L, int index, std::vector<uint8_t>& out);  // truth values, one byte each

// Two-dimensional readers (a table of row tables, width = length of row 1): return the row count, or -1
// when the first row, or any row, is not a table.
int Read2dDoubleArray(lua_State* L, int index, std::vector<double>& out, int& width);
int Read2dFloatArray(lua_State* L, int index, std::vector<float>& out, int& width);
int Read2dUByteArray(lua_State* L, int index, std::vector<uint8_t>& out, int& width);

// "1010" -> 10; characters other than '0' and '1' are skipped but still count towards the length.
unsigned StringToMask(const char* text);
// 16 digits, most significant bit first; the text is valid until the next call.
const char* MaskToString(int value);

// Raises a Lua error with the script position in front of `message`; does not return.
[[noreturn]] void GlError(lua_State* L, const char* message);

// Helpers shared by the gl function files.
namespace luagl {

// "incorrect argument to function 'gl.<name>'" and "incorrect string argument to function 'gl.<name>'".
[[noreturn]] void ArgError(lua_State* L, const char* name);
[[noreturn]] void StringError(lua_State* L, const char* name);

inline bool IsNum(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }  // number or numeric string
inline bool IsStr(lua_State* L, int i) { return lua_isstring(L, i) != 0; }  // string or number
inline bool IsTable(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
inline bool IsBool(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }

// Truncation toward zero, saturating instead of overflowing (NaN gives 0).
int32_t TruncInt(double d);
int64_t TruncInt64(double d);
inline int32_t ToInt(lua_State* L, int i) { return TruncInt(lua_tonumber(L, i)); }
inline uint32_t ToUint(lua_State* L, int i) { return static_cast<uint32_t>(TruncInt64(lua_tonumber(L, i))); }

// Pushes the global `gl` table (creating it when absent) and fills the table on top of the stack.
void PushGlTable(lua_State* L);
void SetFunctions(lua_State* L, const luaL_Reg* functions);

// The pack (reads into client memory) or unpack (reads from it) pixel-store parameters that decide which client
// bytes a pixel transfer touches, as GL holds them now.
struct PixelStore {
  int64_t row_length = 0, skip_rows = 0, skip_pixels = 0, alignment = 4, image_height = 0, skip_images = 0;
};
PixelStore GetPixelStore(bool pack);

// Bytes from the start of client memory to the end of the last byte GL touches when it moves width x height
// (x depth, for 3-D images) pixels of `components` elements of `element_bytes` each under the store's layout;
// 0 when it moves none. Saturates instead of overflowing. Image height and skip images count only for `layered`
// (3-D) transfers.
int64_t PixelSpanBytes(const PixelStore& store, int64_t width, int64_t height, int64_t depth, bool layered,
                       int components, int element_bytes);
// The same for a bitmap (one bit per pixel): Bitmap, PolygonStipple and GetPolygonStipple.
int64_t BitmapSpanBytes(const PixelStore& store, int64_t width, int64_t height);
// The bytes from one bitmap row's start to the next's under the store's layout.
int64_t BitmapRowBytes(const PixelStore& store, int64_t width);
// The elements of element_bytes that cover a span of bytes. The function's argument error when pixel-store
// settings stretch it past both the binding's allocation limit and tight_elements (what the transfer needs
// in a tight layout, which is never refused).
size_t PixelSpanElements(lua_State* L, const char* fn, int64_t span_bytes, int element_bytes,
                         int64_t tight_elements = 0);

}  // namespace luagl
