#include "Handles.h"

namespace nq {

// Process-wide rather than in the engine context, so that a handle from
// before nqLibFinish names nothing after the engine is started again.
nq_handle NewHandle() {
    static nq_handle next = 0;
    if (++next <= 0)
        next = 1; // wraps only after two billion objects
    return next;
}

} // namespace nq
