// Windows, the toolbar from the embedded icon strip, panels and the item
// gadgets, driven as a user drives them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "GuiInspect.h"
#include "Registry.h"
#include "Resources.h"
#include "XPixels.h"

namespace {

using namespace gui;

// Outer is the gadget's whole widget, frame included, and Client is its inner area. Both read the
// registry entry, so they are used only on gadgets that exist.
QWidget* Outer(Gadget g) {
    return detail::Find(g)->outer;
}
QWidget* Client(Gadget g) {
    return detail::Find(g)->client;
}

// Filters a copy of the queue by id without removing anything, so a test can call it several times
// in a row.
std::vector<Event> Queued(int id) {
    std::vector<Event> out;
    for (const Event& e : PeekQueue())
        if (e.id == id)
            out.push_back(e);
    return out;
}

class Gadgets : public ::testing::Test {
  protected:
    void SetUp() override { FlushEvents(); }
    void TearDown() override {
        // Freeing each top window also frees its children and any owned dialogs. The flush then
        // drops whatever those widgets raised.
        for (Gadget w : TopWindows())
            FreeGadget(w);
        FlushEvents();
    }
};

TEST_F(Gadgets, ClientCoordinatesGiveTheClientAreaBetweenMenuAndStatusBar) {
    // With WindowClientCoords, 640 by 480 is the client area, not the frame, and the sizes can be
    // read while the window is still hidden.
    Gadget window = CreateWindow("", 0, 0, 640, 480, Desktop(),
                                 WindowTitleBar | WindowResizable | WindowMenuBar | WindowStatus |
                                     WindowClientCoords | WindowHidden);
    EXPECT_TRUE(GadgetHidden(window));
    EXPECT_EQ(ClientWidth(window), 640);
    EXPECT_EQ(ClientHeight(window), 480);
    ShowGadget(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    EXPECT_FALSE(GadgetHidden(window));
    EXPECT_EQ(Client(window)->size(), QSize(640, 480));
    EXPECT_GT(GadgetHeight(window), 480); // the frame adds menu and status bar
    // The desktop is the whole X screen, whatever size the server was given.
    const nqtest::ScreenSize screen = nqtest::DefaultScreenSize();
    ASSERT_GT(screen.width, 0);
    EXPECT_EQ(ClientWidth(Desktop()), screen.width);
    EXPECT_EQ(ClientHeight(Desktop()), screen.height);

    // Without the style the size given is the window's own.
    Gadget plain = CreateWindow("plain", 0, 0, 300, 200, Desktop(),
                                WindowTitleBar | WindowMenuBar | WindowStatus);
    // Without that style, 200 is the whole window height, and the menu and status bars take their
    // space from the client.
    EXPECT_EQ(GadgetHeight(plain), 200);
    EXPECT_LT(ClientHeight(plain), 200);

    // Status text and the window title are checked as plain round trips through the widgets.
    SetStatusText(window, "Ready");
    EXPECT_EQ(StatusText(window), "Ready");
    SetGadgetText(window, "Nightquill Material Editor - <untitled>");
    EXPECT_EQ(Outer(window)->windowTitle().toStdString(),
              "Nightquill Material Editor - <untitled>");
}

// Start-up shows the main window at the desktop's size and then places it:
// the display must get it once, already in place, not large first.
TEST_F(Gadgets, AShownWindowReachesTheScreenAtTheNextWaitWithTheShapeItHasByThen) {
    Gadget window = CreateWindow("", 0, 0, 1280, 1024, Desktop(),
                                 WindowTitleBar | WindowResizable | WindowMenuBar | WindowStatus |
                                     WindowClientCoords | WindowHidden);
    std::vector<QSize> shownAt;
    struct ShowWatch : QObject {
        std::vector<QSize>* sizes;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show)
                sizes->push_back(static_cast<QWidget*>(object)->size());
            return false;
        }
    } watch;
    watch.sizes = &shownAt;
    Outer(window)->installEventFilter(&watch);

