// One copy of the program per user, as the platform has it (linux_instance_lock.cpp,
// win32_instance_lock.cpp): the names for the user running this process and the lock that picks the copy
// serving hand-overs. Plain C++, so the Windows form runs in the Windows layer's tests.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "app/instance/instance_names.h"

namespace veriv::app {

// The names for this process's user (Linux: from XDG_RUNTIME_DIR, TMPDIR and the user id, with the private
// folder made or checked; Windows: from the process token's user and its session), or why there are none.
std::variant<InstanceNames, std::string> current_instance_names();

// The lock held by the copy that serves hand-overs. The system lets go of it when the process ends, however
// it ends, so a crashed copy never blocks the next one; child processes never inherit it.
class InstanceLock {
  public:
    enum class State { held, busy, failed };

    // Tries once, without waiting. Linux: flock on the file, created (mode 0600) when missing. Windows: the
    // copy that creates the named mutex holds it; a copy that finds it busy keeps no handle to it.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock could not be tried (State::failed).
    const std::string& error() const { return error_; }

  private:
    struct Native;  // the platform's handle
    std::unique_ptr<Native> native_;
    State state_ = State::failed;
    std::string error_;
};

}  // namespace veriv::app
