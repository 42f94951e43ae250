// The main window's event handling: each event goes through the real queue
// into MainWindow::HandleEvent; requesters and dialogs are answered by script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "CommaLocale.h"
#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "TextConversions.h"
#include "UserScript.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

// Title of the dialog that the name and number lines of the summary list open.
constexpr const char* kTextTitle = "Nightquill Material Editor";

class EventTest : public EditorTest {
  protected:
    // Each test starts with a new material and the status "before", so a test can tell whether a
    // command set any status.
    void SetUp() override {
        EditorTest::SetUp();
        MaterialView::NewMaterial();
        gui::SetStatusText(MainWindow::mainWindow, "before");
    }
    void TearDown() override {
        gui::FlushEvents();
        MaterialView::NewMaterial();
        EditorTest::TearDown();
    }
    static std::string Status() { return gui::StatusText(MainWindow::mainWindow); }
    // Joined as text, so Temp("") is the folder with a trailing slash, which some tests use as a
    // folder answer.
    std::string Temp(const std::string& name) const { return temp.string() + "/" + name; }
    static std::string Line(int index) {
        return gui::GadgetItemText(MainWindow::summaryList, index);
    }
    nqtest::TempDir folder_{"nq-events"};
    const fs::path temp = folder_.Path();
};

using nqtest::ReadFile;
using nqtest::WriteFile;

// Chooses a summary-list line with the text dialog answered: typed replaces
// the field (nullopt leaves it), close uses the close box.
std::string ChooseTextLine(int index, std::optional<std::string> typed, bool close = false) {
    // Holds the field's text as the dialog opened, before any typing.
    std::string shown;
    // The action on the list line opens the dialog; the script fills it while it is open, then
    // presses OK or closes the window. Finished and not Stuck mean every step ran.
    UserScript user({
        WhenOpen(kTextTitle,
                 [&](gui::Gadget window) {
                     gui::Gadget field = FindAll(window, gui::GadgetKind::TextField).at(0);
                     shown = gui::GadgetText(field);
                     if (typed)
                         gui::SetGadgetText(field, *typed);
                 }),
        close ? CloseBox(kTextTitle) : PressOk(kTextTitle),
    });
    Dispatch(gui::GadgetAction, MainWindow::summaryList, index);
    EXPECT_TRUE(user.Finished());
    EXPECT_FALSE(user.Stuck());
    return shown;
}

// Button 2 flips orbit mode from 0 to 1 and back. Buttons 1 and 3 leave the mode as it is, yet
// each click sets the pointer to the value that goes with the current mode (4 while orbiting, 0
// otherwise).
TEST_F(EventTest, RightClickTogglesOrbitModeAndEveryClickSetsThePointer) {
    struct Step {
        int button, orbit, pointer;
    };
    const Step steps[] = {{2, 1, 4}, {1, 1, 4}, {3, 1, 4}, {2, 0, 0}, {1, 0, 0}};
    MainWindow::orbitMode = 0;
    for (const Step& s : steps) {
        Dispatch(gui::MouseDown, MainWindow::previewPanel, s.button);
        EXPECT_EQ(MainWindow::orbitMode, s.orbit) << "button " << s.button;
        EXPECT_EQ(gui::Pointer(), s.pointer) << "button " << s.button;
    }
}

// Each wheel step lowers zoom by the notches and stops at zero: 2 goes to 1, then 0, then stays 0;
// -1 gives 1, -5 gives 6 and 3 gives 3.
TEST_F(EventTest, WheelZoomsAndStopsAtZero) {
    const SettingsSnapshot saved;
    EditorSettings::zoom = 2;
    const std::pair<int, int> steps[] = {{1, 1}, {1, 0}, {1, 0}, {-1, 1}, {-5, 6}, {3, 3}};
    for (auto [notches, zoom] : steps) {
        Dispatch(gui::MouseWheel, MainWindow::previewPanel, notches);
        EXPECT_EQ(EditorSettings::zoom, zoom) << "notches " << notches;
    }
}

