// Gadget records by handle, and the operations every gadget shares: shape,
// layout, visibility, text, freeing, lookup.
#include "Registry.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace gui {
namespace detail {

namespace {

std::map<Gadget, std::unique_ptr<Record>>& Records() {
    static std::map<Gadget, std::unique_ptr<Record>> records;
    return records;
}

int& LastHandle() {
    static int last = 0;
    return last;
}

Box ToBox(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

std::string ToStd(const QString& text) {
    return text.toStdString();
}
QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

Record* Find(Gadget handle) {
    auto& records = Records();
    auto it = records.find(handle);
    return it == records.end() ? nullptr : it->second.get();
}

Record& NewRecord(GadgetKind kind, Gadget parent, int style) {
    auto record = std::make_unique<Record>();
    record->handle = Gadget(++LastHandle());
    record->kind = kind;
    record->parent = parent;
    record->style = style;
    Record& ref = *record;
    Records()[ref.handle] = std::move(record);
    if (Record* p = Find(parent))
        p->children.push_back(ref.handle);
    return ref;
}

Record* Container(Gadget parent) {
    Record* p = Find(parent);
    return p && p->client ? p : nullptr;
}

QWidget* ClientWidget(Gadget parent) {
    Record* p = Container(parent);
    return p ? p->client.data() : nullptr;
}

QSize ClientSizeOf(const Record& record) {
    if (record.kind == GadgetKind::Desktop) {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize();
    }
    return record.client ? record.client->size() : QSize();
}

void Raise(int id, Gadget source, int data, int x, int y) {
    Event event;
    event.id = id;
    event.source = source;
    event.data = data;
    event.x = x;
    event.y = y;
    EmitEvent(event);
}

namespace {

// The rectangle of the client area in its parent widget: the outer widget, or
// for a tab control the pane under the tabs.
QRect ClientRect(const Record& record) {
    QWidget* outer = record.outer;
    const QSize size = outer->size();
    switch (record.kind) {
    case GadgetKind::Window: {
        int top = record.menuBar ? MenuBarHeight() : 0;
        int bottom = record.statusBar ? StatusBarHeight() : 0;
        return QRect(0, top, size.width(), std::max(0, size.height() - top - bottom));
    }
    case GadgetKind::Tabber: {
        // Inside the pane below the tab bar (the pane's coordinates), less
        // the pane's frame.
        const int frame = 2;
        return QRect(frame, frame, std::max(0, size.width() - 2 * frame),
                     std::max(0, size.height() - TabBarHeight() - 2 * frame));
    }
    default:
        outer->ensurePolished();
        return outer->contentsRect();
    }
}

void LayoutChildren(Record& record, const QSize& size) {
    // Copy: laying out may not change the list, but be safe against it.
    const std::vector<Gadget> children = record.children;
    for (Gadget h : children) {
        Record* child = Find(h);
        if (!child || !child->outer || !child->layoutReady)
            continue;
        if (child->kind == GadgetKind::Window)
            continue; // owned windows stay put
        Box b = ApplyLayout(child->layout, size.width(), size.height());
        PlaceChild(*child, QRect(b.x, b.y, b.width, b.height), false);
    }
}

} // namespace

void SyncClient(Record& record) {
    if (!record.outer || !record.client || record.client == record.outer)
        return;
    const QRect rect = ClientRect(record);
    if (record.kind == GadgetKind::Window) {
        const int width = record.outer->width();
        if (record.menuBar)
            record.menuBar->setGeometry(0, 0, width, MenuBarHeight());
        if (record.statusBar)
            record.statusBar->setGeometry(0, record.outer->height() - StatusBarHeight(), width,
                                          StatusBarHeight());
    } else if (record.kind == GadgetKind::Tabber) {
        if (auto* bar = record.outer->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->setGeometry(0, 0, record.outer->width(), TabBarHeight());
        if (QWidget* pane = record.client->parentWidget(); pane && pane != record.outer)
            pane->setGeometry(0, TabBarHeight(), record.outer->width(),
                              std::max(0, record.outer->height() - TabBarHeight()));
    }
    record.client->setGeometry(rect);
    const QSize size = rect.size();
    if (size == record.clientSize)
        return;
    const bool first = !record.clientSize.isValid();
    record.clientSize = size;
    if (first)
        return;
    LayoutChildren(record, size);
    if (record.kind == GadgetKind::Window)
        Raise(WindowSize, record.handle, 0, size.width(), size.height());
}

void PlaceChild(Record& record, const QRect& rect, bool explicitShape) {
    if (!record.outer)
        return;
    record.outer->setGeometry(rect);
    if (explicitShape || !record.layoutReady) {
        QSize parentSize;
        if (Record* p = Find(record.parent))
            parentSize = ClientSizeOf(*p);
        record.layout.reference = ToBox(rect);
        record.layout.parentWidth = parentSize.width();
        record.layout.parentHeight = parentSize.height();
        record.layoutReady = true;
    }
    SyncClient(record);
}

QRect GadgetRect(int x, int y, int width, int height) {
    return QRect(x, y, std::max(0, width), std::max(0, height));
}

void AdoptWidget(Record& record, QWidget* outer, QWidget* client, const QRect& rect) {
    record.outer = outer;
    record.client = client;
    outer->setProperty("nqGadget", record.handle.Id());
    PlaceChild(record, rect, true);
    outer->show(); // shown with its parent
}

void DropRecords(Gadget handle) {
    Record* record = Find(handle);
    if (!record)
        return;
    const std::vector<Gadget> children = record->children;
    for (Gadget child : children)
        DropRecords(child);
    if (record->kind == GadgetKind::Window)
        FreeWindowMenus(*record);
    if (Record* p = Find(record->parent))
        std::erase(p->children, handle);
    Records().erase(handle);
}

} // namespace detail

using namespace detail;

Gadget Desktop() {
    static Gadget desktop = NewRecord(GadgetKind::Desktop, Gadget(), 0).handle;
    return desktop;
}

GadgetKind KindOf(Gadget gadget) {
    Record* r = Find(gadget);
    return r ? r->kind : GadgetKind::None;
}

bool GadgetExists(Gadget gadget) {
    return Find(gadget) != nullptr;
}

Gadget GadgetParent(Gadget gadget) {
    Record* r = Find(gadget);
    return r ? r->parent : Gadget();
}

std::vector<Gadget> GadgetChildren(Gadget gadget) {
    Record* r = Find(gadget);
    return r ? r->children : std::vector<Gadget>{};
}

std::vector<Gadget> TopWindows() {
    std::vector<Gadget> out;
    for (auto& [handle, record] : Records())
        if (record->kind == GadgetKind::Window)
            out.push_back(handle);
    return out;
}

Gadget FindGadget(Gadget root, GadgetKind kind, const std::string& text) {
    Record* r = Find(root);
    if (!r)
        return Gadget();
    for (Gadget child : r->children) {
        if (KindOf(child) == kind && GadgetText(child) == text)
            return child;
        if (Gadget found = FindGadget(child, kind, text))
            return found;
    }
    return Gadget();
}

namespace {

// A gadget's shape as GadgetX, GadgetY, GadgetWidth and GadgetHeight give it:
// top-level windows by their frame, the desktop by its size, gadgets without
// a widget empty.
QRect Shape(Gadget gadget) {
    Record* r = Find(gadget);
    if (r && r->kind == GadgetKind::Desktop)
        return QRect(QPoint(0, 0), ClientSizeOf(*r));
    if (!r || !r->outer)
        return {};
    return r->outer->isWindow() ? r->outer->frameGeometry() : r->outer->geometry();
}

// The size ClientWidth and ClientHeight give: the client area of a gadget
// that holds children, the whole widget of one that does not.
QSize ClientSize(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r)
        return QSize(0, 0);
    if (r->kind == GadgetKind::Desktop || r->client)
        return ClientSizeOf(*r);
    return r->outer ? r->outer->size() : QSize(0, 0);
}

} // namespace

int GadgetX(Gadget gadget) {
    return Shape(gadget).x();
}

int GadgetY(Gadget gadget) {
    return Shape(gadget).y();
}

int GadgetWidth(Gadget gadget) {
    return Shape(gadget).width();
}

int GadgetHeight(Gadget gadget) {
    return Shape(gadget).height();
}

int ClientWidth(Gadget gadget) {
    return ClientSize(gadget).width();
}

int ClientHeight(Gadget gadget) {
    return ClientSize(gadget).height();
}

void SetGadgetShape(Gadget gadget, int x, int y, int width, int height) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return;
    if (r->kind == GadgetKind::Window) {
        SetWindowShape(*r, x, y, width, height);
        return;
    }
    PlaceChild(*r, GadgetRect(x, y, width, height), true);
}

void SetGadgetLayout(Gadget gadget, int left, int right, int top, int bottom) {
    Record* r = Find(gadget);
    if (!r || !r->outer || r->kind == GadgetKind::Window)
        return;
    r->layout.left = left;
    r->layout.right = right;
    r->layout.top = top;
    r->layout.bottom = bottom;
    PlaceChild(*r, r->outer->geometry(), true);
}

namespace {

// Windows shown with ShowGadget and not mapped yet.
std::vector<Gadget>& PendingShows() {
    static std::vector<Gadget> pending;
    return pending;
}

void ShowWindowNow(Gadget window) {
    auto& pending = PendingShows();
    const auto at = std::find(pending.begin(), pending.end(), window);
    // Mapped already (the wait came first), or hidden again since.
    if (at == pending.end())
        return;
    pending.erase(at);
    Record* r = Find(window);
    if (!r || r->hidden || !r->outer || r->kind != GadgetKind::Window)
        return;
    r->outer->show();
    SyncClient(*r);
    r->outer->activateWindow();
}

} // namespace

void detail::ShowPendingWindows() {
    if (PendingShows().empty())
        return;
    while (!PendingShows().empty())
        ShowWindowNow(PendingShows().front());
    // One round trip on the toolkit's connection: the X server has mapped the
    // windows before the program goes on. Drawing into them through another
    // connection (the engine's) could otherwise reach the server first and be
    // lost on a window not yet on the screen.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

void ShowGadget(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r)
        return;
    r->hidden = false;
    if (!r->outer)
        return;
    if (r->kind != GadgetKind::Window) {
        r->outer->show();
        return;
    }
    // Mapped by the next event processing (WaitEvent starts with it), so the
    // server draws the window once, where and as large as it is by then. Its
    // X window is made now, unmapped, so that it can be waited for.
    r->outer->winId();
    if (std::find(PendingShows().begin(), PendingShows().end(), gadget) == PendingShows().end())
        PendingShows().push_back(gadget);
    QMetaObject::invokeMethod(
        r->outer.data(), [gadget] { ShowWindowNow(gadget); }, Qt::QueuedConnection);
}

void HideGadget(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r)
        return;
    r->hidden = true;
    std::erase(PendingShows(), gadget);
    if (r->outer)
        r->outer->hide();
}

