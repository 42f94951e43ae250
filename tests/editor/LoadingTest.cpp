// While the engine reads a file the editor goes on: events are handled, the
// status bar names the file, and the texture shows once it has come.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"

namespace {

namespace fs = std::filesystem;

// This process's loader processes that have not ended.
std::vector<pid_t> Loaders() {
    return nqtest::ChildProcesses("nightquill-load");
}

void InvertMouse() {
    gui::Event event;
    event.id = gui::MenuAction;
    event.data = MainWindow::CmdInvertMouse;
    gui::PostEvent(event);
}

class LoadingTest : public harness::MaterialFolderTest {};

// The loaders are held stopped, as on a machine too busy to run them, or
// while they decode a large file.
TEST_F(LoadingTest, TheEditorAnswersWhileATextureIsRead) {
    const fs::path file = dir / "slow.png";
    nqtest::WriteFile(file, nqtest::ReadFile(EditorSettings::path + "textures/checker.png"));
    const std::vector<pid_t> stopped = Loaders();
    ASSERT_FALSE(stopped.empty());
    for (const pid_t loader : stopped)
        kill(loader, SIGSTOP);

    MaterialData::textureFiles[0] = file.string();
    MaterialData::Apply();
    EXPECT_EQ(MaterialData::textures[0], 0); // not yet
    const int inverted = EditorSettings::invert_mouse;
    InvertMouse();
    EXPECT_EQ(harness::RunQueued(), 1);
    EXPECT_NE(EditorSettings::invert_mouse, inverted); // the command ran meanwhile
    EXPECT_EQ(gui::StatusText(MainWindow::mainWindow), "Loading " + file.string() + "...");

    for (const pid_t loader : stopped)
        kill(loader, SIGCONT);
    harness::SettleLoads();
    EXPECT_NE(MaterialData::textures[0], 0);
    EXPECT_NE(gui::StatusText(MainWindow::mainWindow).rfind("Loading ", 0), 0u);
    InvertMouse();
    harness::RunQueued();
    EXPECT_EQ(EditorSettings::invert_mouse, inverted);
}

} // namespace
