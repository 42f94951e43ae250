// The engine's side of the loader processes: finding and starting them,
// handing them files, reading their answers as they arrive, replacing a
// loader that died or stopped making progress, and remembering the files
// that failed.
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

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "AnswerFile.h"
#include "Context.h"
#include "LoaderReply.h"
#include "UniqueFd.h"

extern char** environ;

namespace nq::loader {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLoaderName = "nightquill-loader";
// Two loaders: the two texture layers of a material decode at the same time.
constexpr std::size_t kWorkers = 2;
// How long a loader that closed its socket is given to finish ending, so
// that a crash is told from a loader that had to be stopped.
constexpr auto kExitGrace = std::chrono::milliseconds(200);
// Failed files remembered at most; the memory starts afresh beyond.
constexpr std::size_t kMaxFailures = 256;
// Loader starts in a row that may end before a request is taken before the
// request fails: a loader that cannot start is not tried for ever.
constexpr int kMaxStarts = 3;
// The most bytes one Poll takes from the loaders, or one step of a host
// that polls: a very large answer arrives over several passes of the host's
// loop, which goes on answering.
constexpr std::size_t kPollBudget = std::size_t(32) << 20;
// An answer this large costs tens of milliseconds to take (a texture of a
// 2048 x 2048 picture or larger made, a mesh of several hundred thousand
// triangles built): a host that polls gets at most one in a step, and
// nothing read in that step besides.
constexpr std::size_t kLargeAnswer = std::size_t(16) << 20;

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
    TimedOut,    // the loader made no progress for too long (or was killed)
    NoLoader,    // no loader could be started
};

// One file to read.
struct Job {
    wire::Kind kind = wire::Kind::Image;
    std::string path;
    FileIdentity identity;
    UniqueFd file;
    PayloadUse use;
    Clock::time_point requested = Clock::now();
    // A loader that did not take the request, or was stuck on it: the read
    // is tried again with a fresh loader, a few times at most.
    int starts = 0;
    int timeouts = 0;
};

// One loader process, the engine's end of its socket, and the read it works on.
struct Worker {
    pid_t pid = -1;
    UniqueFd socket;
    int endStatus = 0; // how the last loader ended, from waitpid
    std::unique_ptr<Job> job;
    Clock::time_point lastProgress;
    ReplyReader reply;        // the answer to the read, as it arrives
    UniqueFd answerFile;      // the memory file the loader may put its answer in
    answer::Sealed found;     // the answer in that file, once it is there
    bool held = false;        // the answer is whole, and waits for a later step to take it
    unsigned long heldIn = 0; // the host's step in which it became whole

    // The payload of a Loaded answer, wherever it came.
    std::string_view Payload() {
        return found.IsOpen() ? found.Bytes() : std::string_view(reply.Payload());
    }
    // Ready for the next read's answer.
    void ResetAnswer() {
        reply.Reset();
        found.Reset();
        answerFile.Reset();
        held = false;
    }
};

struct Failure {
    FileIdentity identity;
    int timeouts = 0;
    bool final = false;
};

