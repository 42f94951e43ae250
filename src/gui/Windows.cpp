// Top-level windows: a frame of our own (menu bar, client area, status bar
// placed by hand, so the client size is exact even while hidden), the close
// box as an event, Enter and Escape for the dialog buttons.
#include "Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>

namespace gui {
namespace detail {

namespace {

// Filled by MeasureFrameParts; until it runs, both are 0, and the client-size sums below add
// nothing for the bars.
int gMenuBarHeight = 0;
int gStatusBarHeight = 0;

// The window's first OK-style button, depth first.
QAbstractButton* OkButton(Gadget root) {
    // Searches children in order and recurses into each one; child windows are skipped, so an
    // owner never finds the OK button of a dialog it owns.
    Record* r = Find(root);
    if (!r)
        return nullptr;
    for (Gadget child : r->children) {
        Record* c = Find(child);
        if (!c || c->kind == GadgetKind::Window)
            continue;
        // A Button record whose outer widget is not a QAbstractButton is not returned, and the
        // search goes on into that child.
        if (c->kind == GadgetKind::Button && c->style == ButtonOk)
            if (auto* button = qobject_cast<QAbstractButton*>(c->outer.data()))
                return button;
        if (QAbstractButton* found = OkButton(child))
            return found;
    }
    return nullptr;
}

class WindowWidget : public QWidget {
  public:
    WindowWidget(Gadget handle, QWidget* owner, Qt::WindowFlags flags)
        : QWidget(owner, flags), handle_(handle) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The program decides what closing means; Qt never closes the window.
        event->ignore();
        Raise(WindowClose, handle_);
    }
    void resizeEvent(QResizeEvent* event) override {
        // Without a window manager to keep to the least size, keep to it here.
        const QSize least = minimumSize();
        // expandedTo takes the larger value of each dimension: 300 by 150 with a least size of 320
        // by 200 becomes 320 by 200.
        if (isWindow() && (width() < least.width() || height() < least.height()))
            resize(size().expandedTo(least));
        QWidget::resizeEvent(event);
        // Runs after the base handler, so SyncClient sees the new size.
        if (Record* r = Find(handle_))
            SyncClient(*r);
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        // frameGeometry includes the window decorations, so the reported x and y are those of the
        // outer frame.
        const QRect frame = frameGeometry();
        Raise(WindowMove, handle_, 0, frame.x(), frame.y());
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys no child used: Enter clicks the OK-style button, as in a dialog.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            QAbstractButton* button = OkButton(handle_);
            // A disabled or hidden OK button does not take the key, so the Escape check and the
            // base handler still get it.
            if (button && button->isEnabled() && button->isVisible()) {
                button->click();
                event->accept();
                return;
            }
        }
        // Escape in a dialog (a window owned by another) is its close box.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && Owned()) {
            Raise(WindowClose, handle_);
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    // CreateWindow makes an owned window's parent its owner window and any other window's parent
    // Desktop(), so this is true only for owned windows.
    bool Owned() const {
        Record* r = Find(handle_);
        return r && KindOf(r->parent) == GadgetKind::Window;
    }

