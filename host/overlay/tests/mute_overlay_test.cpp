/*
 * Drives the show and hide logic of the overlay through a fake clock and a recording window, so
 * that no real window, document or waiting is involved. Each table case feeds timed requests,
 * states, document events or answers to the logic, then runs the clock far past the last deadline
 * and compares the full log of window operations with the expected one. Because the whole log is
 * compared, an extra, missing, late or reordered operation fails the case. Steps must be listed in
 * time order, since the clock is simply set to each step's time.
 */
#include "overlay/mute_overlay.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace veriv::overlay {
namespace {

using std::chrono::milliseconds;

// A clock that runs delayed tasks when the test moves time forward.
class FakeClock {
  public:
    // The delay counts from the fake present, which inside a running task is that task's own due
    // time.
    void after(milliseconds delay, std::function<void()> task) {
        tasks_.emplace(std::make_pair(now_ + delay, next_sequence_++), std::move(task));
    }
    void advance_to(milliseconds time) {
        // The first entry is looked up again on each round, so a task scheduled by another one
        // still runs in this call if it is due: one jump to 10000 covers both the fade-out at 1500
        // and the hide it leads to at 1620.
        while (!tasks_.empty() && tasks_.begin()->first.first <= time) {
            auto task = tasks_.begin();
            // Time stops at the due moment before the task runs; otherwise a follow-up delay of
            // 120 ms would count from the wrong start and the log would carry the wrong time.
            now_ = task->first.first;
            auto run = std::move(task->second);
            // Removed before it runs, so a task that uses the clock itself cannot meet its own
            // entry again.
            tasks_.erase(task);
            run();
        }
        // Set without a check, so a time earlier than the present would move the clock back.
        now_ = time;
    }
    milliseconds now() const { return now_; }

  private:
    milliseconds now_{0};
    long next_sequence_ = 0;
    // Ordered by due time, then by the sequence number, so tasks due at the same moment run in the
    // order they were scheduled and none replaces another.
    std::map<std::pair<milliseconds, long>, std::function<void()>> tasks_;
};

// Records every window operation with the time it happened.
class RecordingWindow : public OverlayWindow {
  public:
    explicit RecordingWindow(const FakeClock& clock) : clock_(clock) {}

    // The call is logged and the window counts as visible even when an error is set, so a failed
    // show still leaves its line in the log.
    std::optional<std::string> show() override {
        record("show");
        visible = true;
        return show_error;
    }
    std::optional<std::string> evaluate(std::string_view script) override {
        record(std::string(script));
        return script_error;
    }
    // The callback is kept instead of being called, which lets a test choose when the document
    // answers, including after a newer question or a reload.
    void ask(std::string_view script, std::function<void(std::string)> answer) override {
        record("ask " + std::string(script));
        questions.push_back(std::move(answer));
    }
    // Logs the drawn parts and the window size they lead to, calculated by the real window_size: a
    // badge with one row of 61 reads "shape badge 61 (65x80)", the width being the inset of 4 plus
    // 61.
    void set_shape(const OverlayShape& shape) override {
        std::string text = shape.badge ? "shape badge" : "shape";
        for (const int width : shape.speakers) {
            text += " " + std::to_string(width);
        }
        const WindowSize size = window_size(shape);
        record(text + " (" + std::to_string(size.width) + "x" + std::to_string(size.height) + ")");
    }
    void hide() override {
        record("hide");
        visible = false;
    }
    // Answers the oldest question the document has not answered yet.
    void answer(const std::string& value) {
        // There must be an open question, as front() on an empty vector is undefined. The callback
        // is moved out and erased first because it may ask again, and that would change the vector
        // while it is in use.
        auto answer = std::move(questions.front());
        questions.erase(questions.begin());
        answer(value);
    }

    // One line per operation, the time in milliseconds first, as in "1500 window.hideOverlay()".
    std::vector<std::string> operations;
    std::vector<std::function<void(std::string)>> questions;
    bool visible = false;
    // Both errors stay in force until the test changes them, so one set after a successful show
    // reaches only the later calls.
    std::optional<std::string> show_error;
    std::optional<std::string> script_error;

