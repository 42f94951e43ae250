// Labels, text fields and buttons.
#include "Registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gui {

using namespace detail;

Gadget CreateLabel(const std::string& text, int x, int y, int width, int height, Gadget parent,
                   int style) {
    // Plain text format keeps markup-like label text shown as typed rather than read as rich text.
    return CreateChild(GadgetKind::Label, parent, style, [&](Record&, QWidget* host) {
        auto* label = new QLabel(ToQt(text), host);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return GadgetWidgets{label, nullptr, GadgetRect(x, y, width, height)};
    });
}

Gadget CreateTextField(int x, int y, int width, int height, Gadget parent, int style) {
    return CreateChild(GadgetKind::TextField, parent, style, [&](Record& record, QWidget* host) {
        auto* field = new QLineEdit(host);
        const Gadget handle = record.handle;
        // textEdited fires only on the user's edits, not on text set by the program, so
        // GadgetAction here always means the user typed.
        QObject::connect(field, &QLineEdit::textEdited, [handle] { Raise(GadgetAction, handle); });
        return GadgetWidgets{field, nullptr, GadgetRect(x, y, width, height)};
    });
}

Gadget CreateButton(const std::string& text, int x, int y, int width, int height, Gadget parent,
                    int style) {
    return CreateChild(GadgetKind::Button, parent, style, [&](Record& record, QWidget* host) {
        QAbstractButton* button;
        // Only ButtonCheckBox makes a checkable button; every other style, ButtonOk included,
        // makes a push button.
        if (style == ButtonCheckBox) {
            button = new QCheckBox(ToQt(text), host);
        } else {
            auto* push = new QPushButton(ToQt(text), host);
            // Enter on a focused button clicks it; elsewhere in the window Enter
            // clicks the OK-style button (see the window's key handling).
            push->setAutoDefault(true);
            if (style == ButtonOk)
                push->setDefault(true);
            button = push;
        }
        const Gadget handle = record.handle;
        // The event data is 1 only for a checkbox left checked by the click; a push button always
        // sends 0.
        QObject::connect(button, &QAbstractButton::clicked, [handle, button](bool) {
            Raise(GadgetAction, handle, button->isCheckable() && button->isChecked() ? 1 : 0);
        });
        return GadgetWidgets{button, nullptr, GadgetRect(x, y, width, height)};
    });
}

// Nothing happens for an unknown handle, a gadget that is not a button, or a push button.
// setChecked does not emit clicked, so no GadgetAction is raised.
void SetButtonState(Gadget button, bool checked) {
    Record* r = Find(button);
    if (!r || r->kind != GadgetKind::Button)
        return;
    if (auto* b = qobject_cast<QAbstractButton*>(r->outer.data()); b && b->isCheckable())
        b->setChecked(checked);
}

// Returns false for an unknown handle, a non-button, or a push button, which is never checkable
// here.
bool ButtonState(Gadget button) {
    Record* r = Find(button);
    if (!r || r->kind != GadgetKind::Button)
        return false;
    auto* b = qobject_cast<QAbstractButton*>(r->outer.data());
    return b && b->isCheckable() && b->isChecked();
}

} // namespace gui
