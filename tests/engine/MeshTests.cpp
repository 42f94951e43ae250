// Meshes: what loads, what does not, and nodes that outlive their mesh.
#include <random>

#include "EngineTestSupport.h"
#include "TestWindow.h"

namespace nqtest {
namespace {

// Fills n bytes from a Mersenne Twister seeded with seed, keeping the low eight bits of each draw,
// so one seed always gives the same bytes and a failing case can be rerun exactly.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

// A little-endian 32-bit value.
std::string Int32(uint32_t v) {
    // Lowest byte first: Int32(8) gives the bytes 08 00 00 00.
    return std::string{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff),
                       char(v >> 24 & 0xff)};
}

// Each mesh is freed twice: the first free returns 1 and the second 0. A vertex call on the freed
// handle then returns 0 where it returned 1 before.
TEST_F(EngineTest, MeshFilesLoadAndFreeOnce) {
    WriteCubeX(dir / "cube.x");
    WriteSquareObj(dir / "square.obj");
    for (const char* name : {"cube.x", "square.obj"}) {
        SCOPED_TRACE(name);
        const nq_handle mesh = nqMeshLoad((dir / name).c_str());
        ASSERT_NE(mesh, 0);
        EXPECT_EQ(nqMeshVerticesColor(mesh, Argb(128, 255, 255, 255), 1), 1);
        EXPECT_EQ(nqMeshFree(mesh), 1);
        EXPECT_EQ(nqMeshFree(mesh), 0);
        EXPECT_EQ(nqMeshVerticesColor(mesh, Argb(128, 255, 255, 255), 1), 0);
    }
}

TEST_F(EngineTest, WhatIsNotAMeshLoadsAsNothing) {
    std::filesystem::create_directories(dir / "folder.x");
    WriteBytes(dir / "empty.x", "");
    WriteBytes(dir / "truncated.x", "xof 0303txt 0032\nMesh Cube {\n24;\n0.5;0.5;");
    WriteBytes(dir / "garbage.obj", RandomBytes(4096, 5));
    WriteBytes(dir / "text.md2", "not a mesh at all");
    // Headers that claim more than the file holds.
    WriteBytes(dir / "huge.md2", "IDP2" + Int32(8) + std::string(60, '\xff'));
    WriteBytes(dir / "huge.ms3d", "MS3D000000" + Int32(4) + std::string(64, '\xff'));
    WriteBytes(dir / "noext", RandomBytes(256, 11));
    const std::string names[] = {"missing.x", "folder.x", "empty.x",   "truncated.x", "garbage.obj",
                                 "text.md2",  "huge.md2", "huge.ms3d", "noext"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nqMeshLoad((dir / name).c_str()), 0);
    }
    // Every extension gets the same 4096 bytes from seed 7, so each loader is tried on identical
    // input.
    for (const char* ext : {".x", ".md2", ".ms3d", ".my3d", ".b3d", ".3ds"}) {
        SCOPED_TRACE(ext);
        const auto file = dir / (std::string("random") + ext);
        WriteBytes(file, RandomBytes(4096, 7));
        EXPECT_EQ(nqMeshLoad(file.c_str()), 0);
    }
    // A directory, an empty path and a null pointer give no mesh either.
    EXPECT_EQ(nqMeshLoad(dir.c_str()), 0);
    EXPECT_EQ(nqMeshLoad(""), 0);
    EXPECT_EQ(nqMeshLoad(nullptr), 0);
}

// Meshes read before a display opens are shown in it; nodes made before
// belonged to the windowless device and are gone.
TEST_F(EngineTest, MeshesLoadedBeforeTheDisplayOpensShowInIt) {
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    ASSERT_NE(mesh, 0);
    const nq_handle early = nqMeshNode(mesh, 0, 0, 0);
    ASSERT_NE(early, 0);

    TestWindow window(200, 150);
    ASSERT_EQ(nqDisplayOpen(200, 150, 32, 0, window.Id()), 1);
    // Opening the display has already invalidated the early node's handle, so freeing it returns
    // 0. The mesh itself survives and makes a new node below.
    EXPECT_EQ(nqNodeFree(early), 0);
    const nq_handle camera = nqCameraNode(0);
    nqLightNode(camera);
    ASSERT_NE(nqMeshNode(mesh, 0, 0, 0), 0);
    nqNodeMove(camera, 0, 0, -3);
    DrawFrame(camera, Argb(255, 0, 0, 255));
    // The corner shows the clear colour, while the centre does not, because the cube sits three
    // units ahead of the camera there.
    EXPECT_EQ(window.Pixel(1, 1), (Rgb{0, 0, 255}));
    EXPECT_NE(window.Pixel(100, 75), (Rgb{0, 0, 255}));
}

} // namespace
} // namespace nqtest
