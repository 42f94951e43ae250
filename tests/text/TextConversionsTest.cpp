// Fields of a separated text, the number readers, and the number and colour
// texts the summary list and settings.xml use.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CommaLocale.h"
#include "TextConversions.h"

namespace {

TEST(TextConversions, SplitField) {
    struct Case {
        const char* text;
        int index;
        const char* separator;
        const char* field;
    };
    // Fields count from 1 and each separator ends one, so "a  b" has an empty second field; index
    // 0, an empty separator, or an index past the end give an empty field.
    const Case cases[] = {
        {"180 180 180", 2, " ", "180"}, {"a b c", 3, " ", "c"},   {"a b", 3, " ", ""},
        {"abc", 1, " ", "abc"},         {"", 1, " ", ""},         {"a  b", 2, " ", ""},
        {"a  b", 3, " ", "b"},          {"a b", 0, " ", ""},      {"a b", 1, "", ""},
        {"a b ", 3, " ", ""},           {"10,20,30", 2, " ", ""}, {"10,20,30", 2, ",", "20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitField(c.text, c.index, c.separator), c.field)
            << '"' << c.text << "\" field " << c.index;
    }
}

TEST(TextConversions, ReadInteger) {
    struct Case {
        const char* text;
        int value;
    };
    // $ marks hex and % binary, and reading stops at the first character that does not fit: "%102"
    // reads binary 10, that is 2. A sign must touch its digits; "$FFFFFFFF" comes back as -1.
    const Case cases[] = {
        {"5", 5},    {"  \t-12abc", -12}, {"+7", 7},         {"$1F", 31}, {"-$ff", -255},
        {"%101", 5}, {"%102", 2},         {"abc", 0},        {"", 0},     {"- 3", 0},
        {"$", 0},    {"12.9", 12},        {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextConversions, ReadFloat) {
    struct Case {
        const char* text;
        float value;
    };
    // Only a point separates decimals, so "1,5" stops at the comma; "1e" drops the bare exponent;
    // hex and "inf" are not read.
    const Case cases[] = {
        {"0.5", 0.5f},  {" -2.5e2x", -250.0f}, {"1,5", 1.0f}, {".25", 0.25f},
        {"7.", 7.0f},   {"1e", 1.0f},          {"abc", 0.0f}, {"", 0.0f},
        {"0x10", 0.0f}, {"inf", 0.0f},         {"+3", 3.0f},  {"0.1", 0.1f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadFloat(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextConversions, FloatTextHasNineSignificantDigitsAndAPoint) {
    // These are the texts printf's %#.9g gives: trailing zeros kept, an exponent for 1e10 and
    // 1e-5, and 0.1f shown as its stored value.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, "0.00000000"},      {50.0f, "50.0000000"}, {12.5f, "12.5000000"},
        {-2.0f, "-2.00000000"},    {0.1f, "0.100000001"}, {1e10f, "1.00000000e+10"},
        {1e-5f, "9.99999975e-06"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FloatText(value), text);
}

// A comma locale in force for numbers changes neither direction, and the
// conversions leave it in force.
TEST(TextConversions, NumbersStayInTheCLocale) {
    const nqtest::CommaNumbers comma(NQ_TEST_LOCALE_DIR);
    // Without the locale the checks below would prove nothing, so the test ends here.
    ASSERT_TRUE(comma.InForce()) << "no de_DE.UTF-8 locale with a decimal comma";

    EXPECT_EQ(FloatText(12.5f), "12.5000000");
    EXPECT_EQ(ReadFloat("12.5"), 12.5f);
    EXPECT_EQ(ReadFloat("12,5"), 12.0f);
    char probe[16];
    // The C library itself still writes a comma, so the conversions left the locale in force.
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    EXPECT_EQ(std::string(probe), "12,5");
}

TEST(TextConversions, ColorTextIsRedGreenBlueInDecimal) {
    EXPECT_EQ(ColorText({0, 0, 0}), "0 0 0");
    EXPECT_EQ(ColorText({255, 180, 7}), "255 180 7");
    // Components are written as they are, as settings.xml stores them.
    EXPECT_EQ(ColorText({-1, 300, 10}), "-1 300 10");
    // Read back field by field, as the settings read a colour.
    const std::string text = ColorText({1, 22, 203});
    EXPECT_EQ(ReadInteger(SplitField(text, 1, " ")), 1);
    EXPECT_EQ(ReadInteger(SplitField(text, 2, " ")), 22);
    EXPECT_EQ(ReadInteger(SplitField(text, 3, " ")), 203);
}

} // namespace
