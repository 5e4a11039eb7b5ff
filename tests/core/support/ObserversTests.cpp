#include "core/support/Observers.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

TEST(ObserversTests, EverySubscriberIsCalledInOrderUntilItsTokenGoes) {
    ObserverList list;
    std::string calls;
    Subscription a = list.subscribe([&] { calls += 'a'; });
    std::optional<Subscription> b = list.subscribe([&] { calls += 'b'; });
    Subscription c = list.subscribe([&] { calls += 'c'; });
    list.notify();
    EXPECT_EQ(calls, "abc");

    b.reset(); // the token destroyed
    c.reset(); // the token reset, kept
    list.notify();
    EXPECT_EQ(calls, "abca");
    EXPECT_FALSE(c.isActive());
    EXPECT_TRUE(a.isActive());
    EXPECT_EQ(list.size(), 1u);

    // Moving a token over an active one ends the one it replaces.
    Subscription d = list.subscribe([&] { calls += 'd'; });
    a = std::move(d);
    list.notify();
    EXPECT_EQ(calls, "abcad");
    EXPECT_FALSE(d.isActive()); // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(list.size(), 1u);
}

TEST(ObserversTests, ChangesDuringANotificationApplyFromTheNextObserverOn) {
    ObserverList list;
    std::string calls;
    std::vector<Subscription> added;
    Subscription later;
    Subscription self;
    Subscription first = list.subscribe([&] {
        calls += '1';
        later.reset(); // not called any more, not even now
        added.push_back(list.subscribe([&] { calls += 'n'; }));
    });
    self = list.subscribe([&] {
        calls += 's';
        self.reset(); // its own token, while it runs
    });
    later = list.subscribe([&] { calls += 'x'; });

    list.notify();
    EXPECT_EQ(calls, "1s"); // the new one waits for the next notification
    list.notify();
    EXPECT_EQ(calls, "1s1n");
}

TEST(ObserversTests, TokensOutliveTheirListSafely) {
    auto list = std::make_unique<ObserverList>();
    int calls = 0;
    Subscription before = list->subscribe([&] { ++calls; });
    // An observer that ends the list in the middle of a notification.
    Subscription ender = list->subscribe([&] { list.reset(); });
    Subscription after = list->subscribe([&] { ++calls; });

    ObserverList* const notifying = list.get();
    notifying->notify();
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(calls, 1); // the observers after the end are not called
    EXPECT_FALSE(before.isActive());
    EXPECT_FALSE(after.isActive());
    before.reset(); // and every token still unsubscribes safely
}

} // namespace
} // namespace kestrelane
