#include "PathBelow.h"

namespace nq {

std::optional<std::string> PathBelow(std::string_view path, std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || path.substr(0, folder.size()) != folder)
        return std::nullopt;
    // Past the folder and the "/" that ends it (the root's own "/" does).
    const std::size_t start = folder == "/" ? 1 : folder.size() + 1;
    if (path.size() <= start || (folder != "/" && path[folder.size()] != '/'))
        return std::nullopt;
    return std::string(path.substr(start));
}

} // namespace nq