TEST_F(EventTest, CloseBoxAndExitPostAppTerminateAndNothingElse) {
    // Counts only AppTerminate events that have no source gadget.
    auto terminations = [] {
        int count = 0;
        for (const gui::Event& e : gui::PeekQueue())
            if (e.id == gui::AppTerminate && e.source == gui::Gadget())
                ++count;
        return count;
    };
    Dispatch(gui::WindowClose, MainWindow::mainWindow);
    // While one termination is queued, Exit adds none, so the count stays 1; a close on a gadget
    // that is not the main window posts nothing and the window remains.
    EXPECT_EQ(terminations(), 1);
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdExit);
    EXPECT_EQ(terminations(), 1);
    Dispatch(gui::WindowClose, MainWindow::previewPanel);
    EXPECT_EQ(gui::QueuedEvents(), 0u);
    EXPECT_TRUE(gui::GadgetExists(MainWindow::mainWindow));
    // Flushed so the queued termination does not reach later tests.
    gui::FlushEvents();
}

// Toolbar items 0 to 7 post their command tags (items 3 and 5 post none) instead of running them;
// the unchanged status and the empty notice log show that nothing ran in this turn.
TEST_F(EventTest, ToolbarItemsPostTheirCommandsForTheNextTurn) {
    const std::vector<int> tags[] = {{101}, {102}, {103}, {}, {201}, {}, {401}, {402}};
    for (int item = 0; item < 8; ++item) {
        Dispatch(gui::GadgetAction, MainWindow::toolbar, item);
        EXPECT_EQ(QueuedCommands(), tags[item]) << "item " << item;
    }
    EXPECT_EQ(Status(), "before");
    EXPECT_TRUE(Requesters().notices.empty());
    gui::FlushEvents();
}

TEST_F(EventTest, InvertMouseFlipsTheSettingCheckAndStatus) {
    const SettingsSnapshot saved;
    // 7 therefore toggles to 0, and the next toggle stores 1 rather than 7.
    EditorSettings::invert_mouse = 7; // any non-zero value counts as set
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdInvertMouse);
    EXPECT_EQ(EditorSettings::invert_mouse, 0);
    EXPECT_FALSE(gui::MenuChecked(MainWindow::invertMouseItem));
    EXPECT_EQ(Status(), "Mouse Y not inverted");
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdInvertMouse);
    EXPECT_EQ(EditorSettings::invert_mouse, 1);
    EXPECT_TRUE(gui::MenuChecked(MainWindow::invertMouseItem));
    EXPECT_EQ(Status(), "Mouse Y inverted");
    // The snapshot restores the setting but not the menu check, so the check is cleared here if
    // the setting started off.
    if (saved.invert_mouse == 0)
        gui::UncheckMenu(MainWindow::invertMouseItem);
}

