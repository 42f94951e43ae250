// The summary list: the current material as eleven lines, one per property,
// in the order the list's edit commands use.
#include "EngineColor.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialText.h"
#include "TextConversions.h"

namespace MainWindow {

int ShowMaterial() {
    using namespace MaterialData;
    const std::string lines[] = {
        "Name: " + name,
        MaterialText::TypeLine(type),
        MaterialText::FlagsLine(flags),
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
