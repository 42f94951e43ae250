// The engine's one UTF-8 reader and XML character rule, and the hex bytes
// that stand for texts XML cannot hold.
#include "XmlText.h"

namespace nq {
namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

// Accepts both cases of hex digit, and -1 marks anything else, which makes ParseHexBytes fail.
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

std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& c) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    // The lead byte's high bits give the length, e.g. 0xE2 (1110xxxx) gives 3; continuation bytes
    // and 0xF8 and above give 0.
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    static constexpr unsigned char kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // Keeps only the payload bits of the lead byte, e.g. 0xC3 & 0x1F = 0x03.
    c = lead & kLead[length];
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation adds six bits, e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, e.g. C0 80 decodes to 0, below the 0x80 that two bytes need.
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

bool IsXmlChar(char32_t c) {
    // Leaves out the other control characters, the surrogates, and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

bool IsXmlText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, at, c);
        if (length == 0 || !IsXmlChar(c))
            return false;
        at += length;
    }
    return true;
}

std::string_view TrimXmlSpace(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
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
    text = TrimXmlSpace(text);
    // An odd count of digits cannot make whole bytes.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // E.g. "a5" gives 10 * 16 + 5 = 165.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace nq
