// Path texts the dialogs and commands build from requester answers.
#pragma once

#include <string>

namespace PathText {

// The path with every "\" turned into "/".
std::string ForwardSlashes(const std::string& path);

// A folder requester's answer as a folder text: "/" separators and a
// trailing "/" (added only when it is missing).
std::string FolderText(const std::string& answer);

// A path inside folder (which ends in "/") made relative to it; any other
// path is returned unchanged. Only a leading folder is removed, so a path
// elsewhere that merely contains the folder's text keeps its full name.
std::string RelativeTo(const std::string& path, const std::string& folder);

} // namespace PathText
