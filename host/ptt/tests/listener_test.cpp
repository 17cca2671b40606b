/*
 * Drives a Listener with scripted commands and input events and checks what it emits, answers and
 * logs, without a real hook or window. The listener reaches the outside through three hooks, and
 * Recorder supplies all three and keeps what passes through them. A table of step sequences covers
 * the press and release rules; the tests after it cover command answers, log lines and the outcome
 * of an emit. Two tests call one listener from several threads, and they join those threads before
 * reading the results.
 */
#include "ptt/listener.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace veriv::ptt {
namespace {

// Records what the listener does through its hooks. Commands may log from several threads at once.
struct Recorder {
    // Guards log alone. emitted has no lock, so it depends on the listener never running the emit
    // hook on two threads at once.
    std::mutex log_mutex;
    std::vector<std::string> log;
    std::vector<std::string> emitted;
    // The hook only counts, so no hook thread exists in these tests and the input comes from their
    // own calls to handle. Atomic because racing starts may call it from different threads.
    std::atomic<int> thread_starts{0};
    // What the emit hook answers for every event; a test that wants a failure sets it before it
    // sends input.
    EmitOutcome outcome{EmitStatus::emitted, ""};

    // The lambdas capture this, so the recorder must outlive the listener. The tests declare the
    // recorder first, which destroys it last.
    ListenerHooks hooks() {
        return {
            [this](std::string_view line) {
                std::lock_guard lock(log_mutex);
                log.emplace_back(line);
            },
            [this](PttEvent event) {
                // A dropped event went nowhere and is left out of emitted, while a failed one is
                // still recorded as an attempt.
                if (outcome.status != EmitStatus::dropped) {
                    emitted.emplace_back(event_name(event));
                }
                return outcome;
            },
            [this](Listener&) { ++thread_starts; },
        };
    }
};

struct Start {
    std::string key;
};
struct Stop {};
struct ScreenLock {
    // false stands for the unlock.
    bool locked;
};
struct DevicesChanged {};
using Step = std::variant<Start, Stop, ScreenLock, DevicesChanged, InputEvent>;

InputEvent down(std::uint16_t code) {
    return {InputKind::key_press, code};
}
InputEvent up(std::uint16_t code) {
    return {InputKind::key_release, code};
}
// The 0 fills the key code, which comes before the button in InputEvent and has no meaning for a
// mouse event.
InputEvent button_down(MouseButton button) {
    return {InputKind::button_press, 0, button};
}
InputEvent button_up(MouseButton button) {
    return {InputKind::button_release, 0, button};
}

constexpr std::uint16_t kQuote = vk::kBackQuote;
constexpr std::uint16_t kLCtrl = vk::kLeftControl;
constexpr std::uint16_t kRCtrl = vk::kRightControl;
constexpr std::uint16_t kLShift = vk::kLeftShift;
constexpr std::uint16_t kAltGr = vk::kRightAlt;
constexpr std::uint16_t kA = 0x41;

std::string test_name(const std::string& title) {
    std::string name;
    for (const char c : title) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// The emitted list must equal expected_events exactly, so a surplus event fails a case just as a
// missing one does.
struct SequenceCase {
    std::string title;
    std::vector<Step> steps;
    std::vector<std::string> expected_events;
};

// Modifiers are checked when the main input goes down, not afterwards. With "CTRL+`", Ctrl down
// then back-quote down presses; Ctrl up releases at once, and the later back-quote up finds
// nothing held. In the opposite order nothing is emitted. Both Ctrl keys share one flag, so
// letting go of the right one releases even while the left is still down. A lock and a device
// change both end a press and forget held modifiers, but after a device change the next key repeat
// presses again, whereas a lock ignores presses until the unlock.
const std::vector<SequenceCase> kSequences = {
    {"auto-repeat while held gives one press and one release",
     {Start{"`"}, down(kQuote), down(kQuote), down(kQuote), up(kQuote)},
     {"ptt-press", "ptt-release"}},
    {"control then back-quote presses",
     {Start{"CTRL+`"}, down(kLCtrl), down(kQuote), up(kQuote), up(kLCtrl)},
     {"ptt-press", "ptt-release"}},
    {"back-quote first and control afterwards without a new press emits nothing",
     {Start{"CTRL+`"}, down(kQuote), down(kLCtrl), up(kLCtrl), up(kQuote)},
     {}},
    {"unrequired held modifiers do not block the plain key",
     {Start{"`"}, down(kLShift), down(kLCtrl), down(kQuote), up(kQuote)},
     {"ptt-press", "ptt-release"}},
    {"releasing the required modifier first releases at once, the key's release emits nothing",
     {Start{"CTRL+`"}, down(kRCtrl), down(kQuote), up(kRCtrl), up(kQuote)},
     {"ptt-press", "ptt-release"}},
    {"releasing a modifier the combination does not require changes nothing",
     {Start{"CTRL+`"}, down(kLCtrl), down(kLShift), down(kQuote), up(kLShift)},
     {"ptt-press"}},
    {"left and right control share one flag",
     {Start{"CTRL+`"}, down(kLCtrl), down(kRCtrl), down(kQuote), up(kRCtrl), up(kLCtrl), up(kQuote)},
     {"ptt-press", "ptt-release"}},
    {"AltGr counts as Alt for holding and releasing",
     {Start{"ALT+A"}, down(kAltGr), down(kA), up(kAltGr), up(kA)},
     {"ptt-press", "ptt-release"}},
    {"a modifier key as main input never emits",
     {Start{"SHIFTLEFT"}, down(kLShift), up(kLShift), down(kLShift)},
     {}},
    {"the first extra button responds to X button 1 only",
     {Start{"MOUSE4"}, button_down(MouseButton::x_button_2), button_up(MouseButton::x_button_2),
      button_down(MouseButton::middle), button_down(MouseButton::left), down(kA), up(kA),
      button_down(MouseButton::x_button_1), button_up(MouseButton::x_button_1)},
     {"ptt-press", "ptt-release"}},
    {"a mouse combination with a required modifier",
     {Start{"ctrl+mouse3"}, button_down(MouseButton::middle), button_up(MouseButton::middle), down(kLCtrl),
      button_down(MouseButton::middle), button_up(MouseButton::middle)},
     {"ptt-press", "ptt-release"}},
    {"stop while held emits the release, and later presses nothing until the next start",
     {Start{"`"}, down(kQuote), Stop{}, up(kQuote), down(kQuote), up(kQuote), Start{"`"}, down(kQuote)},
     {"ptt-press", "ptt-release", "ptt-press"}},
    {"stop while nothing is held emits nothing",
     {Start{"`"}, down(kQuote), up(kQuote), Stop{}},
     {"ptt-press", "ptt-release"}},
    {"a failed start keeps the old combination",
     {Start{"`"}, Start{"CTRL+!"}, down(kQuote), up(kQuote)},
     {"ptt-press", "ptt-release"}},
    {"a new start takes the new combination at once",
     {Start{"`"}, Start{"F10"}, down(kQuote), up(kQuote), down(0x79), up(0x79)},
     {"ptt-press", "ptt-release"}},
    {"a new start while held emits the release, and the key's later release nothing",
     {Start{"`"}, down(kQuote), Start{"`"}, up(kQuote)},
     {"ptt-press", "ptt-release"}},
    {"a new start with another combination while held releases the old press",
     {Start{"CTRL+`"}, down(kLCtrl), down(kQuote), Start{"F10"}, up(kLCtrl), up(kQuote), down(0x79)},
     {"ptt-press", "ptt-release", "ptt-press"}},
    {"nothing before the first start, but held modifiers are tracked",
     {down(kLCtrl), down(kQuote), up(kQuote), Start{"CTRL+`"}, down(kQuote)},
     {"ptt-press"}},
    {"unknown keys never match", {Start{"`"}, down(0), up(0)}, {}},
    {"the screen locking while held releases, and presses count for nothing until the unlock",
     {Start{"`"}, down(kQuote), ScreenLock{true}, down(kQuote), up(kQuote), down(kQuote), ScreenLock{false},
      down(kQuote), up(kQuote)},
     {"ptt-press", "ptt-release", "ptt-press", "ptt-release"}},
    {"a lock with nothing held emits nothing", {Start{"`"}, ScreenLock{true}, ScreenLock{false}}, {}},
    {"modifiers held before a lock are forgotten: their release went to the lock screen",
     {Start{"CTRL+`"}, down(kLCtrl), ScreenLock{true}, ScreenLock{false}, down(kQuote), up(kQuote)},
     {}},
    {"a mouse combination held through a lock is released",
     {Start{"MOUSE5"}, button_down(MouseButton::x_button_2), ScreenLock{true},
      button_up(MouseButton::x_button_2)},
     {"ptt-press", "ptt-release"}},
    {"devices changing while held releases, and the key's next repeat presses again",
     {Start{"`"}, down(kQuote), DevicesChanged{}, down(kQuote), up(kQuote)},
     {"ptt-press", "ptt-release", "ptt-press", "ptt-release"}},
    {"modifiers held before a device change are forgotten",
     {Start{"CTRL+`"}, down(kLCtrl), DevicesChanged{}, down(kQuote), down(kLCtrl), down(kQuote)},
     {"ptt-press"}},
    {"devices changing with nothing held emit nothing", {Start{"`"}, DevicesChanged{}}, {}},
};

void PrintTo(const SequenceCase& sequence, std::ostream* out) {
    *out << sequence.title;
}

class ListenerSequence : public testing::TestWithParam<SequenceCase> {};

// Each case gets a new recorder and listener, so no held key, modifier or combination carries over
// from the case before.
TEST_P(ListenerSequence, EmitsPressAndReleaseInPairs) {
    Recorder recorder;
    Listener listener(recorder.hooks());
    for (const auto& step : GetParam().steps) {
        if (const auto* start = std::get_if<Start>(&step)) {
            // The answer is ignored on purpose: one sequence contains a start that fails, and what
            // counts there is that the old combination stays in force.
            listener.start_ptt_listener(start->key);
        } else if (std::holds_alternative<Stop>(step)) {
            listener.stop_ptt_listener();
        } else if (const auto* lock = std::get_if<ScreenLock>(&step)) {
            listener.set_screen_locked(lock->locked);
        } else if (std::holds_alternative<DevicesChanged>(step)) {
            listener.input_devices_changed();
        } else {
            // The four command types are ruled out above, which leaves InputEvent as the
            // alternative std::get can take.
            listener.handle(std::get<InputEvent>(step));
        }
    }
    // Compared while the listener still exists, so a sequence that ends with the key held expects
    // a final "ptt-press" without a release.
    EXPECT_EQ(recorder.emitted, GetParam().expected_events);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ListenerSequence, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<SequenceCase>& param_info) {
                             return test_name(param_info.param.title);
                         });

// The combination is logged as the caller wrote it, "Ctrl+`", and the parsed form follows on its
// own line. Comparing the whole vector fixes the order of the steps too, with the thread started
// after the combination is saved and the listener enabled.
TEST(ListenerCommands, StartAnswersAndLogsTheSteps) {
    Recorder recorder;
    Listener listener(recorder.hooks());

    const auto answer = listener.start_ptt_listener("Ctrl+`");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "PTT listener started");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "[PTT] start_ptt_listener called with key: Ctrl+`",
                                "[PTT] Combo parsed: Keyboard(0xC0) requires_ctrl=true requires_shift=false "
                                "requires_alt=false",
                                "[PTT] Combo saved to PTT_COMBO",
                                "[PTT] PTT_ENABLED set to true",
                                "[PTT] Starting hook listener thread",
                            }));

    recorder.log.clear();
    // A second start replaces the combination but must not start another thread, so the count
    // below is still 1 from the first call.
    EXPECT_TRUE(listener.start_ptt_listener("F1").ok);
    EXPECT_EQ(recorder.log.back(), "[PTT] Listener already running, just updated combo");
    EXPECT_EQ(recorder.thread_starts, 1);
}

