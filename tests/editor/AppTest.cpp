// The quit question: the answers that keep the editor running are checked in
// the shared editor; those that end it run in a fresh copy of this test
// program (gtest's "threadsafe" death tests), which ends with the status the
// editor asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorApp.h"
#include "EditorHarness.h"
#include "EditorSettings.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "MaterialView.h"
#include "Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuestion = "Save before exit?";
constexpr const char* kSaveFailed = "Material could not be saved";

// A folder for the files a case writes, in this run's copy of the bundle (a
// death test's child finds the same one), so it goes when the run ends.
fs::path ScratchFolder(const std::string& name) {
    return fs::path(harness::DistToolsDir()).parent_path() / "quit-scratch" / name;
}

class QuitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::EnsureEditorStarted();
        harness::Requesters().Clear();
        savedFile_ = MaterialView::currentFile;
        MaterialView::currentFile = "";
    }
    void TearDown() override {
        harness::Requesters().Clear();
        MaterialView::currentFile = savedFile_;
    }
    std::string savedFile_;
};

} // namespace

TEST_F(QuitTest, AnswersThatKeepTheEditorRunning) {
    fs::path folder = ScratchFolder("running");
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::deque<int> proceeds;
        std::deque<std::string> files;
        std::size_t questions, requesters;
    };
    const Case cases[] = {
        {"cancel at once", {-1}, {}, 1, 0},
        {"cancel the requester, then cancel", {1, -1}, {""}, 2, 1},
        {"a folder chosen", {1}, {folder.string()}, 1, 1},
        {"cancel the requester, then a folder", {1, 1}, {"", folder.string()}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& r = harness::Requesters();
        r.Clear();
        r.proceeds = c.proceeds;
        r.files = c.files;
        EXPECT_EQ(EditorApp::Quit(), 0);
        EXPECT_EQ(r.questions, std::vector<std::string>(c.questions, kQuestion));
        ASSERT_EQ(r.fileCalls.size(), c.requesters);
        for (const auto& call : r.fileCalls) {
            EXPECT_EQ(call.title, "Save material");
            EXPECT_EQ(call.filter, "Material Files:mat");
            EXPECT_TRUE(call.save);
            EXPECT_EQ(call.initialPath, EditorSettings::path + EditorSettings::materials_path);
        }
        EXPECT_TRUE(r.notices.empty());
        EXPECT_TRUE(gui::GadgetExists(MainWindow::mainWindow));
    }
    fs::remove_all(folder);
}

TEST_F(QuitTest, FailedSaveTellsTheUserAndKeepsTheEditorRunning) {
    const std::string nowhere = "/no/such/folder/";
    auto& r = harness::Requesters();

    r.proceeds = {1};
    r.files = {nowhere + "stone"};
    EXPECT_EQ(EditorApp::Quit(), 0);
    EXPECT_EQ(r.notices, std::vector<std::string>{kSaveFailed});

    r.Clear();
    MaterialView::currentFile = nowhere + "current.mat";
    r.proceeds = {1};
    EXPECT_EQ(EditorApp::Quit(), 0);
    EXPECT_EQ(r.notices, std::vector<std::string>{kSaveFailed});
    EXPECT_TRUE(gui::GadgetExists(MainWindow::mainWindow));
}

TEST_F(QuitTest, EachTerminateEventAsksThroughTheMainLoop) {
    auto& r = harness::Requesters();
    r.proceeds = {-1, -1};
    harness::RunQueued();
    gui::Event terminate;
    terminate.id = gui::AppTerminate;
    gui::PostEvent(terminate);
    gui::PostEvent(terminate);
    harness::RunQueued();
    EXPECT_EQ(r.questions.size(), 2u);
    EXPECT_TRUE(gui::GadgetExists(MainWindow::mainWindow));
}

