// Program entry: brings up the toolkit, binds the engine library, registers
// the embedded toolbar strip, initialises the editor and runs the main loop.
// The process ends only inside EditorApp::Quit.
#include "EditorApp.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "Platform.h"
#include "Resources.h"

int main() {
    // The executable's folder is the current directory before anything else
    // runs: the engine library and the default working folder are found from it.
    platform::MarkStartupStage("main");
    platform::EnterExecutableDir();
    gui::PrepareEnvironment(); // before the first thread
    // The engine library loads while the toolkit comes up; Bind takes it.
    EngineBinding::StartLoading();
    if (!gui::Init())
        return 1;
    platform::MarkStartupStage("toolkit");

    EngineBinding::Bind();
    platform::MarkStartupStage("binding");
    gui::RegisterIncbin("toolbar.png", kToolbarPng, kToolbarPngSize);

    EditorApp::Init();
    for (;;)
        EditorApp::Update();
}
