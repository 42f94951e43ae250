// The engine's side of the loader process: finding and starting it, handing
// it files, reading its answers within the time limit, restarting it after it
// died or overran, and remembering the files that failed.
#include "Loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "Context.h"

extern char** environ;

namespace nq::loader {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLoaderName = "nightquill-loader";
// How long a loader that closed its socket is given to finish ending, so
// that a crash is told from a loader that had to be stopped.
constexpr auto kExitGrace = std::chrono::milliseconds(200);
// Failed files remembered at most; the memory starts afresh beyond.
constexpr std::size_t kMaxFailures = 256;

// The loader's path, found beside the file this library was loaded from.
// Worked out when the library is loaded: a library opened by a relative name
// (the editor's "../rovezezevo.zoz") is known by that name only, which a
// later change of the current directory would make wrong.
std::string& LoaderPathStore() {
    static std::string path;
    return path;
}

__attribute__((constructor)) void FindLoader() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&FindLoader), &info) || !info.dli_fname)
        return;
    char* real = realpath(info.dli_fname, nullptr);
    if (!real)
        return;
    std::string path = real;
    std::free(real);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    LoaderPathStore() = path.substr(0, slash + 1) + kLoaderName;
}

const std::string& LoaderPath() {
    if (LoaderPathStore().empty())
        FindLoader();
    return LoaderPathStore();
}

enum class Outcome {
    Loaded,      // a sound reply with the payload
    NotReadable, // the loader found nothing, crashed, or answered nonsense
    TimedOut,    // no whole answer in time (or the loader was killed)
    NoLoader,    // no loader could be started
};

enum class Transfer { Done, Ended, Late, Broken };

// The one loader process and the engine's end of its socket.
struct Process {
    pid_t pid = -1;
    int socket = -1;
    int endStatus = 0; // how the last loader ended, from waitpid
};

Process& Current();

