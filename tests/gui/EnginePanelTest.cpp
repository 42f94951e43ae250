// A panel handed to the engine: Qt must never paint over what the engine drew
// into the panel's X window.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "Gui.h"
#include "Registry.h"

// After the toolkit's headers: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace gui;

unsigned long PixelAt(Display* display, unsigned long window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

TEST(EnginePanel, QtNeverPaintsOverTheEnginesDrawing) {
    Gadget window = CreateWindow("preview", 700, 500, 400, 300, Desktop(), 1 | 2 | 32);
    Gadget panel = CreatePanel(0, 0, 300, 300, window, PanelSunken | PanelActive);
    SetGadgetLayout(panel, 1, 1, 1, 1);
    SetPanelColor(panel, 0, 0, 255);
    const unsigned long id = PanelNativeHandle(panel);
    ASSERT_NE(id, 0ul);
    QTest::qWait(50);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    GC gc = XCreateGC(display, id, 0, nullptr);
    XSetForeground(display, gc, 0xff0000);
    XFillRectangle(display, id, gc, 0, 0, ClientWidth(panel), ClientHeight(panel));
    XSync(display, False);
    EXPECT_EQ(PixelAt(display, id, 10, 10), 0xff0000ul);

    // Everything Qt might do to it: a repaint of the window, a new colour, a
    // resize that lays the panel out again.
    detail::Find(window)->outer->repaint();
    SetPanelColor(panel, 0, 255, 0);
    SetGadgetShape(window, 700, 500, 420, 300);
    QTest::qWait(100);
    XSync(display, False);
    EXPECT_EQ(PixelAt(display, id, 10, 10), 0xff0000ul);
    EXPECT_EQ(ClientWidth(panel), 320 - 4);

    XFreeGC(display, gc);
    XCloseDisplay(display);
    FreeGadget(window);
}

} // namespace
