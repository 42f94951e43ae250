// Shared set-up of the editor-level tests: one editor per test process,
// started as the program entry starts it, with scripted requesters and an
// exit function that records the status instead of ending the process.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "EditorSettings.h"
#include "Gui.h"
#include "TestFiles.h"

namespace harness {

// Thrown by the replaced exit function, so a test sees the requested end.
struct ProcessExit : std::runtime_error {
    explicit ProcessExit(int s) : std::runtime_error("process exit"), status(s) {}
    int status;
};

// Requesters answered from queues filled by the test. An empty queue answers
// as a cancel; every call is recorded.
class ScriptedRequesters : public gui::Requesters {
  public:
    struct FileCall {
        std::string title, filter, initialPath;
        bool save;
    };
    std::deque<std::string> files, folders;
    std::deque<int> proceeds;     // 1 yes, 0 no, -1 cancel
    std::deque<bool> colorChosen; // with colors below
    std::deque<int> colors;       // r, g, b triples
    std::vector<FileCall> fileCalls;
    std::vector<std::string> folderCalls, notices, questions;
    std::vector<int> colorStarts; // r, g, b of each call

    std::string File(const std::string& title, const std::string& filter, bool save,
                     const std::string& initialPath) override;
    std::string Folder(const std::string& title, const std::string& initialFolder) override;
    bool Color(int& red, int& green, int& blue) override;
    void Notify(const std::string& text, bool serious) override;
    int Proceed(const std::string& text, bool serious) override;
    void Clear();
};

ScriptedRequesters& Requesters();

// The tools/ folder of this run's own copy of the bundle (the engine library
// is its parent's rovezezevo.zoz). The copy lies in a temporary folder that
// goes when the tests end, so nothing a test saves reaches the build's bundle.
std::string DistToolsDir();

// Runs EditorApp::Init once per process (settings from the test binary's
// folder, the working folder the bundle's media). Later calls do nothing.
void EnsureEditorStarted();

// Every EditorSettings value at one moment.
struct SettingsValues {
    std::string path, materials_path, particles_path, renderer, mesh;
    int view_toolbar = 0, invert_mouse = 0, zoom = 0;
    nq_color background_color = 0, ambient_light = 0;
};
SettingsValues CurrentSettings();
void ApplySettings(const SettingsValues& values);

// The settings as they were when it was made, put back when it goes, so a
// test can change the shared editor's settings and leave them as it found them.
class SettingsSnapshot : public SettingsValues {
  public:
    SettingsSnapshot() : SettingsValues(CurrentSettings()) {}
    ~SettingsSnapshot() { ApplySettings(*this); }
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;
};

// Takes and handles queued events as the main loop does (EditorApp::Update)
// until the queue is empty; returns how many passes ran.
int RunQueued();

// Waits until the engine has read every file it was given (large textures
// and meshes arrive after the call that asked for them), then runs one
// preview step, which shows what came.
void SettleLoads();

// Lets the toolkit and the editor take what the window system sends (as
// ProcessPending and RunQueued) until condition holds or timeoutMs have
// passed; returns whether it holds. For what the X server does in its own
// time, such as resizing a shown window.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// A test of the shared editor: started, with no queued events and fresh
// scripted requesters before and after.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A test of the shared editor that starts with a new material and a
// temporary folder of its own; afterwards the folder is gone, the material
// new again and the current directory as it was.
class MaterialFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    nqtest::TempDir folder_{"nq-editor"};
    const std::filesystem::path dir = folder_.Path();
    std::string startDir;
};

} // namespace harness
