// Helpers for the engine tests: a real X window to draw into and read back,
// small mesh files, and a fixture that starts and finishes the engine.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Export.h"

struct _XDisplay;

namespace nqtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// A mapped top-level window on its own X connection, filled with a known
// background colour, whose pixels can be read back.
class TestWindow {
  public:
    TestWindow(int width, int height, unsigned long background = 0xff00ff);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool Ok() const { return window_ != 0; }
    nq_window Id() const { return static_cast<nq_window>(window_); }
    // The colour of one pixel as the screen shows it now.
    Rgb Pixel(int x, int y);
    // How many pixels of the window differ from the colour.
    int CountOther(const Rgb& colour);
    // The pointer position relative to this window.
    bool Pointer(int& x, int& y);
    // Paints a rectangle straight into the engine's display window (the first
    // child of this window), as nothing but a frame of the engine would change
    // it; false when there is no such window.
    bool PaintDisplay(int x, int y, int width, int height, Rgb colour);
    // Puts another window over a part of this one for a moment: the part is
    // exposed when it goes.
    void CoverForAMoment(int x, int y, int width, int height);
    void Resize(int width, int height);

  private:
    ::_XDisplay* x_ = nullptr; // Xlib stays out of the tests' namespace
    unsigned long window_ = 0;
};

// A 1 x 1 x 1 cube centred on the origin (text .x file), with outward normals.
void WriteCubeX(const std::filesystem::path& file);
// A 1 x 1 square in the plane z = 0 facing -Z (Wavefront .obj file).
void WriteSquareObj(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// The editor's way to show a mesh: load, colour every vertex, make a node,
// free the mesh. Writes the cube file into dir; returns the node.
nq_handle AddCube(const std::filesystem::path& dir, nq_color vertexColour);
// One frame through the camera over the background colour.
void DrawFrame(nq_handle camera, nq_color background);

// Starts the engine for each test and finishes it afterwards; gives each test
// a folder of its own for files.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir;
};

// Packs like nqGetColor: (a << 24) | (r << 16) | (g << 8) | b.
constexpr nq_color Argb(int a, int r, int g, int b) {
    return static_cast<nq_color>((static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b);
}

} // namespace nqtest
