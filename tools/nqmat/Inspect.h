// What nqmat finds in a material file: its values as the editor's summary
// shows them, each texture's state, and the problems `check` reports.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MaterialText.h"

namespace nqmat {

struct TextureState {
    std::string name;           // as the material names it; "" for an empty layer
    std::filesystem::path file; // where it points: the working folder + name, or the name
    bool found = false;         // a regular file of a size the engine reads
    bool decodes = false;       // the loader decoded it
    int width = 0, height = 0;  // when it decodes
    std::string format;         // the file's format, from its first bytes
    std::string problem;        // why it cannot be shown; "" when it can
};

struct MaterialReport {
    std::filesystem::path file;
    std::filesystem::path root; // the working folder the names are relative to
    std::string error;          // the file cannot be read as a material; the rest is empty
    MaterialText::MaterialValues values;
    std::array<TextureState, 2> textures;
    std::vector<std::string> problems; // check's findings, besides error
};

// The working folder a material's texture names are relative to, when none is
// given: the nearest folder, from the material's own upwards, in which its
// first relative texture name exists; else the current folder.
std::filesystem::path GuessRoot(const std::filesystem::path& material,
                                const std::array<std::string, 2>& names);

// Reads the material (with `root` as the working folder, or one guessed when
// it is empty) and looks at its textures. With `saving`, also writes it to a
// temporary file and reads that back, to find names and values a save would
// lose or change.
MaterialReport Inspect(const std::filesystem::path& file, const std::filesystem::path& root,
                       bool saving);

// The format of an image file from its first bytes ("PNG", "JPEG", ...), or
// "unknown".
std::string ImageFormat(const std::filesystem::path& file);

} // namespace nqmat
