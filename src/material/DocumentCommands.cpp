// The document side of MaterialView: the file being edited, the window title
// that names it, and the new, open and save commands.
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"

namespace MaterialView {

std::string currentFile;

void ShowFile(const std::string& file) {
    currentFile = file;
    const std::string shown = currentFile.empty() ? std::string(kUntitled) : currentFile;
    gui::SetGadgetText(MainWindow::mainWindow, std::string(MainWindow::kAppTitle) + " - " + shown);
}

int NewMaterial() {
    ShowFile("");
    MaterialData::Reset();
    return 0;
}

int OpenMaterial(const std::string& file) {
    // A file the engine cannot read changes nothing: the material, the file
    // and the title stay, so a later Save cannot overwrite the unreadable file.
    if (!MaterialData::Load(file))
        return 0;
    ShowFile(file);
    return 1;
}

int SaveMaterial(const std::string& file) {
    ShowFile(file);
    return MaterialData::Save(file);
}

} // namespace MaterialView