  private:
    void record(const std::string& what) {
        operations.push_back(std::to_string(clock_.now().count()) + " " + what);
    }
    // A reference, so the clock has to outlive the window; Fixture declares the clock first for
    // that reason.
    const FakeClock& clock_;
};

struct Fixture {
    // With true the document counts as loaded before the first request, so requests are answered
    // at once; with false they wait until the test reports loading as finished.
    explicit Fixture(bool document_loaded = true) {
        if (document_loaded) {
            overlay.document_loaded(true);
        }
    }

    // Answers "ok" or the error text when the request was answered at once, else "waiting"; a later answer
    // is logged among the window operations with its time.
    std::string show(bool muted) {
        std::string answered = "waiting";
        // Shared with the callback, which can be kept after this function has returned. Once the
        // flag is false the callback must not touch the local text it holds by reference, and it
        // writes to the log instead.
        auto at_once = std::make_shared<bool>(true);
        overlay.show_mute_overlay(muted, [this, &answered, at_once](std::optional<std::string> error) {
            if (*at_once) {
                answered = error.value_or("ok");
            } else {
                window.operations.push_back(std::to_string(clock.now().count()) + " answer " +
                                            error.value_or("ok"));
            }
        });
        *at_once = false;
        return answered;
    }

    FakeClock clock;
    RecordingWindow window{clock};
    // Read at each lookup rather than once, so a test can take the window away after the fixture
    // is built.
    bool window_exists = true;
    // Declared last because its hooks reach the window and the clock through this. The delay hook
    // hands tasks to the fake clock, so nothing fades or hides unless a test moves time forward.
    MuteOverlay overlay{{
        [this]() -> OverlayWindow* { return window_exists ? &window : nullptr; },
        [this](milliseconds delay, std::function<void()> task) { clock.after(delay, std::move(task)); },
    }};
};

struct Request {
    milliseconds at;
    bool muted;
};

struct FlashCase {
    std::string title;
    std::vector<Request> requests;
    std::vector<std::string> expected_operations;
};

// A newer request cancels what the older one had scheduled. In the third case the first request
// fades at 1500 and would hide at 1620, but the request at 1550 prevents that, and the badge fades
// at 3050 and hides at 3170.
TEST(MuteOverlayFlash, HidesOnce1500msAfterTheLastRequest) {
    const FlashCase cases[] = {
        {"one muted request fades out after 1.5 s and hides 120 ms later",
         {{milliseconds(0), true}},
         {"0 show", "0 window.showOverlay(true)", "1500 window.hideOverlay()", "1620 hide"}},
        {"two requests 1 s apart: the first request's hide does nothing",
         {{milliseconds(0), true}, {milliseconds(1000), false}},
         {"0 show", "0 window.showOverlay(true)", "1000 show", "1000 window.showOverlay(false)",
          "2500 window.hideOverlay()", "2620 hide"}},
        {"a request inside the fade-out pause is not cut short",
         {{milliseconds(0), false}, {milliseconds(1550), true}},
         {"0 show", "0 window.showOverlay(false)", "1500 window.hideOverlay()", "1550 show",
          "1550 window.showOverlay(true)", "3050 window.hideOverlay()", "3170 hide"}},
        {"a burst of requests is answered by one hide",
         {{milliseconds(0), true}, {milliseconds(10), false}, {milliseconds(20), true}},
         {"0 show", "0 window.showOverlay(true)", "10 show", "10 window.showOverlay(false)", "20 show",
          "20 window.showOverlay(true)", "1520 window.hideOverlay()", "1640 hide"}},
    };
    for (const auto& flash_case : cases) {
        SCOPED_TRACE(flash_case.title);
        Fixture fixture;
        for (const auto& request : flash_case.requests) {
            // Tasks due up to this moment run before the request is made, so a request at 1550
            // meets a badge whose fade-out has already begun.
            fixture.clock.advance_to(request.at);
            EXPECT_EQ(fixture.show(request.muted), "ok");
        }
        // Far beyond the last expected operation, so a leftover timer would show up as an extra
        // line.
        fixture.clock.advance_to(milliseconds(10000));
        EXPECT_EQ(fixture.window.operations, flash_case.expected_operations);
        EXPECT_FALSE(fixture.window.visible);
        // With the document loaded, each request raises the generation by one.
        EXPECT_EQ(fixture.overlay.generation(), flash_case.requests.size());
    }
}

// The window is looked up before anything is counted, so the generation stays at 0.
TEST(MuteOverlayFlash, FailsWithoutTheWindow) {
    Fixture fixture;
    fixture.window_exists = false;
    EXPECT_EQ(fixture.show(true), "Overlay window not found");
    EXPECT_EQ(fixture.overlay.generation(), 0u);
}

// A failed show ends the request before its script is run, and a failed script ends it before a
// timer is started. The clock still runs to 10000 to prove that no hide follows.
TEST(MuteOverlayFlash, ShowOrScriptFailureAnswersTheErrorAndSchedulesNoHide) {
    struct FailureCase {
        std::string title;
        std::optional<std::string> show_error;
        std::optional<std::string> script_error;
        std::vector<std::string> expected_operations;
    };
    const FailureCase cases[] = {
        {"show fails", "cannot show", std::nullopt, {"0 show"}},
        {"script fails", std::nullopt, "no page", {"0 show", "0 window.showOverlay(false)"}},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.title);
        Fixture fixture;
        fixture.window.show_error = failure.show_error;
        fixture.window.script_error = failure.script_error;
        // The show error takes precedence because show comes first; the script error is expected
        // only when show succeeds.
        EXPECT_EQ(fixture.show(false), failure.show_error.value_or(failure.script_error.value_or("ok")));
        fixture.clock.advance_to(milliseconds(10000));
        EXPECT_EQ(fixture.window.operations, failure.expected_operations);
    }
}

