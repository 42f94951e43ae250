// The options dialog and its preview-mesh page, driven from inside the
// dialog's loop with scripted requesters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Dialogs.h"
#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "Platform.h"
#include "UserScript.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

// Every step finds the dialog by this title (OnOptions, CloseBox, PressOk), and the tests check
// with FindTopWindow that no window with it is left once the dialog ends.
constexpr const char* kTitle = "Options:";
// The exact text the notice requester must receive when Ok confirms a renderer different from the
// one the dialog started with.
constexpr const char* kNotice = "Render has changed. Restart the program to apply changes.";

// The dialog's gadgets, found the way a user sees them.
struct Options {
    gui::Gadget window, tabber, ok;
    // The tabber's child pages in tab order: page 0 holds the folder fields and toolbar box, page
    // 1 the renderer, colours and invert box, and page 2 the page hook's gadgets. All three exist
    // even when only two tabs show.
    std::vector<gui::Gadget> pages;
    gui::Gadget pathField, materialsField, particlesField;
    gui::Gadget pathButton, materialsButton, particlesButton, toolbarBox;
    gui::Gadget rendererCombo, backgroundSwatch, ambientSwatch;
    gui::Gadget backgroundButton, ambientButton, invertBox;
    // Left as default gadgets when page 2 has no text field or button.
    gui::Gadget meshField, meshButton;
};

// Gadgets are picked by their position among gadgets of the same kind on one page. A dialog that
// adds a field or button of that kind before one of these shifts every later assignment. Each
// .at() throws std::out_of_range if a page has fewer gadgets than expected.
Options Inspect(gui::Gadget window) {
    using gui::GadgetKind;
    Options o;
    o.window = window;
    o.tabber = FindAll(window, GadgetKind::Tabber).at(0);
    o.ok = gui::FindGadget(window, GadgetKind::Button, "Ok");
    o.pages = gui::GadgetChildren(o.tabber);
    auto fields = FindAll(o.pages.at(0), GadgetKind::TextField);
    auto buttons = FindAll(o.pages.at(0), GadgetKind::Button);
    o.pathField = fields.at(0), o.materialsField = fields.at(1), o.particlesField = fields.at(2);
    o.pathButton = buttons.at(0), o.materialsButton = buttons.at(1);
    // Check boxes are found as Buttons, so the toolbar box is the fourth button on page 0, after
    // the three folder buttons.
    o.particlesButton = buttons.at(2), o.toolbarBox = buttons.at(3);
    o.rendererCombo = FindAll(o.pages.at(1), GadgetKind::ComboBox).at(0);
    auto swatches = FindAll(o.pages.at(1), GadgetKind::Panel);
    o.backgroundSwatch = swatches.at(0), o.ambientSwatch = swatches.at(1);
    buttons = FindAll(o.pages.at(1), GadgetKind::Button);
    o.backgroundButton = buttons.at(0), o.ambientButton = buttons.at(1);
    // Likewise the invert box is the third button on page 1, after the background and ambient
    // colour buttons.
    o.invertBox = buttons.at(2);
    fields = FindAll(o.pages.at(2), GadgetKind::TextField);
    buttons = FindAll(o.pages.at(2), GadgetKind::Button);
    // Page 2 may hold nothing, as with no page function. These guards keep Inspect from throwing
    // there, so OnOptions works for both kinds of dialog.
    if (!fields.empty())
        o.meshField = fields.at(0);
    if (!buttons.empty())
        o.meshButton = buttons.at(0);
    return o;
}

// A step acting on the open dialog.
Step OnOptions(std::function<void(const Options&)> act) {
    // The window is inspected again each time a step runs, so every step sees the gadgets as they
    // are then.
    return WhenOpen(kTitle, [act](gui::Gadget window) { act(Inspect(window)); });
}
// A pointer to member is taken because the script is built before the dialog exists. The gadget is
// looked up only when the step runs, and a GadgetAction is posted for it as a click would.
Step Click(gui::Gadget Options::*gadget) {
    return OnOptions([gadget](const Options& o) { Post(gui::GadgetAction, o.*gadget); });
}