// Two rounds toggle the toolbar away and back, so the test ends as it began. In either state the
// preview and list start at the toolbar's bottom (0 when hidden) and fill the rest of the height;
// the label sits 4 below that and is 20 tall, and the list starts 24 below it. X positions and
// widths never change.
TEST_F(EventTest, ToolbarCommandHidesAndShowsItAndMovesTheGadgets) {
    using namespace MainWindow;
    const int height = gui::ClientHeight(mainWindow);
    const int panelX = gui::GadgetX(previewPanel), panelW = gui::GadgetWidth(previewPanel);
    const int listX = gui::GadgetX(summaryList), listW = gui::GadgetWidth(summaryList);
    for (int round = 0; round < 2; ++round) {
        Dispatch(gui::MenuAction, gui::Gadget(), CmdToolbar);
        const bool shown = EditorSettings::view_toolbar == 1;
        SCOPED_TRACE(shown ? "shown" : "hidden");
        EXPECT_EQ(Status(), shown ? "Toolbar visible" : "Toolbar hidden");
        EXPECT_EQ(gui::MenuChecked(toolbarItem), shown);
        EXPECT_EQ(gui::GadgetHidden(toolbar), !shown);
        const int top = toolbarHeight;
        if (shown) {
            EXPECT_EQ(top, gui::GadgetY(toolbar) + gui::GadgetHeight(toolbar));
            EXPECT_GT(top, 0);
        } else {
            EXPECT_EQ(top, 0);
        }
        EXPECT_EQ(gui::GadgetY(previewPanel), top);
        EXPECT_EQ(gui::GadgetHeight(previewPanel), height - top);
        EXPECT_EQ(gui::GadgetY(settingsLabel), top + 4);
        EXPECT_EQ(gui::GadgetHeight(settingsLabel), 20);
        EXPECT_EQ(gui::GadgetY(summaryList), top + 24);
        EXPECT_EQ(gui::GadgetHeight(summaryList), height - top - 24);
        EXPECT_EQ(gui::GadgetX(previewPanel), panelX);
        EXPECT_EQ(gui::GadgetWidth(previewPanel), panelW);
        EXPECT_EQ(gui::GadgetX(summaryList), listX);
        EXPECT_EQ(gui::GadgetWidth(summaryList), listW);
    }
}

TEST_F(EventTest, NewIndexAndAbout) {
    MaterialData::name = "Old";
    // Index leaves both the status and the material untouched, About adds exactly one notice that
    // starts with the title line, and New clears the material.
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdIndex);
    EXPECT_EQ(Status(), "before");
    EXPECT_EQ(MaterialData::name, "Old");

    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdAbout);
    ASSERT_EQ(Requesters().notices.size(), 1u);
    EXPECT_EQ(Requesters().notices[0].rfind("Nightquill Material Editor\n", 0), 0u);
    EXPECT_EQ(Status(), "before");

    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdNewMaterial);
    EXPECT_EQ(MaterialData::name, "");
    EXPECT_EQ(Status(), "Material created");
}

TEST_F(EventTest, SaveWithoutAFileRunsSaveAsOneTurnLater) {
    // With no current file, Save runs no requester itself; it queues Save As for the next turn.
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdSaveMaterial);
    EXPECT_EQ(QueuedCommands(), std::vector<int>{MainWindow::CmdSaveMaterialAs});
    EXPECT_TRUE(Requesters().fileCalls.empty());

    // Running the queue performs Save As; the empty files queue cancels its requester, so nothing
    // is saved and the status stays.
    RunQueued(); // the requester is cancelled
    ASSERT_EQ(Requesters().fileCalls.size(), 1u);
    const auto& call = Requesters().fileCalls[0];
    EXPECT_EQ(call.title, "Save material");
    EXPECT_EQ(call.filter, "Material Files:mat");
    EXPECT_TRUE(call.save);
    // The requester starts in the materials folder under the working folder.
    EXPECT_EQ(call.initialPath, EditorSettings::path + EditorSettings::materials_path);
    EXPECT_EQ(Status(), "before");
    EXPECT_EQ(MaterialView::currentFile, "");
}

