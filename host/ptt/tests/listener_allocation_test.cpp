// The hook path must not allocate up to the enabled test (it runs for every input event of the desktop),
// and events that match nothing allocate nothing at all.

#include <gtest/gtest.h>

#include "ptt/listener.h"
#include "testing/allocation_counter.h"

namespace veriv::ptt {
namespace {

ListenerHooks quiet_hooks() {
    return {[](std::string_view) {},
            [](PttEvent) {
                return EmitOutcome{EmitStatus::emitted, ""};
            },
            [](Listener&) {}};
}

const InputEvent kUnmatchedEvents[] = {
    {InputKind::key_press, 0x41},
    {InputKind::key_release, 0x41},
    {InputKind::key_press, vk::kLeftShift},
    {InputKind::key_release, vk::kLeftShift},
    {InputKind::button_press, 0, MouseButton::left},
    {InputKind::button_release, 0, MouseButton::left},
};

TEST(ListenerAllocation, DisabledListenerAllocatesNothing) {
    Listener listener(quiet_hooks());
    const long before = veriv::testing::allocation_count();
    for (const auto& event : kUnmatchedEvents) {
        listener.handle(event);
    }
    EXPECT_EQ(veriv::testing::allocation_count() - before, 0);
}

TEST(ListenerAllocation, EnabledListenerAllocatesNothingForUnmatchedEvents) {
    Listener listener(quiet_hooks());
    listener.start_ptt_listener("CTRL+`");
    const long before = veriv::testing::allocation_count();
    for (const auto& event : kUnmatchedEvents) {
        listener.handle(event);
    }
    EXPECT_EQ(veriv::testing::allocation_count() - before, 0);
}

}  // namespace
}  // namespace veriv::ptt
