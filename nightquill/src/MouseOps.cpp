// The pointer, in the display window's pixel coordinates. Asking the X
// server where the pointer is costs a round trip, so one answer serves one
// read of each axis: nqMouseX and nqMouseY called together (as a caller
// reading the pointer does) make one query, and a second read of the same
// axis asks again.
#include "Display.h"
#include "Ops.h"

namespace {

// The last position read or set, kept for the moments the pointer is on
// another screen.
int lastX = 0;
int lastY = 0;
// Whether lastX and lastY are still unread since the last query or move.
bool freshX = false;
bool freshY = false;

void ReadPointer() {
    nq::display::PointerPosition(lastX, lastY);
    freshX = freshY = true;
}

} // namespace

int nq::nqMouseX(void) {
    if (!freshX)
        ReadPointer();
    freshX = false;
    return lastX;
}

int nq::nqMouseY(void) {
    if (!freshY)
        ReadPointer();
    freshY = false;
    return lastY;
}

// The pointer is where it was moved to: reading it back needs no query.
int nq::nqMousePosition(int x, int y) {
    if (!nq::display::MovePointer(x, y))
        return 0;
    lastX = x;
    lastY = y;
    freshX = freshY = true;
    return 1;
}
