// The pointer, in the display window's pixel coordinates.
#include "Display.h"
#include "Ops.h"

namespace {

// The last position read, for the moments the pointer is on another screen.
int lastX = 0;
int lastY = 0;

void ReadPointer() {
    nq::display::PointerPosition(lastX, lastY);
}

} // namespace

int nq::nqMouseX(void) {
    ReadPointer();
    return lastX;
}

int nq::nqMouseY(void) {
    ReadPointer();
    return lastY;
}

int nq::nqMousePosition(int x, int y) {
    if (!nq::display::MovePointer(x, y))
        return 0;
    lastX = x;
    lastY = y;
    return 1;
}
