// Fields of a separated text, the number readers that turn setting and
// dialog texts into values, and the number and colour texts.
#include "TextConversions.h"

#include <locale.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The C locale, made once: "." is the decimal point whatever the user's
// locale says. Null when it cannot be made.
locale_t CLocale() {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

} // namespace

std::string SplitField(const std::string& text, int index, const std::string& separator) {
    if (text.empty() || index < 1 || separator.empty())
        return "";
    std::size_t start = 0;
    for (int count = 1;; ++count) {
        std::size_t at = text.find(separator, start);
        if (count >= index) {
            if (at != std::string::npos)
                return text.substr(start, at - start);
            return start < text.size() ? text.substr(start) : "";
        }
        if (at == std::string::npos)
            return "";
        start = at + separator.size();
    }
}

int ReadInteger(const std::string& text) {
    std::size_t at = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (at < text.size() && space(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';

    unsigned base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        ++at;
    } else if (at < text.size() && text[at] == '%') {
        base = 2;
        ++at;
    }
    // 32-bit arithmetic that wraps around, like the integers it stands for.
    std::uint32_t value = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

float ReadFloat(const std::string& text) {
    // Takes the longest decimal number at the start (blanks skipped): sign,
    // digits, a "." and digits, an exponent. Hex forms, "inf" and "nan" are
    // not numbers here.
    std::size_t at = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    auto sign = [&](std::size_t i) {
        return i < text.size() && (text[i] == '+' || text[i] == '-');
    };
    while (at < text.size() && space(text[at]))
        ++at;
    std::size_t start = at;
    if (sign(at))
        ++at;
    std::size_t digits = 0;
    while (digit(at))
        ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        std::size_t after = at + 1;
        std::size_t fraction = 0;
        while (digit(after))
            ++after, ++fraction;
        if (digits + fraction > 0) {
            at = after;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0.0f;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (sign(exponent))
            ++exponent;
        if (digit(exponent)) {
            while (digit(exponent))
                ++exponent;
            at = exponent;
        }
    }
    std::string number = text.substr(start, at - start);
    const locale_t cLocale = CLocale();
    if (cLocale == static_cast<locale_t>(0))
        return std::strtof(number.c_str(), nullptr);
    return strtof_l(number.c_str(), nullptr, cLocale);
}

std::string FloatText(float value) {
    // snprintf has no locale argument: the C locale is made this thread's
    // for the one call.
    const locale_t cLocale = CLocale();
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
    char text[64];
    std::snprintf(text, sizeof text, "%#.9g", static_cast<double>(value));
    if (cLocale)
        uselocale(previous);
    return text;
}

std::string ColorText(const Rgb& color) {
    return std::to_string(color.red) + " " + std::to_string(color.green) + " " +
           std::to_string(color.blue);
}
