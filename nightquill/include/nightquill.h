// The Nightquill engine's C interface, as the engine library exports it.
// Each operation is exported under its decorated name "_" name "@" bytes,
// e.g. _nqMaterialSetTexture@12.
#pragma once

#include <stdint.h>

typedef int32_t nq_handle; // names an engine object; 0 = none
typedef int32_t nq_color;  // a colour packed by nqGetColor
typedef int32_t nq_window; // a native X11 window id

#define NQ_DRIVER_OPENGL 0x10000

// nqTextureLoad flag: when the file cannot be loaded, give a texture that
// keeps the name but has no picture (it draws as an empty layer), so that a
// material saved with it keeps naming the file.
#define NQ_TEXTURE_KEEP_NAME 0x100
