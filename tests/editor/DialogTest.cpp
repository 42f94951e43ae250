// The type, flags and text dialogs, run for real and answered from inside
// their modal loops.
#include <gtest/gtest.h>

#include <functional>

#include "Dialogs.h"
#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "UserScript.h"

using namespace harness;

namespace {

// The window titles the scripts look for; kTextTitle is the text dialog's own title, not its
// prompt.
constexpr const char* kTypeTitle = "Material Type:";
constexpr const char* kFlagsTitle = "Material Flags:";
constexpr const char* kTextTitle = "Nightquill Material Editor";

// The type and flags dialogs start from MaterialData::type and flags, so each test sets them and
// this fixture restores them afterwards.
class DialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        savedType = MaterialData::type;
        savedFlags = MaterialData::flags;
    }
    void TearDown() override {
        MaterialData::type = savedType;
        MaterialData::flags = savedFlags;
        EditorTest::TearDown();
    }
    int savedType = 0;
    int savedFlags = 0;
};

// Where a dialog of that client size is centred on the main window.
void ExpectCentredOnMainWindow(gui::Gadget dialog, int width, int height) {
    gui::Gadget main = MainWindow::mainWindow;
    EXPECT_EQ(gui::GadgetX(dialog), gui::GadgetX(main) + gui::GadgetWidth(main) / 2 - width / 2);
    EXPECT_EQ(gui::GadgetY(dialog), gui::GadgetY(main) + gui::GadgetHeight(main) / 2 - height / 2);
    EXPECT_EQ(gui::ClientWidth(dialog), width);
    EXPECT_EQ(gui::ClientHeight(dialog), height);
}

void ExpectOkButtonAt(gui::Gadget ok, int x, int y, int width, int height) {
    ASSERT_TRUE(ok);
    EXPECT_EQ(gui::GadgetX(ok), x);
    EXPECT_EQ(gui::GadgetY(ok), y);
    EXPECT_EQ(gui::GadgetWidth(ok), width);
    EXPECT_EQ(gui::GadgetHeight(ok), height);
}

TEST_F(DialogTest, TypeDialogLaysOutTheTwelveTypesAndSelectsTheCurrentOne) {
    // Types 1 to 12 map to zero-based combo items, so type 4 should show item 3.
    MaterialData::type = 4;
    std::vector<std::string> items;
    int selected = -2;
    // The steps run in order inside the dialog's modal loop: the first inspects the window, the
    // second closes it. Closing returns the current type, 4.
    UserScript user({
        WhenOpen(kTypeTitle,
                 [&](gui::Gadget window) {
                     ExpectCentredOnMainWindow(window, 150, 50);
                     EXPECT_EQ(gui::GadgetParent(window), MainWindow::mainWindow);
                     gui::Gadget combo = FindAll(window, gui::GadgetKind::ComboBox).at(0);
                     EXPECT_EQ(gui::GadgetWidth(combo), 146);
                     for (int i = 0; i < gui::CountGadgetItems(combo); ++i)
                         items.push_back(gui::GadgetItemText(combo, i));
                     selected = gui::SelectedGadgetItem(combo);
                     ExpectOkButtonAt(gui::FindGadget(window, gui::GadgetKind::Button, "Ok"), 72,
                                      27, 75, 20);
                 }),
        CloseBox(kTypeTitle),
    });
    EXPECT_EQ(RequestMaterialType(), 4);
    // Finished and not Stuck confirm that the script went through all its steps before the dialog
    // returned.
    EXPECT_TRUE(user.Finished());
    EXPECT_FALSE(user.Stuck());
    EXPECT_EQ(items,
              (std::vector<std::string>{"Modulate", "Modulate 2X", "Modulate 4X", "Detail mapped",
                                        "Add", "Vertex Alpha", "Alpha", "Masked", "Reflection",
                                        "Reflection Alpha", "Normal Mapped", "Parallax Mapped"}));
    EXPECT_EQ(selected, 3); // "Detail mapped"
    // After returning, no top-level window with the title may remain.
    EXPECT_FALSE(FindTopWindow(kTypeTitle)) << "the dialog window is freed";
}

