// Undo and redo through the Edit menu's commands: every kind of change to the
// material, the file and title a change of document brings back, the menu
// items' greyed state, and the history's bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "GuiInspect.h"
#include "History.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "TestFiles.h"
#include "UserScript.h"

using namespace harness;

namespace {

class HistoryTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        MaterialView::NewMaterial();
        History::Clear();
        Dispatch(gui::MenuAction, gui::Gadget(),
                 MainWindow::CmdIndex); // the menu shows the empty history
    }
    void TearDown() override {
        History::Clear();
        MaterialView::NewMaterial();
        EditorTest::TearDown();
    }
    static std::string Status() { return gui::StatusText(MainWindow::mainWindow); }
    static std::string Title() { return gui::GadgetText(MainWindow::mainWindow); }
    static std::string Line(int index) {
        return gui::GadgetItemText(MainWindow::summaryList, index);
    }
    static void Command(int tag) { Dispatch(gui::MenuAction, gui::Gadget(), tag); }
    static std::pair<bool, bool> MenuState() {
        return {gui::MenuEnabled(MainWindow::undoItem), gui::MenuEnabled(MainWindow::redoItem)};
    }
    std::string Media(const std::string& name) const { return EditorSettings::path + name; }
    nqtest::TempDir folder_{"nq-history"};
};

// What one step left behind, as the summary and the title show it.
struct Seen {
    std::string status, diffuse, texture0, name, title;
};

TEST_F(HistoryTest, EveryKindOfChangeIsUndoneAndRedoneInTurn) {
    const std::string untitled = Title();
    EXPECT_EQ(MenuState(), std::make_pair(false, false));

    // A colour, a texture dropped and then removed by a cancelled requester,
    // and an Open.
    Requesters().colorChosen = {true};
    Requesters().colors = {200, 30, 30};
    Dispatch(gui::GadgetAction, MainWindow::summaryList, MainWindow::LineDiffuse);
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
    gui::Event drop{
        gui::AppOpenFile, MainWindow::previewPanel, -1, 0, 0, Media("textures/checker.png")};
    gui::PostEvent(drop);
    gui::PollEvent();
    MainWindow::HandleEvent();
    EXPECT_EQ(Status(), "Texture 0 set");
    Dispatch(gui::GadgetAction, MainWindow::summaryList, MainWindow::LineTexture0); // cancelled
    const std::string checker = Media("materials/checker.mat");
    Requesters().files = {checker};
    Command(MainWindow::CmdOpenMaterial);
    const std::string opened = "Nightquill Material Editor - " + checker;
    ASSERT_EQ(Title(), opened);

    const Seen red{"", "Diffuse (R G B): 200 30 30", "Texture 0: ", "Name: ", untitled};
    const std::vector<Seen> undone = {
        {"Undone: Open material", red.diffuse, red.texture0, red.name, untitled},
        {"Undone: Texture 0", red.diffuse, "Texture 0: textures/checker.png", red.name, untitled},
        {"Undone: Texture 0", red.diffuse, red.texture0, red.name, untitled},
        {"Undone: Diffuse colour", "Diffuse (R G B): 255 255 255", red.texture0, red.name,
         untitled},
    };
    for (const Seen& s : undone) {
        SCOPED_TRACE(s.status);
        Command(MainWindow::CmdUndo);
        EXPECT_EQ(Status(), s.status);
        EXPECT_EQ(Line(MainWindow::LineDiffuse), s.diffuse);
        EXPECT_EQ(Line(MainWindow::LineTexture0), s.texture0);
        EXPECT_EQ(Line(MainWindow::LineName), s.name);
        EXPECT_EQ(Title(), s.title);
        EXPECT_EQ(MaterialView::currentFile, "");
    }
    EXPECT_EQ(MenuState(), std::make_pair(false, true));
    // Nothing more to undo: nothing changes.
    Command(MainWindow::CmdUndo);
    EXPECT_EQ(Status(), "Undone: Diffuse colour");

    for (const char* label : {"Diffuse colour", "Texture 0", "Texture 0", "Open material"}) {
        Command(MainWindow::CmdRedo);
        EXPECT_EQ(Status(), std::string("Redone: ") + label);
    }
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
    EXPECT_EQ(Title(), opened);
    EXPECT_EQ(MaterialView::currentFile, checker);
    EXPECT_EQ(MaterialData::name, "Checker");
    // The engine holds the texture the restored record names.
    EXPECT_NE(MaterialData::textures[0], 0);
}

TEST_F(HistoryTest, UnchangedEditsRecordNothingAndANewEditDropsWhatWasUndone) {
    // A cancelled colour requester and a New of a new material change nothing.
    Dispatch(gui::GadgetAction, MainWindow::summaryList, MainWindow::LineAmbient);
    Command(MainWindow::CmdNewMaterial);
    EXPECT_EQ(MenuState(), std::make_pair(false, false));

    Requesters().colorChosen = {true, true};
    Requesters().colors = {1, 2, 3, 4, 5, 6};
    Dispatch(gui::GadgetAction, MainWindow::summaryList, MainWindow::LineEmissive);
    Command(MainWindow::CmdUndo);
    EXPECT_EQ(MenuState(), std::make_pair(false, true));
    Dispatch(gui::GadgetAction, MainWindow::summaryList, MainWindow::LineSpecular);
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
    Command(MainWindow::CmdRedo);
    EXPECT_EQ(Line(MainWindow::LineEmissive), "Emissive (R G B): 0 0 0");
    EXPECT_EQ(Line(MainWindow::LineSpecular), "Specular (R G B): 4 5 6");

    // New over an edited material is undone with its file and title.
    const std::string file = (folder_.Path() / "kept.mat").string();
    Requesters().files = {file};
    Command(MainWindow::CmdSaveMaterialAs);
    Command(MainWindow::CmdNewMaterial);
    EXPECT_EQ(MaterialView::currentFile, "");
    Command(MainWindow::CmdUndo);
    EXPECT_EQ(Status(), "Undone: New material");
    EXPECT_EQ(MaterialView::currentFile, file);
    EXPECT_EQ(Title(), "Nightquill Material Editor - " + file);
    EXPECT_EQ(Line(MainWindow::LineSpecular), "Specular (R G B): 4 5 6");
}

// A save is no step and takes no step away: undoing after it restores the
// material and leaves the file and title that the save gave.
TEST_F(HistoryTest, SavesKeepTheHistoryWhichHoldsTheLatestHundredSteps) {
    for (int i = 1; i <= 105; ++i) {
        const History::State before = History::Take();
        MaterialData::param = static_cast<float>(i);
        History::Record(before, "Param");
    }
    const std::string file = (folder_.Path() / "saved.mat").string();
    Requesters().files = {file};
    Command(MainWindow::CmdSaveMaterialAs);
    EXPECT_EQ(Status(), "Material saved");
    int undone = 0;
    while (gui::MenuEnabled(MainWindow::undoItem) && undone < 200) {
        Command(MainWindow::CmdUndo);
        ++undone;
    }
    EXPECT_EQ(undone, static_cast<int>(History::kMaxSteps));
    EXPECT_EQ(MaterialData::param, 5.0f);
    EXPECT_EQ(MaterialView::currentFile, file);
    EXPECT_TRUE(History::CanRedo());
}

} // namespace