using FailureKey = std::pair<wire::Kind, std::string>;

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
bool Start(Worker& w) {
    const std::string& path = LoaderPath();
    if (path.empty())
        return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    UniqueFd ours(pair[0]);
    // Kept away from 0-3 here, so that moving it to 3 in the loader is a real
    // copy, which drops close-on-exec.
    const UniqueFd theirs(fcntl(pair[1], F_DUPFD_CLOEXEC, 10));
    close(pair[1]);
    if (!theirs)
        return false;
    // Room for a whole answer of common size in the socket, so that the
    // loader writes it in one go instead of in turns with the engine's reads
    // (the system may grant less).
    const int sendBuffer = 8 << 20;
    setsockopt(theirs.Get(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), wire::kLoaderSocketFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, wire::kLoaderSocketFd + 1);
    SetDefaultSignals(attr);
    const std::string parent = std::to_string(getpid());
    char* argv[] = {const_cast<char*>(kLoaderName), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (failed != 0)
        return false;
    fcntl(ours.Get(), F_SETFL, fcntl(ours.Get(), F_GETFL) | O_NONBLOCK);
    w.pid = pid;
    w.socket = std::move(ours);
    return true;
}

// Waits for the loader to end, giving it `grace` to end by itself before it
// is killed.
void Reap(Worker& w, Clock::duration grace) {
    if (w.pid <= 0)
        return;
    const auto until = Clock::now() + grace;
    int status = 0;
    pid_t done = 0;
    for (;;) {
        done = waitpid(w.pid, &status, WNOHANG);
        if (done != 0 || Clock::now() >= until)
            break;
        usleep(1000);
    }
    if (done == 0) {
        kill(w.pid, SIGKILL);
        while ((done = waitpid(w.pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    // Not ours to wait for (SIGCHLD ignored by the host): unknown ending.
    w.endStatus = done == w.pid ? status : 0;
    w.pid = -1;
}

// Ends the loader; its read, if any, stays with the worker for the caller.
void StopProcess(Worker& w, Clock::duration grace = Clock::duration::zero()) {
    w.socket.Reset();
    Reap(w, grace);
}

bool Send(Worker& w, const Job& job) {
    const std::size_t slash = job.path.rfind('/');
    // The last part of the path, at most as long as a request's name may be
    // (the end is kept: its extension picks the loader).
    std::string name = slash == std::string::npos ? job.path : job.path.substr(slash + 1);
    if (name.size() > wire::kMaxNameSize)
        name.erase(0, name.size() - wire::kMaxNameSize);
    wire::RequestHeader header{};
    header.magic = wire::kRequestMagic;
    header.kind = static_cast<std::uint32_t>(job.kind);
    header.nameSize = static_cast<std::uint32_t>(name.size());
    header.fileSize = static_cast<std::uint64_t>(job.identity.size);
    iovec parts[2] = {{&header, sizeof header}, {name.data(), name.size()}};
    // The file, and a memory file for the answer when one can be made (else
    // the answer comes through the socket).
    w.answerFile = answer::Make(wire::kMaxPayload);
    const int fds[2] = {job.file.Get(), w.answerFile.Get()};
    const std::size_t fdCount = w.answerFile ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * fdCount);
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fdCount);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * fdCount);
    ssize_t n;
    do
        n = sendmsg(w.socket.Get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    // The loader reads nothing while it works, so a request goes whole into
    // the empty socket or not at all.
    return n == static_cast<ssize_t>(sizeof header + name.size());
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

} // namespace

// The engine context's part of the loader: the loader processes, the reads
// waiting for one, and the files that failed.
struct State {
    std::array<Worker, kWorkers> workers;
    std::deque<std::unique_ptr<Job>> queue;
    std::map<FailureKey, Failure> failures;
    bool loaderMissing = false;
    bool hostPolls = false;
    // The host's current step, and what it may still take (see NewStep).
    unsigned long step = 0;
    std::size_t stepBudget = kPollBudget;
    bool stepTookLarge = false;
    // Answers taken in the host's current step, let go of at the next: the
    // pages of a large one take a while to give back, which is then not
    // part of the step that made a texture or mesh of it.
    std::vector<answer::Sealed> taken;
    int readsArrived = 0;
    std::string oldestPending; // what OldestPending last gave
    ~State() {
        for (Worker& w : workers)
            StopProcess(w);
    }
};

void Destroy(State* state) {
    delete state;
}

Owned<State> NewState() {
    return Owned<State>(new State());
}

namespace {

State& Loaders() {
    return *Engine().loader;
}

void Remember(const Job& job, bool timedOut) {
    auto& failures = Loaders().failures;
    const FailureKey key{job.kind, job.path};
    auto it = failures.find(key);
    if (it == failures.end() && failures.size() >= kMaxFailures) {
        failures.clear();
        it = failures.end();
    }
    Failure& f = it != failures.end() ? it->second : failures[key];
    if (!(f.identity == job.identity))
        f = Failure{job.identity, 0, false};
    if (timedOut)
        f.final = ++f.timeouts >= 2;
    else
        f.final = true;
}

bool RememberedAsFailed(wire::Kind kind, const std::string& path, const FileIdentity& identity) {
    const auto& failures = Loaders().failures;
    const auto it = failures.find(FailureKey{kind, path});
    return it != failures.end() && it->second.final && it->second.identity == identity;
}

// Ends the worker's read with its outcome: the answer goes to its requester,
// a failure is remembered. A loader that failed on a file may have been left
// in any state by it: the next file gets a fresh loader.
void Finish(Worker& w, Outcome outcome) {
    std::unique_ptr<Job> job = std::move(w.job);
    bool used = false;
    if (outcome == Outcome::Loaded && job && job->use) {
        try {
            used = job->use(w.Payload(), job->identity);
        } catch (...) {
            used = false; // out of memory in the engine itself: this read fails
        }
    }
    if (Loaders().hostPolls && w.found.IsOpen())
        Loaders().taken.push_back(std::move(w.found));
    w.ResetAnswer();
    if (used) {
        Loaders().failures.erase(FailureKey{job->kind, job->path});
        ++Loaders().readsArrived;
        return;
    }
    StopProcess(w);
    // The fresh loader gets ready while the other one serves the next read.
    if (outcome != Outcome::NoLoader)
        Start(w);
    if (!job)
        return;
    switch (outcome) {
    case Outcome::Loaded:
    case Outcome::NotReadable:
        Remember(*job, false);
        break;
    case Outcome::TimedOut:
        Remember(*job, true);
        // Not remembered for good the first time: the next load tries again.
        if (!RememberedAsFailed(job->kind, job->path, job->identity))
            ++Loaders().readsArrived;
        break;
    case Outcome::NoLoader:
        break;
    }
}

// The loader ended before its answer was whole: stopped by the engine's
// limits (the processor limit, or killed) counts as out of time, anything
// else as a file it could not read. A loader that ended before it took the
// request never saw the file: the read goes back to the queue.
void Ended(Worker& w) {
    const bool accepted = w.reply.Accepted();
    StopProcess(w, kExitGrace);
    if (!accepted && w.job) {
        w.ResetAnswer();
        Loaders().queue.push_front(std::move(w.job));
        return;
    }
    const int status = w.endStatus;
    const bool stopped =
        WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL);
    Finish(w, stopped ? Outcome::TimedOut : Outcome::NotReadable);
}

// Hands a whole answer to its requester.
void Deliver(Worker& w) {
    const bool retiring = w.reply.Retiring();
    Finish(w, Outcome::Loaded);
    if (retiring && w.socket)
        StopProcess(w, kExitGrace);
}

// Takes what the loader sent, up to `budget` bytes, and ends the read when
// its answer is whole; a loader that ended or said something it should not
// is dealt with. Within a host's step a large answer is held for a step of
// its own (`stepped`).
void Take(Worker& w, std::size_t& budget, bool stepped) {
    while (w.socket && w.job && !w.held && budget > 0) {
        const auto [to, want] = w.reply.Space(budget);
        const ssize_t n = read(w.socket.Get(), to, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            if (n < 0)
                StopProcess(w);
            Ended(w);
            return;
        }
        budget -= std::min(budget, static_cast<std::size_t>(n));
        w.lastProgress = Clock::now();
        switch (w.reply.Advance(static_cast<std::size_t>(n))) {
        case ReplyReader::State::Reading:
            if (w.reply.Accepted())
                Loaders().loaderMissing = false;
            break;
        case ReplyReader::State::Loaded:
            // An answer in the memory file is taken only once it is sealed:
            // a loader that could still change it is not to be trusted.
            if (w.reply.InAnswerFile() &&
                !(w.answerFile && w.found.Open(w.answerFile.Get(), w.reply.AnswerFileBytes()))) {
                StopProcess(w);
                Finish(w, Outcome::NotReadable);
                return;
            }
            w.answerFile.Reset();
            if (stepped && w.Payload().size() >= kLargeAnswer) {
                w.held = true;
                w.heldIn = Loaders().step;
            } else {
                Deliver(w);
            }
            return;
        case ReplyReader::State::Refused:
            Finish(w, Outcome::NotReadable);
            return;
        case ReplyReader::State::Broken:
            StopProcess(w);
            Finish(w, Outcome::NotReadable);
            return;
        }
    }
}

// A loader whose read went without progress past its limit is replaced:
// before it took the request, the request goes to a fresh loader; after, the
// read ran out of time.
void CheckProgress(Worker& w, Clock::time_point now) {
    if (!w.job || w.held)
        return;
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - w.lastProgress);
    if (!w.reply.Accepted()) {
        if (quiet.count() >= kAcceptLimitMs) {
            StopProcess(w);
            w.ResetAnswer();
            Loaders().queue.push_front(std::move(w.job));
        }
        return;
    }
    if (quiet.count() >= StallLimitMs(static_cast<std::uint64_t>(w.job->identity.size))) {
        StopProcess(w);
        Finish(w, Outcome::TimedOut);
    }
}

// Hands queued reads to idle loaders, starting loaders where none runs. A
// read whose loader cannot be started a few times over fails.
void Dispatch() {
    State& s = Loaders();
    // Running loaders first: a loader that has to be started takes a while
    // to get ready.
    std::array<Worker*, kWorkers> order{};
    std::size_t count = 0;
    for (Worker& w : s.workers)
        if (w.socket)
            order[count++] = &w;
    for (Worker& w : s.workers)
        if (!w.socket)
            order[count++] = &w;
    for (Worker* worker : order) {
        Worker& w = *worker;
        if (w.job || s.queue.empty())
            continue;
        if (w.socket) {
            // An idle loader that has ended, or says something nobody asked
            // for, is replaced.
            pollfd idle{w.socket.Get(), POLLIN, 0};
            if (poll(&idle, 1, 0) != 0)
                StopProcess(w);
        }
        std::unique_ptr<Job> job = std::move(s.queue.front());
        s.queue.pop_front();
        bool sent = false;
        while (!sent && job->starts < kMaxStarts) {
            if (!w.socket) {
                ++job->starts;
                if (!Start(w))
                    continue;
            }
            sent = Send(w, *job);
            if (!sent)
                StopProcess(w);
        }
        if (!sent) {
            s.loaderMissing = true;
            w.job = std::move(job);
            Finish(w, Outcome::NoLoader);
            continue;
        }
        w.job = std::move(job);
        w.reply.Reset();
        w.lastProgress = Clock::now();
    }
}

// Whether a worker's held answer may be taken in the host's current step.
bool TakenThisStep(const Worker& w) {
    const State& s = Loaders();
    return w.held && !s.stepTookLarge && w.heldIn != s.step;
}

// Moves every read on without waiting. In a host's step (`stepped`, while the
// host polls) the work is the step's: a large answer held since an earlier
// step is taken if this step took none yet, and then nothing is read; else
// the loaders' bytes up to what is left of the step's budget. Otherwise held
// answers are taken and up to kPollBudget read.
void Move(bool stepped) {
    State& s = Loaders();
    stepped = stepped && s.hostPolls;
    std::size_t budget = kPollBudget;
    std::size_t& left = stepped ? s.stepBudget : budget;
    for (Worker& w : s.workers) {
        if (!w.held || (stepped && !TakenThisStep(w)))
            continue;
        Deliver(w);
        if (stepped) {
            s.stepTookLarge = true;
            left = 0;
        }
    }
    for (Worker& w : s.workers)
        if (w.job && w.socket)
            Take(w, left, stepped);
    const auto now = Clock::now();
    for (Worker& w : s.workers)
        CheckProgress(w, now);
    Dispatch();
}

// Move, where running out of memory in the engine itself leaves the reads to
// go on at the next poll.
void MoveOn(bool stepped) {
    try {
        Move(stepped);
    } catch (...) {
    }
}

// Whether the host's current step can still bring a read that `match` names
// to its end: bytes left to read for it, or its held answer to take.
bool StepCanEnd(const std::function<bool(const Job&)>& match) {
    const State& s = Loaders();
    if (!s.hostPolls)
        return true;
    for (const Worker& w : s.workers)
        if (w.job && match(*w.job) && w.held)
            return TakenThisStep(w);
    return s.stepBudget > 0;
}

bool AnyPending(const std::function<bool(const Job&)>& match) {
    const State& s = Loaders();
    for (const Worker& w : s.workers)
        if (w.job && match(*w.job))
            return true;
    for (const auto& job : s.queue)
        if (match(*job))
            return true;
    return false;
}

// Waits for something from a busy loader, at most until `deadline`, and
// moves every read on (within the host's step: `stepped`).
void WaitOnce(Clock::time_point deadline, bool stepped) {
    State& s = Loaders();
    std::array<pollfd, kWorkers> fds{};
    nfds_t count = 0;
    for (Worker& w : s.workers)
        if (w.job && w.socket)
            fds[count++] = pollfd{w.socket.Get(), POLLIN, 0};
    // Wakes at least every 100 ms to look at the loaders' progress.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 100));
    if (count > 0)
        poll(fds.data(), count, timeout);
    else if (timeout > 0)
        usleep(1000);
    MoveOn(stepped);
}

} // namespace

int StallLimitMs(std::uint64_t fileSize) {
    // 50 ms per MiB: the slowest decoders (text meshes) need a few
    // milliseconds per MiB after their last read; this allows ten times that.
    return kStallBaseMs + static_cast<int>(std::min<std::uint64_t>(fileSize >> 20, 1u << 16) * 50);
}

bool Identify(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    identity = FromStat(info);
    return true;
}

bool Request(wire::Kind kind, const std::string& path, PayloadUse use) {
    try {
        struct stat info {};
        // stat first: a FIFO or a device is refused without being opened.
        if (path.empty() || stat(path.c_str(), &info) != 0 || !Readable(info))
            return false;
        if (RememberedAsFailed(kind, path, FromStat(info)))
            return false;
        auto job = std::make_unique<Job>();
        job->file.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!job->file || fstat(job->file.Get(), &info) != 0 || !Readable(info))
            return false;
        job->kind = kind;
        job->path = path;
        job->identity = FromStat(info);
        job->use = std::move(use);
        if (RememberedAsFailed(kind, path, job->identity))
            return false;
        // The same version of the file read already goes on; an older one is
        // dropped, and its loader replaced if it works on it.
        State& s = Loaders();
        const auto same = [&](const Job& j) { return j.kind == kind && j.path == path; };
        for (Worker& w : s.workers) {
            if (!w.job || !same(*w.job))
                continue;
            if (w.job->identity == job->identity)
                return true;
            StopProcess(w);
            w.job.reset();
        }
        for (auto it = s.queue.begin(); it != s.queue.end();) {
            if (same(**it) && (*it)->identity == job->identity)
                return true;
            it = same(**it) ? s.queue.erase(it) : std::next(it);
        }
        s.queue.push_back(std::move(job));
        Dispatch();
        return true;
    } catch (...) {
        return false; // out of memory in the engine itself
    }
}

