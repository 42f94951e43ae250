// The pointer, in the display window's pixel coordinates. Asking the X
// server where the pointer is costs a round trip, so one answer serves one
// read of each axis: nqMouseX and nqMouseY called together (as a caller
// reading the pointer does) make one query, and a second read of the same
// axis asks again.
#include "Context.h"
#include "Display.h"
#include "Ops.h"

namespace {

nq::PointerReading& Pointer() {
    return nq::Engine().pointer;
}

void ReadPointer() {
    nq::PointerReading& p = Pointer();
    nq::display::PointerPosition(p.x, p.y);
    p.freshX = p.freshY = true;
}

} // namespace

int nq::nqMouseX(void) {
    if (!Pointer().freshX)
        ReadPointer();
    Pointer().freshX = false;
    return Pointer().x;
}

int nq::nqMouseY(void) {
    if (!Pointer().freshY)
        ReadPointer();
    Pointer().freshY = false;
    return Pointer().y;
}

// The pointer is where it was moved to: reading it back needs no query.
int nq::nqMousePosition(int x, int y) {
    if (!nq::display::MovePointer(x, y))
        return 0;
    Pointer() = nq::PointerReading{x, y, true, true};
    return 1;
}
