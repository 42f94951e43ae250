// The layout rule, first as arithmetic over a table of parent resizes and
// edge modes, then on real gadgets in a window whose client area changes.
#include <gtest/gtest.h>

#include "GuiInspect.h"
#include "Layout.h"
#include "Registry.h"

namespace {

using gui::detail::Anchoring;
using gui::detail::ApplyLayout;
using gui::detail::Box;

struct Case {
    const char* name;
    int left, right, top, bottom;
    int width, height; // the parent's new client size
    Box expected;
};

TEST(LayoutRule, FollowsTheParentPerEdgeMode) {
    // A child at (394, 28) sized 242 x 20 in a 640 x 480 client area: 4 pixels
    // from the right edge, 432 from the bottom.
    const Case cases[] = {
        {"aligned all round stretches", 1, 1, 1, 1, 740, 580, {394, 28, 342, 120}},
        {"right aligned follows the right edge", 0, 1, 1, 0, 740, 580, {494, 28, 242, 20}},
        {"left aligned stays", 1, 0, 0, 1, 740, 580, {394, 128, 242, 20}},
        {"free keeps the centre's fraction", 0, 0, 0, 0, 740, 580, {474, 36, 242, 20}},
        {"relative edges scale", 2, 2, 2, 2, 320, 240, {197, 14, 121, 10}},
        {"relative left, aligned right", 2, 1, 1, 1, 320, 480, {197, 28, 119, 20}},
        {"shrinking past the child gives size 0", 1, 1, 1, 1, 300, 40, {394, 28, 0, 0}},
        {"same size changes nothing", 0, 0, 0, 0, 640, 480, {394, 28, 242, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Anchoring anchors{c.left, c.right, c.top, c.bottom, {394, 28, 242, 20}, 640, 480};
        Box got = ApplyLayout(anchors, c.width, c.height);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

TEST(LayoutRule, AReferenceParentOfSizeZeroDividesByNothing) {
    Anchoring anchors{2, 2, 0, 0, {10, 10, 20, 20}, 0, 0};
    Box got = ApplyLayout(anchors, 100, 100);
    EXPECT_EQ(got.x, 10);
    EXPECT_EQ(got.width, 120); // relative against nothing acts as aligned
    EXPECT_EQ(got.y, 10);
    EXPECT_EQ(got.height, 20);
}

// The editor's main-window arrangement: a stretching panel on the left, a
// label and a list keeping their width at the right edge.
TEST(LayoutRule, GadgetsFollowTheirWindowAndSizeEventsAreRaised) {
    using namespace gui;
    Gadget window = CreateWindow("layout", 0, 0, 1000, 700, Desktop(),
                                 WindowTitleBar | WindowResizable | WindowMenuBar | WindowStatus |
                                     WindowClientCoords | WindowHidden);
    const int t = 30; // room for a toolbar
    Gadget panel = CreatePanel(0, t, 1000 - 250, 700 - t, window, PanelSunken | PanelActive);
    SetGadgetLayout(panel, 1, 1, 1, 1);
    Gadget label = CreateLabel("Material Settings:", 1000 - 246, t + 4, 242, 20, window);
    SetGadgetLayout(label, 0, 1, 1, 0);
    Gadget list = CreateListBox(1000 - 246, t + 24, 244, 700 - t - 24, window);
    SetGadgetLayout(list, 0, 1, 1, 1);
    FlushEvents();

    SetGadgetShape(window, 100, 50, 640, 480);
    EXPECT_EQ(ClientWidth(window), 640);
    EXPECT_EQ(ClientHeight(window), 480);
    auto shape = [](Gadget g) {
        return std::vector<int>{GadgetX(g), GadgetY(g), GadgetWidth(g), GadgetHeight(g)};
    };
    EXPECT_EQ(shape(panel), (std::vector<int>{0, t, 390, 480 - t}));
    EXPECT_EQ(shape(label), (std::vector<int>{394, t + 4, 242, 20}));
    EXPECT_EQ(shape(list), (std::vector<int>{394, t + 24, 244, 456 - t}));
    EXPECT_EQ(ClientWidth(panel), 390 - 4); // inside the sunken border

    bool sized = false;
    for (const Event& e : PeekQueue())
        if (e.id == WindowSize && e.source == window)
            sized = e.x == 640 && e.y == 480;
    EXPECT_TRUE(sized);

    // The shape set explicitly is the new reference: widening by 100 and
    // lengthening by 50 moves the right-hand column only sideways.
    SetGadgetShape(list, 394, t + 24, 244, 456 - t);
    SetGadgetShape(window, 100, 50, 740, 530);
    EXPECT_EQ(shape(panel), (std::vector<int>{0, t, 490, 530 - t}));
    EXPECT_EQ(shape(label), (std::vector<int>{494, t + 4, 242, 20}));
    EXPECT_EQ(shape(list), (std::vector<int>{494, t + 24, 244, 506 - t}));

    // A user resize of the shown window goes the same way (it is on the
    // screen once the program has processed events).
    ShowGadget(window);
    ProcessPending();
    detail::Find(window)->outer->resize(840, detail::Find(window)->outer->height());
    EXPECT_EQ(ClientWidth(window), 840);
    EXPECT_EQ(shape(label), (std::vector<int>{594, t + 4, 242, 20}));
    FreeGadget(window);
}

} // namespace