TEST_F(DialogTest, TypeDialogResults) {
    struct Case {
        int current;
        int choose; // item to select before Ok; -1 leaves the selection
        bool close; // close box instead of Ok
        int expected;
    };
    // Ok returns the chosen item plus one, so item 4 gives 5 and item 11 gives 12. The close box
    // ignores any choice. Types outside 1 to 12, such as 13 or 0, select nothing, and Ok then
    // returns the current value unchanged.
    const Case cases[] = {
        {4, 4, false, 5},    // "Add"
        {4, 4, true, 4},     // closed after choosing: the current type
        {4, -1, false, 4},   // Ok without changes
        {13, -1, false, 13}, // from a file: nothing shown, and Ok keeps it
        {13, -1, true, 13},  {0, 11, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.current) + " choose " + std::to_string(c.choose));
        MaterialData::type = c.current;
        int shown = -2;
        UserScript user({
            WhenOpen(kTypeTitle,
                     [&](gui::Gadget window) {
                         gui::Gadget combo = FindAll(window, gui::GadgetKind::ComboBox).at(0);
                         shown = gui::SelectedGadgetItem(combo);
                         if (c.choose >= 0)
                             gui::SelectGadgetItem(combo, c.choose);
                     }),
            c.close ? CloseBox(kTypeTitle) : PressOk(kTypeTitle),
        });
        EXPECT_EQ(RequestMaterialType(), c.expected);
        EXPECT_FALSE(user.Stuck());
        // Only types 1 to 12 have an item; for the others the combo shows no selection, -1.
        if (c.current >= 1 && c.current <= 12) {
            EXPECT_EQ(shown, c.current - 1);
        } else {
            EXPECT_EQ(shown, -1);
        }
    }
}

TEST_F(DialogTest, FlagsDialogChecksTheSetBitsAndReturnsTheBoxedOnes) {
    struct Case {
        int current;
        const char* toggle; // box to flip before answering, or nullptr
        bool close;
        int expected;
    };
    // The boxes are bits 0 to 7 in order. 9 is Fullbright and No Cull; flipping Wireframe adds 16,
    // giving 25. 257 is 256 + 1: Ok rebuilds the value from the boxes alone, giving 1, while close
    // returns 257 untouched. Anisotropic is bit 7, 128.
    const Case cases[] = {
        {9, nullptr, false, 9},         {9, "Wireframe", false, 25}, {9, "Fullbright", true, 9},
        {257, nullptr, false, 1},  // bits without a box are dropped on Ok
        {257, nullptr, true, 257}, // and kept on close
        {0, "Anisotropic", false, 128},
    };
    const std::vector<std::string> names = {"Fullbright", "Flat-shaded", "Fog",
                                            "No Cull",    "Wireframe",   "No Z-Depth",
                                            "No Z-Write", "Anisotropic"};
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.current));
        MaterialData::flags = c.current;
        int shownBits = -1;
        UserScript user({
            WhenOpen(kFlagsTitle,
                     [&](gui::Gadget window) {
                         ExpectCentredOnMainWindow(window, 200, 190);
                         auto boxes = FindAll(window, gui::GadgetKind::Button);
                         // FindAll is expected to give the eight check boxes in bit order, then
                         // the Ok button as the ninth.
                         ASSERT_EQ(boxes.size(), 9u);
                         shownBits = 0;
                         for (int i = 0; i < 8; ++i) {
                             EXPECT_EQ(gui::GadgetText(boxes[i]), names[i]);
                             // The boxes are stacked 20 apart from y 4, so the last one sits at
                             // 144.
                             EXPECT_EQ(gui::GadgetY(boxes[i]), 4 + 20 * i);
                             if (gui::ButtonState(boxes[i]))
                                 shownBits |= 1 << i;
                         }
                         ExpectOkButtonAt(boxes[8], 122, 167, 75, 20);
                         if (c.toggle) {
                             gui::Gadget box =
                                 gui::FindGadget(window, gui::GadgetKind::Button, c.toggle);
                             gui::SetButtonState(box, !gui::ButtonState(box));
                         }
                     }),
            c.close ? CloseBox(kFlagsTitle) : PressOk(kFlagsTitle),
        });
        EXPECT_EQ(RequestMaterialFlags(), c.expected);
        EXPECT_FALSE(user.Stuck());
        // Only the low eight bits have boxes, so those are all the dialog can show.
        EXPECT_EQ(shownBits, c.current & 255);
    }
}