    // ShowGadget only marks the gadget shown; the widget stays unmapped until the next wait.
    ShowGadget(window);
    EXPECT_FALSE(GadgetHidden(window));
    EXPECT_FALSE(Outer(window)->isVisible());
    // The reshape lands between ShowGadget and the wait, so the single mapping uses the 640 by 480
    // client at 320,272 and never the 1280 by 1024 start size.
    SetGadgetShape(window, 320, 272, 640, 480);
    Event tick;
    tick.id = TimerTick;
    tick.source = window;
    PostEvent(tick);
    WaitEvent(); // an event is waiting, but the window is mapped first
    EXPECT_TRUE(Outer(window)->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    // Exactly one Show event, at the final outer size, proves the window was not first shown large
    // and then shrunk.
    ASSERT_EQ(shownAt.size(), 1u);
    EXPECT_EQ(shownAt[0], Outer(window)->size());
    EXPECT_EQ(Client(window)->size(), QSize(640, 480));
    Outer(window)->removeEventFilter(&watch);

    // Hidden again before any wait: it never reaches the screen.
    Gadget dialog = CreateWindow("dialog", 10, 10, 200, 100, window,
                                 WindowTitleBar | WindowClientCoords | WindowHidden);
    ShowGadget(dialog);
    HideGadget(dialog);
    // ProcessPending runs the toolkit's pending work without waiting, so a deferred mapping would
    // happen here if one had been kept.
    ProcessPending();
    EXPECT_TRUE(GadgetHidden(dialog));
    EXPECT_FALSE(Outer(dialog)->isVisible());
}

TEST_F(Gadgets, TheCloseBoxRaisesWindowCloseAndLeavesTheWindowOpen) {
    // Without WindowHidden the window is shown at once. Closing it from the toolkit side only
    // queues one WindowClose, and the window stays visible for the program to decide.
    Gadget window =
        CreateWindow("close me", 0, 0, 200, 100, Desktop(), WindowTitleBar | WindowClientCoords);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    FlushEvents();
    Outer(window)->close();
    ASSERT_EQ(Queued(WindowClose).size(), 1u);
    EXPECT_EQ(Queued(WindowClose)[0].source, window);
    EXPECT_TRUE(Outer(window)->isVisible());
}

TEST_F(Gadgets, ToolbarComesFromTheEmbeddedStrip) {
    // Registering the embedded PNG makes it loadable by the "incbin::" name used below.
    RegisterIncbin("toolbar.png", kToolbarPng, kToolbarPngSize);
    Gadget window = CreateWindow("tools", 0, 0, 640, 480, Desktop(),
                                 WindowTitleBar | WindowResizable | WindowMenuBar | WindowStatus |
                                     WindowClientCoords);
    Gadget toolbar = CreateToolbar("incbin::toolbar.png", 0, 0, 0, 0, window, 0);
    // Each empty tip makes a separator: the eight entries give separators at 3 and 5 and six
    // buttons.
    SetToolbarTips(toolbar, {"New", "Open", "Save", "", "Options", "", "Index", "About"});
    ASSERT_EQ(ToolbarItemCount(toolbar), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ToolbarItemIsSeparator(toolbar, i), i == 3 || i == 5);
    }
    EXPECT_EQ(ToolbarTip(toolbar, 4), "Options");
    EXPECT_EQ(ToolbarTip(toolbar, 7), "About");
    // With zero for the shape, the toolbar sits at the top of the client and takes the window's
    // full width, 640.
    EXPECT_EQ(GadgetY(toolbar), 0);
    EXPECT_EQ(GadgetWidth(toolbar), 640);
    EXPECT_GE(GadgetHeight(toolbar), 16);

    // It follows the window's width and reports clicks by item index.
    SetGadgetShape(window, 0, 0, 800, 480);
    EXPECT_EQ(GadgetWidth(toolbar), 800);
    auto* bar = qobject_cast<QToolBar*>(Outer(toolbar));
    ShowGadget(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    FlushEvents();
    // The click reports data 4, the index in the tip list with separators counted, not the fourth
    // button.
    QAction* options = detail::Find(toolbar)->toolActions[4];
    QTest::mouseClick(bar->widgetForAction(options), Qt::LeftButton);
    auto actions = Queued(GadgetAction);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].source, toolbar);
    EXPECT_EQ(actions[0].data, 4);

    // A strip that cannot be read gives an empty toolbar, not a crash.
    Gadget none = CreateToolbar("incbin::missing.png", 0, 0, 0, 0, window, 0);
    EXPECT_EQ(ToolbarItemCount(none), 0);
}