// The answer keeps the trailing blank of "CTRL+ " so the caller sees exactly what was refused. The
// log ends at the error: nothing is saved, enabled or started.
TEST(ListenerCommands, FailedStartAnswersTheErrorAndStartsNothing) {
    Recorder recorder;
    Listener listener(recorder.hooks());

    const auto answer = listener.start_ptt_listener("CTRL+ ");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "Failed to parse key combo: CTRL+ ");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "[PTT] start_ptt_listener called with key: CTRL+ ",
                                "[PTT] ERROR: Failed to parse key combo: CTRL+ ",
                            }));
    EXPECT_EQ(recorder.thread_starts, 0);
}

TEST(ListenerCommands, StopAnswersWithoutLogging) {
    Recorder recorder;
    Listener listener(recorder.hooks());
    listener.start_ptt_listener("`");
    // Drops the lines of the start, so that an empty log afterwards speaks for the stop alone.
    // Nothing is held here; a stop during a press does log its reason.
    recorder.log.clear();

    const auto answer = listener.stop_ptt_listener();
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "PTT listener stopped");
    EXPECT_TRUE(recorder.log.empty());
}

// If the listener tested for a running thread and marked it as running in two separate steps, two
// of the eight callers could both find none and the count would exceed 1.
TEST(ListenerCommands, RacingStartsStartOneHookThread) {
    Recorder recorder;
    Listener listener(recorder.hooks());
    std::vector<std::thread> starters;
    for (int i = 0; i < 8; ++i) {
        starters.emplace_back([&listener] { listener.start_ptt_listener("`"); });
    }
    // All starters must have returned before the count is final.
    for (auto& starter : starters) {
        starter.join();
    }
    EXPECT_EQ(recorder.thread_starts, 1);
}

