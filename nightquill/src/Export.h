// Declares every exported operation with its link name "_" name "$" bytes.
// No linker accepts "@" in a symbol name, so the library is linked with "$"
// and the build renames the dynamic symbols to "_" name "@" bytes afterwards
// (tools/elfrename). The exports are the thunks of Exports.cpp, each of which
// calls the engine's own operation (Ops.h) and turns any exception into the
// operation's failure value. Code outside the engine (tests) calls the
// operations through these declarations.
#pragma once

#include "nightquill.h"

#define NQ_OP(ret, name, bytes, params, args)                                                      \
    extern "C" __attribute__((visibility("default"))) ret name params __asm__("_" #name "$" #bytes);
#include "nightquill_ops.def"
#undef NQ_OP