namespace {

// One way through the quit question that ends the editor. Paths are relative
// to the case's scratch folder.
struct EndingCase {
    const char* name;
    std::deque<int> proceeds;
    std::vector<std::string> files; // requester answers; "" cancels
    std::string currentFile;        // "" for an untitled material
    std::size_t questions;
    std::string written; // the material file expected, "" for none
    std::vector<std::string> notWritten;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs in the child: a fresh editor whose settings file lives in the scratch
// folder, then the quit question. Reports how it ended on standard error.
[[noreturn]] void QuitInChild(const fs::path& folder, const EndingCase& c) {
    EditorSettings::SetSettingsFolder(folder.string());
    harness::EnsureEditorStarted();
    auto& r = harness::Requesters();
    r.Clear();
    r.proceeds = c.proceeds;
    for (const std::string& file : c.files) {
        r.files.push_back(file.empty() ? "" : (folder / file).string());
    }
    MaterialView::currentFile = c.currentFile.empty() ? "" : (folder / c.currentFile).string();
    try {
        EditorApp::Quit();
    } catch (const harness::ProcessExit& end) {
        std::fprintf(stderr, "ended after %zu questions, %zu notices\n", r.questions.size(),
                     r.notices.size());
        for (const std::string& notice : r.notices)
            std::fprintf(stderr, "notice: %s\n", notice.c_str());
        std::fflush(stderr);
        std::_Exit(end.status);
    }
    std::fprintf(stderr, "kept running\n");
    std::fflush(stderr);
    std::_Exit(3);
}

class QuitEndingTest : public ::testing::TestWithParam<EndingCase> {};

} // namespace

TEST_P(QuitEndingTest, EndsWithStatusZeroAfterShutdown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EndingCase& c = GetParam();
    fs::path folder = ScratchFolder(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder / "C:" / "work");

    EXPECT_EXIT(QuitInChild(folder, c), ::testing::ExitedWithCode(0),
                "ended after " + std::to_string(c.questions) + " questions, 0 notices");

    // Shutdown wrote the settings; the material went exactly where expected.
    EXPECT_TRUE(fs::is_regular_file(folder / "settings.xml"));
    if (!c.written.empty()) {
        EXPECT_TRUE(fs::is_regular_file(folder / c.written)) << c.written;
    }
    for (const std::string& file : c.notWritten)
        EXPECT_FALSE(fs::exists(folder / file)) << file;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QuitEndingTest,
    ::testing::Values(
        EndingCase{"no", {0}, {}, "current.mat", 1, "", {"current.mat"}},
        EndingCase{"yes_current_file_kept_as_is", {1}, {}, "plain", 1, "plain", {"plain.mat"}},
        EndingCase{"cancel_then_stone", {1, 1}, {"", "stone"}, "", 2, "stone.mat", {"stone"}},
        EndingCase{
            "upper_case_extension", {1}, {"stone.MAT"}, "", 1, "stone.MAT", {"stone.MAT.mat"}},
        EndingCase{"other_extension", {1}, {"stone.png"}, "", 1, "stone.png", {"stone.png.mat"}},
        EndingCase{"trailing_dot", {1}, {"stone."}, "", 1, "stone..mat", {"stone."}},
        EndingCase{"backslashes",
                   {1},
                   {"C:\\work\\stone"},
                   "",
                   1,
                   "C:/work/stone.mat",
                   {"C:\\work\\stone.mat", "C:\\work\\stone"}}),
    [](const ::testing::TestParamInfo<EndingCase>& instance) {
        return std::string(instance.param.name);
    });

// Settings that cannot be written at exit (a loop of links in the file's
// place) are told, though the window has already gone; the editor still ends
// normally.
TEST(QuitSettingsTest, SettingsThatCannotBeWrittenAreToldAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path folder = ScratchFolder("settings_loop");
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink("settings.xml", folder / "settings.xml");
    const EndingCase c{"settings_loop", {0}, {}, "", 1, "", {}};
    EXPECT_EXIT(QuitInChild(folder, c), ::testing::ExitedWithCode(0),
                "ended after 1 questions, 1 notices\nnotice: Settings could not be saved\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "settings.xml")));
    fs::remove_all(folder);
}
