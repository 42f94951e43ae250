/*
 * Drives the editor's modal loops from the toolkit's wait hook: each wait tries the next step and
 * moves on only when that step returns true. A wait that makes no progress counts as idle. After
 * 600 such waits the script is marked stuck and a close event is posted to every top window but
 * the main one. The finders walk the gadget tree depth first. Post and Dispatch put events into
 * the toolkit's queue. WhenOpen wraps an action into a step that retries until its window appears.
 */
#include "UserScript.h"
#include "GuiInspect.h"

#include "MainWindow.h"

namespace harness {

namespace {
// About ten seconds of 60 Hz timer ticks.
constexpr int kMaxIdleWaits = 600;
} // namespace

// The hook captures this, so the script must outlive every wait that can run while it is
// installed.
UserScript::UserScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    gui::SetWaitHook([this] { OnWait(); });
}

UserScript::~UserScript() {
    // Installing an empty hook leaves the toolkit no pointer to the destroyed script.
    gui::SetWaitHook({});
}

// A finished script also counts as idle, so a loop that keeps waiting after the last step is
// eventually freed too.
void UserScript::OnWait() {
    if (!Finished() && steps_[next_]()) {
        ++next_;
        idleWaits_ = 0;
        return;
    }
    if (++idleWaits_ < kMaxIdleWaits)
        return;
    // Free the test instead of hanging: close every dialog still open.
    stuck_ = true;
    // Resetting the count means that after being freed, another 600 idle waits pass before windows
    // are closed again.
    idleWaits_ = 0;
    for (gui::Gadget window : gui::TopWindows())
        if (window != MainWindow::mainWindow)
            Post(gui::WindowClose, window);
}

gui::Gadget FindTopWindow(const std::string& title) {
    for (gui::Gadget window : gui::TopWindows())
        if (gui::GadgetExists(window) && gui::GadgetText(window) == title)
            return window;
    return gui::Gadget();
}

namespace {
// The walk is preorder: a child is tested before its own children, and root itself is never
// included.
void Collect(gui::Gadget root, gui::GadgetKind kind, std::vector<gui::Gadget>& out) {
    for (gui::Gadget child : gui::GadgetChildren(root)) {
        if (gui::KindOf(child) == kind)
            out.push_back(child);
        Collect(child, kind, out);
    }
}
} // namespace

std::vector<gui::Gadget> FindAll(gui::Gadget root, gui::GadgetKind kind) {
    std::vector<gui::Gadget> found;
    Collect(root, kind, found);
    return found;
}

// n drops only on gadgets whose text matches, so n = 1 returns the second match; fewer matches
// give the empty Gadget.
gui::Gadget FindNth(gui::Gadget root, gui::GadgetKind kind, const std::string& text, int n) {
    for (gui::Gadget gadget : FindAll(root, kind))
        if (gui::GadgetText(gadget) == text && n-- == 0)
            return gadget;
    return gui::Gadget();
}

void Post(int id, gui::Gadget source, int data) {
    gui::Event event;
    event.id = id;
    event.source = source;
    event.data = data;
    gui::PostEvent(event);
}

void Dispatch(int id, gui::Gadget source, int data) {
    // Flushing first makes PollEvent take exactly the posted event, not one queued earlier.
    gui::FlushEvents();
    Post(id, source, data);
    gui::PollEvent();
    MainWindow::HandleEvent();
}

std::vector<int> QueuedCommands() {
    std::vector<int> tags;
    for (const gui::Event& event : gui::PeekQueue())
        if (event.id == gui::MenuAction)
            tags.push_back(event.data);
    return tags;
}

Step WhenOpen(const std::string& title, std::function<void(gui::Gadget window)> act) {
    // Title and act are captured by value, so the step stays valid after WhenOpen returns.
    return [title, act] {
        gui::Gadget window = FindTopWindow(title);
        if (window == gui::Gadget())
            return false;
        act(window);
        return true;
    };
}

Step PressOk(const std::string& title) {
    return WhenOpen(title, [](gui::Gadget window) {
        Post(gui::GadgetAction, gui::FindGadget(window, gui::GadgetKind::Button, "Ok"));
    });
}

Step CloseBox(const std::string& title) {
    return WhenOpen(title, [](gui::Gadget window) { Post(gui::WindowClose, window); });
}

} // namespace harness
