// Files dropped on a window: one AppOpenFile event per local file, with the
// gadget and list line under the drop point; drags without local files are
// refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include "GuiInspect.h"
#include "Registry.h"

namespace {

using namespace gui;

class Drops : public ::testing::Test {
  protected:
    void SetUp() override {
        FlushEvents();
        window =
            CreateWindow("drops", 0, 0, 400, 300, Gadget(), WindowTitleBar | WindowClientCoords);
        panel = CreatePanel(0, 0, 200, 300, window, PanelSunken | PanelActive);
        list = CreateListBox(210, 0, 190, 300, window);
        for (const char* line : {"Name: ", "Texture 0: ", "Texture 1: "})
            AddGadgetItem(list, line);
        AcceptFileDrops(window);
        ProcessPending();
        FlushEvents();
    }
    void TearDown() override {
        FreeGadget(window);
        FlushEvents();
    }
    // Drops the data at a point of the window's client area; true when taken.
    bool Drop(const QList<QUrl>& urls, QPoint at) {
        QMimeData data;
        data.setUrls(urls);
        return DropData(data, at);
    }
    // Drops a URL list as a file manager sends it: the bytes of text/uri-list.
    bool DropUriList(const QByteArray& uris, QPoint at) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uris);
        return DropData(data, at);
    }
    bool DropData(const QMimeData& data, QPoint at) {
        QWidget* top = detail::Find(window)->outer;
        at = detail::Find(window)->client->mapTo(top, at);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(top, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(top, &drop);
        return drop.isAccepted();
    }
    std::vector<Event> Dropped() {
        std::vector<Event> out;
        for (const Event& e : PeekQueue())
            if (e.id == AppOpenFile)
                out.push_back(e);
        FlushEvents();
        return out;
    }
    Gadget window{}, panel = Gadget(), list = Gadget();
};

TEST_F(Drops, EachLocalFileRaisesAnEventFromTheGadgetUnderThePoint) {
    const auto a = QUrl::fromLocalFile("/tmp/a b.png"), b = QUrl::fromLocalFile("/tmp/b.x");
    ASSERT_TRUE(Drop({a, QUrl("https://example.org/c.png"), b}, QPoint(100, 150)));
    auto events = Dropped();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].extra, "/tmp/a b.png");
    EXPECT_EQ(events[1].extra, "/tmp/b.x");
    for (const Event& e : events) {
        EXPECT_EQ(e.source, panel);
        EXPECT_EQ(e.data, -1);
    }

    // On the list, the line under the point; below the last line, none.
    auto* widget = static_cast<QListWidget*>(detail::Find(list)->outer.data());
    const QRect second = widget->visualItemRect(widget->item(1));
    const QPoint onSecond =
        widget->viewport()->mapTo(detail::Find(window)->client, second.center());
    ASSERT_TRUE(Drop({a}, onSecond));
    events = Dropped();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, list);
    EXPECT_EQ(events[0].data, 1);
    ASSERT_TRUE(Drop({a}, QPoint(300, 290)));
    EXPECT_EQ(Dropped().at(0).data, -1);
}

// The program's modal loop would drop the event unseen: the drop is refused
// to the drag source instead, and counted for the program to tell.
TEST_F(Drops, WhileAModalWindowIsOpenDropsAreRefusedAndCounted) {
    const auto file = QUrl::fromLocalFile("/tmp/a.png");
    EXPECT_EQ(TakeRefusedDrops(), 0);
    Gadget dialog = CreateWindow("Material Type:", 0, 0, 150, 50, window,
                                 WindowTitleBar | WindowTool | WindowClientCoords);
    SetWindowModal(dialog);
    EXPECT_TRUE(ModalWindowOpen());
    EXPECT_FALSE(Drop({file}, QPoint(100, 150)));
    EXPECT_FALSE(Drop({file}, QPoint(300, 20)));
    EXPECT_TRUE(Dropped().empty());
    EXPECT_EQ(TakeRefusedDrops(), 2);
    EXPECT_EQ(TakeRefusedDrops(), 0);

    // Hidden or gone, it no longer holds drops back.
    HideGadget(dialog);
    EXPECT_FALSE(ModalWindowOpen());
    ShowGadget(dialog);
    FreeGadget(dialog);
    EXPECT_FALSE(ModalWindowOpen());
    EXPECT_TRUE(Drop({file}, QPoint(100, 150)));
    EXPECT_EQ(Dropped().size(), 1u);
    EXPECT_EQ(TakeRefusedDrops(), 0);
}

// A file name is bytes: whatever the URL encodes reaches the event unchanged,
// also bytes that are not UTF-8.
TEST_F(Drops, DroppedNamesKeepTheirBytes) {
    const struct {
        const char* uri;
        std::string file;
    } cases[] = {
        {"file:///tmp/caf%E9.mat", "/tmp/caf\xe9.mat"},        // Latin-1
        {"file:///tmp/caf%C3%A9.mat", "/tmp/caf\xc3\xa9.mat"}, // UTF-8
        {"file:///tmp/%FF%FE%80.mat", "/tmp/\xff\xfe\x80.mat"},
        {"file:///tmp/a%20b%25c.mat", "/tmp/a b%c.mat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        ASSERT_TRUE(DropUriList(QByteArray(c.uri) + "\r\n", QPoint(100, 150)));
        const auto events = Dropped();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].extra, c.file);
    }
}

TEST_F(Drops, DragsWithoutLocalFilesAreRefused) {
    EXPECT_FALSE(Drop({QUrl("https://example.org/c.png")}, QPoint(100, 150)));
    EXPECT_FALSE(Drop({}, QPoint(100, 150)));
    EXPECT_TRUE(Dropped().empty());
}

} // namespace
