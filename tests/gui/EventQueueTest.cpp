// The event queue: capacity, the merging rule, post and emit order, hooks,
// and waiting.
#include <gtest/gtest.h>

#include <memory>

#include "GuiInspect.h"

namespace {

// Only id, source and data are set; every other field keeps the Event default, so tests that
// compare x or extra set those fields themselves after the call.
gui::Event Make(int id, gui::Gadget source, int data = 0) {
    gui::Event e;
    e.id = id;
    e.source = source;
    e.data = data;
    return e;
}

class EventQueue : public ::testing::Test {
  protected:
    // Flushing on both sides keeps events left by one test from changing the queue counts of the
    // next.
    void SetUp() override { gui::FlushEvents(); }
    void TearDown() override {
        gui::FlushEvents();
        // Clearing the wait hook matters because a hook from an earlier test captures that test's
        // locals by reference and would run after they are gone.
        gui::SetWaitHook({});
    }
};

// The queue takes 256 posts (data 0 to 255), then refuses a 257th post of the same id and also one
// of a different id (KeyDown). The refusals leave the stored events in post order.
TEST_F(EventQueue, HoldsAtMost256AndDropsFurtherPosts) {
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), i)));
    EXPECT_FALSE(gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), 999)));
    EXPECT_FALSE(gui::PostEvent(Make(gui::KeyDown, gui::Gadget(), 1)));
    auto queued = gui::PeekQueue();
    ASSERT_EQ(queued.size(), 256u);
    EXPECT_EQ(queued.front().data, 0);
    EXPECT_EQ(queued.back().data, 255);
}

TEST_F(EventQueue, MergeableEventsReplaceTheWaitingOneOfTheSameSource) {
    // These four ids merge with a waiting event of the same id and source. The later event's data,
    // x and extra all replace the older event's values.
    for (int id : {gui::TimerTick, gui::GadgetAction, gui::WindowMove, gui::WindowSize}) {
        SCOPED_TRACE(id);
        gui::FlushEvents();
        gui::PostEvent(Make(id, gui::Gadget(7), 1));
        gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), 101));
        gui::Event later = Make(id, gui::Gadget(7), 2);
        later.x = 30;
        later.extra = "new";
        EXPECT_TRUE(gui::PostEvent(later));          // merged into the first, which keeps its place
        gui::PostEvent(Make(id, gui::Gadget(8), 3)); // another source queues on its own
        auto q = gui::PeekQueue();
        ASSERT_EQ(q.size(), 3u);
        EXPECT_EQ(q[0].id, id);
        EXPECT_EQ(q[0].data, 2);
        EXPECT_EQ(q[0].x, 30);
        EXPECT_EQ(q[0].extra, "new");
        EXPECT_EQ(q[1].id, gui::MenuAction);
        EXPECT_EQ(q[2].source, gui::Gadget(8));
    }
    // These ids never merge: two posts with the same source still give two queued events.
    for (int id : {gui::MenuAction, gui::MouseMove, gui::AppTerminate, gui::WindowClose}) {
        SCOPED_TRACE(id);
        gui::FlushEvents();
        gui::PostEvent(Make(id, gui::Gadget(7), 1));
        gui::PostEvent(Make(id, gui::Gadget(7), 2));
        EXPECT_EQ(gui::QueuedEvents(), 2u);
    }
}

// The tick is posted first, so it sits at the front. The tick with data 9 overwrites it in place,
// so a merge needs no free slot and the count stays at 256.
TEST_F(EventQueue, AFullQueueStillMergesATick) {
    gui::PostEvent(Make(gui::TimerTick, gui::Gadget(3), 1));
    while (gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), 0))) {
    }
    EXPECT_TRUE(gui::PostEvent(Make(gui::TimerTick, gui::Gadget(3), 9)));
    EXPECT_EQ(gui::QueuedEvents(), 256u);
    EXPECT_EQ(gui::PeekQueue().front().data, 9);
}

TEST_F(EventQueue, EmitQueuesFirstThenRunsHooksInOrder) {
    // Hooks stay for the whole process; they only record while this test runs.
    static auto log = std::make_shared<std::vector<std::string>>();
    // Hooks cannot be removed here, so the static flags add them only once per process and let
    // them record only while active is set.
    static bool added = false;
    static bool active = false;
    if (!added) {
        added = true;
        gui::AddEventHook([](const gui::Event& e) {
            if (active)
                log->push_back("a" + std::to_string(e.data) + "q" +
                               std::to_string(gui::QueuedEvents()));
        });
        gui::AddEventHook([](const gui::Event& e) {
            if (active)
                log->push_back("b" + std::to_string(e.data));
        });
    }
    active = true;
    gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), 1));
    gui::EmitEvent(Make(gui::MenuAction, gui::Gadget(), 2));
    gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), 3));
    active = false;
    // The posted event ran no hook; the emitted one was already queued when
    // the first hook saw it.
    EXPECT_EQ(*log, (std::vector<std::string>{"a2q2", "b2"}));
    std::vector<int> order;
    // PollEvent takes events from the front until the queue is empty. EventData reads the data of
    // the event just polled, so emitted and posted events come out in one FIFO order.
    while (gui::PollEvent())
        order.push_back(gui::EventData());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(gui::PollEvent());
}

TEST_F(EventQueue, WaitCallsTheHookWhenEmptyAndTakesWhatItPosts) {
    int calls = 0;
    // The hook runs each time WaitEvent finds the queue empty. Calls 1 and 2 post nothing and call
    // 3 posts data 42, so WaitEvent returns after exactly three calls.
    gui::SetWaitHook([&] {
        if (++calls == 3)
            gui::PostEvent(Make(gui::MenuAction, gui::Gadget(), 42));
    });
    gui::WaitEvent();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(gui::EventID(), gui::MenuAction);
    EXPECT_EQ(gui::EventData(), 42);
    // An event made with Gadget() compares equal to Gadget(0).
    EXPECT_EQ(gui::CurrentEvent().source, gui::Gadget(0));
}

TEST_F(EventQueue, WaitSleepsInQtUntilATimerTicks) {
    // No wait hook is set, so WaitEvent blocks in the toolkit's own loop until the 50 ms timer
    // posts a TimerTick with the timer as its source.
    gui::Gadget timer = gui::CreateTimer(50);
    ASSERT_TRUE(timer);
    EXPECT_EQ(gui::KindOf(timer), gui::GadgetKind::Timer);
    gui::WaitEvent();
    EXPECT_EQ(gui::EventID(), gui::TimerTick);
    EXPECT_EQ(gui::EventSource(), timer);
    gui::FreeTimer(timer);
    EXPECT_FALSE(gui::GadgetExists(timer));
}

} // namespace
