// The main window as start-up leaves it: menus, toolbar, status bar and the
// placement of panel, label and list, and how they follow a resized window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "EditorApp.h"
#include "EditorHarness.h"
#include "EditorSettings.h"
#include "GuiInspect.h"
#include "MainWindow.h"

namespace MW = MainWindow;

namespace {

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}
Rect Shape(gui::Gadget g) {
    return {gui::GadgetX(g), gui::GadgetY(g), gui::GadgetWidth(g), gui::GadgetHeight(g)};
}

// Where panel, label and list stand in a client area of w x h.
void ExpectLayout(int w, int h, int t) {
    EXPECT_EQ(Shape(MW::previewPanel), (Rect{0, t, w - 250, h - t}));
    EXPECT_EQ(Shape(MW::settingsLabel), (Rect{w - 246, t + 4, 242, 20}));
    EXPECT_EQ(Shape(MW::summaryList), (Rect{w - 246, t + 24, 244, h - t - 24}));
}

// Resizes the main window's client area and waits until the X server has
// done it, the toolkit has laid out the gadgets and the editor has taken the
// resulting events.
void ResizeClient(int width, int height) {
    gui::Gadget w = MW::mainWindow;
    gui::SetGadgetShape(w, gui::GadgetX(w), gui::GadgetY(w), width, height);
    ASSERT_TRUE(harness::WaitFor([&] {
        return gui::ClientWidth(w) == width && gui::ClientHeight(w) == height;
    })) << "client area "
        << gui::ClientWidth(w) << "x" << gui::ClientHeight(w);
}

struct MenuLine {
    std::string text;
    int tag;
    std::string hotKey;
};

std::vector<MenuLine> Lines(gui::Gadget menu) {
    std::vector<MenuLine> lines;
    for (gui::Gadget item : gui::MenuChildren(menu)) {
        lines.push_back({gui::GadgetText(item), gui::MenuTag(item), gui::MenuShortcutText(item)});
    }
    return lines;
}

void ExpectLines(gui::Gadget menu, const std::vector<MenuLine>& expected) {
    std::vector<MenuLine> lines = Lines(menu);
    ASSERT_EQ(lines.size(), expected.size()) << gui::GadgetText(menu);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text) << "item " << i;
        EXPECT_EQ(lines[i].tag, expected[i].tag) << expected[i].text;
        EXPECT_EQ(lines[i].hotKey, expected[i].hotKey) << expected[i].text;
    }
}

} // namespace

// The status text "Ready" is checked on a window of its own below: other
// tests sharing this editor change the status bar.
TEST(MainWindow, StartsWithItsMenusAndToolbar) {
    harness::EnsureEditorStarted();
    EXPECT_EQ(gui::AppTitle(), MainWindow::kAppTitle);
    EXPECT_FALSE(gui::GadgetHidden(MW::mainWindow));
    EXPECT_EQ(gui::KindOf(MW::frameTimer), gui::GadgetKind::Timer);

    std::vector<MenuLine> titles = Lines(gui::WindowMenu(MW::mainWindow));
    ASSERT_EQ(titles.size(), 4u);
    std::vector<gui::Gadget> menus = gui::MenuChildren(gui::WindowMenu(MW::mainWindow));
    const char* names[] = {"File", "Edit", "View", "Help"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(titles[i].text, names[i]);
        EXPECT_EQ(titles[i].tag, 0);
    }
    ExpectLines(menus[0], {{"New Material", 101, "Ctrl+N"},
                           {"Open Material", 102, "Ctrl+O"},
                           {"Save Material", 103, "Ctrl+S"},
                           {"Save Material As...", 104, "Shift+Ctrl+S"},
                           {"", 0, ""},
                           {"Exit", 105, ""}});
    ExpectLines(menus[1], {{"Options...", 201, ""},
                           {"Invert Mouse", 202, "Ctrl+I"},
                           {"", 0, ""},
                           {"Undo", 203, "Ctrl+Z"},
                           {"Redo", 204, "Shift+Ctrl+Z"}});
    EXPECT_EQ(gui::MenuChildren(menus[1])[3], MW::undoItem);
    EXPECT_EQ(gui::MenuChildren(menus[1])[4], MW::redoItem);
    ExpectLines(menus[2], {{"Toolbar", 301, ""}});
    ExpectLines(menus[3], {{"Index", 401, "F1"}, {"About...", 402, ""}});
    EXPECT_EQ(gui::MenuChildren(menus[1])[1], MW::invertMouseItem);
    EXPECT_EQ(gui::MenuChildren(menus[2])[0], MW::toolbarItem);
    EXPECT_EQ(gui::MenuChecked(MW::toolbarItem), EditorSettings::view_toolbar != 0);
    EXPECT_EQ(gui::MenuChecked(MW::invertMouseItem), EditorSettings::invert_mouse != 0);
    EXPECT_FALSE(gui::MenuChecked(gui::MenuChildren(menus[0])[0]));

    ASSERT_EQ(gui::ToolbarItemCount(MW::toolbar), 8);
    const char* tips[] = {"New", "Open", "Save", "", "Options", "", "Index", "About"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(gui::ToolbarTip(MW::toolbar, i), tips[i]) << i;
        EXPECT_EQ(gui::ToolbarItemIsSeparator(MW::toolbar, i), i == 3 || i == 5) << i;
    }
}

