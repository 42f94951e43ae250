// The document side of MaterialView: the file being edited, the window title
// that names it, and the new, open and save commands.
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"

namespace MaterialView {

std::string currentFile;

namespace {

void ShowFileInTitle() {
    const std::string shown = currentFile.empty() ? std::string(kUntitled) : currentFile;
    gui::SetGadgetText(MainWindow::mainWindow, std::string(MainWindow::kAppTitle) + " - " + shown);
}

} // namespace

int NewMaterial() {
    currentFile.clear();
    ShowFileInTitle();
    MaterialData::Reset();
    return 0;
}

int OpenMaterial(const std::string& file) {
    // A file the engine cannot read changes nothing: the material, the file
    // and the title stay, so a later Save cannot overwrite the unreadable file.
    if (!MaterialData::Load(file))
        return 0;
    currentFile = file;
    ShowFileInTitle();
    return 1;
}

int SaveMaterial(const std::string& file) {
    currentFile = file;
    ShowFileInTitle();
    return MaterialData::Save(file);
}

} // namespace MaterialView