void SetDefaultSignals(posix_spawnattr_t& attr) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts a loader: spawned, never forked, since the editor has threads. It
// gets /dev/null for its standard descriptors, its end of the socket pair on
// descriptor 3 and nothing else.
bool Start() {
    Process& p = Current();
    const std::string& path = LoaderPath();
    if (path.empty())
        return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // Kept away from 0-3 here, so that moving it to 3 in the loader is a real
    // copy, which drops close-on-exec.
    const int theirs = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
    close(pair[1]);
    if (theirs < 0) {
        close(pair[0]);
        return false;
    }
    // Room for a whole answer of common size in the socket, so that the
    // loader writes it in one go instead of in turns with the engine's reads
    // (the system may grant less).
    const int sendBuffer = 8 << 20;
    setsockopt(theirs, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, theirs, wire::kLoaderSocketFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, wire::kLoaderSocketFd + 1);
    SetDefaultSignals(attr);
    const std::string parent = std::to_string(getpid());
    char* argv[] = {const_cast<char*>(kLoaderName), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(theirs);
    if (failed != 0) {
        close(pair[0]);
        return false;
    }
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    p.pid = pid;
    p.socket = pair[0];
    return true;
}

// Waits for the loader to end, giving it `grace` to end by itself before it
// is killed.
void Reap(Process& p, Clock::duration grace) {
    if (p.pid <= 0)
        return;
    const auto until = Clock::now() + grace;
    int status = 0;
    pid_t done = 0;
    for (;;) {
        done = waitpid(p.pid, &status, WNOHANG);
        if (done != 0 || Clock::now() >= until)
            break;
        usleep(1000);
    }
    if (done == 0) {
        kill(p.pid, SIGKILL);
        while ((done = waitpid(p.pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    // Not ours to wait for (SIGCHLD ignored by the host): unknown ending.
    p.endStatus = done == p.pid ? status : 0;
    p.pid = -1;
}

void StopProcess(Clock::duration grace = Clock::duration::zero()) {
    Process& p = Current();
    if (p.socket >= 0)
        close(std::exchange(p.socket, -1));
    Reap(p, grace);
}

// A running loader that waits for a request; a loader that has ended, or
// says something nobody asked for, is replaced.
bool Ready() {
    Process& p = Current();
    if (p.socket >= 0) {
        pollfd idle{p.socket, POLLIN, 0};
        if (poll(&idle, 1, 0) != 0)
            StopProcess();
    }
    return p.socket >= 0 || Start();
}

bool Send(wire::Kind kind, int fd, const std::string& name, std::uint64_t size) {
    wire::RequestHeader header{};
    header.magic = wire::kRequestMagic;
    header.kind = static_cast<std::uint32_t>(kind);
    header.nameSize = static_cast<std::uint32_t>(name.size());
    header.fileSize = size;
    iovec parts[2] = {{&header, sizeof header}, {const_cast<char*>(name.data()), name.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    ssize_t n;
    do
        n = sendmsg(Current().socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    // The loader reads nothing while it works, so a request goes whole into
    // the empty socket or not at all.
    return n == static_cast<ssize_t>(sizeof header + name.size());
}

Transfer Receive(void* to, std::size_t size, Clock::time_point deadline) {
    auto* bytes = static_cast<char*>(to);
    const int socket = Current().socket;
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Transfer::Late;
        pollfd ready{socket, POLLIN, 0};
        const int r = poll(&ready, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (r < 0 && errno != EINTR)
            return Transfer::Broken;
        if (r <= 0)
            continue;
        const ssize_t n = read(socket, bytes, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return Transfer::Broken;
        if (n == 0)
            return Transfer::Ended;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return Transfer::Done;
}

// After the loader's answer ended early: stopped by the engine's limits (the
// processor limit, or killed) counts as out of time, anything else as a file
// it could not read.
Outcome Ended() {
    StopProcess(kExitGrace);
    const int status = Current().endStatus;
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return Outcome::TimedOut;
    return Outcome::NotReadable;
}

Outcome Failed(Transfer t) {
    if (t == Transfer::Ended)
        return Ended();
    StopProcess();
    return t == Transfer::Late ? Outcome::TimedOut : Outcome::NotReadable;
}

Outcome Exchange(wire::Kind kind, int fd, const std::string& name, std::uint64_t size,
                 std::string& payload, Clock::time_point deadline) {
    bool sent = false;
    // A loader that ended since the last load is noticed here at the latest;
    // a fresh one gets the request.
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (!Ready())
            return Outcome::NoLoader;
        sent = Send(kind, fd, name, size);
        if (!sent)
            StopProcess();
    }
    if (!sent)
        return Outcome::NoLoader;
    wire::ReplyHeader reply{};
    if (const Transfer t = Receive(&reply, sizeof reply, deadline); t != Transfer::Done)
        return Failed(t);
    const bool loaded = reply.status == static_cast<std::uint32_t>(wire::Status::Loaded);
    const bool refused = reply.status == static_cast<std::uint32_t>(wire::Status::NotReadable);
    if (reply.magic != wire::kReplyMagic || !(loaded || refused) ||
        reply.payloadSize > wire::kMaxPayload || (refused && reply.payloadSize != 0)) {
        StopProcess();
        return Outcome::NotReadable;
    }
    // Grown as the bytes arrive, not by what the header claims.
    constexpr std::size_t kStep = std::size_t(8) << 20;
    payload.clear();
    while (payload.size() < reply.payloadSize) {
        const std::size_t have = payload.size();
        const std::size_t step = std::min<std::uint64_t>(kStep, reply.payloadSize - have);
        payload.resize(have + step);
        if (const Transfer t = Receive(payload.data() + have, step, deadline); t != Transfer::Done)
            return Failed(t);
    }
    if (reply.flags & wire::kFlagRetiring)
        StopProcess(kExitGrace);
    return loaded ? Outcome::Loaded : Outcome::NotReadable;
}

FileIdentity FromStat(const struct stat& info) {
    FileIdentity id;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    id.changed = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    return id;
}

bool Readable(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxFileSize;
}

// The last part of the path, at most as long as a request's name may be (the
// end is kept: its extension picks the loader).
std::string NameForLoader(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > wire::kMaxNameSize)
        name.erase(0, name.size() - wire::kMaxNameSize);
    return name;
}

struct Failure {
    FileIdentity identity;
    int timeouts = 0;
    bool final = false;
};

using FailureKey = std::pair<wire::Kind, std::string>;

} // namespace

// The engine context's part of the loader: the one loader process, and the
// files that failed.
struct State {
    Process process;
    std::map<FailureKey, Failure> failures;
    ~State() {
        if (process.socket >= 0)
            close(process.socket);
        Reap(process, Clock::duration::zero());
    }
};

void Destroy(State* state) {
    delete state;
}

Owned<State> NewState() {
    return Owned<State>(new State());
}

namespace {

Process& Current() {
    return Engine().loader->process;
}

std::map<FailureKey, Failure>& Failures() {
    return Engine().loader->failures;
}

void Remember(const FailureKey& key, const FileIdentity& identity, bool timedOut) {
    auto& failures = Failures();
    auto it = failures.find(key);
    if (it == failures.end() && failures.size() >= kMaxFailures) {
        failures.clear();
        it = failures.end();
    }
    Failure& f = it != failures.end() ? it->second : failures[key];
    if (!(f.identity == identity))
        f = Failure{identity, 0, false};
    if (timedOut)
        f.final = ++f.timeouts >= 2;
    else
        f.final = true;
}

bool RememberedAsFailed(const FailureKey& key, const FileIdentity& identity) {
    const auto it = Failures().find(key);
    return it != Failures().end() && it->second.final && it->second.identity == identity;
}

} // namespace

bool Identify(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    identity = FromStat(info);
    return true;
}

bool Load(wire::Kind kind, const std::string& path, const PayloadUse& use, FileIdentity& identity) {
    try {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kLoadTimeLimitMs);
        struct stat info {};
        // stat first: a FIFO or a device is refused without being opened.
        if (path.empty() || stat(path.c_str(), &info) != 0 || !Readable(info))
            return false;
        const FailureKey key{kind, path};
        if (RememberedAsFailed(key, FromStat(info)))
            return false;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return false;
        if (fstat(fd, &info) != 0 || !Readable(info)) {
            close(fd);
            return false;
        }
        identity = FromStat(info);
        if (RememberedAsFailed(key, identity)) {
            close(fd);
            return false;
        }
        // One buffer for every answer: memory the engine has used before is
        // much cheaper to fill than new memory. Let go of when very large.
        static std::string payload;
        const Outcome outcome =
            Exchange(kind, fd, NameForLoader(path), static_cast<std::uint64_t>(info.st_size),
                     payload, deadline);
        close(fd);
        const bool used = outcome == Outcome::Loaded && use(payload);
        payload.clear();
        if (payload.capacity() > (std::size_t(64) << 20))
            std::string().swap(payload);
        if (used) {
            Failures().erase(key);
            return true;
        }
        // A file the loaders failed on may have left them in any state: the
        // next file gets a fresh loader.
        StopProcess();
        switch (outcome) {
        case Outcome::Loaded:
        case Outcome::NotReadable:
            Remember(key, identity, false);
            return false;
        case Outcome::TimedOut:
            Remember(key, identity, true);
            return false;
        case Outcome::NoLoader:
            return false;
        }
    } catch (...) {
        // Out of memory in the engine itself: this load fails, nothing else.
    }
    return false;
}

void Warm() {
    if (Current().socket < 0)
        Start();
}

void Stop() {
    StopProcess();
    Failures().clear();
}

} // namespace nq::loader
