// Menus: texts with hot keys, tags, check marks, and real key presses turning
// into MenuAction wherever the focus is.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest/QTest>

#include "GuiInspect.h"
#include "Registry.h"

namespace {

using namespace gui;

// A window with the editor's File and Edit menus and a list box to hold focus.
class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        window = CreateWindow("menus", 10, 10, 400, 300, Desktop(),
                              WindowTitleBar | WindowResizable | WindowMenuBar | WindowStatus |
                                  WindowClientCoords | WindowHidden);
        Gadget file = CreateMenu("File", 0, WindowMenu(window));
        newItem = CreateMenu("New Material", 101, file, 78, 2);
        CreateMenu("Save Material", 103, file, 83, 2);
        saveAs = CreateMenu("Save Material As...", 104, file, 83, 3);
        separator = CreateMenu("", 0, file);
        exitItem = CreateMenu("Exit", 105, file);
        Gadget edit = CreateMenu("Edit", 0, WindowMenu(window));
        invert = CreateMenu("Invert Mouse", 202, edit, 73, 2);
        Gadget help = CreateMenu("Help", 0, WindowMenu(window));
        CreateMenu("Index", 401, help, 112, 0);
        UpdateWindowMenu(window);
        list = CreateListBox(0, 0, 200, 200, window);
        AddGadgetItem(list, "line");
        ShowGadget(window);
        FlushEvents();
    }
    void TearDown() override {
        FreeGadget(window);
        FlushEvents();
    }
    static QAction* ActionOf(Gadget item) { return detail::Find(item)->action; }
    std::vector<int> QueuedTags() {
        std::vector<int> tags;
        for (const Event& e : PeekQueue())
            if (e.id == MenuAction)
                tags.push_back(e.data);
        return tags;
    }

    Gadget window{}, newItem = Gadget(), saveAs = Gadget(), separator = Gadget(),
                     exitItem = Gadget(), invert = Gadget(), list = Gadget();
};

TEST_F(Menus, ItemsShowTheirHotKeysAfterATab) {
    EXPECT_EQ(ActionOf(newItem)->text().toStdString(), "New Material\tCtrl+N");
    EXPECT_EQ(ActionOf(saveAs)->text().toStdString(), "Save Material As...\tShift+Ctrl+S");
    EXPECT_EQ(ActionOf(exitItem)->text().toStdString(), "Exit");
    EXPECT_TRUE(ActionOf(separator)->isSeparator());
    EXPECT_EQ(MenuShortcutText(saveAs), "Shift+Ctrl+S");
    EXPECT_EQ(GadgetText(saveAs), "Save Material As...");
    EXPECT_EQ(MenuTag(saveAs), 104);
    const Gadget file = MenuChildren(WindowMenu(window)).at(0);
    EXPECT_EQ(GadgetText(file), "File");
    EXPECT_EQ(MenuChildren(file).size(), 5u);

    struct {
        int key, modifiers;
        const char* text;
    } names[] = {
        {112, 0, "F1"},         {123, 0, "F12"}, {48, 2, "Ctrl+0"}, {65, 7, "Shift+Ctrl+Alt+A"},
        {70, 5, "Shift+Alt+F"},
    };
    Gadget help = MenuChildren(WindowMenu(window)).at(2);
    for (auto& n : names)
        EXPECT_EQ(MenuShortcutText(CreateMenu("x", 1, help, n.key, n.modifiers)), n.text);
}

TEST_F(Menus, ChoosingAnItemRaisesItsTagAndLeavesTheCheckMarkToTheProgram) {
    // Unchecked, an item shows no indicator, before and after a check mark.
    EXPECT_FALSE(ActionOf(invert)->isCheckable());
    CheckMenu(invert);
    EXPECT_TRUE(MenuChecked(invert));
    EXPECT_TRUE(ActionOf(invert)->isChecked());
    ActionOf(invert)->trigger(); // Qt would toggle a checkable action by itself
    EXPECT_TRUE(ActionOf(invert)->isChecked());
    UncheckMenu(invert);
    UpdateWindowMenu(window);
    EXPECT_FALSE(ActionOf(invert)->isChecked());
    EXPECT_FALSE(ActionOf(invert)->isCheckable());
    ActionOf(exitItem)->trigger();
    ASSERT_EQ(PeekQueue().size(), 2u);
    EXPECT_EQ(PeekQueue()[1].source, exitItem);
    EXPECT_EQ(QueuedTags(), (std::vector<int>{202, 105}));
}