TEST_F(Gadgets, EveryWidgetGadgetIsMadeOnlyInAParentThatHoldsChildren) {
    RegisterIncbin("toolbar.png", kToolbarPng, kToolbarPngSize);
    struct Maker {
        GadgetKind kind;
        std::function<Gadget(Gadget parent)> create;
    };
    const std::vector<Maker> makers = {
        {GadgetKind::Label, [](Gadget p) { return CreateLabel("Name:", 4, 6, 90, 20, p); }},
        {GadgetKind::TextField, [](Gadget p) { return CreateTextField(4, 6, 90, 20, p); }},
        {GadgetKind::Button,
         [](Gadget p) { return CreateButton("Ok", 4, 6, 90, 20, p, ButtonOk); }},
        {GadgetKind::Button,
         [](Gadget p) { return CreateButton("Fog", 4, 6, 90, 20, p, ButtonCheckBox); }},
        {GadgetKind::ComboBox, [](Gadget p) { return CreateComboBox(4, 6, 90, 20, p); }},
        {GadgetKind::ListBox, [](Gadget p) { return CreateListBox(4, 6, 90, 20, p); }},
        {GadgetKind::Tabber, [](Gadget p) { return CreateTabber(4, 6, 90, 20, p); }},
        {GadgetKind::Panel, [](Gadget p) { return CreatePanel(4, 6, 90, 20, p, PanelSunken); }},
        {GadgetKind::Toolbar,
         [](Gadget p) { return CreateToolbar("incbin::toolbar.png", 4, 6, 90, 20, p, 0); }},
    };
    Gadget window =
        CreateWindow("parents", 0, 0, 300, 200, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget label = CreateLabel("holds nothing", 0, 0, 100, 20, window);
    Gadget freed =
        CreateWindow("freed", 0, 0, 100, 100, Desktop(), WindowTitleBar | WindowClientCoords);
    FreeGadget(freed);
    for (std::size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(i);
        // A null gadget, a label and a freed window each refuse the new child: creation returns a
        // false gadget and the label gains no children.
        for (Gadget parent : {Gadget{0}, label, freed})
            EXPECT_FALSE(makers[i].create(parent)) << "parent " << parent;
        EXPECT_TRUE(GadgetChildren(label).empty());

        Gadget made = makers[i].create(window);
        ASSERT_TRUE(made);
        // Each made gadget keeps the exact shape it was given and joins the end of the parent's
        // child list.
        EXPECT_EQ(KindOf(made), makers[i].kind);
        EXPECT_EQ(GadgetParent(made), window);
        EXPECT_EQ(GadgetChildren(window).back(), made);
        EXPECT_EQ(GadgetX(made), 4);
        EXPECT_EQ(GadgetY(made), 6);
        EXPECT_EQ(GadgetWidth(made), 90);
        EXPECT_EQ(GadgetHeight(made), 20);
        // Its layout reference is its creation shape: a resize moves it by the rule.
        SetGadgetLayout(made, 0, 1, 1, 0);
        SetGadgetShape(window, 0, 0, 400, 200);
        EXPECT_EQ(GadgetX(made), 104);
        // Restoring the width of 300 leaves the next gadget, created at x 4, with the same
        // reference shape to start from.
        SetGadgetShape(window, 0, 0, 300, 200);
    }
}

TEST_F(Gadgets, ListBoxReportsTheUsersChoiceButNotTheProgramsOwn) {
    Gadget window =
        CreateWindow("list", 0, 0, 300, 300, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget list = CreateListBox(0, 0, 300, 300, window);
    for (const char* line : {"Name: x", "Type: Modulate", "Flags: none", "Texture 0: "})
        AddGadgetItem(list, line);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    auto* widget = qobject_cast<QListWidget*>(Outer(list));

    // A selection made by the program raises nothing. A refill clears it, so after the second fill
    // no line is selected (-1).
    SelectGadgetItem(list, 1);
    EXPECT_EQ(SelectedGadgetItem(list), 1);
    ClearGadgetItems(list);
    for (const char* line : {"Name: x", "Type: Modulate", "Flags: none", "Texture 0: "})
        AddGadgetItem(list, line);
    EXPECT_EQ(SelectedGadgetItem(list), -1);
    EXPECT_TRUE(Queued(GadgetAction).empty());

    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                      widget->visualItemRect(widget->item(2)).center());
    ASSERT_EQ(Queued(GadgetAction).size(), 1u);
    EXPECT_EQ(Queued(GadgetAction)[0].source, list);
    EXPECT_EQ(Queued(GadgetAction)[0].data, 2);
    EXPECT_EQ(SelectedGadgetItem(list), 2);

    // Enter on the current line, and a double click, raise it again.
    FlushEvents();
    // Enter on the already selected line raises the choice again, so a user can confirm without
    // moving.
    QTest::keyClick(widget, Qt::Key_Return);
    ASSERT_EQ(Queued(GadgetAction).size(), 1u);
    EXPECT_EQ(Queued(GadgetAction)[0].data, 2);
    FlushEvents();
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {},
                       widget->visualItemRect(widget->item(3)).center());
    ASSERT_EQ(Queued(GadgetAction).size(), 1u); // merged: one choice waiting per gadget
    EXPECT_EQ(Queued(GadgetAction)[0].data, 3);
}

