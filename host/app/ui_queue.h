// The one route from any thread to the UI thread. The shell gives it the platform's two ways of running
// work there (queued in order, after a delay); until then, and again once the application is ending, work
// is refused, so nothing reaches a shell that is not running yet or is going away.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace veriv::app {

class UiQueue {
  public:
    using Work = std::function<void()>;

    // How the platform runs work on the UI thread. Both are called from any thread, with the queue's lock
    // held, so that no work is handed on after close() has returned.
    struct Target {
        // Runs `work` on the UI thread after the work handed on before it.
        std::function<void(Work work)> post;
        // Runs `work` on the UI thread once, `delay` from now.
        std::function<void(std::chrono::milliseconds delay, Work work)> after;
    };

    // The application runs: work is handed on to `target` from now on. Ignored once closed.
    void open(Target target);
    // The application is ending: from here on work is refused, for good. Work handed on before still runs
    // if the platform's loop gets to it.
    void close();

    // Each answers whether the work was handed on; false before open() and after close().
    bool post(Work work);
    bool after(std::chrono::milliseconds delay, Work work);

  private:
    enum class State { waiting, open, closed };

    std::mutex mutex_;
    State state_ = State::waiting;
    Target target_;
};

}  // namespace veriv::app
