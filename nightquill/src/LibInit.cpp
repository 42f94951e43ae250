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

// Moves the reads of files on and names the one the engine has waited for
// longest; "" when none is pending. A host that serves a window calls it at
// every step, and from its first call on, loads no longer wait for large
// files: the loads that did not wait find their files read once it says "".
// Each call begins a step, which takes a bounded share of the reads' work
// (loader::NewStep): a large file arrives over a few steps.
const char* nq::nqLoadPending(void) {
    nq::loader::HostPolls();
    nq::loader::NewStep();
    nq::loader::Poll();
    return nq::loader::OldestPending().c_str();
}

// Waits for the pending reads, at most `milliseconds` (negative: until they
// are done); how many are still pending, or -1 when none is and no loader
// process can be started, so that no image or mesh can be read.
int nq::nqLoadWait(int milliseconds) {
    return nq::loader::WaitAll(milliseconds);
}

// How many reads have arrived since the engine started (files read, and
// reads that ran out of time once and will be tried again): a host that sees
// the count change while nothing is pending loads again what it asked for,
// and finds it read. A file that cannot be read does not count: what the
// host shows stays as it is.
int nq::nqLoadsArrived(void) {
    nq::loader::Poll();
    return nq::loader::ReadsArrived();
}
