// Support for fuzz targets that hand their input to the engine as a file, as
// a user's file reaches it: each process writes into a private folder of its
// own (in /dev/shm when there is one, so no disk is worn), removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nqfuzz {

// Writes the bytes to `name` in the private folder and returns the file's full
// path. The file's modification time is set to a value never given before, so
// an engine that keeps results by file identity (path, size, time) reads every
// input afresh, exactly as it would a file changed on disk.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// For targets whose input names a kind of file: the first byte picks one of
// the extensions (which chooses the engine's reader), the rest is written as
// "input.<extension>" by WriteInput. Needs at least one byte.
template <std::size_t N>
std::string WriteInputOfKind(const char* const (&extensions)[N], const std::uint8_t* data,
                             std::size_t size) {
    return WriteInput(std::string("input.") + extensions[data[0] % N], data + 1, size - 1);
}

// The private folder, with a trailing "/".
const std::string& Folder();

} // namespace nqfuzz
