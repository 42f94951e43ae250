#include "Sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace nq::loader {
namespace {

// What the process used when its address space was limited; 0 for no limit.
std::uint64_t addressSpaceBase = 0;
std::uint64_t mostExtraAddressSpace = 0;

bool Set(int resource, rlim_t value) {
    const rlimit limit{value, value};
    return setrlimit(resource, &limit) == 0;
}

// The process's address space now, in bytes (0 when unknown).
std::uint64_t AddressSpaceInUse() {
    std::uint64_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
        unsigned long long total = 0;
        if (std::fscanf(statm, "%llu", &total) == 1)
            pages = total;
        std::fclose(statm);
    }
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Adds a rule for a call by name; a name this architecture does not have is
// skipped (its filter then refuses that call like any other).
bool Allow(scmp_filter_ctx filter, const char* name, unsigned argCount = 0,
           const scmp_arg_cmp* arg = nullptr) {
    const int call = seccomp_syscall_resolve_name(name);
    if (call == __NR_SCMP_ERROR)
        return true;
    return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, argCount, arg) == 0;
}

} // namespace

bool LimitResources(const Limits& limits) {
    bool ok = Set(RLIMIT_CORE, 0);
    if (limits.noFileWrites)
        ok = Set(RLIMIT_FSIZE, 0) && ok;
    if (limits.noProcesses)
        ok = Set(RLIMIT_NPROC, 0) && ok;
    if (limits.cpuSeconds) {
        // SIGXCPU at the soft limit, SIGKILL a second later.
        const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
        ok = setrlimit(RLIMIT_CPU, &cpu) == 0 && ok;
    }
    if (limits.maxFiles)
        ok = Set(RLIMIT_NOFILE, limits.maxFiles) && ok;
    if (limits.extraAddressSpace) {
        const std::uint64_t inUse = AddressSpaceInUse();
        const std::uint64_t most = std::max(limits.extraAddressSpace, limits.mostExtraAddressSpace);
        const rlimit space{inUse + limits.extraAddressSpace, inUse + most};
        ok = inUse != 0 && setrlimit(RLIMIT_AS, &space) == 0 && ok;
        addressSpaceBase = inUse;
        mostExtraAddressSpace = most;
    }
    return ok;
}

bool SetAddressSpaceBudget(std::uint64_t extra) {
    if (addressSpaceBase == 0)
        return false;
    const rlimit space{addressSpaceBase + std::min(extra, mostExtraAddressSpace),
                       addressSpaceBase + mostExtraAddressSpace};
    return setrlimit(RLIMIT_AS, &space) == 0;
}

bool InstallSyscallFilter() {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return false;
    // Every thread of the process, not only the calling one.
    bool ok = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    for (const char* name :
         {"read",         "readv",           "pread64", "recvmsg",   "write",
          "writev",       "close",           "fstat",   "lseek",     "brk",
          "munmap",       "mremap",          "madvise", "futex",     "clock_gettime",
          "clock_getres", "gettimeofday",    "time",    "getpid",    "gettid",
          "rt_sigreturn", "restart_syscall", "exit",    "exit_group"})
        ok = Allow(filter, name) && ok;
    // Memory that is never executable: no code can be mapped or made.
    // Written out rather than with SCMP_A2, whose compound literal is C only.
    const scmp_arg_cmp noExec{2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0}; // argument 2: the protection
    ok = Allow(filter, "mmap", 1, &noExec) && ok;
    ok = Allow(filter, "mprotect", 1, &noExec) && ok;
    // Its own address-space limit, which the kernel keeps within the most it
    // was given (setrlimit is prlimit64 of process 0 in the C library).
    const scmp_arg_cmp self{0, SCMP_CMP_EQ, 0, 0};
    const scmp_arg_cmp space{1, SCMP_CMP_EQ, RLIMIT_AS, 0};
    const scmp_arg_cmp selfSpace[] = {self, space};
    ok = Allow(filter, "prlimit64", 2, selfSpace) && ok;
    const scmp_arg_cmp spaceFirst{0, SCMP_CMP_EQ, RLIMIT_AS, 0};
    ok = Allow(filter, "setrlimit", 1, &spaceFirst) && ok;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace nq::loader
