// Embedded data: blocks of bytes registered under a name and opened through
// "incbin::NAME" wherever the toolkit takes a path.
#include <fstream>
#include <iterator>
#include <map>

#include "Gui.h"

namespace gui {

namespace {

struct Block {
    const unsigned char* data;
    std::size_t size;
};

std::map<std::string, Block>& Blocks() {
    static std::map<std::string, Block> blocks;
    return blocks;
}

constexpr const char kPrefix[] = "incbin::";

} // namespace

void RegisterIncbin(const std::string& name, const void* data, std::size_t size) {
    Blocks()[name] = Block{static_cast<const unsigned char*>(data), data ? size : 0};
}

std::vector<unsigned char> ReadResource(const std::string& path) {
    const std::string prefix = kPrefix;
    if (path.compare(0, prefix.size(), prefix) == 0) {
        auto it = Blocks().find(path.substr(prefix.size()));
        if (it == Blocks().end() || !it->second.data)
            return {};
        return {it->second.data, it->second.data + it->second.size};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace gui
