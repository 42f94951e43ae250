// Value texts of the .mat file. std::to_chars and std::from_chars ignore the
// C locale, so a file reads the same whatever locale the host program set.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MatFile.h"

namespace nq {
namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The number the whole text (spaces around it aside) spells; nothing for
// anything else.
template <typename T> std::optional<T> ParseWhole(std::string_view text) {
    text = Trim(text);
    T value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i)
        text[i] = kHexDigits[(bits >> (28 - 4 * i)) & 0xF];
    return text;
}

std::optional<float> ParseFloatBits(std::string_view text) {
    text = Trim(text);
    if (text.size() != 8)
        return std::nullopt;
    std::uint32_t bits = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            return std::nullopt;
        bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IsXmlText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        std::size_t length = 1;
        std::uint32_t c = lead;
        std::uint32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            return false; // a continuation byte or a lead byte that is never valid
        }
        if (text.size() - pos < length)
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[pos + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF)
            return false; // overlong or beyond Unicode
        // The characters XML 1.0 allows.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
        if (!allowed)
            return false;
        pos += length;
    }
    return true;
}

std::string HexBytes(std::string_view text) {
    std::string hex;
    hex.reserve(text.size() * 2);
    for (unsigned char c : text) {
        hex += kHexDigits[c >> 4];
        hex += kHexDigits[c & 0xF];
    }
    return hex;
}

std::optional<std::string> ParseHexBytes(std::string_view text) {
    text = Trim(text);
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace nq
