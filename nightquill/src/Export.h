// Declares every exported operation with its link name "_" name "$" bytes.
// No linker accepts "@" in a symbol name, so the library is linked with "$"
// and the build renames the dynamic symbols to "_" name "@" bytes afterwards
// (tools/elfrename). Definitions are written as plain extern "C" functions;
// the declarations here give them their link names and check their signatures.
#pragma once

#include "nightquill.h"

#define NQ_OP(ret, name, bytes, params)                                                  \
    extern "C" __attribute__((visibility("default"))) ret name params __asm__("_" #name \
                                                                              "$" #bytes);
#include "nightquill_ops.def"
#undef NQ_OP
