#include "Sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace nq::loader {
namespace {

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
        ok = inUse != 0 && Set(RLIMIT_AS, inUse + limits.extraAddressSpace) && ok;
    }
    return ok;
}

bool InstallSyscallFilter() {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return false;
    bool ok = true;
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
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace nq::loader
