// Reading image and mesh files through the engine's loader process
// (nightquill-loader, beside the engine library). Irrlicht's decoders run
// there, confined, under memory and time limits; the engine opens the file
// itself, hands the loader the open descriptor and checks every byte of the
// answer. Internal to the engine library; nothing here throws.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "LoaderProtocol.h"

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

// The identity of a regular file, without opening it; false for anything
// that is not a regular file (a FIFO or a device is never opened).
bool Identify(const std::string& path, FileIdentity& identity);

// Each load gives up after this long, the loader's start included.
constexpr int kLoadTimeLimitMs = 1500;
// Larger files are not read: no texture or mesh of a sane size comes near.
constexpr off_t kMaxFileSize = off_t(256) << 20;

// Has the loader read the file and gives the payload of its reply (see
// LoaderProtocol.h) to `use`, which checks and takes what it needs (the
// buffer is reused afterwards) and says whether the payload was sound. `identity` is that of the
// file the loader read. False when the file is no regular file, is too large, failed before as it
// is now, cannot be read by the loader in time, or `use` refuses the payload.
//
// Failures are remembered by path and identity, so asking again for a file
// that failed costs nothing until it changes on disk; a load that ran out of
// time is tried once more before it is remembered.
using PayloadUse = std::function<bool(std::string& payload)>;
bool Load(wire::Kind kind, const std::string& path, const PayloadUse& use, FileIdentity& identity);

// Starts the loader now, if none runs, without waiting for it: it makes
// itself ready while the engine's host builds its window, so the first load
// does not wait for it. Called by nqLibInit.
void Warm();

// Ends the loader process and forgets the failures; the next load starts a
// new loader. Called by nqLibFinish.
void Stop();

} // namespace nq::loader