bool Pending(wire::Kind kind, const std::string& path) {
    return AnyPending([&](const Job& j) { return j.kind == kind && j.path == path; });
}

void Poll() {
    MoveOn(true);
}

bool StepTookLarge() {
    return Loaders().stepTookLarge;
}

void NewStep() {
    State& s = Loaders();
    s.taken.clear();
    ++s.step;
    s.stepBudget = kPollBudget;
    s.stepTookLarge = false;
}

void WaitFor(wire::Kind kind, const std::string& path, int ms) {
    Poll();
    const auto same = [&](const Job& j) { return j.kind == kind && j.path == path; };
    auto deadline = Clock::time_point::max();
    if (ms >= 0) {
        deadline = Clock::now();
        State& s = Loaders();
        for (const Worker& w : s.workers)
            if (w.job && same(*w.job))
                deadline = w.job->requested + std::chrono::milliseconds(ms);
        for (const auto& job : s.queue)
            if (same(*job))
                deadline = job->requested + std::chrono::milliseconds(ms);
    }
    // A wait within the host's step ends where the step can take no more.
    const bool stepped = ms >= 0;
    while (AnyPending(same) && Clock::now() < deadline && (!stepped || StepCanEnd(same)))
        WaitOnce(deadline, stepped);
}

int WaitAll(int ms) {
    if (Loaders().loaderMissing && !AnyPending([](const Job&) { return true; }))
        return -1;
    const auto deadline =
        ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
    const auto any = [](const Job&) { return true; };
    // A look at what is pending, while the host polls, leaves the work to
    // the host's steps.
    if (ms != 0 || !Loaders().hostPolls)
        Poll();
    while (AnyPending(any) && Clock::now() < deadline)
        WaitOnce(deadline, false);
    int pending = static_cast<int>(Loaders().queue.size());
    for (const Worker& w : Loaders().workers)
        pending += w.job ? 1 : 0;
    return pending;
}