// Packs channels as 0xRRGGBB, the form PanelColor is compared in; e.g. Rgb(10, 20, 30) = 10*65536
// + 20*256 + 30 = 660510.
int Rgb(int r, int g, int b) {
    return (r << 16) | (g << 8) | b;
}
// Flips the box's state without posting any event. The tests then rely on Ok reading the box, so
// two toggles commit no change.
void Toggle(gui::Gadget box) {
    gui::SetButtonState(box, !gui::ButtonState(box));
}

// A page function that records its calls and what the settings were then.
struct PageLog {
    // Every code passed to the hook, in call order. The tests expect 0 first, then 1, any number
    // of 2s, and finally 3 on Ok or 4 on close.
    std::vector<int> codes;
    std::string pathAtCommit, dirAtCommit;
    std::vector<int> commandsAtCommit;
};
// A global, because the page hook is a plain function and cannot capture. SetUp resets it for each
// test.
PageLog pageLog;
std::string RecordingPage(int code, gui::Gadget page) {
    pageLog.codes.push_back(code);
    // Code 0 comes before any page exists, so it must arrive with no gadget. It is also the only
    // code answered with non-empty text.
    if (code == 0) {
        EXPECT_FALSE(page);
    }
    // At commit, the hook records the path, the current folder and the queued commands. This lets
    // a test tell which parts of the commit happened before the page's and which after.
    if (code == 3) {
        pageLog.pathAtCommit = EditorSettings::path;
        pageLog.dirAtCommit = platform::CurrentDir();
        pageLog.commandsAtCommit = QueuedCommands();
    }
    return code == 0 ? "Extra" : "";
}

class OptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureEditorStarted();
        Requesters().Clear();
        // Drops events left by earlier tests, so the first scripted step meets only the dialog's
        // own.
        gui::FlushEvents();
        // Keeps the settings as they were before the test, for the tests to compare against and
        // TearDown to act on.
        saved.emplace();
        pageLog = PageLog{};
        // The process id in the name keeps test processes that run at once from sharing a folder.
        temp = fs::temp_directory_path() / ("nq-options-" + std::to_string(getpid()));
        fs::create_directories(temp);
    }
    void TearDown() override {
        gui::FlushEvents();
        // Tags 301 and 202 are the Toolbar and Invert Mouse menu commands. Sending them, rather
        // than assigning the settings, puts the toolbar's visibility and the menu checks back as
        // well.
        if (EditorSettings::view_toolbar != saved->view_toolbar)
            Dispatch(gui::MenuAction, gui::Gadget(), 301);
        if (EditorSettings::invert_mouse != saved->invert_mouse)
            Dispatch(gui::MenuAction, gui::Gadget(), 202);
        saved.reset();
        // Ok enters the working folder, so each test ends back there whatever it did.
        platform::ChangeDir(EditorSettings::path);
        fs::remove_all(temp);
        Requesters().Clear();
    }
    // Runs the dialog (with the mesh page) under a script; expects it to end.
    static void Run(std::vector<Step> steps, OptionsPageHook page = &RavivadiZoPage) {
        UserScript user(std::move(steps));
        ShowOptions(page);
        EXPECT_TRUE(user.Finished());
        EXPECT_FALSE(user.Stuck());
    }
    std::string Temp(const std::string& name) const { return temp.string() + "/" + name; }

    std::optional<SettingsSnapshot> saved;
    fs::path temp;
};

