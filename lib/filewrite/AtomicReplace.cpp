#include "AtomicReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "UniqueFd.h"

namespace nq {
namespace {

constexpr const char* kTemporarySuffix = ".nqtmp";
constexpr int kMaxLinks = 40; // as the kernel's own limit for a path

bool Fail(std::string* error, const std::string& what, int code = errno) {
    if (error)
        *error = what + ": " + std::strerror(code);
    return false;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every symbolic link on its last component is
// followed, whether or not that file exists yet.
bool FollowLinks(std::string& path, std::string* error) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? true : Fail(error, "cannot look at " + path);
        if (!S_ISLNK(st.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return Fail(error, "cannot read the link " + path);
        const std::string next(target, static_cast<std::size_t>(n));
        path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
    }
    return Fail(error, "cannot follow the links of " + path, ELOOP);
}

// The part of the target's name that starts its temporaries' names.
std::string TemporaryPrefix(const std::string& target) {
    // "." prefix "." pid "-" serial suffix: pid and serial take at most 10
    // digits each.
    const std::size_t room = NAME_MAX - (1 + 1 + 10 + 1 + 10 + std::strlen(kTemporarySuffix));
    return "." + target.substr(0, room) + ".";
}

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Whether `name` is a temporary of this routine (".<target>.<pid>-<serial>"
// and the suffix), and whose: its pid; 0 when it is not one.
long TemporaryOwner(std::string_view name) {
    const std::size_t suffixLength = std::strlen(kTemporarySuffix);
    if (name.size() <= 1 + suffixLength || name[0] != '.' ||
        name.substr(name.size() - suffixLength) != kTemporarySuffix)
        return 0;
    const std::string_view stem = name.substr(1, name.size() - 1 - suffixLength);
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return 0; // no target name
    const std::string_view owner = stem.substr(dot + 1);
    const std::size_t dash = owner.find('-');
    if (dash == std::string_view::npos || dash > 10 || !AllDigits(owner.substr(0, dash)) ||
        !AllDigits(owner.substr(dash + 1)) || owner.size() - dash - 1 > 10)
        return 0;
    const long pid = std::stol(std::string(owner.substr(0, dash)));
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

// Removes the temporaries in the folder, of any target, that a process which
// no longer exists left behind (it was killed while it wrote, or between the
// temporary's link and the rename). Only regular files of this routine's own
// pattern go; those of a process that still runs are being written.
void RemoveStaleTemporaries(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
    if (!dir)
        return;
    const int dirFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const long pid = TemporaryOwner(entry->d_name);
        if (pid == 0 || pid == static_cast<long>(getpid()))
            continue;
        struct stat st {};
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlinkat(dirFd, entry->d_name, 0);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    const UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        fsync(fd.Get());
}

// errno stand-in: the folder's file system (or /proc) gives no unnamed files.
constexpr int kNoUnnamedFiles = -1;

// Writes the bytes to a new temporary file in the folder and gives it its
// name there (temp); false, with the error in saved, on failure.
bool WriteTemporary(const std::string& folder, const std::string& name, std::string_view bytes,
                    bool unnamed, bool exists, const struct stat& old, std::optional<mode_t> mode,
                    std::string& temp, int& saved) {
    static unsigned serial = 0;
    UniqueFd fd;
    if (unnamed) {
        fd.Reset(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (!fd) {
            const bool unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
            saved = unsupported ? kNoUnnamedFiles : errno;
            return false;
        }
    } else {
        for (int attempt = 0; !fd && attempt < 100; ++attempt) {
            temp = folder + "/" + TemporaryName(name, static_cast<long>(getpid()), ++serial);
            fd.Reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!fd && errno != EEXIST)
                break;
        }
        if (!fd) {
            saved = errno;
            temp.clear();
            return false;
        }
    }
    bool ok = WriteAll(fd.Get(), bytes);
    if (ok && exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
        (void)!fchown(fd.Get(), old.st_uid, old.st_gid); // kept where allowed
    if (ok && (mode || exists))
        ok = fchmod(fd.Get(), mode ? *mode : (old.st_mode & 07777)) == 0;
    ok = ok && fsync(fd.Get()) == 0;
    saved = ok ? 0 : errno;
    if (ok && unnamed) {
        const std::string candidate =
            folder + "/" + TemporaryName(name, static_cast<long>(getpid()), ++serial);
        const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
        ok = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (ok)
            temp = candidate;
        else
            saved = errno == ENOENT ? kNoUnnamedFiles : errno;
    }
    if (!fd.Close() && ok) {
        ok = false;
        saved = errno;
    }
    return ok;
}

} // namespace

std::string TemporaryName(const std::string& target, long pid, unsigned serial) {
    return TemporaryPrefix(target) + std::to_string(pid) + "-" + std::to_string(serial) +
           kTemporarySuffix;
}

namespace {

struct Target {
    std::string path, folder, name;
    bool exists = false;
    struct stat old {};
};

// Where the bytes for `path` go, and whether they may: links followed, an
// existing file regular and writable, the folder writable.
bool Resolve(const std::string& path, Target& t, std::string* error) {
    if (path.empty())
        return Fail(error, "no file name", ENOENT);
    t.path = path;
    if (!FollowLinks(t.path, error))
        return false;
    t.name = NameOf(t.path);
    if (t.name.empty() || t.name == "." || t.name == "..")
        return Fail(error, "not a file name: " + path, EISDIR);
    t.folder = FolderOf(t.path);
    t.exists = stat(t.path.c_str(), &t.old) == 0;
    if (t.exists) {
        if (!S_ISREG(t.old.st_mode))
            return Fail(error, "not a regular file: " + t.path, EINVAL);
        // Root may write anything; a file without any write permission is
        // read-only all the same.
        if (access(t.path.c_str(), W_OK) != 0 || (t.old.st_mode & 0222) == 0)
            return Fail(error, "cannot replace " + t.path, EACCES);
    } else if (errno != ENOENT) {
        return Fail(error, "cannot look at " + t.path);
    }
    if (access(t.folder.c_str(), W_OK | X_OK) != 0)
        return Fail(error, "cannot create a file in " + t.folder);
    return true;
}

} // namespace

bool CanReplaceFile(const std::string& path, std::string* error) {
    Target target;
    return Resolve(path, target, error);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode,
                 std::string* error) {
    Target t;
    if (!Resolve(path, t, error))
        return false;
    const std::string& folder = t.folder;
    const std::string& name = t.name;
    const std::string& target = t.path;
    const bool exists = t.exists;
    const struct stat& old = t.old;

    RemoveStaleTemporaries(folder);

    // An unnamed file first (a kill before the rename leaves nothing behind),
    // else a hidden named one.
    for (const bool unnamed : {true, false}) {
        std::string temp;
        int saved = 0;
        if (WriteTemporary(folder, name, bytes, unnamed, exists, old, mode, temp, saved)) {
            if (rename(temp.c_str(), target.c_str()) != 0) {
                saved = errno;
                unlink(temp.c_str());
                return Fail(error, "cannot replace " + target, saved);
            }
            SyncFolder(folder);
            return true;
        }
        if (!temp.empty())
            unlink(temp.c_str());
        if (!unnamed || saved != kNoUnnamedFiles)
            return Fail(error, "cannot write " + target + " in " + folder, saved);
    }
    return false;
}

} // namespace nq