TEST_F(Gadgets, ComboBoxAndTabberStartAndChangeAsTheProgramSays) {
    Gadget window = CreateWindow("Options:", 0, 0, 400, 150, Desktop(),
                                 WindowTitleBar | WindowTool | WindowClientCoords);
    Gadget combo = CreateComboBox(4, 4, 200, 20, window);
    for (const char* r : {"Direct3D9", "OpenGL", "Software"})
        AddGadgetItem(combo, r);
    // Filling a combo box chooses nothing, so it reads -1 until an item is selected.
    EXPECT_EQ(SelectedGadgetItem(combo), -1); // no item until one is chosen
    SelectGadgetItem(combo, 2);
    EXPECT_EQ(GadgetItemText(combo, SelectedGadgetItem(combo)), "Software");
    EXPECT_TRUE(Queued(GadgetAction).empty());
    // setCurrentIndex is the widget-level change a user's pick makes, so it queues data 1, unlike
    // the SelectGadgetItem call above.
    qobject_cast<QComboBox*>(Outer(combo))->setCurrentIndex(1); // as a user's choice does
    ASSERT_EQ(Queued(GadgetAction).size(), 1u);
    EXPECT_EQ(Queued(GadgetAction)[0].data, 1);

    Gadget tabs = CreateTabber(0, 30, 400, 94, window);
    for (const char* t : {"General", "Renderer", "RavivadiZo"})
        AddGadgetItem(tabs, t);
    EXPECT_EQ(CountGadgetItems(tabs), 3);
    // The tab bar takes part of the 94, so the client height used for the page panel is smaller.
    EXPECT_LT(ClientHeight(tabs), 94);
    Gadget page = CreatePanel(0, 0, ClientWidth(tabs), ClientHeight(tabs), tabs, 0);
    EXPECT_EQ(GadgetChildren(tabs), std::vector<Gadget>{page});
    EXPECT_EQ(GadgetWidth(page), ClientWidth(tabs));
    FlushEvents();
    // Switching tabs from the program raises nothing; only the later click on tab 1 queues data 1
    // with the tabber as source.
    SelectGadgetItem(tabs, 2);
    EXPECT_EQ(SelectedGadgetItem(tabs), 2);
    EXPECT_TRUE(Queued(GadgetAction).empty());
    ShowGadget(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    auto* bar = Outer(tabs)->findChild<QTabBar*>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(Queued(GadgetAction).size(), 1u);
    EXPECT_EQ(Queued(GadgetAction)[0].source, tabs);
    EXPECT_EQ(Queued(GadgetAction)[0].data, 1);
}

TEST_F(Gadgets, CheckBoxesReportClicksButNotTheStateTheProgramSets) {
    Gadget window = CreateWindow("Material Flags:", 0, 0, 200, 190, Desktop(),
                                 WindowTitleBar | WindowTool | WindowClientCoords);
    Gadget box = CreateButton("Wireframe", 4, 84, 200, 20, window, ButtonCheckBox);
    // Setting the state from the program raises no action. The click at (5,10) lands on the box,
    // flips it to false and queues exactly one event.
    SetButtonState(box, true);
    EXPECT_TRUE(ButtonState(box));
    EXPECT_TRUE(Queued(GadgetAction).empty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    QTest::mouseClick(Outer(box), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(ButtonState(box));
    ASSERT_EQ(Queued(GadgetAction).size(), 1u);
    EXPECT_EQ(Queued(GadgetAction)[0].source, box);
}

TEST_F(Gadgets, ThePointerShapeHoldsForTheWholeApplication) {
    // The toolkit keeps override cursors on a stack. One reset to the default must leave none, so
    // two calls with the same shape must not pile up overrides.
    SetPointer(PointerCross);
    SetPointer(PointerCross);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    EXPECT_EQ(Pointer(), PointerCross);
    SetPointer(PointerDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Pointer(), PointerDefault);
}

TEST_F(Gadgets, EnterInADialogClicksItsOkButton) {
    Gadget owner =
        CreateWindow("owner", 0, 0, 300, 200, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget dialog = CreateWindow("Nightquill Material Editor", 490, 490, 300, 86, owner,
                                 WindowTitleBar | WindowClientCoords | WindowHidden);
    EXPECT_EQ(GadgetParent(dialog), owner);
    CreateLabel("Name:", 4, 4, 292, 24, dialog);
    Gadget field = CreateTextField(4, 28, 292, 24, dialog);
    SetGadgetText(field, "0.5");
    CreateButton("...", 4, 58, 30, 24, dialog);
    Gadget ok = CreateButton("Ok", 196, 58, 100, 24, dialog, ButtonOk);
    // FindGadget searches from the owner down into its dialog and matches the button by kind and
    // caption.
    EXPECT_EQ(FindGadget(owner, GadgetKind::Button, "Ok"), ok);
    ShowGadget(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(dialog)));
    FlushEvents();
    // Enter in the text field is routed to the dialog's ButtonOk button, which queues the action
    // as its own. The field's text is left unchanged.
    QTest::keyClick(Outer(field), Qt::Key_Return);
    auto actions = Queued(GadgetAction);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].source, ok);
    EXPECT_EQ(GadgetText(field), "0.5");

    // Freeing the owner frees the dialog and everything in it.
    FreeGadget(owner);
    EXPECT_FALSE(GadgetExists(dialog));
    EXPECT_FALSE(GadgetExists(ok));
}

TEST_F(Gadgets, EscapeClosesADialogAndItsFieldStartsWithItsTextSelected) {
    Gadget owner =
        CreateWindow("owner", 0, 0, 300, 200, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget dialog = CreateWindow("Material Type:", 100, 100, 300, 86, owner,
                                 WindowTitleBar | WindowTool | WindowClientCoords);
    Gadget field = CreateTextField(4, 28, 292, 24, dialog);
    SetGadgetText(field, "0.00000000");
    // Activating a text field selects all of its text, so typing replaces the old value.
    ActivateGadget(field);
    auto* edit = qobject_cast<QLineEdit*>(Outer(field));
    EXPECT_EQ(edit->selectedText().toStdString(), "0.00000000");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(dialog)));
    FlushEvents();

    // In a window of its own Escape is nobody's close box.
    QTest::keyClick(Outer(owner), Qt::Key_Escape);
    EXPECT_TRUE(Queued(WindowClose).empty());
    // In a dialog it is, wherever the focus is; the window stays until freed.
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_EQ(Queued(WindowClose).size(), 1u);
    EXPECT_EQ(Queued(WindowClose)[0].source, dialog);
    EXPECT_TRUE(GadgetExists(dialog));
}

