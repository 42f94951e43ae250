// Labels, text fields and buttons.
#include "Registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace gui {

using namespace detail;

namespace {

constexpr int kButtonRadio = 3;

} // namespace

Gadget CreateLabel(const std::string& text, int x, int y, int width, int height, Gadget parent,
                   int style) {
    QWidget* host = ClientWidget(parent);
    if (!host)
        return 0;
    Record& record = NewRecord(GadgetKind::Label, parent, style);
    auto* label = new QLabel(ToQt(text), host);
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignLeft;
    if (style & 8)
        align = Qt::AlignRight;
    if (style & 16)
        align = Qt::AlignHCenter;
    label->setAlignment(align | Qt::AlignTop);
    if ((style & 3) == 1)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    if ((style & 3) == 2)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    AdoptWidget(record, label, nullptr, GadgetRect(x, y, width, height));
    return record.handle;
}

Gadget CreateTextField(int x, int y, int width, int height, Gadget parent, int style) {
    QWidget* host = ClientWidget(parent);
    if (!host)
        return 0;
    Record& record = NewRecord(GadgetKind::TextField, parent, style);
    auto* field = new QLineEdit(host);
    if (style & 1)
        field->setEchoMode(QLineEdit::Password);
    const Gadget handle = record.handle;
    QObject::connect(field, &QLineEdit::textEdited, [handle] { Raise(GadgetAction, handle); });
    AdoptWidget(record, field, nullptr, GadgetRect(x, y, width, height));
    return record.handle;
}

Gadget CreateButton(const std::string& text, int x, int y, int width, int height, Gadget parent,
                    int style) {
    QWidget* host = ClientWidget(parent);
    if (!host)
        return 0;
    Record& record = NewRecord(GadgetKind::Button, parent, style);
    QAbstractButton* button;
    if (style == ButtonCheckBox) {
        button = new QCheckBox(ToQt(text), host);
    } else if (style == kButtonRadio) {
        button = new QRadioButton(ToQt(text), host);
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
    QObject::connect(button, &QAbstractButton::clicked, [handle, button](bool) {
        Raise(GadgetAction, handle, button->isCheckable() && button->isChecked() ? 1 : 0);
    });
    AdoptWidget(record, button, nullptr, GadgetRect(x, y, width, height));
    return record.handle;
}

void SetButtonState(Gadget button, bool checked) {
    Record* r = Find(button);
    if (!r || r->kind != GadgetKind::Button)
        return;
    if (auto* b = qobject_cast<QAbstractButton*>(r->outer.data()); b && b->isCheckable())
        b->setChecked(checked);
}

bool ButtonState(Gadget button) {
    Record* r = Find(button);
    if (!r || r->kind != GadgetKind::Button)
        return false;
    auto* b = qobject_cast<QAbstractButton*>(r->outer.data());
    return b && b->isCheckable() && b->isChecked();
}

} // namespace gui
