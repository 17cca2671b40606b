#pragma once

#include <string>

namespace veriv::app {

// Where the single-instance socket lives: a folder only this user can open, below XDG_RUNTIME_DIR when set,
// else below the temporary folder with the user id in its name.
struct InstanceSocketPath {
    std::string folder;
    std::string socket;
    std::string lock;  // held by the copy that serves hand-overs
};
InstanceSocketPath instance_socket_path(const char* xdg_runtime_dir, const char* tmpdir, unsigned user_id);

// Creates the folder (mode 0700) or checks an existing one: it must be a real folder, owned by the user and
// closed to everyone else. Answers an error text, or an empty text when the folder is safe to use.
std::string prepare_private_folder(const std::string& folder, unsigned user_id);

// An advisory lock (flock) on a file: the copy that holds it is the one that serves hand-overs. The kernel
// releases it when the process ends, however it ends, so a crashed copy never blocks the next one.
class InstanceLock {
  public:
    enum class State { Held, Busy, Failed };

    // Tries once, without waiting. The file is created (mode 0600) when missing.
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock could not be tried (State::Failed).
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    State state_ = State::Failed;
    std::string error_;
};

}  // namespace veriv::app
