/*
 * Holds the display texts for material types and flags and builds the summary list's lines from a
 * MaterialValues. The type tables are indexed by type value minus NQ_MATERIAL_MODULATE and the
 * flag tables by bit position. TypeLine and FlagsLine pick their texts from these tables.
 * SummaryLines assembles eleven lines in the fixed order that the list's edit commands index.
 */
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
    // Any value outside NQ_MATERIAL_MODULATE to kTypeCount, such as 0 or a negative number read
    // from a file, still gets a line with its number.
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
        // Example: flags 5 has bits 0 and 2 set and builds "Flags: Fullbright, Fog, " before the
        // tail is cut.
        if (flags & (1 << i)) {
            line += kFlagSummaryTexts[i];
            named = true;
        }
    }
    // A value with only bits above the table set (256, say) names nothing; without this guard the
    // cut would strip the ": " of "Flags: ".
    if (named)
        line.resize(line.size() - 2); // the final ", "
    return line;
}

std::array<std::string, kSummaryLineCount> SummaryLines(const MaterialValues& m) {
    return {
        "Name: " + m.name,
        TypeLine(m.type),
        FlagsLine(m.flags),
        "Texture 0: " + m.textureFiles[0],
        "Texture 1: " + m.textureFiles[1],
        "Ambient (R G B): " + ColorText(m.ambient),
        "Diffuse (R G B): " + ColorText(m.diffuse),
        "Emissive (R G B): " + ColorText(m.emissive),
        "Specular (R G B): " + ColorText(m.specular),
        "Shininess: " + FloatText(m.shininess),
        "Param: " + FloatText(m.param),
    };
}

} // namespace MaterialText
