// The one test of whether a path lies inside a folder, shared by the engine
// (texture names stored in .mat files) and the editor (names kept relative to
// the working folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nq {

// The part of `path` below `folder`, both normalised ("/" separators, no "."
// or ".." parts, no repeated "/") and both absolute or both relative; a
// trailing "/" on the folder is allowed. Nothing when the path is the folder
// itself, lies outside it or merely starts with the folder's text.
std::optional<std::string> PathBelow(std::string_view path, std::string_view folder);

} // namespace nq
