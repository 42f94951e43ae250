// The text of a gadget: a window's title, a label's, field's or button's text,
// a menu item's text (without its hot key), a panel's title.
#include "Registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace gui {

using namespace detail;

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
    case GadgetKind::Panel:
        r->text = text;
        if (auto* box = qobject_cast<QGroupBox*>(r->outer.data()))
            box->setTitle(q);
        return;
    default:
        break;
    }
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
    case GadgetKind::Panel:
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
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return ToStd(combo->currentText());
    return {};
}

} // namespace gui
