// Helpers for the engine tests: small mesh files and a fixture that starts
// and finishes the engine. None of them needs an X server (TestWindow.h does).
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Export.h"
#include "TestFiles.h"

namespace nqtest {

// A 1 x 1 x 1 cube centred on the origin (text .x file), with outward normals.
void WriteCubeX(const std::filesystem::path& file);
// A 1 x 1 square in the plane z = 0 facing -Z (Wavefront .obj file).
void WriteSquareObj(const std::filesystem::path& file);
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    WriteFile(file, bytes);
}

// The editor's way to show a mesh: load, colour every vertex, make a node,
// free the mesh. Writes the cube file into dir; returns the node.
nq_handle AddCube(const std::filesystem::path& dir, nq_color vertexColour);
// Every field of a material.
struct MaterialFields {
    std::string name;
    int type = 1, flags = 0;
    nq_handle texture0 = 0, texture1 = 0;
    nq_color ambient = 0, diffuse = 0, emissive = 0, specular = 0;
    float shininess = 0, param = 0;
};
// A new material with each field set through the engine's own setters.
nq_handle MakeMaterial(const MaterialFields& fields);

// One frame through the camera over the background colour.
void DrawFrame(nq_handle camera, nq_color background);

// Starts the engine for each test and finishes it afterwards; gives each test
// a folder of its own for files, removed afterwards.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    TempDir folder_{"nq_engine"};
    const std::filesystem::path dir = folder_.Path();
};

// Packs like nqGetColor: (a << 24) | (r << 16) | (g << 8) | b.
constexpr nq_color Argb(int a, int r, int g, int b) {
    return static_cast<nq_color>((static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b);
}

} // namespace nqtest
