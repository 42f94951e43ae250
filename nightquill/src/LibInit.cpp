// Start and end of the engine.
#include "Engine.h"
#include "Ops.h"

// Makes the windowless device if there is none yet, so starting twice is
// harmless.
int nq::nqLibInit(void) {
    return nq::Device() ? 1 : 0;
}

// Drops every object, the display and the devices; the engine can be
// started again afterwards.
int nq::nqLibFinish(void) {
    nq::ShutdownScene();
    return 1;
}