bool GadgetHidden(Gadget gadget) {
    Record* r = Find(gadget);
    return !r || r->hidden;
}

void ActivateGadget(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return;
    if (r->kind == GadgetKind::Window) {
        r->outer->raise();
        r->outer->activateWindow();
        return;
    }
    QWidget* target = r->outer;
    if (r->kind == GadgetKind::Panel && r->client)
        target = r->client;
    target->setFocus(Qt::OtherFocusReason);
    // A text field given the focus starts with its whole text selected, as
    // when the user tabs into it: typing replaces the text.
    if (auto* field = qobject_cast<QLineEdit*>(target))
        field->selectAll();
}

void FreeGadget(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r || r->kind == GadgetKind::Desktop)
        return;
    if (r->kind == GadgetKind::Timer) {
        FreeTimer(gadget);
        return;
    }
    if (r->kind == GadgetKind::Menu) {
        // A menu item or a whole menu: its action goes with it.
        QPointer<QAction> action = r->action;
        QPointer<QMenu> menu = r->menu;
        DropRecords(gadget);
        if (menu)
            delete menu.data();
        if (action)
            delete action.data();
        return;
    }
    QPointer<QWidget> outer = r->outer;
    DropRecords(gadget);
    // Owned windows are Qt children of their owner; deleting the outer widget
    // takes them (and every child gadget's widget) with it.
    if (outer)
        delete outer.data();
}

} // namespace gui
