/*
 * Keeps the state and the target under one mutex, and holds it while the target is called, so
 * close() waits for a hand-over in progress.
 */
#include "app/ui_queue.h"

namespace veriv::app {

void UiQueue::open(Target target) {
    std::lock_guard lock(mutex_);
    // Only the first open takes effect; a second one leaves the current target in place.
    if (state_ == State::waiting) {
        target_ = std::move(target);
        state_ = State::open;
    }
}

void UiQueue::close() {
    std::lock_guard lock(mutex_);
    state_ = State::closed;
    target_ = {};
}

bool UiQueue::post(Work work) {
    std::lock_guard lock(mutex_);
    if (state_ != State::open) {
        return false;
    }
    target_.post(std::move(work));
    return true;
}

bool UiQueue::after(std::chrono::milliseconds delay, Work work) {
    std::lock_guard lock(mutex_);
    if (state_ != State::open) {
        return false;
    }
    target_.after(delay, std::move(work));
    return true;
}

}  // namespace veriv::app
