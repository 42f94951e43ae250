// Normal and parallax mapping drawn by the engine's own GLSL shaders.
// Irrlicht's built-in renderers for these types light with point lights only
// and ignore the material's colours and the ambient light; these shaders take
// the first light of any kind, the four colours, shininess and the scene's
// ambient light, like the fixed-function types beside them. Internal to the
// engine library.
#pragma once

namespace nq {

// The Irrlicht material type for normal mapping (or parallax mapping, whose
// height scale is the material's MaterialTypeParam, 0 for the default) with
// the current driver, for a material lit or not (its Lighting); -1 when the
// driver runs no GLSL. Layer 0 is the colour
// map, layer 1 the normal map (its alpha the height). The mesh needs tangent
// vertices.
int BumpMaterialType(bool parallax, bool lighting);

// Per-pixel lit drawing of the plain types, so that a highlight is round
// whatever the mesh's tessellation. Layer 0 is the colour map (it must be
// set; a white stand-in for none). The layered kinds multiply in layer 1,
// read with the mesh's second texture coordinates (EVT_2TCOORDS vertices):
// once for a reflection, twice or four times as bright for the modulating
// types. The transparent reflection takes its opacity and diffuse colour
// from the vertex colours. The glow adds itself to what lies behind,
// brightest where the surface faces the viewer and fading out towards the
// outline.
enum class LitKind { kPlain, kReflection, kModulate2X, kModulate4X, kGlow, kReflectionAlpha };

// The Irrlicht material type for the kind with the current driver, for a
// material lit or not (its Lighting) and with fog or not (its FogEnable): a
// node's material must keep those two as the type was asked for. -1 when the
// driver runs no GLSL.
int LitMaterialType(LitKind kind, bool lighting, bool fog);

} // namespace nq
