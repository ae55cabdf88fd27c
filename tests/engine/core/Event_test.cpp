// Tests for Event: listeners added or removed while the event is raised, owned subscriptions.
#include "engine/core/Event.h"

#include <vector>

#include <gtest/gtest.h>

namespace eng {
namespace {

// The first raise pushes 1 and adds a listener that must wait for the next raise. If it ran at
// once, 101 would follow the 1.
TEST(EventRaisedWhileItsListenersChange, RunsOnlyTheListenersPresentAtEntry) {
    Event<int> event;
    std::vector<int> seen;
    event.AddListener([&](int v) {
        seen.push_back(v);
        event.AddListener([&](int w) { seen.push_back(100 + w); });
    });
    event.Invoke(1);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    event.Invoke(2);
    // The original listener pushes 2 and adds yet another one, which has to wait; the one added in
    // the first raise then pushes 102.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 102}));
}

TEST(EventRaisedWhileItsListenersChange, SkipsAListenerRemovedByAnEarlierOne) {
    Event<> event;
    int second = 0;
    // Captured by reference because the second listener's token exists only after the first has
    // been added.
    uint64_t token = 0;
    event.AddListener([&] { event.RemoveListener(token); });
    token = event.AddListener([&] { ++second; });
    event.Invoke();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(event.HasListeners() && second > 0);
}

TEST(EventSubscription, EndsWhenItsConnectionDies) {
    Event<> event;
    int calls = 0;
    {
        Connection c = event.Subscribe([&] { ++calls; });
        event.Invoke();
    }
    event.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(event.HasListeners());
}

// The connection is left with nothing to disconnect from, so Disconnect must not reach into the
// destroyed event.
TEST(EventSubscription, OutlivingItsEventIsHarmless) {
    Connection c;
    {
        Event<> event;
        c = event.Subscribe([] {});
    }
    c.Disconnect();
    SUCCEED();
}

// Unlike a removed listener, one whose event is destroyed by an earlier listener still runs.
TEST(EventRaisedWhileItsOwnerDies, StopsTouchingTheDeadEvent) {
    auto event = std::make_unique<Event<>>();
    int after = 0;
    event->AddListener([&] { event.reset(); });
    event->AddListener([&] { ++after; });
    event->Invoke();
    EXPECT_EQ(after, 1) << "listeners present at entry still run; nothing reads the freed event";
}

}  // namespace
}  // namespace eng