TEST_F(DialogTest, TextDialogReturnsTheFieldOnOkAndNothingWhenClosed) {
    struct Case {
        const char* typed; // replaces the field's text, or nullptr
        bool close;
        std::string expected;
    };
    // Ok returns the field's text, even when it is empty. Close returns "" even after typing, so a
    // caller cannot tell an emptied field from a closed dialog.
    const Case cases[] = {
        {nullptr, false, "0.5"},
        {"Stone wall", false, "Stone wall"},
        {"", false, ""},
        {"typed", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(untouched)");
        std::string prompt;
        UserScript user({
            WhenOpen(kTextTitle,
                     [&](gui::Gadget window) {
                         gui::Gadget desktop = gui::Desktop();
                         // Centred on the desktop rather than on the parent passed in: 150 and 43
                         // are half of the 300 by 86 client size.
                         EXPECT_EQ(gui::GadgetX(window), gui::ClientWidth(desktop) / 2 - 150);
                         EXPECT_EQ(gui::GadgetY(window), gui::ClientHeight(desktop) / 2 - 43);
                         EXPECT_EQ(gui::ClientWidth(window), 300);
                         EXPECT_EQ(gui::ClientHeight(window), 86);
                         EXPECT_FALSE(gui::GadgetHidden(window));
                         prompt = gui::GadgetText(FindAll(window, gui::GadgetKind::Label).at(0));
                         gui::Gadget field = FindAll(window, gui::GadgetKind::TextField).at(0);
                         EXPECT_EQ(gui::GadgetText(field), "0.5");
                         if (c.typed)
                             gui::SetGadgetText(field, c.typed);
                         ExpectOkButtonAt(gui::FindGadget(window, gui::GadgetKind::Button, "Ok"),
                                          196, 58, 100, 24);
                     }),
            c.close ? CloseBox(kTextTitle) : PressOk(kTextTitle),
        });
        EXPECT_EQ(RequestText("Shininess:", "0.5", MainWindow::mainWindow), c.expected);
        EXPECT_FALSE(user.Stuck());
        EXPECT_EQ(prompt, "Shininess:");
        EXPECT_FALSE(FindTopWindow(kTextTitle));
    }
}

// Inside each dialog: change the ambient light, post a timer tick and a menu
// command, then see whether the tick drew (the preview sent the new ambient
// light) and that the command was dropped rather than delayed.
TEST_F(DialogTest, TimerTicksDrawInTheMaterialDialogsOnlyAndOtherEventsAreLost) {
    struct Case {
        const char* title;
        std::function<void()> open;
        bool draws;
    };
    const Case cases[] = {
        {kTypeTitle, [] { RequestMaterialType(); }, true},
        {kFlagsTitle, [] { RequestMaterialFlags(); }, true},
        {kTextTitle, [] { RequestText("Name:", "", MainWindow::mainWindow); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const SettingsSnapshot saved;
        // The colour is picked to differ from the last ambient the preview sent. Then seen ==
        // fresh holds only if the posted tick drew after the change.
        nq_color fresh = nqGetColor(255, 1, 2, 3);
        if (fresh == MaterialView::lastAmbient)
            fresh = nqGetColor(255, 3, 2, 1);
        nq_color seen = 0;
        UserScript user({
            WhenOpen(c.title,
                     [&](gui::Gadget) {
                         EditorSettings::ambient_light = fresh;
                         // The tick, the menu command and the close of the main window are all
                         // queued while the dialog's loop is running.
                         Post(gui::TimerTick, MainWindow::frameTimer);
                         Post(gui::MenuAction, gui::Gadget(), MainWindow::CmdToolbar);
                         Post(gui::WindowClose, MainWindow::mainWindow);
                     }),
            [&] {
                seen = MaterialView::lastAmbient;
                return true;
            },
            PressOk(c.title),
        });
        c.open();
        EXPECT_FALSE(user.Stuck());
        // The type and flags dialogs draw on ticks; the text dialog does not.
        EXPECT_EQ(seen == fresh, c.draws);
        // The toolbar command is dropped, not delayed: nothing stays queued, no terminate follows
        // the main window's close, and view_toolbar keeps the value the snapshot recorded.
        EXPECT_TRUE(QueuedCommands().empty());
        for (const gui::Event& event : gui::PeekQueue())
            EXPECT_NE(event.id, gui::AppTerminate);
        EXPECT_EQ(EditorSettings::view_toolbar, saved.view_toolbar);
    }
}

// Every caption, button text and list item of every dialog shows in full at
// the dialog's fixed positions and sizes, on every page of the options.
TEST_F(DialogTest, EveryTextOfEveryDialogShowsInFull) {
    // Checks labels, buttons and combo boxes. Requiring more than one checked gadget keeps a
    // window whose gadgets were not found from passing with no checks at all.
    auto expectAllFit = [](gui::Gadget window) {
        int checked = 0;
        for (gui::GadgetKind kind :
             {gui::GadgetKind::Label, gui::GadgetKind::Button, gui::GadgetKind::ComboBox}) {
            for (gui::Gadget gadget : FindAll(window, kind)) {
                ++checked;
                EXPECT_TRUE(gui::GadgetTextFits(gadget))
                    << gui::GadgetText(gadget) << " at " << gui::GadgetWidth(gadget) << "x"
                    << gui::GadgetHeight(gadget);
            }
        }
        EXPECT_GT(checked, 1);
    };
    struct Dialog {
        const char* title;
        std::function<void()> open;
    } dialogs[] = {
        {kTypeTitle, [] { RequestMaterialType(); }},
        {kFlagsTitle, [] { RequestMaterialFlags(); }},
        {kTextTitle, [] { RequestText("Shininess:", "0.00000000", MainWindow::mainWindow); }},
        {"Options:", [] { ShowOptions(RavivadiZoPage); }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.title);
        // Each dialog is checked once when it opens, then closed with its close box.
        UserScript user({WhenOpen(d.title, expectAllFit), CloseBox(d.title)});
        d.open();
        EXPECT_TRUE(user.Finished());
        EXPECT_FALSE(user.Stuck());
    }
}

} // namespace
