/*
 * Runs a program in a forked child with its standard output and error sent to files in a temporary
 * folder, waits for it, and returns its exit status with both captured texts. In the child,
 * failing to open a capture file, to redirect, to change folder or to exec ends it with status
 * 127. So 127 alone does not tell a failed start from a program that itself exits 127.
 */
#include "Process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "UniqueFd.h"

namespace testing_support {

RunResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    TempDir capture;
    const std::string outFile = capture / "out", errFile = capture / "err";
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // O_CLOEXEC closes these descriptors at exec; only the dup2 copies on 1 and 2, which do
        // not carry the flag, reach the program.
        nq::UniqueFd out(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        nq::UniqueFd err(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!out || !err || dup2(out.Get(), 1) < 0 || dup2(err.Get(), 2) < 0)
            _exit(127);
        out.Reset(); // the program gets them as 1 and 2 only
        err.Reset();
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    int wstatus = 0;
    // Retried on EINTR so a signal does not leave the child unwaited and wstatus unset.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

} // namespace testing_support
