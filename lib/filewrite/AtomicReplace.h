// Replacing a file's contents atomically: readers see either the old file or
// the new one whole, never a part, whatever happens during the write (a kill,
// a full disk, a power cut after the call returned).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace nq {

// Writes `bytes` as the new contents of `path`:
//  - a symbolic link is followed (also a dangling one: the file it names is
//    created), so the link stays a link;
//  - an existing target must be a regular file that may be written (a
//    read-only file, a folder, a FIFO or a device is refused);
//  - the bytes go to a hidden temporary file in the target's folder (an
//    unnamed O_TMPFILE where the file system has them), are synced, and the
//    file is renamed over the target; the folder is synced afterwards;
//  - the target keeps its permission bits, or gets `mode` when one is given;
//    a new file gets 0666 less the umask;
//  - temporaries of this routine left in the target's folder, for any
//    target, by a process that no longer exists (killed during a write) are
//    removed.
// True when the new file is in place. On false nothing was changed, and
// `error` (when given) says why.
bool ReplaceFile(const std::string& path, std::string_view bytes,
                 std::optional<mode_t> mode = std::nullopt, std::string* error = nullptr);

// Whether ReplaceFile could write `path` now (the same checks, nothing
// written): for writers that gather their bytes first and want to refuse at
// once.
bool CanReplaceFile(const std::string& path, std::string* error = nullptr);

// The name of the temporary file this routine uses for `target` (a file name,
// no folder) in the process `pid`: hidden, and never longer than NAME_MAX.
std::string TemporaryName(const std::string& target, long pid, unsigned serial);

} // namespace nq
