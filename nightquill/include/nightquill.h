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
// nqTextureLoad flag: only start reading the file, without waiting for it,
// and give 0. A load of the file after it takes the picture from the cache
// once it has come, so a host that asks for several files ahead gets them
// read at once by the engine's loaders.
#define NQ_TEXTURE_READ_AHEAD 0x200

// Material types, as nqMaterialSetType takes them and .mat files store them.
// Other values are kept and saved as they are; they draw as the nearest
// sensible setting.
enum nq_material_type {
    NQ_MATERIAL_MODULATE = 1,
    NQ_MATERIAL_MODULATE_2X,
    NQ_MATERIAL_MODULATE_4X,
    NQ_MATERIAL_DETAIL_MAPPED,
    NQ_MATERIAL_ADD,
    NQ_MATERIAL_VERTEX_ALPHA,
    NQ_MATERIAL_ALPHA,
    NQ_MATERIAL_MASKED,
    NQ_MATERIAL_REFLECTION,
    NQ_MATERIAL_REFLECTION_ALPHA,
    NQ_MATERIAL_NORMAL_MAPPED,
    NQ_MATERIAL_PARALLAX_MAPPED,
    NQ_MATERIAL_TYPE_COUNT = NQ_MATERIAL_PARALLAX_MAPPED
};

// Material flag bits, as nqMaterialSetFlags takes them; flag i is bit 1 << i.
enum nq_material_flag {
    NQ_FLAG_FULLBRIGHT = 1 << 0,
    NQ_FLAG_FLAT_SHADED = 1 << 1,
    NQ_FLAG_FOG = 1 << 2,
    NQ_FLAG_NO_CULL = 1 << 3,
    NQ_FLAG_WIREFRAME = 1 << 4,
    NQ_FLAG_NO_Z_DEPTH = 1 << 5,
    NQ_FLAG_NO_Z_WRITE = 1 << 6,
    NQ_FLAG_ANISOTROPIC = 1 << 7,
    NQ_MATERIAL_FLAG_COUNT = 8
};
