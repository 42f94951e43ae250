#include "Handles.h"

namespace nq {

nq_handle NewHandle() {
    static nq_handle next = 0;
    if (++next <= 0) next = 1; // wraps only after two billion objects
    return next;
}

} // namespace nq
