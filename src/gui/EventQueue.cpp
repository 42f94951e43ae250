// The one event queue: posting with the merging rule, emitting through hooks,
// and waiting (which pumps Qt until something lands in the queue).
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <deque>

#include "Gui.h"
#include "Registry.h"

namespace gui {

namespace {

std::deque<Event>& Queue() {
    static std::deque<Event> queue;
    return queue;
}

std::vector<EventHook>& Hooks() {
    static std::vector<EventHook> hooks;
    return hooks;
}

Event& Current() {
    static Event current;
    return current;
}

// The one timer that wakes a wait while a wait hook is set, made once and
// owned by the application object (so it goes with it, and a later one gets
// a timer of its own).
QTimer& WakeTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
    }
    return *timer;
}

std::function<void()>& WaitHook() {
    static std::function<void()> hook;
    return hook;
}

// Events of these kinds describe a state (the latest tick, position, size or
// choice); a newer one replaces a waiting one from the same source.
bool Merges(int id) {
    return id == TimerTick || id == GadgetAction || id == WindowMove || id == WindowSize;
}

} // namespace

bool PostEvent(const Event& event) {
    auto& queue = Queue();
    if (Merges(event.id)) {
        for (Event& waiting : queue) {
            if (waiting.id == event.id && waiting.source == event.source) {
                waiting = event;
                return true;
            }
        }
    }
    if (queue.size() >= kQueueCapacity)
        return false;
    queue.push_back(event);
    return true;
}

void EmitEvent(const Event& event) {
    PostEvent(event);
    // A hook may add hooks or emit events itself; walk by index over what was
    // there when this event started.
    const std::size_t count = Hooks().size();
    for (std::size_t i = 0; i < count && i < Hooks().size(); ++i) {
        EventHook hook = Hooks()[i];
        if (hook)
            hook(event);
    }
}

void AddEventHook(EventHook hook) {
    Hooks().push_back(std::move(hook));
}

bool PollEvent() {
    auto& queue = Queue();
    if (queue.empty())
        return false;
    Current() = std::move(queue.front());
    queue.pop_front();
    return true;
}

void WaitEvent() {
    // Windows shown since the last wait reach the screen first, so that what
    // the program draws after this wait lands on a mapped window.
    detail::ShowPendingWindows();
    for (;;) {
        if (PollEvent())
            return;
        if (WaitHook()) {
            WaitHook()();
            if (PollEvent())
                return;
        }
        if (!Initialised()) {
            // Without the toolkit nothing could ever arrive: report "no event"
            // rather than hang.
            Current() = Event{};
            return;
        }
        // While a wait hook is set, wake up now and then so it can act again
        // (tests use it to play the user); otherwise sleep until Qt has work.
        if (WaitHook())
            WakeTimer().start(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Objects given to deleteLater() (tool tips, menus) wait for an event
        // loop to return; none runs here, so they are deleted now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void ProcessPending() {
    if (Initialised())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

const Event& CurrentEvent() {
    return Current();
}
int EventID() {
    return Current().id;
}
Gadget EventSource() {
    return Current().source;
}
int EventData() {
    return Current().data;
}

std::size_t QueuedEvents() {
    return Queue().size();
}
void FlushEvents() {
    Queue().clear();
}

std::vector<Event> PeekQueue() {
    return {Queue().begin(), Queue().end()};
}

void SetWaitHook(std::function<void()> hook) {
    WaitHook() = std::move(hook);
}

} // namespace gui
