/*
 * Turns requester answers into the editor's path texts. Backslashes become slashes, folders gain a
 * trailing slash, and Normalised resolves ".", ".." and repeated slashes by text alone. Inside and
 * RelativeTo compare the normalised forms through nq::PathBelow, and RelativeTo falls back to the
 * whole normalised path.
 */
#include "PathText.h"

#include <algorithm>
#include <vector>

#include "PathBelow.h"

namespace PathText {

std::string ForwardSlashes(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string FolderText(const std::string& answer) {
    std::string folder = ForwardSlashes(answer);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Normalised(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs up to start == size so that a final part is read too. Splitting "a//b/" yields
    // "a", "", "b", "", and the empty parts are dropped.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part); // a relative name may start above its base
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i ? "/" : "") + parts[i];
    const bool folder = !path.empty() && path.back() == '/';
    if (folder && !parts.empty())
        result += '/';
    // Example: "a/.." leaves no parts and becomes ".".
    return result.empty() ? std::string(".") : result;
}

std::optional<std::string> Inside(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return std::nullopt;
    return nq::PathBelow(Normalised(path), Normalised(folder));
}

std::string RelativeTo(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return path;
    return Inside(path, folder).value_or(Normalised(path));
}

} // namespace PathText
