// Private to the toolkit layer: the gadget records behind the handles, and the
// helpers the toolkit's files share. Includes Qt; the editor never sees it.
#pragma once

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStatusBar>
#include <QWidget>

#include <string>
#include <vector>

#include "Gui.h"
#include "GuiInspect.h"
#include "Layout.h"

namespace gui::detail {

struct Record {
    Gadget handle;
    GadgetKind kind = GadgetKind::None;
    Gadget parent;
    std::vector<Gadget> children; // creation order
    int style = 0;
    bool hidden = false;

    // Widgets. outer sits in the parent's client area (a window: the top-level
    // widget); children are placed in client. Both are null for gadgets without
    // a widget (desktop, menus, timers).
    QPointer<QWidget> outer;
    QPointer<QWidget> client;
    QSize clientSize;         // the client size children were last laid out for
    Anchoring layout;         // edge modes and reference
    bool layoutReady = false; // the reference has been taken

    // Windows.
    Gadget menuRoot;
    QPointer<QMenuBar> menuBar;
    QPointer<QStatusBar> statusBar;
    QPointer<QLabel> statusLabel;

    // Menus: the bar itself (root), a top-level or nested menu, or an item.
    QPointer<QAction> action;
    QPointer<QMenu> menu;
    std::string text;
    int tag = 0;
    int keyCode = 0;
    int modifiers = 0;
    std::vector<std::pair<int, int>> moreKeys; // further hot keys: key code, modifiers
    bool checked = false;
    bool enabled = true;
    Gadget window; // the window a menu gadget belongs to

    // Toolbars.
    std::vector<QPointer<QAction>> toolActions;
    std::vector<bool> separators;
    std::vector<std::string> tips;

    // Panels.
    int color = -1; // (r << 16) | (g << 8) | b, -1 while the style's own colour

    // Item gadgets: a change made by the program raises no event.
    bool quiet = false;

    // Timers.
    QPointer<QObject> timer;

    // Windows that run a modal loop of the program's own (SetWindowModal).
    bool modal = false;
};

// The record behind a handle; nullptr when the handle names nothing.
Record* Find(Gadget handle);
// A new record with a fresh handle, registered as a child of parent.
Record& NewRecord(GadgetKind kind, Gadget parent, int style);
// The record of a window, menu, panel ... that can hold children, or nullptr.
Record* Container(Gadget parent);
// The widget in which a child of parent is placed (nullptr for the desktop).
QWidget* ClientWidget(Gadget parent);
// The client size of a gadget that holds children.
QSize ClientSizeOf(const Record& record);

// A gadget's shape in its parent's client area; a negative size counts as 0.
QRect GadgetRect(int x, int y, int width, int height);
// Places a child gadget's outer widget at rect in its parent's client area and
// updates its own client area. explicitShape resets its layout reference.
void PlaceChild(Record& record, const QRect& rect, bool explicitShape);
// Recomputes a gadget's client area from its outer widget; when the client size
// changed, lays out its children (and a window raises WindowSize).
void SyncClient(Record& record);
// Maps the windows shown with ShowGadget since the last call, each with the
// shape it has now. WaitEvent starts with it; any other processing of Qt's
// events maps them too.
void ShowPendingWindows();
// Finishes a new widget gadget: places it, takes its layout reference and
// shows it (it appears when its window does).
void AdoptWidget(Record& record, QWidget* outer, QWidget* client, const QRect& rect);

// What a new widget gadget is made of: the widget that sits in its parent's
// client area, the widget its own children go into (none for most kinds),
// and its shape in the parent's client area.
struct GadgetWidgets {
    QWidget* outer = nullptr;
    QWidget* client = nullptr;
    QRect rect;
};

// Creates a widget gadget: a parent that holds children, a new record, the
// widgets that build(record, host) makes on the parent's client widget,
// placed and shown. Returns the new handle, 0 when parent holds no children.
template <typename Build>
Gadget CreateChild(GadgetKind kind, Gadget parent, int style, Build build) {
    QWidget* host = ClientWidget(parent);
    if (!host)
        return Gadget();
    Record& record = NewRecord(kind, parent, style);
    const GadgetWidgets widgets = build(record, host);
    AdoptWidget(record, widgets.outer, widgets.client, widgets.rect);
    return record.handle;
}

// Raises an event of the toolkit's own through EmitEvent.
void Raise(int id, Gadget source, int data = 0, int x = 0, int y = 0);

// The font of dialogs (windows owned by another window), chosen so that
// their captions fit the fixed pixel sizes the dialogs give them.
QFont DialogFont();

// Fixed heights of the window frame's parts, measured once: the menu and
// status bars' at start-up, the tab bar's when first asked.
int MenuBarHeight();
int StatusBarHeight();
int TabBarHeight();
void MeasureFrameParts();

// Forgets a record and its children (menus, hot keys); deletes no widget.
void DropRecords(Gadget handle);

// Menus: frees the menu gadgets of a window; sets a menu gadget's text.
void FreeWindowMenus(Record& window);
void SetMenuText(Record& item, const std::string& text);
// Installs the application-wide key filter for hot keys.
void InstallHotKeyFilter();

// Windows: creates the top-level widget for a window record.
void BuildWindow(Record& record, const std::string& title, int x, int y, int width, int height);
void SetWindowShape(Record& record, int x, int y, int width, int height);

// Requesters: whether one of the Qt requesters waits for the user, and the
// program's hook for the timer ticks meanwhile (run by the tick timer).
bool RequesterWaiting();
void RunRequesterTick();

std::string ToStd(const QString& text);
QString ToQt(const std::string& text);

} // namespace gui::detail