TEST(MuteOverlayFlash, AFailedFadeOutScriptStillHides) {
    Fixture fixture;
    EXPECT_EQ(fixture.show(true), "ok");
    // Set after the request has succeeded, so it is the fade-out script at 1500 that fails. The
    // hide must not depend on it, or the badge would stay on the screen.
    fixture.window.script_error = "page gone";
    fixture.clock.advance_to(milliseconds(10000));
    EXPECT_FALSE(fixture.window.visible);
}

// Waiting requests are merged into one showing of the newest state, yet each gets its own answer.
// The 1.5 s start when the badge is shown: a request at 0 with the document loaded at 300 fades at
// 1800, not at 1500.
TEST(MuteOverlayDocument, RequestsWaitForTheDocumentAndAreAnsweredByWhatFollows) {
    enum class Event { muted, open, loading, loaded, failed };
    struct Step {
        milliseconds at;
        Event event;
    };
    struct DocumentCase {
        std::string title;
        std::vector<Step> steps;
        std::vector<std::string> expected_operations;
        // Counts showings rather than requests: two requests that waited together give 1, and a
        // failed document gives 0.
        std::uint64_t expected_generation;
    };
    const DocumentCase cases[] = {
        {"a request while the document loads is shown once it has loaded, for 1.5 s from then",
         {{milliseconds(0), Event::muted}, {milliseconds(300), Event::loaded}},
         {"300 show", "300 window.showOverlay(true)", "300 answer ok", "1800 window.hideOverlay()",
          "1920 hide"},
         1},
        {"several requests while it loads: the newest state is shown once and each request is answered",
         {{milliseconds(0), Event::muted},
          {milliseconds(10), Event::open},
          {milliseconds(200), Event::loaded}},
         {"200 show", "200 window.showOverlay(false)", "200 answer ok", "200 answer ok",
          "1700 window.hideOverlay()", "1820 hide"},
         1},
        {"a document that fails to load fails the waiting request and every later one",
         {{milliseconds(0), Event::muted},
          {milliseconds(100), Event::failed},
          {milliseconds(200), Event::open}},
         {"100 answer Overlay document failed to load", "200 answer Overlay document failed to load"},
         0},
        {"a reload makes requests wait again",
         {{milliseconds(0), Event::loaded},
          {milliseconds(0), Event::loading},
          {milliseconds(10), Event::muted},
          {milliseconds(50), Event::loaded}},
         {"50 show", "50 window.showOverlay(true)", "50 answer ok", "1550 window.hideOverlay()", "1670 hide"},
         1},
        {"a document loaded with nothing waiting shows nothing",
         {{milliseconds(0), Event::loaded}, {milliseconds(100), Event::loaded}},
         {},
         0},
    };
    for (const auto& document_case : cases) {
        SCOPED_TRACE(document_case.title);
        Fixture fixture(false);
        for (const auto& step : document_case.steps) {
            fixture.clock.advance_to(step.at);
            switch (step.event) {
                case Event::muted:
                case Event::open: {
                    const std::string at_once = fixture.show(step.event == Event::muted);
                    // A waiting request is logged by the fixture when its answer comes. One
                    // answered at once is logged here in the same format, so both kinds can be
                    // compared in one list.
                    if (at_once != "waiting") {
                        fixture.window.operations.push_back(std::to_string(step.at.count()) + " answer " +
                                                            at_once);
                    }
                    break;
                }
                case Event::loading:
                    fixture.overlay.document_loading();
                    break;
                case Event::loaded:
                case Event::failed:
                    // Loaded and failed are the same notification with a different result.
                    fixture.overlay.document_loaded(step.event == Event::loaded);
                    break;
            }
        }
        fixture.clock.advance_to(milliseconds(10000));
        EXPECT_EQ(fixture.window.operations, document_case.expected_operations);
        EXPECT_FALSE(fixture.window.visible);
        EXPECT_EQ(fixture.overlay.generation(), document_case.expected_generation);
    }
}

