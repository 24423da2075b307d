// LuaGL_ext: the shader, program, uniform, attribute, framebuffer, renderbuffer and texture-allocation
// functions of the script `gl` table, beyond OpenGL 1.1. Registered by RegisterGlExt (declared with the
// rest of the binding in LuaGL_common.h).
#pragma once

#include "LuaGL_common.h"
