// Menus with tags, check marks and separators, and the application-wide hot
// keys: a key filter on the application turns a registered key press into
// MenuAction before any widget sees it.
#include "Registry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <map>

namespace gui {
namespace detail {

namespace {

// The virtual-key code of a Qt key (letters, digits, function keys and the
// common named keys); 0 when it has none.
int VirtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

std::string KeyName(int code) {
    if ((code >= 65 && code <= 90) || (code >= 48 && code <= 57))
        return std::string(1, static_cast<char>(code));
    if (code >= 112 && code <= 135)
        return "F" + std::to_string(code - 111);
    switch (code) {
    case 8:
        return "Backspace";
    case 9:
        return "Tab";
    case 13:
        return "Enter";
    case 27:
        return "Esc";
    case 32:
        return "Space";
    case 33:
        return "PgUp";
    case 34:
        return "PgDn";
    case 35:
        return "End";
    case 36:
        return "Home";
    case 37:
        return "Left";
    case 38:
        return "Up";
    case 39:
        return "Right";
    case 40:
        return "Down";
    case 45:
        return "Ins";
    case 46:
        return "Del";
    default:
        return "#" + std::to_string(code);
    }
}

std::string ShortcutText(int code, int modifiers) {
    if (code == 0)
        return {};
    std::string text;
    if (modifiers & 1)
        text += "Shift+";
    if (modifiers & 2)
        text += "Ctrl+";
    if (modifiers & 4)
        text += "Alt+";
    return text + KeyName(code);
}

int ModifierBits(Qt::KeyboardModifiers m) {
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
           ((m & Qt::AltModifier) ? 4 : 0);
}

bool HasHotKey(const Record& item, int code, int modifiers) {
    if (item.keyCode == code && item.modifiers == modifiers)
        return true;
    for (const auto& [moreCode, moreModifiers] : item.moreKeys)
        if (moreCode == code && moreModifiers == modifiers)
            return true;
    return false;
}

// Menu items that carry a hot key, in creation order.
std::vector<Gadget>& HotKeyItems() {
    static std::vector<Gadget> items;
    return items;
}

void ShowLabel(Record& item) {
    if (!item.action)
        return;
    QString label = ToQt(item.text);
    if (item.keyCode)
        label += QLatin1Char('\t') + ToQt(ShortcutText(item.keyCode, item.modifiers));
    item.action->setText(label);
}

// A checked item shows its mark; an unchecked one shows no indicator at all,
// whether or not it was ever checked, so its look never depends on history.
void ShowCheck(Record& item) {
    if (!item.action || item.menu)
        return;
    item.action->setCheckable(item.checked);
    item.action->setChecked(item.checked);
}

// A menu title on the bar opens with Alt and its first letter ("File" with
// Alt+F); the title shows as given, with no "&" of its own.
QString BarText(const std::string& text) {
    QString label = ToQt(text);
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return label.isEmpty() ? label : QLatin1Char('&') + label;
}

// The QMenu that takes the children of a menu gadget, made on first use; the
// window's widget owns it.
QMenu* SubMenu(Record& parent, QWidget* window) {
    if (parent.menu)
        return parent.menu;
    if (!parent.action)
        return nullptr;
    parent.menu = new QMenu(window);
    parent.action->setMenu(parent.menu);
    return parent.menu;
}

// Turns a registered key press into MenuAction once per physical press. The
// X server repeats a held key as release + press pairs that share one
// timestamp (or, with detectable auto-repeat, as presses alone), and Qt flags
// only some of those presses as repeats; so a press of a key that fired a hot
// key counts as a repeat until that key's real release.
class HotKeyFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            return OnPress(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease)
            return OnRelease(static_cast<QKeyEvent*>(event));
        // Once a modal window blocks the others (a hot key that opens a
        // requester does so before its key is let go) or the application
        // loses the keyboard, the releases of held keys are dropped or go
        // elsewhere: no key counts as held any more.
        if (event->type() == QEvent::WindowBlocked ||
            event->type() == QEvent::ApplicationDeactivate)
            held_.clear();
        return QObject::eventFilter(watched, event);
    }