// The dialog font holds the narrowest captions of the fixed dialog layouts;
// the application's own font would cut them.
TEST_F(Gadgets, DialogCaptionsShowInFullAtTheirFixedSizes) {
    Gadget owner =
        CreateWindow("owner", 0, 0, 400, 200, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget dialog = CreateWindow("Options:", 0, 0, 400, 150, owner,
                                 WindowTitleBar | WindowTool | WindowClientCoords);
    for (Gadget parent : {owner, dialog}) {
        const bool inDialog = parent == dialog;
        SCOPED_TRACE(inDialog ? "dialog" : "main window");
        Gadget label = CreateLabel("Materials:", 4, 28, 45, 20, parent);
        Gadget box = CreateButton("Invert mouse", 4, 78, 100, 20, parent, ButtonCheckBox);
        Gadget combo = CreateComboBox(4, 4, 146, 20, parent);
        AddGadgetItem(combo, "Parallax Mapped");
        // The 45-wide label fits only in the dialog font. The checkbox and combo box fit in both
        // fonts at these widths.
        EXPECT_EQ(GadgetTextFits(label), inDialog);
        EXPECT_TRUE(GadgetTextFits(box));
        EXPECT_TRUE(GadgetTextFits(combo));
    }
    Gadget narrow = CreateButton("Invert mouse", 4, 100, 40, 20, dialog, ButtonCheckBox);
    // At 40 pixels even the dialog font cannot fit the caption, so the check really measures
    // width.
    EXPECT_FALSE(GadgetTextFits(narrow));
}

TEST_F(Gadgets, ListBoxFocusSelectsNothingAndRefillsFromTheLeft) {
    Gadget window =
        CreateWindow("list", 0, 0, 200, 200, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget list = CreateListBox(0, 0, 200, 200, window);
    // The 120 extra characters make the line wider than 200 pixels, which gives the list a
    // horizontal scroll bar to test with.
    const std::string wide = "Texture 0: " + std::string(120, 'w') + ".png";
    for (const std::string& line : {std::string("Name: "), wide})
        AddGadgetItem(list, line);
    auto* widget = qobject_cast<QListWidget*>(Outer(list));
    Outer(window)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Outer(window)));
    widget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    QCoreApplication::processEvents(); // what focusing sets off
    // The keyboard starts on the first line, which is not selected.
    EXPECT_EQ(CurrentGadgetItem(list), 0);
    EXPECT_EQ(SelectedGadgetItem(list), -1);
    EXPECT_TRUE(Queued(GadgetAction).empty());

    QScrollBar* bar = widget->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }));
    // After the list is scrolled fully right, the refill must bring the view back to the left
    // edge.
    bar->setValue(bar->maximum());
    ClearGadgetItems(list);
    for (const std::string& line : {std::string("Name: "), wide})
        AddGadgetItem(list, line);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; })) << bar->value();
    EXPECT_EQ(bar->value(), 0);
}