TEST_F(EventTest, SaveAsCompletesAMissingExtensionOnly) {
    fs::create_directories(Temp("a.b"));
    // ".mat" is added only when the name has no extension: "stone.MAT" and "rock.txt" stay as
    // typed, and the dot in the folder "a.b" does not count. A backslash is stored as a slash.
    const std::pair<std::string, std::string> cases[] = {
        {"stone", "stone.mat"},         {"stone.MAT", "stone.MAT"},        {"rock.txt", "rock.txt"},
        {"a.b/stone", "a.b/stone.mat"}, {"a.b\\pebble", "a.b/pebble.mat"},
    };
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed);
        Requesters().files.push_back(Temp(typed));
        Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdSaveMaterialAs);
        EXPECT_EQ(MaterialView::currentFile, Temp(saved));
        EXPECT_TRUE(fs::is_regular_file(Temp(saved)));
        EXPECT_EQ(Status(), "Material saved");
        gui::SetStatusText(MainWindow::mainWindow, "before");
    }
    // With a current file, Save writes there without asking, and Save As
    // starts at that file.
    fs::remove(Temp("a.b/pebble.mat"));
    const std::size_t asked = Requesters().fileCalls.size();
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdSaveMaterial);
    EXPECT_EQ(Requesters().fileCalls.size(), asked);
    EXPECT_TRUE(fs::is_regular_file(Temp("a.b/pebble.mat")));
    EXPECT_EQ(Status(), "Material saved");
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdSaveMaterialAs);
    EXPECT_EQ(Requesters().fileCalls.back().initialPath, Temp("a.b/pebble.mat"));
}

TEST_F(EventTest, AFailedSaveIsReportedNotCalledSaved) {
    Requesters().files.push_back(Temp("no-such-folder/stone.mat"));
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdSaveMaterialAs);
    EXPECT_EQ(Status(), "Material could not be saved");

    gui::SetStatusText(MainWindow::mainWindow, "before");
    Dispatch(gui::MenuAction, gui::Gadget(),
             MainWindow::CmdSaveMaterial); // to the same current file
    EXPECT_EQ(Status(), "Material could not be saved");

    // A read-only material file is not replaced, also for root.
    WriteFile(Temp("read-only.mat"), "kept");
    // Only the owner may read; the content is checked to be unchanged afterwards.
    fs::permissions(Temp("read-only.mat"), fs::perms::owner_read);
    Requesters().files.push_back(Temp("read-only.mat"));
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdSaveMaterialAs);
    EXPECT_EQ(Status(), "Material could not be saved");
    EXPECT_EQ(ReadFile(Temp("read-only.mat")), "kept");
}

