// Value texts of the .mat file. std::to_chars and std::from_chars ignore the
// C locale, so a file reads the same whatever locale the host program set.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MatFile.h"

namespace nq {
namespace {

// The number the whole text (spaces around it aside) spells; nothing for
// anything else.
template <typename T> std::optional<T> ParseWhole(std::string_view text) {
    text = TrimXmlSpace(text);
    T value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::string FloatText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<float> ParseFloat(std::string_view text) {
    return ParseWhole<float>(text);
}

std::optional<int> ParseInt(std::string_view text) {
    return ParseWhole<int>(text);
}

std::string FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(bits >> (24 - 8 * i));
    return HexBytes(std::string_view(bytes, sizeof bytes));
}

std::optional<float> ParseFloatBits(std::string_view text) {
    const std::optional<std::string> bytes = ParseHexBytes(text);
    if (!bytes || bytes->size() != 4)
        return std::nullopt;
    std::uint32_t bits = 0;
    for (char byte : *bytes)
        bits = (bits << 8) | static_cast<unsigned char>(byte);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace nq