// The window is checked before the request is put in the queue, so the caller gets the error
// instead of waiting for a document that has nowhere to be shown.
TEST(MuteOverlayDocument, AMissingWindowFailsAtOnceEvenWhileTheDocumentLoads) {
    Fixture fixture(false);
    fixture.window_exists = false;
    EXPECT_EQ(fixture.show(true), "Overlay window not found");
    // Finishing the load afterwards proves that the failed request was not kept: nothing is drawn.
    fixture.overlay.document_loaded(true);
    EXPECT_EQ(fixture.window.operations, std::vector<std::string>());
}

// One step of a session: a flash, a new state from the client, the document's answer to the oldest
// question, or its loading again.
struct Step {
    milliseconds at;
    enum class Kind { flash, state, answer, loading, loaded } kind;
    // Read for a flash and for a state; the speakers belong to a state only, and the answer text
    // to an answer only.
    bool muted = false;
    std::vector<std::string> speakers = {};
    std::string answer = {};
};

// A flash is a timed request through show_mute_overlay, while a state below is what should stay up
// until the next state.
Step flash(milliseconds at, bool muted) {
    return {at, Step::Kind::flash, muted};
}
Step state(milliseconds at, bool muted_badge, std::vector<std::string> speakers = {}) {
    return {at, Step::Kind::state, muted_badge, std::move(speakers)};
}
// The text goes to the oldest open question, which need not be the newest one asked.
Step answer(milliseconds at, std::string text) {
    return {at, Step::Kind::answer, false, {}, std::move(text)};
}
// Meant for the loading and loaded kinds, which carry nothing but their time.
Step reload(milliseconds at, Step::Kind kind) {
    return {at, kind};
}

struct SessionCase {
    std::string title;
    std::vector<Step> steps;
    std::vector<std::string> expected_operations;
    bool expected_visible;
};

