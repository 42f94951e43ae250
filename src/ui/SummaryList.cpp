// The summary list: the current material as eleven lines, one per property.
#include <array>

#include "EngineColor.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialText.h"
#include "TextConversions.h"

namespace MainWindow {

int ShowMaterial() {
    using namespace MaterialData;
    std::array<std::string, LineCount> lines;
    lines[LineName] = "Name: " + name;
    lines[LineType] = MaterialText::TypeLine(type);
    lines[LineFlags] = MaterialText::FlagsLine(flags);
    lines[LineTexture0] = "Texture 0: " + textureFiles[0];
    lines[LineTexture1] = "Texture 1: " + textureFiles[1];
    lines[LineAmbient] = "Ambient (R G B): " + ColorText(ambient);
    lines[LineDiffuse] = "Diffuse (R G B): " + ColorText(diffuse);
    lines[LineEmissive] = "Emissive (R G B): " + ColorText(emissive);
    lines[LineSpecular] = "Specular (R G B): " + ColorText(specular);
    lines[LineShininess] = "Shininess: " + FloatText(shininess);
    lines[LineParam] = "Param: " + FloatText(param);
    // The keyboard stays on its line (the one last chosen) across the rebuild;
    // no line is selected afterwards.
    const int current = gui::CurrentGadgetItem(summaryList);
    gui::ClearGadgetItems(summaryList);
    for (const std::string& line : lines)
        gui::AddGadgetItem(summaryList, line);
    gui::SetCurrentGadgetItem(summaryList, current);
    return 0;
}

} // namespace MainWindow