TEST(MainWindow, CentredClientAreaAndLayoutFollowingTheWindow) {
    harness::EnsureEditorStarted();
    harness::RunQueued();
    gui::Gadget desktop = gui::Desktop();
    EXPECT_EQ(gui::GadgetX(MW::mainWindow), gui::ClientWidth(desktop) / 2 - 320);
    EXPECT_EQ(gui::GadgetY(MW::mainWindow), gui::ClientHeight(desktop) / 2 - 240);
    ASSERT_EQ(gui::ClientWidth(MW::mainWindow), 640);
    ASSERT_EQ(gui::ClientHeight(MW::mainWindow), 480);

    int t = MW::toolbarHeight;
    if (EditorSettings::view_toolbar != 0) {
        EXPECT_GT(t, 0);
        EXPECT_EQ(t, gui::GadgetY(MW::toolbar) + gui::GadgetHeight(MW::toolbar));
    }
    ExpectLayout(640, 480, t);

    // Wider by 100: the panel widens, label and list move right unchanged.
    ResizeClient(740, 480);
    ExpectLayout(740, 480, t);
    // Taller by 60: panel and list lengthen, the label keeps its height.
    ResizeClient(740, 540);
    ExpectLayout(740, 540, t);

    // No smaller than the client area where every part still shows: the
    // list's column beside a preview, the list tall enough for its lines.
    gui::Gadget w = MW::mainWindow;
    gui::SetGadgetShape(w, gui::GadgetX(w), gui::GadgetY(w), 200, 150);
    ASSERT_TRUE(harness::WaitFor([&] { return gui::ClientHeight(w) < 540; }));
    EXPECT_EQ(gui::ClientWidth(w), 400);
    EXPECT_EQ(gui::ClientHeight(w), 300);
    ExpectLayout(400, 300, t);

    ResizeClient(640, 480);
    ExpectLayout(640, 480, t);
}

// Every handle and size MainWindow::Create sets, as one tuple of references.
auto MainWindowGlobals() {
    return std::tie(MW::mainWindow, MW::invertMouseItem, MW::toolbarItem, MW::toolbar,
                    MW::previewPanel, MW::settingsLabel, MW::summaryList, MW::frameTimer,
                    MW::undoItem, MW::redoItem, MW::toolbarHeight);
}
template <typename... T> std::tuple<T...> ValuesOf(const std::tuple<T&...>&);

// A test that builds a second main window: the shared editor's window, its
// globals and the settings are put back afterwards, whatever the test did.
class SecondMainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::EnsureEditorStarted();
        saved_ = MainWindowGlobals();
        settings_.emplace();
    }
    void TearDown() override {
        settings_.reset();
        MainWindowGlobals() = saved_;
        gui::FlushEvents();
        EXPECT_TRUE(gui::GadgetExists(MW::mainWindow));
    }
    gui::Gadget FirstMainWindow() const { return std::get<0>(saved_); }

  private:
    decltype(ValuesOf(MainWindowGlobals())) saved_;
    std::optional<harness::SettingsSnapshot> settings_;
};

TEST_F(SecondMainWindowTest, HiddenToolbarInvertedMouseAndReadyStatus) {
    EditorSettings::view_toolbar = 0;
    EditorSettings::invert_mouse = 7; // any value but 0 counts as set
    MW::Create();
    EXPECT_NE(MW::mainWindow, FirstMainWindow());
    EXPECT_FALSE(gui::MenuChecked(MW::toolbarItem));
    EXPECT_TRUE(gui::MenuChecked(MW::invertMouseItem));
    EXPECT_TRUE(gui::GadgetHidden(MW::toolbar));
    EXPECT_EQ(MW::toolbarHeight, 0);
    ExpectLayout(gui::ClientWidth(MW::mainWindow), gui::ClientHeight(MW::mainWindow), 0);
    EXPECT_EQ(gui::StatusText(MW::mainWindow), "Ready");

    gui::FreeTimer(MW::frameTimer);
    gui::Gadget second = MW::mainWindow;
    MW::Free();
    EXPECT_FALSE(MW::mainWindow);
    EXPECT_FALSE(gui::GadgetExists(second));
}
