#include "ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "UniqueFd.h"

namespace nq {

bool ReadRegularFile(const std::string& path, std::size_t maxSize, std::string& bytes,
                     unsigned* permissions) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO returns at once; fstat then tells
    // what was opened.
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return false;
    struct stat st {};
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= maxSize;
    if (ok)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    if (ok && permissions)
        *permissions = st.st_mode & 07777;
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        ok = bytes.size() <= maxSize; // the file grew while it was read
    }
    if (!ok)
        bytes.clear();
    return ok;
}

} // namespace nq