// Starts with a loaded document and expects "ok" from a flash at once, so a session cannot place a
// flash between loading and loaded.
void run_session(const SessionCase& session) {
    SCOPED_TRACE(session.title);
    Fixture fixture;
    for (const auto& step : session.steps) {
        fixture.clock.advance_to(step.at);
        switch (step.kind) {
            case Step::Kind::flash:
                EXPECT_EQ(fixture.show(step.muted), "ok");
                break;
            case Step::Kind::state:
                // Accepted without an error even while the document loads; the state is then drawn
                // after loading.
                EXPECT_EQ(fixture.overlay.set_state({step.muted, step.speakers}), std::nullopt);
                break;
            case Step::Kind::answer:
                fixture.window.answer(step.answer);
                break;
            case Step::Kind::loading:
                fixture.overlay.document_loading();
                break;
            case Step::Kind::loaded:
                fixture.overlay.document_loaded(true);
                break;
        }
    }
    fixture.clock.advance_to(milliseconds(20000));
    EXPECT_EQ(fixture.window.operations, session.expected_operations);
    // Checked after the clock has run out, so true means that the window stays up with no timer
    // left to take it down.
    EXPECT_EQ(fixture.window.visible, session.expected_visible);
}

// The flash and the lasting state overlap, and the end of a flash depends on the state at that
// time. With a muted state, a flash at 100 ends at 1600 by showing the muted badge again; without
// one it fades and hides. A state that drops the badge during a flash leaves the flash its full
// 1.5 s, but with no flash running the fade starts at once.
TEST(MuteOverlayStays, TheMutedBadgeStaysForAsLongAsTheClientAsks) {
    const SessionCase cases[] = {
        {"the muted badge asked for stays up",
         {state(milliseconds(0), true)},
         {"0 show", "0 window.showOverlay(true)"},
         true},
        {"a mute's flash followed by the badge that stays is not taken down after 1.5 s",
         {flash(milliseconds(0), true), state(milliseconds(0), true)},
         {"0 show", "0 window.showOverlay(true)", "0 show", "0 window.showOverlay(true)"},
         true},
        {"unmuting flashes the open badge for its 1.5 s, then it fades and hides",
         {state(milliseconds(0), true), flash(milliseconds(1000), false), state(milliseconds(1000), false)},
         {"0 show", "0 window.showOverlay(true)", "1000 show", "1000 window.showOverlay(false)",
          "2500 window.hideOverlay()", "2620 hide"},
         false},
        {"a push-to-talk press (no flash) lets the badge that stayed fade at once",
         {state(milliseconds(0), true), state(milliseconds(1000), false)},
         {"0 show", "0 window.showOverlay(true)", "1000 window.hideOverlay()", "1120 hide"},
         false},
        {"a push-to-talk release during an open flash shows the muted badge at once, and it stays",
         {flash(milliseconds(0), false), state(milliseconds(500), true)},
         {"0 show", "0 window.showOverlay(false)", "500 show", "500 window.showOverlay(true)"},
         true},
        {"a flash of the open state while the badge stays ends in the muted badge",
         {state(milliseconds(0), true), flash(milliseconds(100), false)},
         {"0 show", "0 window.showOverlay(true)", "100 show", "100 window.showOverlay(false)", "1600 show",
          "1600 window.showOverlay(true)"},
         true},
        {"asked for again while it fades, the badge comes back and stays",
         {state(milliseconds(0), true), state(milliseconds(1000), false), state(milliseconds(1050), true)},
         {"0 show", "0 window.showOverlay(true)", "1000 window.hideOverlay()", "1050 show",
          "1050 window.showOverlay(true)"},
         true},
    };
    for (const auto& session : cases) {
        run_session(session);
    }
}

