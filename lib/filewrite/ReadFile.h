// Reading a whole file that a user may point anywhere: only a regular file is
// read, and a FIFO, a device or a folder is refused at once instead of
// blocking the caller.
#pragma once

#include <cstddef>
#include <string>

namespace nq {

// Reads the whole regular file into `bytes`; false for anything else (a
// special file, a missing file, a read error, more than maxSize bytes). When
// `permissions` is given, it receives the file's permission bits.
bool ReadRegularFile(const std::string& path, std::size_t maxSize, std::string& bytes,
                     unsigned* permissions = nullptr);

} // namespace nq
