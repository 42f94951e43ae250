// Files dropped on a window: each local file becomes an AppOpenFile event of
// the one queue, with the gadget it was dropped on as source.
#include "Registry.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

namespace gui {
namespace detail {
namespace {

int refusedDrops = 0;

QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

// The gadget whose widget lies under the point of the window (the window
// itself where none does), and the point in that widget's coordinates.
Gadget GadgetAt(Gadget window, QWidget* top, const QPoint& at, QWidget*& widget) {
    for (QWidget* w = top->childAt(at); w && w != top; w = w->parentWidget()) {
        const QVariant handle = w->property("nqGadget");
        if (handle.isValid() && Find(handle.toInt())) {
            widget = w;
            return handle.toInt();
        }
    }
    widget = top;
    return window;
}

class DropTarget : public QObject {
  public:
    DropTarget(Gadget window, QWidget* top) : QObject(top), window_(window), top_(top) {
        setObjectName(QStringLiteral("nqDropTarget"));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != top_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (LocalFiles(drag->mimeData()).isEmpty()) {
                drag->ignore();
            } else {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = LocalFiles(drop->mimeData());
            if (files.isEmpty()) {
                drop->ignore();
                return true;
            }
            // The program's loop would take the event and drop it unseen: the
            // drag source hears of the failure, the program afterwards.
            if (ModalWindowOpen()) {
                drop->ignore();
                ++refusedDrops;
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            Raised(files, drop->position().toPoint());
            return true;
        }
        default:
            return false;
        }
    }

  private:
    void Raised(const QStringList& files, const QPoint& at) {
        QWidget* widget = nullptr;
        const Gadget source = GadgetAt(window_, top_, at, widget);
        const QPoint local = widget->mapFrom(top_, at);
        int line = -1;
        if (auto* list = qobject_cast<QListWidget*>(widget))
            line = list->indexAt(list->viewport()->mapFrom(top_, at)).row();
        for (const QString& file : files) {
            Event event;
            event.id = AppOpenFile;
            event.source = source;
            event.data = line;
            event.x = local.x();
            event.y = local.y();
            event.extra = ToStd(file);
            EmitEvent(event);
        }
    }

    Gadget window_;
    QWidget* top_;
};

} // namespace
} // namespace detail

using namespace detail;

void AcceptFileDrops(Gadget window) {
    Record* r = Find(window);
    if (!r || r->kind != GadgetKind::Window || !r->outer)
        return;
    if (r->outer->findChild<QObject*>(QStringLiteral("nqDropTarget"), Qt::FindDirectChildrenOnly))
        return; // already accepting
    r->outer->setAcceptDrops(true);
    r->outer->installEventFilter(new DropTarget(window, r->outer));
}

int TakeRefusedDrops() {
    const int refused = refusedDrops;
    refusedDrops = 0;
    return refused;
}

} // namespace gui