struct EmitLogCase {
    std::string title;
    EmitOutcome outcome;
    std::vector<std::string> expected_log;
};

// A press whose emit failed or was dropped still counts as held, so the key's release is attempted
// and logged as well. The cases therefore differ in the outcome lines, while the PRESSED and
// RELEASED lines stay the same.
TEST(ListenerEmit, LogsPressReleaseAndTheOutcomeOfEachEmit) {
    const EmitLogCase cases[] = {
        {"emitted",
         {EmitStatus::emitted, ""},
         {"[PTT] Combo PRESSED! (modifiers: ctrl=true, shift=false, alt=false)",
          "[PTT] ptt-press event emitted successfully", "[PTT] Combo RELEASED!",
          "[PTT] ptt-release event emitted successfully"}},
        {"failed",
         {EmitStatus::failed, "window gone"},
         {"[PTT] Combo PRESSED! (modifiers: ctrl=true, shift=false, alt=false)",
          "[PTT] ERROR emitting ptt-press: window gone", "[PTT] Combo RELEASED!",
          "[PTT] ERROR emitting ptt-release: window gone"}},
        {"dropped while the application ends",
         {EmitStatus::dropped, ""},
         {"[PTT] Combo PRESSED! (modifiers: ctrl=true, shift=false, alt=false)",
          "[PTT] ptt-press event dropped: the application is not running", "[PTT] Combo RELEASED!",
          "[PTT] ptt-release event dropped: the application is not running"}},
    };
    for (const auto& emit_case : cases) {
        SCOPED_TRACE(emit_case.title);
        Recorder recorder;
        // Has to be set before the first event, since the hook returns whatever outcome holds at
        // the time of the emit.
        recorder.outcome = emit_case.outcome;
        Listener listener(recorder.hooks());
        listener.start_ptt_listener("CTRL+`");
        recorder.log.clear();

        // The final Ctrl up adds no line: the press already ended with the back-quote, so there is
        // nothing left to release.
        for (const auto& event : {down(kLCtrl), down(kQuote), up(kQuote), up(kLCtrl)}) {
            listener.handle(event);
        }
        EXPECT_EQ(recorder.log, emit_case.expected_log);
    }
}