  private:
    // A key that fired a hot key, from its press to its real release.
    struct Held {
        bool down = true;
        unsigned long lastPress = 0;  // timestamp of its last press or repeat
        unsigned long releasedAt = 0; // timestamp of its last release, while up
    };

    // Repeats follow each other well within this; a press later than this
    // after the last one is a new press whose release went to another client.
    static constexpr unsigned long kRepeatGapMs = 1000;

    static int KeyId(const QKeyEvent* key) {
        return key->nativeScanCode() != 0 ? static_cast<int>(key->nativeScanCode()) : -key->key();
    }

    // Whether a press of a key that fired a hot key is the server repeating it.
    bool IsRepeat(const QKeyEvent* key) {
        if (key->isAutoRepeat())
            return true;
        auto it = held_.find(KeyId(key));
        if (it == held_.end())
            return false;
        const unsigned long time = key->timestamp();
        Held& held = it->second;
        // Synthetic events carry no time: only their flag tells.
        if (time == 0)
            return false;
        if (held.down)
            return time - held.lastPress <= kRepeatGapMs;
        // The release was the first half of a repeat pair.
        return time == held.releasedAt;
    }

    bool OnPress(QKeyEvent* key) {
        // Modal windows (requesters, the program's dialogs) and open menus
        // keep their keys: a text field there has its own Ctrl+Z.
        if (ModalWindowOpen() || QApplication::activePopupWidget())
            return false;
        if (key->modifiers() & Qt::MetaModifier)
            return false;
        const int code = VirtualKey(key->key());
        if (code == 0)
            return false;
        const int modifiers = ModifierBits(key->modifiers());
        for (Gadget handle : HotKeyItems()) {
            Record* item = Find(handle);
            if (!item || !HasHotKey(*item, code, modifiers))
                continue;
            const bool repeat = IsRepeat(key);
            Held& held = held_[KeyId(key)];
            held.down = true;
            held.lastPress = key->timestamp();
            // A greyed item's key is still the application's: it does nothing.
            if (!repeat && item->enabled)
                Raise(MenuAction, handle, item->tag);
            return true;
        }
        if (code == kKeyF10 && modifiers == 0)
            return OpenMenuBar();
        return false;
    }

    // The release of a key that fired a hot key is swallowed as well.
    bool OnRelease(QKeyEvent* key) {
        auto it = held_.find(KeyId(key));
        if (it == held_.end() || !it->second.down)
            return false;
        if (!key->isAutoRepeat()) {
            it->second.down = false;
            it->second.releasedAt = key->timestamp();
        }
        return true;
    }

    // F10 opens the first menu of the active window's menu bar.
    static bool OpenMenuBar() {
        QWidget* active = QApplication::activeWindow();
        Record* window = active ? Find(Gadget(active->property("nqGadget").toInt())) : nullptr;
        if (!window || !window->menuBar || window->menuBar->actions().isEmpty())
            return false;
        window->menuBar->setActiveAction(window->menuBar->actions().first());
        return true;
    }

    static constexpr int kKeyF10 = 121;
    std::map<int, Held> held_;
};

} // namespace

void InstallHotKeyFilter() {
    static HotKeyFilter* filter = nullptr;
    if (filter)
        return;
    filter = new HotKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

void FreeWindowMenus(Record& window) {
    if (!window.menuRoot)
        return;
    Gadget root = window.menuRoot;
    window.menuRoot = Gadget();
    DropRecords(root);
}

} // namespace detail

using namespace detail;

Gadget WindowMenu(Gadget window) {
    Record* r = Find(window);
    return r ? r->menuRoot : Gadget();
}