TEST_F(OptionsTest, OpensFromTheMenuWithThePagesFilledFromTheSettings) {
    EditorSettings::renderer = "OpenGL";
    EditorSettings::background_color = nqGetColor(255, 10, 20, 30);
    // The name need not exist: the field only shows the setting's text.
    EditorSettings::mesh = "meshes/nq-none.x";
    Options seen;
    std::vector<std::string> tabs;
    std::vector<bool> hiddenAtStart, hiddenOnPage2;
    auto hidden = [](const Options& o) {
        std::vector<bool> h;
        for (gui::Gadget p : o.pages)
            h.push_back(gui::GadgetHidden(p));
        return h;
    };
    UserScript user({
        OnOptions([&](const Options& o) {
            seen = o;
            for (int i = 0; i < gui::CountGadgetItems(o.tabber); ++i)
                tabs.push_back(gui::GadgetItemText(o.tabber, i));
            hiddenAtStart = hidden(o);
            gui::Gadget main = MainWindow::mainWindow;
            // The dialog's client area is 400x150, so centring it on the main window offsets it by
            // 200 and 75.
            EXPECT_EQ(gui::GadgetX(o.window),
                      gui::GadgetX(main) + gui::GadgetWidth(main) / 2 - 200);
            EXPECT_EQ(gui::GadgetY(o.window),
                      gui::GadgetY(main) + gui::GadgetHeight(main) / 2 - 75);
            EXPECT_EQ(gui::ClientWidth(o.window), 400);
            EXPECT_EQ(gui::ClientHeight(o.window), 150);
            EXPECT_EQ(gui::GadgetHeight(o.tabber), 124);
            EXPECT_EQ(gui::GadgetX(o.ok), 322);
            EXPECT_EQ(gui::GadgetY(o.ok), 127);
            EXPECT_EQ(gui::GadgetText(o.pathField), EditorSettings::path);
            EXPECT_EQ(gui::GadgetText(o.materialsField), EditorSettings::materials_path);
            EXPECT_EQ(gui::GadgetText(o.particlesField), EditorSettings::particles_path);
            EXPECT_EQ(gui::ButtonState(o.toolbarBox), EditorSettings::view_toolbar != 0);
            EXPECT_EQ(gui::ButtonState(o.invertBox), EditorSettings::invert_mouse != 0);
            // Item 0 is Direct3D9 and item 1 is OpenGL, as the renderer cases below also show.
            EXPECT_EQ(gui::SelectedGadgetItem(o.rendererCombo), 1);
            EXPECT_EQ(gui::PanelColor(o.backgroundSwatch), Rgb(10, 20, 30));
            EXPECT_EQ(gui::GadgetText(o.meshField), "meshes/nq-none.x");
            // The tab is both selected and posted, as a user's click on it would do.
            gui::SelectGadgetItem(o.tabber, 2);
            Post(gui::GadgetAction, o.tabber, 2);
        }),
        OnOptions([&](const Options& o) {
            hiddenOnPage2 = hidden(o);
            Post(gui::WindowClose, o.window);
        }),
    });
    // The menu command runs the dialog's loop, and the script's steps run inside it until the
    // dialog closes.
    Dispatch(gui::MenuAction, gui::Gadget(), MainWindow::CmdOptions);
    EXPECT_FALSE(user.Stuck());
    EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Renderer", "RavivadiZo"}));
    EXPECT_EQ(seen.pages.size(), 3u);
    // Only the General page shows at start; choosing tab 2 hides it and shows the hook's page.
    EXPECT_EQ(hiddenAtStart, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(hiddenOnPage2, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(FindTopWindow(kTitle));
    EXPECT_TRUE(QueuedCommands().empty());
}

TEST_F(OptionsTest, WithoutAPageFunctionThereAreTwoTabsAndPageTwoStaysHidden) {
    int tabs = 0;
    std::vector<bool> hidden;
    Run(
        {
            OnOptions([&](const Options& o) {
                tabs = gui::CountGadgetItems(o.tabber);
                gui::SelectGadgetItem(o.tabber, 1);
                Post(gui::GadgetAction, o.tabber, 1);
            }),
            OnOptions([&](const Options& o) {
                for (gui::Gadget p : o.pages)
                    hidden.push_back(gui::GadgetHidden(p));
            }),
            CloseBox(kTitle),
        },
        nullptr);
    EXPECT_EQ(tabs, 2);
    // With no hook, choosing tab 1 shows page 1 while page 2 stays hidden, even though it exists.
    EXPECT_EQ(hidden, (std::vector<bool>{true, false, true}));
}

TEST_F(OptionsTest, OkWithoutChangesEmitsNothingAndReentersTheWorkingFolder) {
    // The test starts in "/" so it can see Ok enter the working folder even when nothing changed.
    platform::ChangeDir("/");
    Run({
        // Toggled twice is no change.
        OnOptions([](const Options& o) {
            Toggle(o.toolbarBox);
            Toggle(o.toolbarBox);
        }),
        PressOk(kTitle),
    });
    EXPECT_TRUE(QueuedCommands().empty());
    EXPECT_TRUE(Requesters().notices.empty());
    // The path ends in a slash, so the folder entered is its parent_path(); e.g.
    // fs::path("/media/").parent_path() is "/media".
    EXPECT_EQ(fs::path(platform::CurrentDir()), fs::path(EditorSettings::path).parent_path());
    EXPECT_EQ(EditorSettings::path, saved->path);
    EXPECT_EQ(EditorSettings::mesh, saved->mesh);
}

TEST_F(OptionsTest, OkCommitsInOrderAndTheMainWindowCarriesOutTheCommandsOnce) {
    // Temp("") is the temp folder plus "/", a path with the trailing slash the settings use.
    const std::string newPath = Temp(""); // typed text is committed as it stands
    Run(
        {
            OnOptions([&](const Options& o) {
                gui::SetGadgetText(o.pathField, newPath);
                gui::SetGadgetText(o.particlesField, "parts");
                Toggle(o.toolbarBox);
                Toggle(o.invertBox);
            }),
            PressOk(kTitle),
        },
        &RecordingPage);
    ASSERT_GE(pageLog.codes.size(), 3u);
    EXPECT_EQ(pageLog.codes.front(), 0);
    EXPECT_EQ(pageLog.codes[1], 1);
    EXPECT_EQ(pageLog.codes.back(), 3);
    for (std::size_t i = 2; i + 1 < pageLog.codes.size(); ++i)
        EXPECT_EQ(pageLog.codes[i], 2);
    // The page commits after the built-in settings and emitted commands, and
    // before the working folder is entered.
    EXPECT_EQ(pageLog.pathAtCommit, newPath);
    // The toolbar command is queued before the invert-mouse command.
    EXPECT_EQ(pageLog.commandsAtCommit, (std::vector<int>{301, 202}));
    // At commit the new folder has not been entered yet; it is entered only after the page
    // commits.
    EXPECT_NE(fs::path(pageLog.dirAtCommit), fs::path(newPath).parent_path());
    EXPECT_EQ(fs::path(platform::CurrentDir()), fs::path(newPath).parent_path());
    EXPECT_EQ(EditorSettings::particles_path, "parts");

    // Nothing has changed yet: the main window runs them in its next turns.
    EXPECT_EQ(EditorSettings::view_toolbar, saved->view_toolbar);
    RunQueued();
    // Each queued command runs once, so each setting flips exactly once from its saved value.
    EXPECT_EQ(EditorSettings::view_toolbar, saved->view_toolbar == 0 ? 1 : 0);
    EXPECT_EQ(gui::GadgetHidden(MainWindow::toolbar), saved->view_toolbar != 0);
    EXPECT_EQ(EditorSettings::invert_mouse, saved->invert_mouse == 0 ? 1 : 0);
    EXPECT_EQ(gui::StatusText(MainWindow::mainWindow),
              saved->invert_mouse == 0 ? "Mouse Y inverted" : "Mouse Y not inverted");
}

TEST_F(OptionsTest, ClosingDiscardsEveryChange) {
    // A real mesh file, so the mesh requester's answer would be accepted. Close must still drop
    // it.
    std::ofstream(Temp("box.x")) << "mesh";
    Requesters().colorChosen = {true};
    Requesters().colors = {1, 2, 3};
    Requesters().files = {Temp("box.x")};
    Requesters().folders = {"/somewhere"};
    Run(
        {
            OnOptions([](const Options& o) {
                gui::SetGadgetText(o.materialsField, "typed/");
                gui::SelectGadgetItem(o.rendererCombo, 2);
                Toggle(o.toolbarBox);
                Toggle(o.invertBox);
                Post(gui::GadgetAction, o.backgroundButton);
            }),
            Click(&Options::pathButton),
            Click(&Options::meshButton),
            CloseBox(kTitle),
        },
        &RavivadiZoPage);
    EXPECT_EQ(EditorSettings::path, saved->path);
    EXPECT_EQ(EditorSettings::materials_path, saved->materials_path);
    EXPECT_EQ(EditorSettings::renderer, saved->renderer);
    EXPECT_EQ(EditorSettings::background_color, saved->background_color);
    EXPECT_EQ(EditorSettings::mesh, saved->mesh);
    EXPECT_TRUE(QueuedCommands().empty());
    EXPECT_TRUE(Requesters().notices.empty());
    // Every scripted answer was taken, so each requester really ran before the close discarded its
    // result.
    EXPECT_EQ(Requesters().folders.size(), 0u) << "every requester was asked";
    EXPECT_EQ(Requesters().files.size(), 0u);

    Run({CloseBox(kTitle)}, &RecordingPage);
    // Closing without Ok ends the hook's calls with code 4.
    EXPECT_EQ(pageLog.codes.back(), 4);
}

TEST_F(OptionsTest, TheRestartNoticeFollowsARealChangeOfRenderer) {
    struct Case {
        std::string start;
        std::vector<int> choices; // items selected in turn
        bool close;
        int notices;
        std::string after;
    };
    // E.g. "Software" with item 0 chosen becomes "Direct3D9", which differs from the start, so one
    // notice shows. Direct3D9 changed to OpenGL and back shows none.
    const Case cases[] = {
        {"Direct3D9", {1}, false, 1, "OpenGL"},   {"Direct3D9", {1, 0}, false, 0, "Direct3D9"},
        {"Direct3D9", {1}, true, 0, "Direct3D9"}, {"Software", {0}, false, 1, "Direct3D9"},
        {"direct3d9", {}, false, 0, "direct3d9"}, // no item matches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EditorSettings::renderer = c.start;
        Requesters().notices.clear();
        // -2 is neither an item nor -1, so it shows whether the step ran.
        int shown = -2;
        Run({
            OnOptions([&](const Options& o) {
                shown = gui::SelectedGadgetItem(o.rendererCombo);
                for (int item : c.choices)
                    gui::SelectGadgetItem(o.rendererCombo, item);
            }),
            c.close ? CloseBox(kTitle) : PressOk(kTitle),
        });
        // The lowercase name matches no item, so the combo starts with no selection (-1). Ok then
        // keeps the setting as it was.
        if (c.start == "direct3d9") {
            EXPECT_EQ(shown, -1);
        }
        EXPECT_EQ(EditorSettings::renderer, c.after);
        ASSERT_EQ(static_cast<int>(Requesters().notices.size()), c.notices);
        if (c.notices) {
            EXPECT_EQ(Requesters().notices[0], kNotice);
        }
        EXPECT_FALSE(FindTopWindow(kTitle));
    }
}

TEST_F(OptionsTest, FolderRequestersFillTheFieldsRelativeToThePathField) {
    struct Case {
        gui::Gadget Options::*button;
        gui::Gadget Options::*field;
        std::string answer, expected;
    };
    // Answers become forward-slashed with a trailing slash and relative to the Path field when
    // inside it; e.g. "C:\Editor\media\materials2" under "C:/Editor/media/" gives "materials2/".
    // An empty answer keeps the field's text.
    const Case cases[] = {
        {&Options::materialsButton, &Options::materialsField, "C:\\Editor\\media\\materials2",
         "materials2/"},
        {&Options::materialsButton, &Options::materialsField, "D:\\Stuff", "D:/Stuff/"},
        {&Options::particlesButton, &Options::particlesField, "C:/Editor/media/fx/", "fx/"},
        {&Options::particlesButton, &Options::particlesField, "", "fx/"}, // cancelled
        {&Options::pathButton, &Options::pathField, "E:\\work", "E:/work/"},
        // The new Path field is what later answers are made relative to.
        {&Options::materialsButton, &Options::materialsField, "E:/work/mats", "mats/"},
    };
    std::vector<Step> steps = {OnOptions([](const Options& o) {
        gui::SetGadgetText(o.pathField, "C:/Editor/media/");
        gui::SetGadgetText(o.materialsField, "start/");
    })};
    std::vector<std::string> seen;
    for (const Case& c : cases) {
        // One answer per click, queued in case order.
        Requesters().folders.push_back(c.answer);
        steps.push_back(Click(c.button));
        steps.push_back(OnOptions(
            [&seen, &c](const Options& o) { seen.push_back(gui::GadgetText(o.*c.field)); }));
    }
    steps.push_back(PressOk(kTitle));
    Run(std::move(steps));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].expected) << i;
    EXPECT_EQ(
        Requesters().folderCalls,
        (std::vector<std::string>{"Materials folder:", "Materials folder:", "Particles folder:",
                                  "Particles folder:", "Working folder:", "Materials folder:"}));
    EXPECT_EQ(EditorSettings::path, "E:/work/");
    EXPECT_EQ(EditorSettings::materials_path, "mats/");
    EXPECT_EQ(EditorSettings::particles_path, "fx/");
}

