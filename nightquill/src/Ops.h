// The engine's operations as internal functions, one per exported operation.
// They may throw (std::bad_alloc, anything a library throws); the exported
// thunks of Exports.cpp catch it, so nothing escapes through the C interface.
#pragma once

#include "nightquill.h"

namespace nq {

#define NQ_OP(ret, name, bytes, params, args) ret name params;
#include "nightquill_ops.def"
#undef NQ_OP

} // namespace nq