Gadget CreateMenu(const std::string& text, int tag, Gadget parent, int keyCode, int modifiers) {
    Record* p = Find(parent);
    if (!p || p->kind != GadgetKind::Menu)
        return Gadget();
    Record* window = Find(p->window);
    if (!window)
        return Gadget();
    Record& item = NewRecord(GadgetKind::Menu, parent, 0);
    item.window = p->window;
    item.text = text;
    item.tag = tag;
    item.keyCode = keyCode;
    item.modifiers = modifiers & 7;
    if (p->handle == window->menuRoot) {
        // A menu on the bar.
        item.menu = window->menuBar->addMenu(BarText(text));
        item.action = item.menu->menuAction();
    } else if (QMenu* menu = SubMenu(*p, window->outer)) {
        if (text.empty()) {
            item.action = menu->addSeparator();
        } else {
            item.action = menu->addAction(ToQt(text));
            ShowLabel(item);
            const Gadget handle = item.handle;
            QObject::connect(item.action, &QAction::triggered, [handle] {
                Record* r = Find(handle);
                if (!r)
                    return;
                ShowCheck(*r); // Qt toggled it; the program owns the mark
                Raise(MenuAction, handle, r->tag);
            });
        }
    }
    if (keyCode)
        HotKeyItems().push_back(item.handle);
    return item.handle;
}

void AddMenuHotKey(Gadget item, int keyCode, int modifiers) {
    Record* r = Find(item);
    if (!r || r->kind != GadgetKind::Menu || keyCode == 0)
        return;
    if (r->keyCode == 0) {
        r->keyCode = keyCode;
        r->modifiers = modifiers & 7;
        ShowLabel(*r);
    } else {
        r->moreKeys.emplace_back(keyCode, modifiers & 7);
    }
    auto& items = HotKeyItems();
    if (std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
}

void EnableMenu(Gadget item, bool enabled) {
    Record* r = Find(item);
    if (!r || r->kind != GadgetKind::Menu)
        return;
    r->enabled = enabled;
    if (r->action)
        r->action->setEnabled(enabled);
}

bool MenuEnabled(Gadget item) {
    Record* r = Find(item);
    return r && r->kind == GadgetKind::Menu && r->enabled;
}

namespace {

void SetMenuChecked(Gadget item, bool checked) {
    Record* r = Find(item);
    if (!r || r->kind != GadgetKind::Menu)
        return;
    r->checked = checked;
    ShowCheck(*r);
}

} // namespace

void CheckMenu(Gadget item) {
    SetMenuChecked(item, true);
}

void UncheckMenu(Gadget item) {
    SetMenuChecked(item, false);
}

bool MenuChecked(Gadget item) {
    Record* r = Find(item);
    return r && r->kind == GadgetKind::Menu && r->checked;
}

int MenuTag(Gadget item) {
    Record* r = Find(item);
    return r && r->kind == GadgetKind::Menu ? r->tag : 0;
}

std::string MenuShortcutText(Gadget item) {
    Record* r = Find(item);
    return r && r->kind == GadgetKind::Menu ? ShortcutText(r->keyCode, r->modifiers)
                                            : std::string();
}

std::vector<Gadget> MenuChildren(Gadget menu) {
    Record* r = Find(menu);
    return r && r->kind == GadgetKind::Menu ? r->children : std::vector<Gadget>{};
}

void UpdateWindowMenu(Gadget window) {
    Record* r = Find(window);
    if (!r || !r->menuBar)
        return;
    std::vector<Gadget> stack{r->menuRoot};
    while (!stack.empty()) {
        Record* m = Find(stack.back());
        stack.pop_back();
        if (!m)
            continue;
        ShowCheck(*m);
        stack.insert(stack.end(), m->children.begin(), m->children.end());
    }
    r->menuBar->update();
}

namespace detail {

void SetMenuText(Record& item, const std::string& text) {
    item.text = text;
    if (item.menu && item.action)
        item.action->setText(BarText(text));
    else
        ShowLabel(item);
}

} // namespace detail

} // namespace gui
