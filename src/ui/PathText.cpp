/*
 * Turns requester answers into the slash-separated path texts that the dialogs store. Backslashes
 * become "/", folder texts end in "/", and a path under a given folder loses that leading folder
 * text.
 */
#include "PathText.h"

#include "Platform.h"

namespace PathText {

std::string ForwardSlashes(const std::string& path) {
    return platform::Replace(path, "\\", "/");
}

std::string FolderText(const std::string& answer) {
    std::string folder = ForwardSlashes(answer);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string RelativeTo(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return path;
    return path.substr(folder.size());
}

} // namespace PathText