TEST_F(Menus, HotKeysFireWithExactlyTheirModifiersAndAreSwallowed) {
    auto* listWidget = qobject_cast<QListWidget*>(detail::Find(list)->outer.data());
    listWidget->setFocus();
    QTest::keyClick(listWidget, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(listWidget, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(listWidget, Qt::Key_F1);
    QTest::keyClick(listWidget, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier); // no such key
    EXPECT_EQ(QueuedTags(), (std::vector<int>{104, 103, 401}));

    // A hot key on a plain letter: that letter never reaches a text field,
    // the others do.
    CreateMenu("Quick", 7, MenuChildren(WindowMenu(window)).at(2), 81, 0);
    Gadget field = CreateTextField(0, 210, 100, 20, window);
    QWidget* fieldWidget = detail::Find(field)->outer;
    fieldWidget->setFocus();
    FlushEvents();
    QTest::keyClicks(fieldWidget, "nqn");
    EXPECT_EQ(GadgetText(field), "nn");
    EXPECT_EQ(QueuedTags(), (std::vector<int>{7}));

    // An auto-repeated press raises nothing more.
    FlushEvents();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(listWidget, &repeat);
    EXPECT_TRUE(QueuedTags().empty());

    // Freed with its window, a hot key is gone.
    Gadget other = CreateWindow("other", 0, 0, 100, 100, Desktop(), WindowTitleBar);
    FreeGadget(window);
    window = other;
    EXPECT_FALSE(GadgetExists(newItem));
    QTest::keyClick(detail::Find(other)->outer.data(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QueuedTags().empty());
}

// A second key raises the item's tag too; a greyed item raises nothing, from
// the menu or a key, and its key still reaches no widget.
TEST_F(Menus, FurtherHotKeysAndGreyedItems) {
    Gadget edit = MenuChildren(WindowMenu(window)).at(1);
    Gadget redo = CreateMenu("Redo", 204, edit, 90, 3);
    AddMenuHotKey(redo, 89, 2);
    EXPECT_EQ(ActionOf(redo)->text().toStdString(), "Redo\tShift+Ctrl+Z");
    QWidget* target = detail::Find(list)->outer;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(QueuedTags(), (std::vector<int>{204, 204}));

    // Held down, the further key runs once too: the server's repeats come as
    // release + press pairs with one timestamp.
    FlushEvents();
    for (auto [type, time] : {std::pair{QEvent::KeyPress, 1000ul},
                              {QEvent::KeyRelease, 1660ul},
                              {QEvent::KeyPress, 1660ul},
                              {QEvent::KeyRelease, 2000ul}}) {
        QKeyEvent key(type, Qt::Key_Y, Qt::ControlModifier, 29, 0, 0, QString(), false);
        key.setTimestamp(time);
        QApplication::sendEvent(target, &key);
    }
    EXPECT_EQ(QueuedTags(), (std::vector<int>{204}));

    FlushEvents();
    EnableMenu(redo, false);
    EXPECT_FALSE(MenuEnabled(redo));
    EXPECT_FALSE(ActionOf(redo)->isEnabled());
    ActionOf(redo)->trigger();
    QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(QueuedTags().empty());
    EnableMenu(redo, true);
    QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(QueuedTags(), (std::vector<int>{204}));
}

// While the program's own dialog runs its loop, its keys are its own: Ctrl+Z
// in its text field undoes typing there.
TEST_F(Menus, AModalWindowKeepsItsKeys) {
    Gadget edit = MenuChildren(WindowMenu(window)).at(1);
    CreateMenu("Undo", 203, edit, 90, 2);
    Gadget dialog =
        CreateWindow("Name", 0, 0, 200, 60, window, WindowTitleBar | WindowClientCoords);
    SetWindowModal(dialog);
    Gadget field = CreateTextField(4, 4, 150, 20, dialog);
    QWidget* fieldWidget = detail::Find(field)->outer;
    fieldWidget->setFocus();
    QTest::keyClicks(fieldWidget, "ab");
    QTest::keyClick(fieldWidget, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(fieldWidget, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QueuedTags().empty());
    EXPECT_NE(GadgetText(field), "ab"); // the field's own undo
    FreeGadget(dialog);
    QTest::keyClick(detail::Find(list)->outer.data(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QueuedTags(), (std::vector<int>{203}));
}

// Ctrl+I as the X server delivers it, with its timestamp; flagged says
// whether Qt marked the press as an auto-repeat.
struct KeyStep {
    QEvent::Type type;
    unsigned long time;
    bool flagged = false;
};

TEST_F(Menus, AHeldHotKeyRunsItsCommandOncePerPhysicalPress) {
    QWidget* target = qobject_cast<QListWidget*>(detail::Find(list)->outer.data());
    constexpr auto P = QEvent::KeyPress;
    constexpr auto R = QEvent::KeyRelease;
    constexpr auto B = QEvent::WindowBlocked;
    struct Case {
        const char* what;
        std::vector<KeyStep> steps;
        std::size_t commands;
    } cases[] = {
        {"repeats as release + press pairs, mostly unflagged",
         {{P, 1000},
          {R, 1660},
          {P, 1660},
          {R, 1700},
          {P, 1700, true},
          {R, 1740},
          {P, 1740},
          {R, 2000}},
         1},
        {"detectable repeats: presses alone", {{P, 3000}, {P, 3660}, {P, 3700}, {R, 3800}}, 1},
        {"two presses", {{P, 5000}, {R, 5100}, {P, 5200}, {R, 5300}}, 2},
        // The release went elsewhere: a press long after is a new one.
        {"a lost release", {{P, 7000}, {P, 9000}, {R, 9100}}, 2},
        // A modal window opened while the key was down drops its release:
        // the next press soon after is a new one.
        {"a release lost to a modal window", {{P, 11000}, {B, 0}, {P, 11300}, {R, 11400}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlushEvents();
        for (const KeyStep& step : c.steps) {
            if (step.type == B) {
                QEvent blocked(QEvent::WindowBlocked);
                QApplication::sendEvent(target->window(), &blocked);
                continue;
            }
            QKeyEvent key(step.type, Qt::Key_I, Qt::ControlModifier, 31, 0, 0, QString(),
                          step.flagged);
            key.setTimestamp(step.time);
            QApplication::sendEvent(target, &key);
        }
        EXPECT_EQ(QueuedTags(), std::vector<int>(c.commands, 202));
    }
}

TEST_F(Menus, AltWithTheFirstLetterOrF10OpenTheMenus) {
    QWidget* top = detail::Find(window)->outer;
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    const std::vector<Gadget> menus = MenuChildren(WindowMenu(window));
    EXPECT_EQ(GadgetText(menus[0]), "File"); // shown as given
    EXPECT_EQ(ActionOf(menus[0])->text().toStdString(), "&File");

    auto* listWidget = detail::Find(list)->outer.data();
    listWidget->setFocus();
    struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Gadget opens;
    } cases[] = {{Qt::Key_E, Qt::AltModifier, menus[1]},
                 {Qt::Key_H, Qt::AltModifier, menus[2]},
                 {Qt::Key_F10, Qt::NoModifier, menus[0]}};
    for (const auto& c : cases) {
        QTest::keyClick(listWidget, c.key, c.modifiers);
        QMenu* open = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return open != nullptr;
        })) << GadgetText(c.opens);
        EXPECT_EQ(open, detail::Find(c.opens)->menu.data()) << GadgetText(c.opens);
        if (open)
            open->close();
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }))
            << "the menu stays open";
    }
    EXPECT_TRUE(QueuedTags().empty());
}

// The menu bar's extension button shows the platform style's own icon.
TEST_F(Menus, ANarrowWindowShowsTheExtensionButtonWithTheStylesIcon) {
    SetGadgetShape(window, 10, 10, 60, 300);
    FlushEvents();
    QMenuBar* bar = detail::Find(window)->menuBar;
    ASSERT_NE(bar, nullptr);
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return extension->isVisible(); }));

    const QImage expected = QApplication::style()
                                ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                                .pixmap(16, 16)
                                .toImage();
    const QImage shown = extension->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(shown, expected);
}

} // namespace
