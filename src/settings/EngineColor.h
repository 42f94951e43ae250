// An engine colour as text: its components come from the engine's own
// operations, the text from the text library, so the "R G B" form of the
// summary list and of settings.xml is written once.
#pragma once

#include <string>

#include "EngineBinding.h"
#include "TextConversions.h"

// The colour's red, green and blue (the alpha is not part of it).
inline Rgb RgbOf(nq_color color) {
    return {nqGetRed(color), nqGetGreen(color), nqGetBlue(color)};
}

// "R G B" of an engine colour.
inline std::string ColorText(nq_color color) {
    return ColorText(RgbOf(color));
}
