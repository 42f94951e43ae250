// Text helpers shared by the settings and the summary list: fields of a
// separated text, the number readers, and the number and colour texts the
// editor shows and stores. Plain C++ only: no toolkit, no engine.
#pragma once

#include <string>

// The index-th field (from 1) of text cut at every occurrence of separator;
// "" for an empty text, an index below 1, an empty separator or a missing field.
std::string SplitField(const std::string& text, int index, const std::string& separator);

// Integer from text: leading white space, optional sign, then "$" and hex
// digits, "%" and binary digits, or decimal digits; stops at the first
// character that does not fit; no digits gives 0.
int ReadInteger(const std::string& text);

// A C decimal floating-point number read from the start of the text (leading
// blanks skipped, stops at the first character that does not fit), stored in
// single precision; text without a number gives 0.0.
float ReadFloat(const std::string& text);

// The value widened to double and written as "%#.9g" in the C locale, whatever
// the process's locale: "12.5000000", never "12,5000000".
std::string FloatText(float value);

// A colour's red, green and blue as plain integers. The engine packs colours
// and unpacks them with its own operations; its callers do that and pass the
// components here (EngineColor.h in the settings does it for an engine colour).
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// "R G B": each component as decimal text, single spaces between them. The
// form of the summary list's colour lines and of the colours in settings.xml.
std::string ColorText(const Rgb& color);
