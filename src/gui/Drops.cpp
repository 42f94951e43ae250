// Files dropped on a window: each local file becomes an AppOpenFile event of
// the one queue, with the gadget it was dropped on as source.
#include "Registry.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

namespace gui {
namespace detail {
namespace {

int refusedDrops = 0;

// The local file a URL names, as the bytes of its name: a file name is bytes,
// and one that is not UTF-8 would lose them on its way through a QString
// (QUrl keeps such bytes percent-encoded). Empty for anything else.
std::string LocalFileBytes(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    if (!url.host().isEmpty())
        return ToStd(url.toLocalFile()); // a file on another host: its UNC name
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        std::string file = LocalFileBytes(url);
        if (!file.empty())
            files.push_back(std::move(file));
    }
    return files;
}

// The gadget whose widget lies under the point of the window (the window
// itself where none does), and the point in that widget's coordinates.
Gadget GadgetAt(Gadget window, QWidget* top, const QPoint& at, QWidget*& widget) {
    for (QWidget* w = top->childAt(at); w && w != top; w = w->parentWidget()) {
        const QVariant handle = w->property("nqGadget");
        if (handle.isValid() && Find(Gadget(handle.toInt()))) {
            widget = w;
            return Gadget(handle.toInt());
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
            if (LocalFiles(drag->mimeData()).empty()) {
                drag->ignore();
            } else {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = LocalFiles(drop->mimeData());
            if (files.empty()) {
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
    void Raised(const std::vector<std::string>& files, const QPoint& at) {
        QWidget* widget = nullptr;
        const Gadget source = GadgetAt(window_, top_, at, widget);
        const QPoint local = widget->mapFrom(top_, at);
        int line = -1;
        if (auto* list = qobject_cast<QListWidget*>(widget))
            line = list->indexAt(list->viewport()->mapFrom(top_, at)).row();
        for (const std::string& file : files) {
            Event event;
            event.id = AppOpenFile;
            event.source = source;
            event.data = line;
            event.x = local.x();
            event.y = local.y();
            event.extra = file;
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
