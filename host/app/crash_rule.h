#pragma once

#include <chrono>
#include <deque>

namespace veriv::app {

// Whether a page whose render process ended is loaded again. A page that ends again and again would reload
// in a loop, so more than three ends within a minute stop the reloading until the player asks for a restart.
class CrashRule {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxReloads = 3;
    static constexpr Clock::duration kWindow = std::chrono::minutes(1);

    struct Decision {
        bool reload;
        int within_window;  // the ends counted within the last minute, this one included
    };

    // One end of the page's process at `now` (the caller's clock).
    Decision on_end(Clock::time_point now) {
        while (!recent_.empty() && now - recent_.front() >= kWindow) {
            recent_.pop_front();
        }
        recent_.push_back(now);
        const int count = static_cast<int>(recent_.size());
        return {count <= kMaxReloads, count};
    }

    // The player restarted the page: earlier ends no longer count.
    void reset() { recent_.clear(); }

  private:
    std::deque<Clock::time_point> recent_;
};

}  // namespace veriv::app
