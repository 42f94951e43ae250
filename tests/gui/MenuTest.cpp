// Menus: texts with hot keys, tags, check marks, and real key presses turning
// into MenuAction wherever the focus is.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QtTest/QTest>

#include "Gui.h"
#include "Registry.h"

namespace {

using namespace gui;

// A window with the editor's File and Edit menus and a list box to hold focus.
class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        window = CreateWindow("menus", 10, 10, 400, 300, Desktop(), 111);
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

    Gadget window = 0, newItem = 0, saveAs = 0, separator = 0, exitItem = 0, invert = 0, list = 0;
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
    CheckMenu(invert);
    EXPECT_TRUE(MenuChecked(invert));
    EXPECT_TRUE(ActionOf(invert)->isChecked());
    ActionOf(invert)->trigger(); // Qt would toggle a checkable action by itself
    EXPECT_TRUE(ActionOf(invert)->isChecked());
    UncheckMenu(invert);
    UpdateWindowMenu(window);
    EXPECT_FALSE(ActionOf(invert)->isChecked());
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
    Gadget other = CreateWindow("other", 0, 0, 100, 100, Desktop(), 1);
    FreeGadget(window);
    window = other;
    EXPECT_FALSE(GadgetExists(newItem));
    QTest::keyClick(detail::Find(other)->outer.data(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QueuedTags().empty());
}

} // namespace
