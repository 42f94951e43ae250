// The loader process's confinement: resource limits and a system call filter.
// Both are one-way: once applied they hold until the process ends.
#pragma once

#include <cstdint>

namespace nq::loader {

struct Limits {
    // Bytes of address space on top of what the process already uses, for
    // now and at the most (see SetAddressSpaceBudget); 0 for no
    // address-space limit.
    std::uint64_t extraAddressSpace = 0;
    std::uint64_t mostExtraAddressSpace = 0;
    // Processor time for the whole life of the process.
    unsigned cpuSeconds = 0;
    // Descriptors the process may hold (numbers below this).
    unsigned maxFiles = 0;
    // No byte written to any file, no new process. A sanitizer's runtime
    // needs both to report (its log, its symbolizer).
    bool noFileWrites = true;
    bool noProcesses = true;
};

// No core files, and the limits given. False when a limit could not be set.
bool LimitResources(const Limits& limits);

// Gives the process `extra` bytes of address space on top of what it used
// when LimitResources set the limit, within the most set then. False when
// no such limit was set or it cannot be changed.
bool SetAddressSpaceBudget(std::uint64_t extra);

// Sets no-new-privileges and installs the filter. Afterwards the process may
// read and receive from its descriptors, write its replies, close, fstat and
// lseek descriptors, map, unmap and protect memory that is never
// executable, change its own address-space limit (within the most it was
// given), wait on futexes, read clocks, return from signals and exit.
// Everything else, among it open, socket, connect, fork, clone, execve, kill
// and ptrace, fails with EPERM. It holds for every thread of the process.
// False when the filter could not be installed.
bool InstallSyscallFilter();

} // namespace nq::loader
