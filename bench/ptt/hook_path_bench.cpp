// Cost of the listener for desktop input that is not the combination: every key and button event of the
// desktop passes through it. Reports nanoseconds per event and heap allocations per event.

#include <benchmark/benchmark.h>

#include "ptt/listener.h"
#include "testing/allocation_counter.h"

namespace {

using namespace veriv::ptt;

// Hooks that do no work. Emission reports success with an empty second field, so the timings hold
// the listener's own work and not the cost of delivering an event.
ListenerHooks quiet_hooks() {
    return {[](std::string_view) {},
            [](PttEvent) {
                return EmitOutcome{EmitStatus::emitted, {}};
            },
            [](Listener&) {}};
}

// Alternates the two events by the low bit of `handled`: 0 sends events[0], 1 sends events[1], 2
// sends events[0] again, so each press is followed by its release. Allocations made while the
// listener was set up fall before the first reading and do not count.
void run(benchmark::State& state, Listener& listener, const InputEvent (&events)[2]) {
    const long before = veriv::testing::allocation_count();
    std::size_t handled = 0;
    for (auto _ : state) {
        listener.handle(events[handled & 1]);
        ++handled;
    }
    // The total is divided by the events handled: 500 allocations over 1000 events would show as
    // 0.5.
    state.counters["allocations_per_event"] = benchmark::Counter(
        static_cast<double>(veriv::testing::allocation_count() - before) / static_cast<double>(handled));
}

void other_key_while_enabled(benchmark::State& state) {
    Listener listener(quiet_hooks());
    listener.start_ptt_listener("CTRL+`");
    // The combination needs CTRL, and these events never press it, so the key goes by as ordinary
    // typing.
    const InputEvent events[2] = {{InputKind::key_press, 0x41}, {InputKind::key_release, 0x41}};
    run(state, listener, events);
}

void left_button_while_enabled(benchmark::State& state) {
    Listener listener(quiet_hooks());
    listener.start_ptt_listener("MOUSE4");
    const InputEvent events[2] = {{InputKind::button_press, 0, MouseButton::left},
                                  {InputKind::button_release, 0, MouseButton::left}};
    run(state, listener, events);
}

void modifier_while_enabled(benchmark::State& state) {
    Listener listener(quiet_hooks());
    listener.start_ptt_listener("`");
    // A modifier on its own, while the configured combination names no modifier.
    const InputEvent events[2] = {{InputKind::key_press, vk::kLeftShift},
                                  {InputKind::key_release, vk::kLeftShift}};
    run(state, listener, events);
}

void any_key_while_stopped(benchmark::State& state) {
    Listener listener(quiet_hooks());
    listener.start_ptt_listener("`");
    // Started first and then stopped, so the run measures the state a listener is left in after
    // use, not a fresh one.
    listener.stop_ptt_listener();
    const InputEvent events[2] = {{InputKind::key_press, 0xC0}, {InputKind::key_release, 0xC0}};
    run(state, listener, events);
}

}  // namespace

BENCHMARK(other_key_while_enabled);
BENCHMARK(left_button_while_enabled);
BENCHMARK(modifier_while_enabled);
BENCHMARK(any_key_while_stopped);
BENCHMARK_MAIN();
