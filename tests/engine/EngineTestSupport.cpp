/*
 * Writes small mesh files for the engine tests and wraps call sequences the tests repeat: loading
 * the cube as a coloured node, filling every material field, drawing one frame, and starting and
 * finishing the engine around each test. AddCube writes its cube file with WriteCubeX before
 * loading it.
 */
#include "EngineTestSupport.h"

#include <array>
#include <fstream>
#include <sstream>

namespace nqtest {

void WriteCubeX(const std::filesystem::path& file) {
    struct Face {
        std::array<float, 3> n, u, v; // u x v = n
    };
    const Face faces[] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    std::ostringstream vertices, normals, triangles;
    // Each face's corner is half of n plus ±u ±v. For the first face, corner (-1,-1) gives (-0.5,
    // -0.5, -0.5) and corner (-1,1) gives (0.5, -0.5, -0.5).
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    int index = 0;
    for (const Face& f : faces) {
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k)
                vertices << 0.5f * (f.n[k] + c[0] * f.u[k] + c[1] * f.v[k]) << ";";
            // Six faces of four corners make 24 vertices. The .x list separates entries with
            // commas and ends the last one with a semicolon.
            vertices << (index + 1 < 24 ? ",\n" : ";\n");
            normals << f.n[0] << ";" << f.n[1] << ";" << f.n[2] << ";"
                    << (index + 1 < 24 ? ",\n" : ";\n");
            ++index;
        }
        // b is the face's first vertex, so the second face (b = 4) gives triangles 4,6,5 and
        // 4,7,6.
        const int b = index - 4;
        // Clockwise seen from outside: Irrlicht's front faces.
        triangles << "3;" << b << "," << b + 2 << "," << b + 1 << ";,\n"
                  << "3;" << b << "," << b + 3 << "," << b + 2 << ";"
                  << (index < 24 ? ",\n" : ";\n");
    }
    std::ofstream out(file);
    // Normal i belongs to vertex i, so the normal block reuses the same triangle indices.
    out << "xof 0303txt 0032\n"
        << "Mesh Cube {\n24;\n"
        << vertices.str() << "12;\n"
        << triangles.str() << "MeshNormals {\n24;\n"
        << normals.str() << "12;\n"
        << triangles.str() << "}\n}\n";
}

void WriteSquareObj(const std::filesystem::path& file) {
    std::ofstream out(file);
    // The .obj indices count from 1, and both triangles use the single normal.
    out << "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
        << "vn 0 0 -1\n"
        << "f 1//1 3//1 2//1\nf 1//1 4//1 3//1\n";
}

nq_handle AddCube(const std::filesystem::path& dir, nq_color vertexColour) {
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    nqMeshVerticesColor(mesh, vertexColour, 1);
    const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
    nqMeshFree(mesh);
    return node;
}

nq_handle MakeMaterial(const MaterialFields& f) {
    const nq_handle m = nqMaterialCreate(f.name.c_str());
    nqMaterialSetType(m, f.type);
    nqMaterialSetFlags(m, f.flags);
    nqMaterialSetTexture(m, f.texture0, 0);
    nqMaterialSetTexture(m, f.texture1, 1);
    nqMaterialSetAmbient(m, f.ambient);
    nqMaterialSetDiffuse(m, f.diffuse);
    nqMaterialSetEmissive(m, f.emissive);
    nqMaterialSetSpecular(m, f.specular);
    nqMaterialSetShininess(m, f.shininess);
    nqMaterialSetParam(m, f.param);
    return m;
}

void DrawFrame(nq_handle camera, nq_color background) {
    nqSceneBegin(3, background);
    nqSceneRender(camera);
    nqSceneEnd();
}

void EngineTest::SetUp() {
    // A failed start ends the test here, before its body runs.
    ASSERT_EQ(nqLibInit(), 1);
}

void EngineTest::TearDown() {
    nqLibFinish();
}

} // namespace nqtest
