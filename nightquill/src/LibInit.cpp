// Start and end of the engine.
#include "Context.h"
#include "Engine.h"
#include "Loader.h"
#include "Ops.h"

// Makes the engine context and starts the loader process, which gets ready on
// its own. The windowless device is made by the first operation that needs
// one: at start-up the display opens before anything draws, so that device
// would only be made to be dropped again. Starting twice is harmless.
int nq::nqLibInit(void) {
    nq::StartEngine();
    nq::loader::Warm();
    return 1;
}

// Ends the engine context (see EngineContext::Finish for the order): every
// object, the loader, the display and the devices go, and writers whose
// documents were never closed write nothing. The engine can be started again
// afterwards, and no handle of before names anything.
int nq::nqLibFinish(void) {
    nq::FinishEngine();
    return 1;
}
