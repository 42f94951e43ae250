// The summary list: the current material as eleven lines, one per property.
#include "EngineColor.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialText.h"

namespace MainWindow {

int ShowMaterial() {
    static_assert(LineCount == MaterialText::kSummaryLineCount);
    const MaterialText::MaterialValues values{
        MaterialData::name,
        MaterialData::type,
        MaterialData::flags,
        MaterialData::textureFiles,
        RgbOf(MaterialData::ambient),
        RgbOf(MaterialData::diffuse),
        RgbOf(MaterialData::emissive),
        RgbOf(MaterialData::specular),
        MaterialData::shininess,
        MaterialData::param,
    };
    const auto lines = MaterialText::SummaryLines(values);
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