const std::string& OldestPending() {
    State& s = Loaders();
    s.oldestPending.clear();
    for (const Worker& w : s.workers)
        if (w.job && s.oldestPending.empty())
            s.oldestPending = w.job->path;
    if (s.oldestPending.empty() && !s.queue.empty())
        s.oldestPending = s.queue.front()->path;
    return s.oldestPending;
}

int ReadsArrived() {
    return Loaders().readsArrived;
}

void HostPolls() {
    Loaders().hostPolls = true;
}

int AnswerWaitMs() {
    return Loaders().hostPolls ? kAnswerWaitMs : -1;
}

bool LoaderMissing() {
    return Loaders().loaderMissing;
}

bool Load(wire::Kind kind, const std::string& path, const PayloadUse& use, FileIdentity& identity) {
    bool used = false;
    const PayloadUse taken = [&](std::string_view payload, const FileIdentity& id) {
        used = use(payload, id);
        if (used)
            identity = id;
        return used;
    };
    // A read of the same version already under way answers its own
    // requester: this one waits for it, then asks again, which finds the
    // answer in the requester's keeping or the failure remembered.
    if (Pending(kind, path)) {
        WaitFor(kind, path, -1);
    }
    if (!Request(kind, path, taken))
        return false;
    WaitFor(kind, path, -1);
    return used;
}

void Warm() {
    Worker& w = Loaders().workers.front();
    if (!w.socket && !Start(w))
        Loaders().loaderMissing = true;
}

void Stop() {
    State& s = Loaders();
    for (Worker& w : s.workers) {
        StopProcess(w);
        w.job.reset();
    }
    s.queue.clear();
    s.taken.clear();
    s.failures.clear();
    s.loaderMissing = false;
}

} // namespace nq::loader
