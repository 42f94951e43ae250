// Gadgets that hold items: combo boxes, the single-selection list box and the
// tab control. A selection made by the user raises GadgetAction; one made by
// the program raises nothing.
#include "Registry.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>

namespace gui {
namespace detail {

namespace {

// Runs a change with the gadget's events held back.
template <typename Change> void Quietly(Record& record, Change change) {
    // The old flag is saved and put back rather than cleared, so a Quietly nested inside another
    // leaves events held until the outer change ends. Signals the change emits synchronously reach
    // RaiseUnlessQuiet while the flag is set and are dropped.
    const bool was = record.quiet;
    record.quiet = true;
    change();
    record.quiet = was;
}

// The record is looked up again at each signal, so a gadget already freed (Find gives null) raises
// nothing.
void RaiseUnlessQuiet(Gadget handle, int index) {
    Record* r = Find(handle);
    if (r && !r->quiet)
        Raise(GadgetAction, handle, index);
}

// Marks the current line with a frame while the list has the keyboard focus,
// in place of the style's own focus drawing (which some styles show only
// after certain keys, and others tint like a selection).
class CurrentLineMark : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the line as the style would, but without the style's focus look, and without the
    // selection look while the list lacks focus. It then adds a dotted frame around the current
    // line only.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        // Without the keyboard no line looks chosen (the one chosen last has
        // its dialog open then).
        if (view && !view->hasFocus())
            plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);
        // Only the focused list's current line gets the frame; every other line, and every line of
        // an unfocused list, stops at the plain paint.
        if (!view || !view->hasFocus() || view->currentIndex() != index)
            return;
        painter->save();
        // A disabled list takes its highlight colour from the disabled palette group, so the frame
        // greys out with it.
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        QPen pen(option.palette.color(group, QPalette::Highlight));
        pen.setWidth(1);
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Shrinking by one pixel on the right and bottom keeps a one-pixel outline inside the
        // item's rectangle; drawn unshrunk, those edges would fall one pixel outside it.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// A line becomes selected only by the mouse, which raises GadgetAction for it;
// the keyboard moves the current line and chooses it with Enter or Space.
class ListBox : public QListWidget {
  public:
    // A click raises through itemSelectionChanged with the first selected row; clearing the
    // selection leaves no rows and raises nothing. A double-click raises as well, because clicking
    // an already selected line does not change the selection.
    ListBox(Gadget handle, QWidget* parent) : QListWidget(parent), handle_(handle) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setItemDelegate(new CurrentLineMark(this));
        connect(this, &QListWidget::itemSelectionChanged, [this] {
            const auto rows = selectionModel()->selectedRows();
            if (!rows.isEmpty())
                RaiseUnlessQuiet(handle_, rows.first().row());
        });
        connect(this, &QListWidget::itemDoubleClicked,
                [this](QListWidgetItem* item) { RaiseUnlessQuiet(handle_, row(item)); });
    }

    // The mode is switched only for the search, so a typed letter moves the current line while the
    // selection stays as it was.
    void keyboardSearch(const QString& search) override {
        // In single selection Qt selects the line found; here it only becomes
        // current, as with the arrow keys.
        setSelectionMode(QAbstractItemView::NoSelection);
        QListWidget::keyboardSearch(search);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

  protected:
    // Every key press gets NoUpdate, so arrows, Home, End and the page keys move the current line
    // without selecting. Calls without an event, such as setCurrentRow from SelectGadgetItem,
    // still use the base rule and select the row.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (event && event->type() == QEvent::KeyPress)
            return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
    // A mouse click sets its own current line, so the first line is made current only for focus
    // from the keyboard or from code. The repaint shows the frame, which depends on focus.
    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        // The keyboard starts on the first line when no line is current yet.
        if (!currentIndex().isValid() && count() > 0 && event->reason() != Qt::MouseFocusReason)
            selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
        viewport()->update();
    }
    // Repainted so the frame and selection look vanish once focus leaves.
    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        viewport()->update();
    }
    // Enter, Return or Space, alone or with Shift, choose the current line. The key is accepted
    // and not passed on, so the base class does not select with Space and the key goes no further.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (currentRow() >= 0)
                RaiseUnlessQuiet(handle_, currentRow());
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

  private:
    Gadget handle_;
};

// The tab control's bar is a direct child of its outer widget; callers try the combo and list
// casts first.
QTabBar* TabBarOf(const Record& r) {
    return r.outer ? r.outer->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

} // namespace detail

using namespace detail;

// Any change of the current index, from the user or from a refill, reaches RaiseUnlessQuiet. Only
// the changes made outside Quietly raise GadgetAction.
Gadget CreateComboBox(int x, int y, int width, int height, Gadget parent, int style) {
    return CreateChild(GadgetKind::ComboBox, parent, style, [&](Record& record, QWidget* host) {
        auto* combo = new QComboBox(host);
        const Gadget handle = record.handle;
        QObject::connect(combo, &QComboBox::currentIndexChanged,
                         [handle](int index) { RaiseUnlessQuiet(handle, index); });
        return GadgetWidgets{combo, nullptr, GadgetRect(x, y, width, height)};
    });
}

Gadget CreateListBox(int x, int y, int width, int height, Gadget parent, int style) {
    return CreateChild(GadgetKind::ListBox, parent, style, [&](Record& record, QWidget* host) {
        return GadgetWidgets{new ListBox(record.handle, host), nullptr,
                             GadgetRect(x, y, width, height)};
    });
}

