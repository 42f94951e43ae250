// The material's type and flag tables and the summary lines built from them:
// plain texts, shared by the record, its dialogs and the summary list.
#pragma once

#include <array>
#include <string>

#include "TextConversions.h"
#include "nightquill.h"

namespace MaterialText {

// The engine's values: types 1 to kTypeCount, flags bits 1 << 0 to
// 1 << (kFlagCount - 1).
inline constexpr int kTypeCount = NQ_MATERIAL_TYPE_COUNT;
inline constexpr int kFlagCount = NQ_MATERIAL_FLAG_COUNT;
// Type value v (1-12) has index v - 1.
extern const std::array<const char*, kTypeCount> kTypeNames;        // type dialog
extern const std::array<const char*, kTypeCount> kTypeSummaryLines; // "Type: ..."
// Flag bit 1 << i has index i.
extern const std::array<const char*, kFlagCount> kFlagNames;        // flags dialog
extern const std::array<const char*, kFlagCount> kFlagSummaryTexts; // "Fullbright, "...

// The summary line of a type: its line from the table for 1-12. A type that
// no table names (from a file) still gets a line, "Type: Unknown (n)", so
// every later line of the summary keeps the index its edit command uses.
std::string TypeLine(int type);

// "Flags: None" for 0; otherwise "Flags: " and the summary text of each set
// bit from 1 to 128 in table order, without the final ", ". Bits above 128
// are not named.
std::string FlagsLine(int flags);

// A material's values as plain data: colours as their components (the engine
// packs colours; its callers unpack them with the engine's own operations).
struct MaterialValues {
    std::string name;
    int type = 1;
    int flags = 0;
    std::array<std::string, 2> textureFiles;
    Rgb ambient, diffuse, emissive, specular;
    float shininess = 0.0f;
    float param = 0.0f;
};

// The material as the summary list shows it, one line per property, top to
// bottom: name, type, flags, texture 0 and 1, ambient, diffuse, emissive and
// specular colours, shininess, param.
inline constexpr int kSummaryLineCount = 11;
std::array<std::string, kSummaryLineCount> SummaryLines(const MaterialValues& material);

} // namespace MaterialText