TEST_F(EventTest, OpenLoadsExistingFilesAndReportsFailures) {
    MaterialData::name = "Granite";
    MaterialData::type = 5;
    // Saved with type 5, so after loading it the type line must read "Add".
    ASSERT_NE(MaterialView::SaveMaterial(Temp("granite.mat")), 0);
    MaterialView::NewMaterial();
    WriteFile(Temp("broken.mat"), "this is not a material\n");
    struct Case {
        std::string answer, status, name, currentFile;
    };
    // A cancel, a folder or a missing file leaves the status "before"; only a file that exists but
    // cannot be parsed reports a failure.
    const Case cases[] = {
        {"", "before", "", ""},                  // cancelled
        {Temp(""), "before", "", ""},            // a folder
        {Temp("missing.mat"), "before", "", ""}, // nothing there
        {Temp("broken.mat"), "Material could not be loaded", "", ""},
        {Temp("granite.mat"), "Material loaded", "Granite", Temp("granite.mat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        gui::SetStatusText(MainWindow::mainWindow, "before");
        Requesters().files.push_back(c.answer);
        Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdOpenMaterial);
        EXPECT_EQ(Requesters().fileCalls.back().title, "Open material");
        EXPECT_FALSE(Requesters().fileCalls.back().save);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(MaterialData::name, c.name);
        EXPECT_EQ(MaterialView::currentFile, c.currentFile);
    }
    EXPECT_EQ(MaterialData::type, 5);
    EXPECT_EQ(Line(1), "Type: Add");
}

TEST_F(EventTest, NameLineKeepsTheNameOnAnEmptyAnswerOrClose) {
    MaterialData::name = "Old";
    // The dialog shows the old name; an empty answer, or a close with text typed, keeps Granite,
    // and the list selection is cleared afterwards.
    EXPECT_EQ(ChooseTextLine(0, "Granite"), "Old");
    EXPECT_EQ(MaterialData::name, "Granite");
    ChooseTextLine(0, "");
    ChooseTextLine(0, "Typed", true);
    EXPECT_EQ(MaterialData::name, "Granite");
    EXPECT_EQ(Line(0), "Name: Granite");
    EXPECT_EQ(gui::SelectedGadgetItem(MainWindow::summaryList), -1);
}

TEST_F(EventTest, NumberLinesReadCFloats) {
    struct Case {
        int line;
        float start;
        std::optional<std::string> typed;
        float expected;
    };
    const Case cases[] = {
        {9, 50.0f, "0.1", 0.1f},         {9, 50.0f, "abc", 0.0f},          {9, 50.0f, "", 50.0f},
        {9, 50.0f, "  -2.5e1x", -25.0f}, {10, 12.5f, std::nullopt, 12.5f}, {10, 12.5f, "3", 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(untouched)"));
        // A reference, so that setting the start and checking the result act on the same field.
        float& field = c.line == 9 ? MaterialData::shininess : MaterialData::param;
        field = c.start;
        EXPECT_EQ(ChooseTextLine(c.line, c.typed), FloatText(c.start));
        EXPECT_EQ(field, c.expected);
        EXPECT_EQ(Line(c.line), (c.line == 9 ? "Shininess: " : "Param: ") + FloatText(c.expected));
    }
}

// Under a comma locale (de_DE.UTF-8) numbers are still written and read in
// the C locale: the summary shows "12.5000000" and the dialog stores 12.5.
// Run twice: in the suite's own locale, with the comma locale set for numbers
// here, and in a run of the editor started under that locale, where the
// toolkit must have put numbers back to C.
TEST_F(EventTest, NumberTextsStayInTheCLocale) {
    // Set only when the suite is run again under the comma locale.
    if (const char* expected = std::getenv("NQ_EXPECT_LOCALE")) {
        // Started under the comma locale: the rest of it is in force...
        EXPECT_EQ(std::string(std::setlocale(LC_MONETARY, nullptr)), expected);
        // ...but not for numbers.
        EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
    }
    // Puts the comma locale in force for numbers for the rest of this test; the assertion stops
    // the test if the locale is not installed.
    const nqtest::CommaNumbers comma(NQ_TEST_LOCALE_DIR);
    ASSERT_TRUE(comma.InForce()) << "no de_DE.UTF-8 locale with a decimal comma";

    MaterialData::shininess = 3.0f;
    // The dialog shows nine significant digits, as in "3.00000000" and "12.5000000", with a point
    // even under the comma locale.
    EXPECT_EQ(ChooseTextLine(9, "12.5"), "3.00000000");
    EXPECT_EQ(MaterialData::shininess, 12.5f);
    EXPECT_EQ(Line(9), "Shininess: 12.5000000");
    EXPECT_EQ(ChooseTextLine(9, std::nullopt), "12.5000000");
    EXPECT_EQ(MaterialData::shininess, 12.5f);
}

TEST_F(EventTest, TypeAndFlagsLinesStoreTheDialogsResult) {
    MaterialData::type = 4;
    UserScript user({
        WhenOpen("Material Type:",
                 [](gui::Gadget window) {
                     // Combo entry 4 must be stored as type 5, which the type line shows as "Add".
                     gui::SelectGadgetItem(FindAll(window, gui::GadgetKind::ComboBox).at(0), 4);
                 }),
        PressOk("Material Type:"),
        WhenOpen("Material Flags:",
                 [](gui::Gadget window) {
                     // Ticking Wireframe alone must store flags 16.
                     gui::SetButtonState(
                         gui::FindGadget(window, gui::GadgetKind::Button, "Wireframe"), true);
                 }),
        PressOk("Material Flags:"),
    });
    Dispatch(gui::GadgetAction, MainWindow::summaryList, 1);
    EXPECT_EQ(MaterialData::type, 5);
    EXPECT_EQ(Line(1), "Type: Add");
    Dispatch(gui::GadgetAction, MainWindow::summaryList, 2);
    EXPECT_EQ(MaterialData::flags, 16);
    EXPECT_EQ(Line(2), "Flags: Wireframe");
    EXPECT_TRUE(user.Finished());
}

TEST_F(EventTest, TextureLinesStoreNamesRelativeToTheWorkingFolderAndCancelRemoves) {
    const std::string inside = EditorSettings::path + "nq-event-textures/sub/tex.png";
    WriteFile(inside, "not really an image");
    WriteFile(Temp("tex.png"), "not really an image");
    // Outside the working folder, yet its path holds the folder's text.
    const std::string nested = Temp(EditorSettings::path.substr(1) + "tex.png");
    WriteFile(nested, "not really an image");
    struct Case {
        int layer;
        std::string answer, expected;
    };
    // Texture lines are 3 plus the layer. A file inside the working folder is stored relative to
    // it, and one outside is kept whole; a missing file or a folder changes nothing, and a cancel
    // clears the layer.
    const Case cases[] = {
        {0, inside, "nq-event-textures/sub/tex.png"},
        {1, Temp("tex.png"), Temp("tex.png")},
        {1, nested, nested},
        {0, Temp("missing.png"), "old.png"}, // no such file: no change
        {1, Temp(""), "old.png"},            // a folder: no change
        {0, "", ""},                         // cancelled: the texture is removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts from "old.png", so the cases that change nothing can be seen.
        MaterialData::textureFiles[c.layer] = "old.png";
        Requesters().files.push_back(c.answer);
        Dispatch(gui::GadgetAction, MainWindow::summaryList, 3 + c.layer);
        const auto& call = Requesters().fileCalls.back();
        EXPECT_EQ(call.title, "Texture file");
        EXPECT_EQ(call.filter, "Texture Files:bmp,png,jpg,tga,pcx,psd");
        EXPECT_EQ(call.initialPath, EditorSettings::path);
        EXPECT_EQ(MaterialData::textureFiles[c.layer], c.expected);
        EXPECT_EQ(Line(3 + c.layer), "Texture " + std::to_string(c.layer) + ": " + c.expected);
    }
    // Removes what was written inside the shared working folder.
    fs::remove_all(EditorSettings::path + "nq-event-textures");
}

TEST_F(EventTest, ColourLinesTakeTheChosenColourWithFullAlphaAndCancelKeepsIt) {
    nq_color* colours[] = {&MaterialData::ambient, &MaterialData::diffuse, &MaterialData::emissive,
                           &MaterialData::specular};
    // Colour lines are 5 to 8. The requester starts from the colour's red, green and blue (1, 2,
    // 3), and the choice is stored with alpha 255.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        nq_color& colour = *colours[i];
        colour = nqGetColor(0, 1, 2, 3);
        Requesters().colorStarts.clear();
        Requesters().colorChosen = {true, false};
        Requesters().colors = {10, 20, 30};
        Dispatch(gui::GadgetAction, MainWindow::summaryList, 5 + i);
        EXPECT_EQ(Requesters().colorStarts, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(colour, nqGetColor(255, 10, 20, 30));
        EXPECT_TRUE(Line(5 + i).ends_with(": 10 20 30")) << Line(5 + i);

        // Cancel: the colour stays, yet the material is applied again.
        gui::ClearGadgetItems(MainWindow::summaryList);
        Dispatch(gui::GadgetAction, MainWindow::summaryList, 5 + i);
        EXPECT_EQ(colour, nqGetColor(255, 10, 20, 30));
        EXPECT_EQ(gui::CountGadgetItems(MainWindow::summaryList), 11);
    }
    // A line index beyond the list opens nothing but applies all the same.
    gui::ClearGadgetItems(MainWindow::summaryList);
    Dispatch(gui::GadgetAction, MainWindow::summaryList, 11);
    EXPECT_EQ(gui::CountGadgetItems(MainWindow::summaryList), 11);
}

} // namespace
