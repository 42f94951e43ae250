// The start of every vertex shader that lights per pixel: position, the
// colour map's coordinates and the vertex colour passed on as the fixed
// pipeline passes them. Shared with the bare reference program of the
// benchmarks, so that both draw from the same vertex stage.
#pragma once

namespace nq {

// Defines passFixed(), for main() to call first.
inline constexpr const char* kVertexPrologue = R"(
void passFixed() {
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
)";

} // namespace nq