// The rows are drawn only after the document has answered with their widths, and the window is
// reshaped before it is shown. A width of 80 gives 84x80 and a width of 50 still gives 56x80, as
// the window is never narrower than the badge's square. When names remain after a flash, the
// fade-out ends in a new shape without the badge instead of a hide: 1600 plus 120 gives the shape
// at 1720.
TEST(MuteOverlaySpeakers, TheWindowGrowsToTheNamesAndShowsForAsLongAsAnyIsDrawn) {
    // Answers are matched to questions by age, so in the case of two lists "[50]" belongs to the
    // first list and is dropped, and only "[50, 60]" has an effect. The reload case works alike:
    // the question asked before the reload takes "[50]", and the one asked again at 20 takes
    // "[70]".
    const SessionCase cases[] = {
        {"a name alone: the window holds its row only, and hides once the name is gone",
         {state(milliseconds(0), false, {"Аня"}), answer(milliseconds(10), "[80]"),
          state(milliseconds(500), false), answer(milliseconds(510), "[]")},
         {"0 ask window.showSpeakers([\"\\u0410\\u043d\\u044f\"])", "10 shape 80 (84x80)", "10 show",
          "500 ask window.showSpeakers([])", "510 hide"},
         false},
        {"a flash over a name: the badge's circle joins the row, and leaves it after the fade-out",
         {state(milliseconds(0), false, {"Боря"}), answer(milliseconds(0), "[60.2]"),
          flash(milliseconds(100), true)},
         {"0 ask window.showSpeakers([\"\\u0411\\u043e\\u0440\\u044f\"])", "0 shape 61 (65x80)", "0 show",
          "100 shape badge 61 (65x80)", "100 show", "100 window.showOverlay(true)",
          "1600 window.hideOverlay()", "1720 shape 61 (65x80)"},
         true},
        {"the badge that stays and two names, each row as wide as drawn, within the limits",
         {state(milliseconds(0), true, {"a", "b"}), answer(milliseconds(10), "[5, 900]")},
         {"0 show", "0 window.showOverlay(true)", "0 ask window.showSpeakers([\"a\",\"b\"])",
          "10 shape badge 24 220 (224x108)"},
         true},
        {"only the newest list's answer reshapes the window",
         {state(milliseconds(0), false, {"a"}), state(milliseconds(5), false, {"a", "b"}),
          answer(milliseconds(10), "[50]"), answer(milliseconds(20), "[50, 60]")},
         {"0 ask window.showSpeakers([\"a\"])", "5 ask window.showSpeakers([\"a\",\"b\"])",
          "20 shape 50 60 (64x108)", "20 show"},
         true},
        {"an answer that cannot be read shows no rows",
         {state(milliseconds(0), false, {"a"}), answer(milliseconds(10), "not a list")},
         {"0 ask window.showSpeakers([\"a\"])"},
         false},
        {"the same list again asks the document nothing",
         {state(milliseconds(0), false, {"a"}), answer(milliseconds(10), "[50]"),
          state(milliseconds(20), false, {"a"})},
         {"0 ask window.showSpeakers([\"a\"])", "10 shape 50 (56x80)", "10 show"},
         true},
        {"more than five names: the first five are drawn",
         {state(milliseconds(0), false, {"1", "2", "3", "4", "5", "6"})},
         {"0 ask window.showSpeakers([\"1\",\"2\",\"3\",\"4\",\"5\"])"},
         false},
        {"a reloaded document draws what stays up again; the old one's answer is ignored",
         {state(milliseconds(0), true, {"a"}), reload(milliseconds(5), Step::Kind::loading),
          answer(milliseconds(10), "[50]"), reload(milliseconds(20), Step::Kind::loaded),
          answer(milliseconds(30), "[70]")},
         {"0 show", "0 window.showOverlay(true)", "0 ask window.showSpeakers([\"a\"])", "20 show",
          "20 window.showOverlay(true)", "20 ask window.showSpeakers([\"a\"])", "30 shape badge 70 (74x80)"},
         true},
        {"what the client asks for while the document loads is drawn once it has loaded",
         {reload(milliseconds(0), Step::Kind::loading), state(milliseconds(10), true, {"a"}),
          reload(milliseconds(50), Step::Kind::loaded), answer(milliseconds(60), "[40]")},
         {"50 show", "50 window.showOverlay(true)", "50 ask window.showSpeakers([\"a\"])",
          "60 shape badge 40 (56x80)"},
         true},
    };
    for (const auto& session : cases) {
        run_session(session);
    }
}

// A state reports the missing window with the same text as a flash does.
TEST(MuteOverlaySpeakers, AStateWithoutTheWindowFails) {
    Fixture fixture;
    fixture.window_exists = false;
    EXPECT_EQ(fixture.overlay.set_state({true, {"a"}}), "Overlay window not found");
}

}  // namespace
}  // namespace veriv::overlay