// The keys move the current line and never choose; Enter and Space choose it.
TEST_F(Gadgets, ListBoxKeysMoveTheCurrentLineAndEnterOrSpaceChooseIt) {
    Gadget window =
        CreateWindow("list", 0, 0, 240, 120, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget list = CreateListBox(0, 0, 240, 120, window);
    const char* lines[] = {"Name: ",          "Type: Modulate",   "Flags: None",
                           "Texture 0: ",     "Texture 1: ",      "Ambient (R G B): 1 2 3",
                           "Diffuse (R G B)", "Emissive (R G B)", "Specular (R G B)",
                           "Shininess: 0.0",  "Param: 0.0"};
    for (const char* line : lines)
        AddGadgetItem(list, line);
    auto* widget = qobject_cast<QListWidget*>(Outer(list));
    Outer(window)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Outer(window)));
    widget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    FlushEvents();

    struct Step {
        Qt::Key key;
        int current;
    } steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 2},      {Qt::Key_End, 10},   {Qt::Key_Up, 9},
        {Qt::Key_Home, 0}, {Qt::Key_PageDown, -2}, {Qt::Key_PageUp, 0},
    };
    for (const Step& step : steps) {
        const int before = CurrentGadgetItem(list);
        QTest::keyClick(widget, step.key);
        if (step.current == -2) // a page down: some lines further, however tall a page is
            EXPECT_GT(CurrentGadgetItem(list), before) << step.key;
        else
            EXPECT_EQ(CurrentGadgetItem(list), step.current) << step.key;
        EXPECT_EQ(SelectedGadgetItem(list), -1) << step.key;
    }
    // A first letter moves to the next line that starts with it.
    QTest::keyClicks(widget, "t");
    EXPECT_EQ(CurrentGadgetItem(list), 1);
    // Waiting past the keyboard input interval ends the typed search, so "s" starts a new search
    // and does not extend "ts". The next "s" line after 1 is "Specular" at 8.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(widget, "s");
    EXPECT_EQ(CurrentGadgetItem(list), 8);
    EXPECT_EQ(SelectedGadgetItem(list), -1);
    EXPECT_TRUE(Queued(GadgetAction).empty());

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // Flushing before each key matters because a second GadgetAction from the list would merge
        // into the first and hide whether that key raised one.
        FlushEvents();
        QTest::keyClick(widget, key);
        ASSERT_EQ(Queued(GadgetAction).size(), 1u) << key;
        EXPECT_EQ(Queued(GadgetAction)[0].data, 8);
    }
    FlushEvents();

    // The program keeps the line across a refill, without selecting it or
    // raising anything.
    ClearGadgetItems(list);
    for (const char* line : lines)
        AddGadgetItem(list, line);
    // The current line is set only after the refill, because clearing the list resets it.
    SetCurrentGadgetItem(list, 4);
    EXPECT_EQ(CurrentGadgetItem(list), 4);
    EXPECT_EQ(SelectedGadgetItem(list), -1);
    QTest::keyClick(widget, Qt::Key_Down);
    EXPECT_EQ(CurrentGadgetItem(list), 5);
    EXPECT_TRUE(Queued(GadgetAction).empty());
}

