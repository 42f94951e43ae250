#include "MaterialText.h"

namespace MaterialText {

const std::array<const char*, kTypeCount> kTypeNames = {
    "Modulate",   "Modulate 2X",      "Modulate 4X",   "Detail mapped",
    "Add",        "Vertex Alpha",     "Alpha",         "Masked",
    "Reflection", "Reflection Alpha", "Normal Mapped", "Parallax Mapped",
};

const std::array<const char*, kTypeCount> kTypeSummaryLines = {
    "Type: Modulate",   "Type: Modulate 2X",      "Type: Modulate 4X",   "Type: Detail Mapped",
    "Type: Add",        "Type: Vertex Alpha",     "Type: Alpha",         "Type: Masked",
    "Type: Reflection", "Type: Reflection Alpha", "Type: Normal Mapped", "Type: Parallax Mapped",
};

const std::array<const char*, kFlagCount> kFlagNames = {
    "Fullbright", "Flat-shaded", "Fog",        "No Cull",
    "Wireframe",  "No Z-Depth",  "No Z-Write", "Anisotropic",
};

const std::array<const char*, kFlagCount> kFlagSummaryTexts = {
    "Fullbright, ", "Flat-shaded, ", "Fog, ",        "No cull, ",
    "Wireframe, ",  "No Z-Depth, ",  "No Z-Write, ", "Anisotropic, ",
};

std::string TypeLine(int type) {
    if (type >= NQ_MATERIAL_MODULATE && type <= kTypeCount)
        return kTypeSummaryLines[type - NQ_MATERIAL_MODULATE];
    return "Type: Unknown (" + std::to_string(type) + ")";
}

std::string FlagsLine(int flags) {
    if (flags == 0)
        return "Flags: None";
    std::string line = "Flags: ";
    bool named = false;
    for (int i = 0; i < kFlagCount; ++i) {
        if (flags & (1 << i)) {
            line += kFlagSummaryTexts[i];
            named = true;
        }
    }
    if (named)
        line.resize(line.size() - 2); // the final ", "
    return line;
}

} // namespace MaterialText
