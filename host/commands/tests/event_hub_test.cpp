/*
 * Checks how the hub keeps listeners and works out who receives an event. Calling listen stores a
 * window label, an event name and a callback id and returns a listener id, and deliveries then
 * builds one message for each match without sending it. The tests compare these results as
 * listeners are removed singly or by window.
 */
#include "commands/event_hub.h"

#include <gtest/gtest.h>

namespace veriv::commands {
namespace {

TEST(EventHub, DeliversToMatchingListenersInOrderWithTheirIds) {
    EventHub hub;
    const auto first = hub.listen("main", "ptt-press", 10);
    const auto other = hub.listen("main", "ptt-release", 11);
    const auto second = hub.listen("overlay", "ptt-press", 12);
    EXPECT_NE(first, other);

    // Without a target label the listeners of all windows match, in the order they were added; the
    // ptt-release listener is left out.
    const auto all = hub.deliveries("ptt-press", nullptr);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].window_label, "main");
    EXPECT_EQ(all[0].callback_id, 10u);
    // The message carries the listener id that listen returned, while the callback id travels
    // beside it.
    EXPECT_EQ(all[0].message, (Json{{"event", "ptt-press"}, {"id", first}, {"payload", nullptr}}));
    EXPECT_EQ(all[1].window_label, "overlay");
    EXPECT_EQ(all[1].message.at("id"), second);

    const auto targeted = hub.deliveries("ptt-press", Json{{"x", 1}}, std::string("overlay"));
    ASSERT_EQ(targeted.size(), 1u);
    EXPECT_EQ(targeted[0].message.at("payload"), (Json{{"x", 1}}));
}

TEST(EventHub, UnlistenAndForgetWindowRemoveListeners) {
    EventHub hub;
    const auto a = hub.listen("main", "e", 1);
    hub.listen("main", "e", 2);
    hub.listen("overlay", "e", 3);
    hub.unlisten("other-event", a);  // the event name must match too
    EXPECT_EQ(hub.deliveries("e", nullptr).size(), 3u);
    hub.unlisten("e", a);
    EXPECT_EQ(hub.deliveries("e", nullptr).size(), 2u);
    hub.forget_window("main");
    const auto left = hub.deliveries("e", nullptr);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].window_label, "overlay");
    // Listener a is gone by now, yet its id is not handed out again, so a late unlisten cannot hit
    // a newer listener.
    EXPECT_GT(hub.listen("main", "e", 4), a) << "ids are never reused";
}

TEST(EventHub, ValidatesEventNames) {
    // Letters, digits, hyphen, colon, slash and underscore pass; an empty name, a space, a
    // semicolon or a dot does not.
    for (const auto* name : {"ptt-press", "lfg:new", "a/b_c", "X1"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_valid_event_name(name));
    }
    for (const auto* name : {"", "with space", "semi;colon", "dot.ted"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(is_valid_event_name(name));
    }
}

}  // namespace
}  // namespace veriv::commands