struct HeldReleaseCase {
    std::string title;
    // The one action that should end the press; it runs after the combination is already held.
    std::function<void(Listener&)> act;
    std::string expected_reason;
};

// Every way a held combination ends logs why and what became of the release.
TEST(ListenerEmit, AHeldCombinationEndsWithALoggedRelease) {
    // Each action meets a held SHIFT+A, and each has its own reason line, so the log tells the
    // five ways apart.
    const HeldReleaseCase cases[] = {
        {"the required modifier goes up", [](Listener& listener) { listener.handle(up(kLShift)); },
         "[PTT] Required modifier released, releasing PTT"},
        {"the listener stops", [](Listener& listener) { listener.stop_ptt_listener(); },
         "[PTT] Listener stopped while held, releasing PTT"},
        {"the listener restarts", [](Listener& listener) { listener.start_ptt_listener("F1"); },
         "[PTT] Listener restarted while held, releasing PTT"},
        {"the screen locks", [](Listener& listener) { listener.set_screen_locked(true); },
         "[PTT] Screen locked while held, releasing PTT"},
        {"the input devices change", [](Listener& listener) { listener.input_devices_changed(); },
         "[PTT] Input devices changed while held, releasing PTT"},
    };
    for (const auto& held_case : cases) {
        SCOPED_TRACE(held_case.title);
        Recorder recorder;
        Listener listener(recorder.hooks());
        listener.start_ptt_listener("SHIFT+A");
        // Shift goes first, because A pressed before it would not match the combination.
        for (const auto& event : {down(kLShift), down(kA)}) {
            listener.handle(event);
        }
        // Removes the lines of the start and the press, so the reason found below can only come
        // from the action.
        recorder.log.clear();

        held_case.act(listener);
        // Searched for rather than compared as a whole log, because a restart also logs its own
        // start lines around the reason.
        const auto reason = std::find(recorder.log.begin(), recorder.log.end(), held_case.expected_reason);
        ASSERT_NE(reason, recorder.log.end());
        // Reached only when reason is not the end, which makes reason + 1 valid to form; this
        // check then makes it valid to dereference.
        ASSERT_NE(reason + 1, recorder.log.end());
        EXPECT_EQ(*(reason + 1), "[PTT] ptt-release event emitted successfully");
        EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"ptt-press", "ptt-release"}));
        // Besides the emitted events, the listener's own state must show that the press is over,
        // or the next one could be taken for a repeat.
        EXPECT_FALSE(listener.pressed());
    }
}