    Gadget handle_;
};

} // namespace

QFont DialogFont() {
    // Dialogs place their gadgets at fixed pixel positions, with captions as
    // narrow as 45 pixels ("Materials:"); a condensed face at a fixed pixel
    // size holds every caption whatever the screen's resolution.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(10);
    return font;
}

int MenuBarHeight() {
    return gMenuBarHeight;
}
int StatusBarHeight() {
    return gStatusBarHeight;
}
// The static is set on the first call only and needs a QApplication to exist by then.
int TabBarHeight() {
    // Only tabbed panels (in dialogs) need it: measured when first asked.
    static const int height = [] {
        QTabBar tabs;
        tabs.addTab(QStringLiteral("General"));
        return tabs.sizeHint().height();
    }();
    return height;
}

// Takes the height hints of throwaway bars with typical contents; the menu bar is made non-native
// so its height is that of a bar inside the window. This has to run before any window with
// WindowClientCoords is shaped.
void MeasureFrameParts() {
    QMenuBar bar;
    bar.setNativeMenuBar(false);
    bar.addMenu(QStringLiteral("File"));
    gMenuBarHeight = bar.sizeHint().height();
    QStatusBar status;
    status.addWidget(new QLabel(QStringLiteral("Ready")), 1);
    gStatusBarHeight = status.sizeHint().height();
}

void BuildWindow(Record& record, const std::string& title, int x, int y, int width, int height) {
    const int style = record.style;
    Record* owner = Find(record.parent);
    QWidget* ownerWidget =
        owner && owner->kind == GadgetKind::Window ? owner->outer.data() : nullptr;
    // WindowTool wins over the owner's dialog flag; min and max buttons are added only for a
    // resizable window with a title bar that is not a tool window.
    Qt::WindowFlags flags = Qt::Window;
    if (style & WindowTool)
        flags = Qt::Tool;
    else if (ownerWidget)
        flags = Qt::Dialog;
    if (style & WindowTitleBar) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if ((style & WindowResizable) && !(style & WindowTool))
            flags |= Qt::WindowMinMaxButtonsHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    auto* window = new WindowWidget(record.handle, ownerWidget, flags);
    window->setObjectName(QStringLiteral("Window%1").arg(record.handle.Id()));
    // Only owned windows, the dialogs, get the fixed-pixel dialog font.
    if (ownerWidget)
        window->setFont(DialogFont());
    window->setWindowTitle(ToQt(title));
    window->setProperty("nqGadget", record.handle.Id());
    record.outer = window;
    if (style & WindowMenuBar) {
        record.menuBar = new QMenuBar(window);
        record.menuBar->setNativeMenuBar(false);
    }
    if (style & WindowStatus) {
        record.statusBar = new QStatusBar(window);
        record.statusBar->setSizeGripEnabled((style & WindowResizable) != 0);
        record.statusLabel = new QLabel(record.statusBar);
        record.statusBar->addWidget(record.statusLabel, 1);
    }
    // The client widget is placed by SyncClient when SetWindowShape runs next, so it always
    // follows the bars created above.
    record.client = new QWidget(window);
    record.client->setObjectName(QStringLiteral("client"));
    // Shaped before show, so the window appears at its final position and size.
    SetWindowShape(record, x, y, width, height);
    record.hidden = (style & WindowHidden) != 0;
    if (!record.hidden) {
        window->show();
        window->activateWindow();
    }
}

// Sizes below 1 become 1. With WindowClientCoords the given size is the client's, and the bar
// heights are added: 400 by 300 with a 22-pixel menu bar and a 20-pixel status bar gives a 400 by
// 342 frame.
void SetWindowShape(Record& record, int x, int y, int width, int height) {
    QWidget* window = record.outer;
    int frameWidth = std::max(1, width);
    int frameHeight = std::max(1, height);
    if (record.style & WindowClientCoords) {
        if (record.menuBar)
            frameHeight += MenuBarHeight();
        if (record.statusBar)
            frameHeight += StatusBarHeight();
    }
    window->move(x, y);
    // A window that is not resizable gets a fixed size, so its minimum and maximum are both this
    // size.
    if (record.style & WindowResizable)
        window->resize(frameWidth, frameHeight);
    else
        window->setFixedSize(frameWidth, frameHeight);
    SyncClient(record);
}

} // namespace detail

using namespace detail;

Gadget CreateWindow(const std::string& title, int x, int y, int width, int height, Gadget parent,
                    int style) {
    if (!Initialised())
        return Gadget();
    Record* owner = Find(parent);
    // A parent that is not a window is replaced by Desktop(), so the new window is unowned.
    Record& record = NewRecord(
        GadgetKind::Window, owner && owner->kind == GadgetKind::Window ? parent : Desktop(), style);
    BuildWindow(record, title, x, y, width, height);
    if (style & WindowMenuBar) {
        // The menu root is a Menu record under the window; it refers back to the window through
        // its window field.
        Record& root = NewRecord(GadgetKind::Menu, record.handle, 0);
        root.window = record.handle;
        record.menuRoot = root.handle;
    }
    return record.handle;
}

void SetWindowModal(Gadget window) {
    Record* r = Find(window);
    if (r && r->kind == GadgetKind::Window)
        r->modal = true;
}

bool ModalWindowOpen() {
    // A waiting requester or a Qt modal widget counts first; after that, only a window marked by
    // SetWindowModal that is shown and still has its widget.
    if (RequesterWaiting() || QApplication::activeModalWidget())
        return true;
    for (Gadget handle : TopWindows()) {
        Record* r = Find(handle);
        if (r && r->modal && !r->hidden && r->outer)
            return true;
    }
    return false;
}

void SetMinimumClientSize(Gadget window, int width, int height) {
    Record* r = Find(window);
    if (!r || r->kind != GadgetKind::Window || !r->outer)
        return;
    // The same adjustment as SetWindowShape, so the minimum applies to the client area; negative
    // sizes become 0.
    if (r->style & WindowClientCoords) {
        if (r->menuBar)
            height += MenuBarHeight();
        if (r->statusBar)
            height += StatusBarHeight();
    }
    r->outer->setMinimumSize(std::max(0, width), std::max(0, height));
}

void SetStatusText(Gadget window, const std::string& text) {
    Record* r = Find(window);
    if (r && r->statusLabel)
        r->statusLabel->setText(ToQt(text));
}

std::string StatusText(Gadget window) {
    Record* r = Find(window);
    return r && r->statusLabel ? ToStd(r->statusLabel->text()) : std::string();
}

} // namespace gui
