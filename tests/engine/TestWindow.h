// A real X window for the engine tests to draw into and read back.
#pragma once

#include "Export.h"
#include "XPixels.h"

namespace nqtest {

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
    // The window's top-left width x height pixels as the screen shows them.
    Image Picture(int width, int height);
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

} // namespace nqtest