// The input thread presses and releases while commands stop and restart the listener: whoever ends a
// press emits its release, and the events leave in pairs, a press first.
TEST(ListenerEmit, PressesAndReleasesAlternateWhileCommandsRace) {
    Recorder recorder;
    Listener listener(recorder.hooks());
    std::atomic<bool> done{false};
    // Counts events after handle has returned, so the main thread can tell when input has really
    // passed through the listener.
    std::atomic<long> handled{0};
    std::thread input([&] {
        for (int i = 0; !done; ++i) {
            // Even turns press the key and odd turns release it, whether or not the listener is
            // enabled at that moment.
            listener.handle(i % 2 == 0 ? down(kQuote) : up(kQuote));
            ++handled;
        }
    });
    for (int round = 0; round < 500; ++round) {
        listener.start_ptt_listener("`");
        // A few events while enabled, so each round presses at least once.
        const long seen = handled.load();
        // The first event counted after seen may have begun before the start took effect. The
        // other three begin after it, and since presses and releases alternate, at least one of
        // them is a press. With seen at 10, event 11 is the doubtful one, and 12 to 14 are certain
        // to meet an enabled listener.
        while (handled.load() < seen + 4) {
            std::this_thread::yield();
        }
        // Often arrives while the key is held; the stop then emits the release itself, and the
        // input thread's own key up must not emit a second one.
        listener.stop_ptt_listener();
    }
    done = true;
    // emitted is read without a lock below, so the input thread must have ended first. Events it
    // still sends after the last stop emit nothing.
    input.join();

    // An empty list would pass the loop and the even count below without proving anything.
    ASSERT_FALSE(recorder.emitted.empty());
    for (std::size_t i = 0; i < recorder.emitted.size(); ++i) {
        // Even positions must hold a press and odd ones a release. A doubled or lost event shifts
        // all that follow, so the test ends at the first mismatch.
        ASSERT_EQ(recorder.emitted[i], i % 2 == 0 ? "ptt-press" : "ptt-release") << "event " << i;
    }
    // The last round ended with a stop, which closes any open press, so no press may be left
    // without its release.
    EXPECT_EQ(recorder.emitted.size() % 2, 0u);
}

}  // namespace
}  // namespace veriv::ptt
