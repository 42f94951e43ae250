// EditorApp: the program's spine. Start-up order, the one-event-per-pass main
// loop, the quit question and the shutdown sequence. No instance exists.
#pragma once

namespace EditorApp {

// Sets the application title, starts the engine, loads the settings, creates
// the main window and the preview, and centres a 640 x 480 client area.
void Init();
// One pass of the main loop: waits for one event, runs the quit question on
// AppTerminate, then MainWindow::HandleEvent and one preview step. Returns 0.
int Update();
// Frees the main window and the preview, writes the settings, finishes the engine.
void Shutdown();
// Asks "Save before exit?". Ends the process (status 0) after No, or after Yes
// with the material written; returns 0 when the editor keeps running.
int Quit();

// Ends the process with the given status. Tests replace it so that a
// requested end can be observed instead of exiting.
using ExitFunction = void (*)(int status);
void SetExitFunction(ExitFunction exit);
[[noreturn]] void ExitProcess(int status);

} // namespace EditorApp
