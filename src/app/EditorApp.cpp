// The program's spine: start-up order, the main loop, the quit question and
// the shutdown sequence.
#include "EditorApp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EditorSettings.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialView.h"
#include "PathText.h"
#include "Platform.h"

namespace EditorApp {

namespace {

[[noreturn]] void DefaultExit(int status) {
    std::fflush(nullptr);
    std::exit(status);
}

ExitFunction exitFunction = &DefaultExit;

// Writes the material before the editor ends. A failed write tells the user
// and keeps the editor running, so the material is not lost.
bool SaveOnQuit(const std::string& file) {
    if (MaterialView::SaveMaterial(file) != 0)
        return true;
    gui::Notify("Material could not be saved", false);
    return false;
}

[[noreturn]] void ShutdownAndExit() {
    Shutdown();
    ExitProcess(0);
}

} // namespace

void SetExitFunction(ExitFunction exit) {
    exitFunction = exit != nullptr ? exit : &DefaultExit;
}

void ExitProcess(int status) {
    exitFunction(status);
    // A replaced exit function that returns still ends the process.
    DefaultExit(status);
}

void Init() {
    gui::SetAppTitle(MainWindow::kAppTitle);
    nqLibInit();
    platform::MarkStartupStage("nqLibInit");
    EditorSettings::Load();
    platform::MarkStartupStage("settings");
    MainWindow::Create();
    platform::MarkStartupStage("window");
    MaterialView::Init();
    // Under a message box the preview keeps drawing, as it does under the
    // type, flags and options dialogs, so it stays whole when uncovered or
    // resized.
    gui::SetRequesterTick([] { MaterialView::Update(); });
    platform::MarkStartupStage("preview");
    if (!EditorSettings::loadNotice.empty())
        gui::SetStatusText(MainWindow::mainWindow, EditorSettings::loadNotice);

    // A 640 x 480 client area centred on the desktop.
    gui::Gadget desktop = gui::Desktop();
    int x = gui::ClientWidth(desktop) / 2 - 320;
    int y = gui::ClientHeight(desktop) / 2 - 240;
    gui::SetGadgetShape(MainWindow::mainWindow, x, y, 640, 480);
    platform::MarkStartupStage("placed");
}

int Update() {
    gui::WaitEvent();
    if (gui::EventID() == gui::AppTerminate)
        Quit();
    MainWindow::HandleEvent();
    MaterialView::Update();
    // The first frames, for the start-up timing (nothing unless asked for).
    static int framesMarked = 0;
    if (framesMarked < 3) {
        ++framesMarked;
        platform::MarkStartupStage("frame");
    }
    return 0;
}

void Shutdown() {
    MainWindow::Free();
    MaterialView::Free();
    EditorSettings::Save();
    // The window is gone; a message still tells the user that this run's
    // settings are lost.
    if (!EditorSettings::saveNotice.empty())
        gui::Notify(EditorSettings::saveNotice, false);
    nqLibFinish();
}

int Quit() {
    // A cancelled save requester asks the question again.
    for (;;) {
        int answer = gui::Proceed("Save before exit?", false);
        if (answer == 0)
            ShutdownAndExit();
        if (answer != 1)
            return 0;

        if (!MaterialView::currentFile.empty()) {
            if (!SaveOnQuit(MaterialView::currentFile))
                return 0;
            ShutdownAndExit();
        }

        std::string file = gui::RequestFile("Save material", "Material Files:mat", true,
                                            EditorSettings::path + EditorSettings::materials_path +
                                                MaterialView::currentFile);
        if (file.empty())
            continue;
        // A folder is not a file name: nothing is saved and the editor runs on.
        if (platform::FileType(file) == platform::FileKind::Folder)
            return 0;
        if (platform::ExtractExt(file).empty())
            file += ".mat";
        file = PathText::ForwardSlashes(file);
        if (!SaveOnQuit(file))
            return 0;
        ShutdownAndExit();
    }
}

} // namespace EditorApp
