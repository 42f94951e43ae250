// Path texts the dialogs and commands build from requester answers.
#pragma once

#include <optional>
#include <string>

namespace PathText {

// The path with every "\" turned into "/".
std::string ForwardSlashes(const std::string& path);

// A folder requester's answer as a folder text: "/" separators and a
// trailing "/" (added only when it is missing).
std::string FolderText(const std::string& answer);

// The path normalised lexically: no "." parts, no repeated "/", and each ".."
// taken back with the part before it (at the root it stays at the root). A
// trailing "/" is kept. The file system is not asked.
std::string Normalised(const std::string& path);

// The path normalised (see Normalised), then, when it lies inside folder,
// made relative to it; a path outside stays whole (normalised, so that a
// name that leaves the folder through ".." names the place it reaches). Only
// a leading folder is removed, so a path elsewhere that merely contains the
// folder's text keeps its full name. With an empty folder the path is
// returned unchanged.
std::string RelativeTo(const std::string& path, const std::string& folder);

// The path normalised and made relative to folder when it lies inside it;
// nothing when it lies outside, is the folder itself or the folder is empty.
std::optional<std::string> Inside(const std::string& path, const std::string& folder);

} // namespace PathText
