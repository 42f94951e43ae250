/*
 * Scripted requesters answer the toolkit's file, folder, colour and question dialogs from queues
 * that tests fill, and they log every call. EnsureEditorStarted installs those requesters and an
 * exit function that throws, then runs the editor's one Init; because the requesters and the
 * started flag are static, every test in the process shares that single editor. The other helpers
 * snapshot and restore settings, run the event queue until it is empty, or wait for engine loads.
 * The fixtures clear the requesters and flush events around each test, so queued answers and
 * posted events do not carry into the next test.
 */
#include "EditorHarness.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "EditorApp.h"
#include "EngineBinding.h"
#include "MaterialView.h"
#include "Platform.h"
#include "Resources.h"

namespace harness {

// The call is logged before any answer is taken, so a cancelled request is still visible to the
// test; an empty queue gives "", read as a cancel.
std::string ScriptedRequesters::File(const std::string& title, const std::string& filter, bool save,
                                     const std::string& initialPath) {
    fileCalls.push_back({title, filter, initialPath, save});
    if (files.empty())
        return "";
    std::string answer = files.front();
    files.pop_front();
    return answer;
}

std::string ScriptedRequesters::Folder(const std::string& title, const std::string&) {
    folderCalls.push_back(title);
    if (folders.empty())
        return "";
    std::string answer = folders.front();
    folders.pop_front();
    return answer;
}

// The starting colour is logged first. When the answer is "chosen", colours are taken three at a
// time; with fewer than three left, the start colour stays. For example, colorChosen {true, false}
// and colors {10, 20, 30} give 10, 20, 30 and true on the first call, then false with the values
// left alone.
bool ScriptedRequesters::Color(int& red, int& green, int& blue) {
    colorStarts.insert(colorStarts.end(), {red, green, blue});
    if (colorChosen.empty())
        return false;
    bool chosen = colorChosen.front();
    colorChosen.pop_front();
    if (chosen && colors.size() >= 3) {
        red = colors[0];
        green = colors[1];
        blue = colors[2];
        colors.erase(colors.begin(), colors.begin() + 3);
    }
    return chosen;
}

void ScriptedRequesters::Notify(const std::string& text, bool) {
    notices.push_back(text);
}

// An empty queue answers -1, the cancel value.
int ScriptedRequesters::Proceed(const std::string& text, bool) {
    questions.push_back(text);
    if (proceeds.empty())
        return -1;
    int answer = proceeds.front();
    proceeds.pop_front();
    return answer;
}

// Assigning a default object empties every queue and log in one step.
void ScriptedRequesters::Clear() {
    *this = ScriptedRequesters();
}

ScriptedRequesters& Requesters() {
    static ScriptedRequesters requesters;
    return requesters;
}

namespace {
// Names the copy for programs this run starts again (gtest's death tests),
// so that they work in it too rather than make copies nobody removes.
constexpr const char* kSharedBundle = "NQ_TEST_BUNDLE_TOOLS";
} // namespace

// Runs once per process. A death-test child inherits the variable set here and reuses the parent's
// copy; the static TempBundle keeps the copy until the process ends.
std::string DistToolsDir() {
    static const std::string tools = [] {
        if (const char* shared = std::getenv(kSharedBundle))
            return std::string(shared);
        static const nqtest::TempBundle bundle(NQ_DIST_DIR);
        setenv(kSharedBundle, bundle.Tools().c_str(), 1);
        return bundle.Tools().string();
    }();
    return tools;
}

namespace {
// Turning exit into a ProcessExit exception lets a test catch the status the editor asked to end
// with.
[[noreturn]] void ThrowExit(int status) {
    throw ProcessExit(status);
}
} // namespace

void EnsureEditorStarted() {
    static bool started = false;
    if (started)
        return;
    started = true;
    // Both are installed before Init, so start-up can neither open a real dialog nor end the test
    // process.
    gui::SetRequesters(&Requesters());
    EditorApp::SetExitFunction(&ThrowExit);
    // As at the program's start, its own folder is the current directory, so
    // the default working folder is the bundle's media folder beside it.
    platform::ChangeDir(DistToolsDir());
    // The toolbar's icon strip, registered as the program entry does.
    gui::RegisterIncbin("toolbar.png", kToolbarPng, kToolbarPngSize);
    EditorApp::Init();
}

SettingsValues CurrentSettings() {
    namespace S = EditorSettings;
    return {S::path,         S::materials_path, S::particles_path,
            S::renderer,     S::mesh,           S::view_toolbar,
            S::invert_mouse, S::zoom,           S::background_color,
            S::ambient_light};
}

void ApplySettings(const SettingsValues& v) {
    namespace S = EditorSettings;
    S::path = v.path;
    S::materials_path = v.materials_path;
    S::particles_path = v.particles_path;
    S::renderer = v.renderer;
    S::mesh = v.mesh;
    S::view_toolbar = v.view_toolbar;
    S::invert_mouse = v.invert_mouse;
    S::zoom = v.zoom;
    S::background_color = v.background_color;
    S::ambient_light = v.ambient_light;
}

void SettleLoads() {
    // Waits for the engine's pending loads; the Update after it lets the preview show them.
    nqLoadWait(-1);
    MaterialView::Update();
}

int RunQueued() {
    int passes = 0;
    // Queued events are handled until none remain, so events posted by a handler also run in this
    // call.
    while (gui::QueuedEvents() > 0) {
        EditorApp::Update();
        ++passes;
    }
    return passes;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    return nqtest::PollUntil(
        [&] {
            // Each poll first takes pending window-system work and runs the editor's queue, then
            // tests the condition.
            gui::ProcessPending();
            RunQueued();
            return condition();
        },
        std::chrono::milliseconds(timeoutMs));
}

void EditorTest::SetUp() {
    EnsureEditorStarted();
    Requesters().Clear();
    gui::FlushEvents();
}

void EditorTest::TearDown() {
    gui::FlushEvents();
    Requesters().Clear();
}

void MaterialFolderTest::SetUp() {
    EnsureEditorStarted();
    RunQueued();
    MaterialView::NewMaterial();
    // Recorded after start-up, so TearDown returns to the directory the started editor had.
    startDir = platform::CurrentDir();
}

void MaterialFolderTest::TearDown() {
    platform::ChangeDir(startDir);
    MaterialView::NewMaterial();
}

} // namespace harness