TEST_F(OptionsTest, ColourButtonsChangeLocalCopiesCommittedOnOkOnly) {
    // The first run uses one answer (10 20 30). The second uses two: 40 50 60 for ambient, then a
    // cancel for background.
    Requesters().colorChosen = {true, true, false};
    Requesters().colors = {10, 20, 30, 40, 50, 60};
    int swatch = -1;
    Run({
        Click(&Options::backgroundButton),
        OnOptions([&](const Options& o) { swatch = gui::PanelColor(o.backgroundSwatch); }),
        CloseBox(kTitle),
    });
    EXPECT_EQ(swatch, Rgb(10, 20, 30));
    EXPECT_EQ(EditorSettings::background_color, saved->background_color);

    Run({
        Click(&Options::ambientButton),
        Click(&Options::backgroundButton), // cancelled
        PressOk(kTitle),
    });
    EXPECT_EQ(EditorSettings::ambient_light, nqGetColor(255, 40, 50, 60));
    EXPECT_EQ(EditorSettings::background_color, saved->background_color);
    // Three start values are recorded per requester call, so entries 3 to 5 belong to the second
    // run's ambient request. It starts from the committed ambient light.
    const std::vector<int> starts(Requesters().colorStarts.begin() + 3,
                                  Requesters().colorStarts.begin() + 6);
    const nq_color ambient = saved->ambient_light;
    EXPECT_EQ(starts,
              (std::vector<int>{nqGetRed(ambient), nqGetGreen(ambient), nqGetBlue(ambient)}));
}

