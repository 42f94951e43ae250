// What tells one version of a file from another. Internal to the engine
// library.
#pragma once

#include <sys/types.h>

namespace nq::loader {

// What tells one version of a file from another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0; // nanoseconds
    long long changed = 0;  // status change, nanoseconds
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
               changed == o.changed;
    }
};

} // namespace nq::loader
