// Panels: a plain or sunken frame around a client widget. Active
// panels report the mouse; a panel handed to the engine is never painted by Qt.
#include "Registry.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace gui {
namespace detail {

namespace {

// Left, right and middle map to 1, 2 and 3; any other button (back, forward) maps to 0 and is
// still raised with that number.
int ButtonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 3;
    default:
        return 0;
    }
}

// The inner widget of a panel, which raises engine events under the panel's handle. Only an active
// panel turns mouse, wheel, enter/leave and key input into Raise calls; an inactive one hands
// every event to QWidget's default handling.
class PanelClient : public QWidget {
  public:
    PanelClient(Gadget handle, bool active, QWidget* parent)
        : QWidget(parent), handle_(handle), active_(active) {
        if (active_) {
            setMouseTracking(true);
            // Click focus lets an active panel receive key events once it has been clicked.
            setFocusPolicy(Qt::ClickFocus);
        }
    }

    // From now on the engine draws here: Qt neither paints nor clears it.
    WId HandOver() {
        // The attributes are set only on the first call, so repeated calls just return the same
        // native id; WA_NativeWindow makes winId() a real window of its own.
        if (!engineOwned_) {
            engineOwned_ = true;
            setAttribute(Qt::WA_NativeWindow);
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
            setAttribute(Qt::WA_OpaquePaintEvent);
            setAutoFillBackground(false);
            setUpdatesEnabled(false);
        }
        return winId();
    }

    // A null paint engine, together with WA_PaintOnScreen, keeps Qt's painter off the widget once
    // the engine owns it.
    QPaintEngine* paintEngine() const override {
        return engineOwned_ ? nullptr : QWidget::paintEngine();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!engineOwned_)
            QWidget::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override { Button(MouseDown, event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Button(MouseUp, event); }
    // A double click is raised as a second MouseDown, so the engine sees down, up, down, up.
    void mouseDoubleClickEvent(QMouseEvent* event) override { Button(MouseDown, event); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!active_)
            return QWidget::mouseMoveEvent(event);
        const QPoint p = event->position().toPoint();
        Raise(MouseMove, handle_, 0, p.x(), p.y());
    }
    void wheelEvent(QWheelEvent* event) override {
        if (!active_)
            return QWidget::wheelEvent(event);
        // 120 units make one notch; fine-grained wheels add up to whole notches.
        wheel_ += event->angleDelta().y();
        const QPoint p = event->position().toPoint();
        // wheel_ keeps the remainder between events: four events of 40 raise one notch on the
        // third and leave 40; a single -250 raises two -1 notches and leaves -10.
        while (wheel_ >= 120 || wheel_ <= -120) {
            const int notch = wheel_ > 0 ? 1 : -1;
            wheel_ -= notch * 120;
            Raise(MouseWheel, handle_, notch, p.x(), p.y());
        }
        event->accept();
    }
    void enterEvent(QEnterEvent* event) override {
        if (active_)
            Raise(MouseEnter, handle_);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (active_)
            Raise(MouseLeave, handle_);
        QWidget::leaveEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!active_)
            return QWidget::keyPressEvent(event);
        Raise(KeyDown, handle_, event->key());
        // KeyChar carries only the first UTF-16 unit of the text; keys without text, such as
        // arrows, raise only KeyDown.
        if (!event->text().isEmpty())
            Raise(KeyChar, handle_, event->text().at(0).unicode());
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!active_)
            return QWidget::keyReleaseEvent(event);
        Raise(KeyUp, handle_, event->key());
    }

  private:
    void Button(int id, QMouseEvent* event) {
        if (!active_)
            return event->ignore();
        const QPoint p = event->position().toPoint();
        Raise(id, handle_, ButtonNumber(event->button()), p.x(), p.y());
        event->accept();
    }

    Gadget handle_;
    bool active_;
    bool engineOwned_ = false;
    int wheel_ = 0;
};

int Pack(const QColor& c) {
    // Red lands in bits 16-23, green in 8-15 and blue in 0-7, so (255, 128, 0) packs to 16744448.
    return (c.red() << 16) | (c.green() << 8) | c.blue();
}

} // namespace

} // namespace detail

using namespace detail;

Gadget CreatePanel(int x, int y, int width, int height, Gadget parent, int style) {
    return CreateChild(GadgetKind::Panel, parent, style, [&](Record& record, QWidget* host) {
        auto* frame = new QFrame(host);
        if (style & PanelSunken) {
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            frame->setLineWidth(2);
        }
        auto* client = new PanelClient(record.handle, (style & PanelActive) != 0, frame);
        return GadgetWidgets{frame, client, GadgetRect(x, y, width, height)};
    });
}

void SetPanelColor(Gadget panel, int red, int green, int blue) {
    Record* r = Find(panel);
    if (!r || r->kind != GadgetKind::Panel || !r->outer)
        return;
    // Out-of-range parts are clamped, so 300 becomes 255 and -5 becomes 0.
    const QColor color(std::clamp(red, 0, 255), std::clamp(green, 0, 255),
                       std::clamp(blue, 0, 255));
    // The packed value is stored for PanelColor, and both the frame and the client get the colour
    // with auto-fill, so the sunken border and the client area match.
    r->color = Pack(color);
    for (QWidget* w : {r->outer.data(), r->client.data()}) {
        if (!w)
            continue;
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, color);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
        w->update();
    }
}

int PanelColor(Gadget panel) {
    Record* r = Find(panel);
    if (!r || r->kind != GadgetKind::Panel || !r->outer)
        return 0;
    // A negative stored colour falls back to the frame's current palette Window colour.
    return r->color >= 0 ? r->color : Pack(r->outer->palette().color(QPalette::Window));
}

std::uint32_t PanelNativeHandle(Gadget panel) {
    Record* r = Find(panel);
    if (!r || r->kind != GadgetKind::Panel)
        return 0;
    auto* client = dynamic_cast<PanelClient*>(r->client.data());
    // Asking for the handle makes the handover permanent: from then on Qt no longer paints or
    // clears the client. A client of another type yields 0.
    return client ? static_cast<std::uint32_t>(client->HandOver()) : 0;
}

} // namespace gui