TEST_F(OptionsTest, MeshPageStoresMeshesRelativeToTheCommittedWorkingFolder) {
    // A mesh inside the working folder, which the field stores relative to it.
    const std::string inside = EditorSettings::path + "nq-options-meshes/box.x";
    fs::create_directories(fs::path(inside).parent_path());
    std::ofstream(inside) << "mesh";
    std::ofstream(Temp("box.x")) << "mesh";
    const std::pair<std::string, std::string> cases[] = {
        {inside, "nq-options-meshes/box.x"},
        {Temp("box.x"), Temp("box.x")},
        {Temp(""), Temp("box.x")},          // a folder: ignored
        {Temp("missing.x"), Temp("box.x")}, // no such file: ignored
        {"", Temp("box.x")},                // cancelled
    };
    // The Path field is edited, but the file requester must still start at the saved path.
    std::vector<Step> steps = {OnOptions([](const Options& o) {
        // The requester starts at the committed folder, not the edited field.
        gui::SetGadgetText(o.pathField, "/elsewhere/");
    })};
    std::vector<std::string> seen;
    for (const auto& [answer, expected] : cases) {
        Requesters().files.push_back(answer);
        steps.push_back(Click(&Options::meshButton));
        steps.push_back(
            OnOptions([&seen](const Options& o) { seen.push_back(gui::GadgetText(o.meshField)); }));
    }
    // The Path field is restored before Ok, so the working folder stays the same and the last
    // accepted mesh, Temp("box.x"), is committed.
    steps.push_back(
        OnOptions([](const Options& o) { gui::SetGadgetText(o.pathField, EditorSettings::path); }));
    steps.push_back(PressOk(kTitle));
    Run(std::move(steps));
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].second) << i;
    for (const auto& call : Requesters().fileCalls) {
        EXPECT_EQ(call.title, "Mesh file");
        EXPECT_EQ(call.filter, "Mesh Files:md2,x,ms3d,my3d");
        EXPECT_FALSE(call.save);
        EXPECT_EQ(call.initialPath, saved->path);
    }
    EXPECT_EQ(EditorSettings::mesh, Temp("box.x"));
    // Removes the folder made inside the working folder; TearDown removes only the temp folder.
    fs::remove_all(fs::path(inside).parent_path());
}

} // namespace