// The outer widget holds the bar and a framed pane. The widget inside the pane is returned as the
// client, the host for the pages' gadgets. The bar draws no base line and its tabs keep their
// natural width.
Gadget CreateTabber(int x, int y, int width, int height, Gadget parent, int style) {
    return CreateChild(GadgetKind::Tabber, parent, style, [&](Record& record, QWidget* host) {
        auto* outer = new QWidget(host);
        auto* bar = new QTabBar(outer);
        bar->setDrawBase(false);
        bar->setExpanding(false);
        auto* pane = new QFrame(outer);
        pane->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        auto* client = new QWidget(pane);
        const Gadget handle = record.handle;
        QObject::connect(bar, &QTabBar::currentChanged,
                         [handle](int index) { RaiseUnlessQuiet(handle, index); });
        return GadgetWidgets{outer, client, GadgetRect(x, y, width, height)};
    });
}

// For example, adding to an empty combo box: the current index is -1 before, Qt makes it 0, and
// setting it back restores -1.
void AddGadgetItem(Gadget gadget, const std::string& text) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return;
    Quietly(*r, [&] {
        if (auto* combo = qobject_cast<QComboBox*>(r->outer.data())) {
            // Qt selects the first item added; this toolkit starts with none.
            const int selected = combo->currentIndex();
            combo->addItem(ToQt(text));
            combo->setCurrentIndex(selected);
        } else if (auto* list = qobject_cast<QListWidget*>(r->outer.data())) {
            list->addItem(ToQt(text));
        } else if (QTabBar* bar = TabBarOf(*r)) {
            bar->addTab(ToQt(text));
        }
    });
}

// Tabs are removed from the last one back; a list box also scrolls back to its left edge.
void ClearGadgetItems(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return;
    Quietly(*r, [&] {
        if (auto* combo = qobject_cast<QComboBox*>(r->outer.data())) {
            combo->clear();
        } else if (auto* list = qobject_cast<QListWidget*>(r->outer.data())) {
            list->clear();
            // The new lines are read from their start.
            list->horizontalScrollBar()->setValue(0);
        } else if (QTabBar* bar = TabBarOf(*r)) {
            while (bar->count() > 0)
                bar->removeTab(bar->count() - 1);
        }
    });
}

int CountGadgetItems(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return 0;
    if (auto* combo = qobject_cast<QComboBox*>(r->outer.data()))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(r->outer.data()))
        return list->count();
    if (QTabBar* bar = TabBarOf(*r))
        return bar->count();
    return 0;
}

// The bounds check against CountGadgetItems ensures list->item(index) is not null.
std::string GadgetItemText(Gadget gadget, int index) {
    Record* r = Find(gadget);
    if (!r || !r->outer || index < 0 || index >= CountGadgetItems(gadget))
        return {};
    if (auto* combo = qobject_cast<QComboBox*>(r->outer.data()))
        return ToStd(combo->itemText(index));
    if (auto* list = qobject_cast<QListWidget*>(r->outer.data()))
        return ToStd(list->item(index)->text());
    if (QTabBar* bar = TabBarOf(*r))
        return ToStd(bar->tabText(index));
    return {};
}

// Any index out of range becomes -1: asking for 5 on three items clears the selection. A tab
// control keeps its current tab on -1.
void SelectGadgetItem(Gadget gadget, int index) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return;
    if (index < -1 || index >= CountGadgetItems(gadget))
        index = -1;
    Quietly(*r, [&] {
        if (auto* combo = qobject_cast<QComboBox*>(r->outer.data())) {
            combo->setCurrentIndex(index);
        } else if (auto* list = qobject_cast<QListWidget*>(r->outer.data())) {
            if (index < 0) {
                list->clearSelection();
                list->setCurrentRow(-1);
            } else {
                list->setCurrentRow(index);
            }
        } else if (QTabBar* bar = TabBarOf(*r)) {
            if (index >= 0)
                bar->setCurrentIndex(index);
        }
    });
}

// Only list boxes have a current line apart from the selection; other gadgets and unknown handles
// give -1.
int CurrentGadgetItem(Gadget gadget) {
    Record* r = Find(gadget);
    auto* list = r ? qobject_cast<QListWidget*>(r->outer.data()) : nullptr;
    return list ? list->currentRow() : -1;
}

// An index out of range gives an invalid model index, which leaves no line current. NoUpdate keeps
// the selection as it is, and the repaint moves the frame.
void SetCurrentGadgetItem(Gadget gadget, int index) {
    Record* r = Find(gadget);
    auto* list = r ? qobject_cast<QListWidget*>(r->outer.data()) : nullptr;
    if (!list)
        return;
    const QModelIndex line =
        index >= 0 && index < list->count() ? list->model()->index(index, 0) : QModelIndex();
    Quietly(*r,
            [&] { list->selectionModel()->setCurrentIndex(line, QItemSelectionModel::NoUpdate); });
    list->viewport()->update();
}

// A combo box or tab control with no items reports -1, as does a list box with nothing selected.
int SelectedGadgetItem(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return -1;
    if (auto* combo = qobject_cast<QComboBox*>(r->outer.data()))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(r->outer.data())) {
        const auto rows = list->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    if (QTabBar* bar = TabBarOf(*r))
        return bar->currentIndex();
    return -1;
}

} // namespace gui
