// The text of a gadget: a window's title, a label's, field's or button's text,
// a menu item's text (without its hot key).
#include "Registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>

namespace gui {

using namespace detail;

// Windows set their title and menu gadgets go through SetMenuText. Other gadgets are handled by
// widget type: labels, line edits and buttons take the text, and every other widget, combo boxes
// included, is left unchanged.
void SetGadgetText(Gadget gadget, const std::string& text) {
    Record* r = Find(gadget);
    if (!r)
        return;
    const QString q = ToQt(text);
    switch (r->kind) {
    case GadgetKind::Window:
        if (r->outer)
            r->outer->setWindowTitle(q);
        return;
    case GadgetKind::Menu:
        SetMenuText(*r, text);
        return;
    default:
        break;
    }
    // A gadget without a widget gives a null pointer here, and each cast of null fails, so nothing
    // is set.
    QWidget* w = r->outer;
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(q);
    else if (auto* field = qobject_cast<QLineEdit*>(w))
        field->setText(q);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(q);
}

std::string GadgetText(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r)
        return {};
    switch (r->kind) {
    case GadgetKind::Window:
        return r->outer ? ToStd(r->outer->windowTitle()) : std::string();
    case GadgetKind::Menu:
        // The stored menu text, not the action's, so no hot key appears in the result.
        return r->text;
    default:
        break;
    }
    QWidget* w = r->outer;
    if (auto* label = qobject_cast<QLabel*>(w))
        return ToStd(label->text());
    if (auto* field = qobject_cast<QLineEdit*>(w))
        return ToStd(field->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return ToStd(button->text());
    // A combo box reports the text of its current item.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return ToStd(combo->currentText());
    return {};
}

// Measures a single line of text against the room the style leaves for it, both width and height.
// Gadgets without a widget, and widget kinds not checked below, count as fitting.
bool GadgetTextFits(Gadget gadget) {
    Record* r = Find(gadget);
    if (!r || !r->outer)
        return true;
    QWidget* w = r->outer;
    w->ensurePolished();
    const QFontMetrics metrics(w->font());
    auto fits = [&](const QString& text, const QRect& room) {
        return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // The margin is taken off every side. For example, a 100×20 contents rect with margin 2
        // leaves 96×16.
        const int margin = label->margin();
        return fits(label->text(),
                    label->contentsRect().adjusted(margin, margin, -margin, -margin));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool box = qobject_cast<QCheckBox*>(button) != nullptr;
        // Check boxes are measured in the area beside their indicator; every other button kind
        // uses the push button's contents rect.
        const auto element = box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
        return fits(button->text(), button->style()->subElementRect(element, &option, button));
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        // Every item must fit the edit field, not just the current one, since any item can be
        // chosen. An empty combo box counts as fitting.
        for (int i = 0; i < combo->count(); ++i)
            if (!fits(combo->itemText(i), room))
                return false;
        return true;
    }
    return true;
}

} // namespace gui
