// A panel handed to the engine: Qt must never paint over what the engine drew
// into the panel's X window.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "Gui.h"
#include "Registry.h"
#include "XPixels.h"

// After the toolkit's headers: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace gui;

nqtest::Rgb PixelAt(Display* display, unsigned long window, int x, int y) {
    const nqtest::Image image = nqtest::ReadPixels(display, window, x, y, 1, 1);
    return image.Empty() ? nqtest::Rgb{-1, -1, -1} : image.pixels[0];
}

int WidthOf(Display* display, unsigned long window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes.width;
}

const nqtest::Rgb kRed{255, 0, 0};

TEST(EnginePanel, QtNeverPaintsOverTheEnginesDrawing) {
    Gadget window = CreateWindow("preview", 700, 500, 400, 300, Desktop(),
                                 WindowTitleBar | WindowResizable | WindowClientCoords);
    Gadget panel = CreatePanel(0, 0, 300, 300, window, PanelSunken | PanelActive);
    SetGadgetLayout(panel, 1, 1, 1, 1);
    SetPanelColor(panel, 0, 0, 255);
    const unsigned long id = PanelNativeHandle(panel);
    ASSERT_NE(id, 0ul);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail::Find(window)->outer));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    GC gc = XCreateGC(display, id, 0, nullptr);
    XSetForeground(display, gc, 0xff0000);
    XFillRectangle(display, id, gc, 0, 0, ClientWidth(panel), ClientHeight(panel));
    XSync(display, False);
    EXPECT_EQ(PixelAt(display, id, 10, 10), kRed);

    // Everything Qt might do to it: a repaint of the window, a new colour, a
    // resize that lays the panel out again.
    detail::Find(window)->outer->repaint();
    SetPanelColor(panel, 0, 255, 0);
    SetGadgetShape(window, 700, 500, 420, 300);
    EXPECT_EQ(ClientWidth(panel), 320 - 4);
    // Once the X server has the new size, whatever the resize set off is
    // handled before the pixel is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WidthOf(display, id) == 320 - 4; }))
        << WidthOf(display, id);
    QCoreApplication::processEvents();
    XSync(display, False);
    EXPECT_EQ(PixelAt(display, id, 10, 10), kRed);

    XFreeGC(display, gc);
    XCloseDisplay(display);
    FreeGadget(window);
}

} // namespace
