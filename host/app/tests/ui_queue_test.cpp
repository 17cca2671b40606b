/*
 * Checks UiQueue in two ways: scripted steps on one thread, which pin the answers and the work
 * handed on in each state, and four posting threads racing against close(). A fake target takes
 * the platform's place and either runs the work at once or just counts it, so no UI loop is
 * needed.
 */
#include "app/ui_queue.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

using std::chrono::milliseconds;

enum class Step { open, close, post, after };

struct QueueCase {
    const char* title;
    std::vector<Step> steps;
    // What post and after answered, in order, and what reached the platform ("post 2", "after 3 in 40 ms":
    // the step's number and the delay).
    std::vector<bool> answers;
    // A step's number is its index in `steps`, and open and close count too, so a post right after
    // the first open is "post 1".
    std::vector<std::string> handed_on;
};

class UiQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(UiQueueTest, HandsWorkOnOnlyWhileTheApplicationRuns) {
    const auto& test = GetParam();
    UiQueue queue;
    std::vector<std::string> handed_on;
    std::vector<bool> answers;
    for (std::size_t index = 0; index < test.steps.size(); ++index) {
        const auto number = std::to_string(index);
        switch (test.steps[index]) {
            case Step::open:
                // Runs inside queue.post with the queue's lock held, so the work must not call the
                // queue itself. work() has to come first: it appends the step's number, and back()
                // then finds that entry to prefix. The result, such as "post 1", shows that the
                // right function got the right work.
                queue.open({[&handed_on](UiQueue::Work work) {
                                work();
                                handed_on.back().insert(0, "post ");
                            },
                            [&handed_on](milliseconds delay, UiQueue::Work work) {
                                work();
                                handed_on.back().insert(0, "after ");
                                handed_on.back() += " in " + std::to_string(delay.count()) + " ms";
                            }});
                break;
            case Step::close:
                queue.close();
                break;
            case Step::post:
                answers.push_back(queue.post([&handed_on, number] { handed_on.push_back(number); }));
                break;
            case Step::after:
                answers.push_back(
                    queue.after(milliseconds(40), [&handed_on, number] { handed_on.push_back(number); }));
                break;
        }
    }
    EXPECT_EQ(answers, test.answers);
    EXPECT_EQ(handed_on, test.handed_on);
}

// An open that follows a close changes nothing, whether or not the queue was open before; both
// orders are listed.
INSTANTIATE_TEST_SUITE_P(
    Lifetime, UiQueueTest,
    ::testing::Values(
        QueueCase{
            "before_the_application_runs_work_is_refused", {Step::post, Step::after}, {false, false}, {}},
        QueueCase{"while_it_runs_work_goes_on_in_order",
                  {Step::open, Step::post, Step::after, Step::post},
                  {true, true, true},
                  {"post 1", "after 2 in 40 ms", "post 3"}},
        QueueCase{"once_it_ends_work_is_refused",
                  {Step::open, Step::post, Step::close, Step::post, Step::after},
                  {true, false, false},
                  {"post 1"}},
        QueueCase{"an_end_before_the_start_is_final", {Step::close, Step::open, Step::post}, {false}, {}},
        QueueCase{"a_second_start_after_the_end_is_ignored",
                  {Step::open, Step::close, Step::open, Step::after},
                  {false},
                  {}}),
    [](const auto& param_info) { return std::string(param_info.param.title); });

// Other threads post while the UI thread closes the queue: whatever was answered true reached the platform,
// and nothing reaches it once close() has returned.
TEST(UiQueue, NothingIsHandedOnOnceCloseHasReturned) {
    UiQueue queue;
    // Written by the main thread without the queue's lock and read by the target on a poster's
    // thread, so it has to be atomic.
    std::atomic<bool> closed{false};
    std::atomic<int> handed_on{0};
    std::atomic<int> handed_on_after_close{0};
    queue.open({[&](UiQueue::Work) {
                    ++handed_on;
                    if (closed) {
                        ++handed_on_after_close;
                    }
                },
                [](milliseconds, UiQueue::Work) {}});
    std::atomic<int> accepted{0};
    std::vector<std::thread> posters;
    for (int thread = 0; thread < 4; ++thread) {
        posters.emplace_back([&] {
            for (int post = 0; post < 2000; ++post) {
                if (queue.post([] {})) {
                    ++accepted;
                }
            }
        });
    }
    // Waits until posting is under way, so that close() can fall among the posts. The wait ends
    // because the queue is still open and up to 4 * 2000 = 8000 posts can be accepted.
    while (accepted.load() < 100) {
        std::this_thread::yield();
    }
    queue.close();
    // Set only after close() has returned; set earlier, it would also count posts that were
    // rightly handed on while close() was waiting for the lock.
    closed = true;
    // The joins must precede the comparison: a poster raises `accepted` only after post() returns,
    // so until it has finished, handed_on can be ahead.
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_EQ(handed_on.load(), accepted.load());
    EXPECT_EQ(handed_on_after_close.load(), 0);
    EXPECT_FALSE(queue.post([] {}));
}

}  // namespace
}  // namespace veriv::app