TEST_F(Gadgets, ActivePanelsReportTheMouseEvenOnceTheEngineOwnsThem) {
    Gadget window =
        CreateWindow("preview", 0, 0, 400, 300, Desktop(), WindowTitleBar | WindowClientCoords);
    Gadget panel = CreatePanel(0, 0, 390, 300, window, PanelSunken | PanelActive);
    Gadget swatch = CreatePanel(0, 0, 10, 10, window, PanelSunken);
    // The colour 255,128,0 reads back packed as 0xff8000.
    SetPanelColor(swatch, 255, 128, 0);
    EXPECT_EQ(PanelColor(swatch), 0xff8000);
    ASSERT_NE(PanelNativeHandle(panel), 0u);
    // The native handle is the client widget's window id cast to 32 bits.
    EXPECT_EQ(PanelNativeHandle(panel), static_cast<std::uint32_t>(Client(panel)->winId()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Outer(window)));
    FlushEvents();

    QWidget* surface = Client(panel);
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(10, 20));
    // Only a press is sent, so the middle button gives a MouseDown with data 3 and no MouseUp.
    QTest::mousePress(surface, Qt::MiddleButton, {}, QPoint(5, 6));
    // An angle delta of 240 is two 120-step notches, so it gives two MouseWheel events with data
    // 1.
    QWheelEvent away(QPointF(7, 8), surface->mapToGlobal(QPointF(7, 8)), QPoint(), QPoint(0, 240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &away);
    QWheelEvent towards(QPointF(7, 8), surface->mapToGlobal(QPointF(7, 8)), QPoint(),
                        QPoint(0, -60), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &towards);
    // Each -60 is half a notch. The first is held and the second completes it, so the pair gives
    // one MouseWheel with data -1.
    QApplication::sendEvent(surface, &towards); // two half notches make one

    std::vector<std::vector<int>> got;
    for (const Event& e : PeekQueue())
        if (e.source == panel && e.id != MouseMove && e.id != MouseEnter && e.id != MouseLeave)
            got.push_back({e.id, e.data, e.x, e.y});
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{MouseDown, 2, 10, 20},
                                                  {MouseUp, 2, 10, 20},
                                                  {MouseDown, 3, 5, 6},
                                                  {MouseWheel, 1, 7, 8},
                                                  {MouseWheel, 1, 7, 8},
                                                  {MouseWheel, -1, 7, 8}}));
}

} // namespace
