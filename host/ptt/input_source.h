// The platform's desktop-wide input source: a thread of its own that feeds every key and mouse-button event
// to the listener and never grabs or swallows input.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "ptt/listener.h"

namespace veriv::ptt {

class InputSource {
  public:
    using Log = std::function<void(std::string_view)>;

    // Starts the thread. It ends on its own (logged) when the platform's input cannot be watched.
    InputSource(Listener& listener, Log log);
    // Stops the thread and waits for it.
    ~InputSource();

    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

  private:
    class Thread;
    std::unique_ptr<Thread> thread_;
};

}  // namespace veriv::ptt
