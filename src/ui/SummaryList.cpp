// The summary list: the current material as eleven lines, one per property,
// in the order the list's edit commands use.
#include <locale.h>

#include <cstdio>

#include "EngineBinding.h"
#include "MainWindow.h"
#include "MaterialData.h"

namespace MainWindow {

namespace {

std::string TypeLine(int type) {
    if (type >= 1 && type <= MaterialData::kTypeCount)
        return MaterialData::kTypeSummaryLines[type - 1];
    // A type from a file that no table names still gets its line, so every
    // later line keeps the index its edit command uses.
    return "Type: Unknown (" + std::to_string(type) + ")";
}

std::string FlagsLine(int flags) {
    if (flags == 0)
        return "Flags: None";
    std::string line = "Flags: ";
    bool named = false;
    for (int i = 0; i < MaterialData::kFlagCount; ++i) {
        if (flags & (1 << i)) {
            line += MaterialData::kFlagSummaryTexts[i];
            named = true;
        }
    }
    if (named)
        line.resize(line.size() - 2); // the final ", "
    return line;
}

std::string ColorText(nq_color color) {
    return std::to_string(nqGetRed(color)) + " " + std::to_string(nqGetGreen(color)) + " " +
           std::to_string(nqGetBlue(color));
}

} // namespace

std::string FloatText(float value) {
    // In the C locale whatever the process's: "12.5000000", never "12,5000000".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
    char text[64];
    std::snprintf(text, sizeof text, "%#.9g", static_cast<double>(value));
    if (cLocale)
        uselocale(previous);
    return text;
}

int ShowMaterial() {
    using namespace MaterialData;
    const std::string lines[] = {
        "Name: " + name,
        TypeLine(type),
        FlagsLine(flags),
        "Texture 0: " + textureFiles[0],
        "Texture 1: " + textureFiles[1],
        "Ambient (R G B): " + ColorText(ambient),
        "Diffuse (R G B): " + ColorText(diffuse),
        "Emissive (R G B): " + ColorText(emissive),
        "Specular (R G B): " + ColorText(specular),
        "Shininess: " + FloatText(shininess),
        "Param: " + FloatText(param),
    };
    gui::ClearGadgetItems(summaryList);
    for (const std::string& line : lines)
        gui::AddGadgetItem(summaryList, line);
    return 0;
}

} // namespace MainWindow
