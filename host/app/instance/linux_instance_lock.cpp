/*
 * Turns the process's environment and user id into names inside a checked private folder, and
 * takes the instance lock on a file there. current_instance_names should succeed before a lock is
 * built on its name, since the constructor creates the file but not the folder around it. The open
 * descriptor in Native carries the lock, so destroying the InstanceLock frees it.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/instance/instance_lock.h"
#include "app/instance/linux_private_folder.h"

namespace veriv::app {

struct InstanceLock::Native {
    int fd = -1;
    ~Native() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::variant<InstanceNames, std::string> current_instance_names() {
    auto names = linux_instance_names(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), ::getuid());
    if (auto error = prepare_private_folder(names.folder, ::getuid()); !error.empty()) {
        return error;
    }
    return names;
}

std::string prepare_private_folder(const std::string& folder, unsigned user_id) {
    // An existing folder passes on to the checks below, because mkdir leaves its owner and mode as
    // they were. Only the last path level is created, so a missing parent is an error.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return "cannot inspect " + folder + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder";
    }
    if (info.st_uid != user_id) {
        return folder + " belongs to another user";
    }
    if ((info.st_mode & 077) != 0) {
        return folder + " is open to other users";
    }
    return {};
}

InstanceLock::InstanceLock(const std::string& name) : native_(std::make_unique<Native>()) {
    // Close-on-exec: a child (the web engine's helper processes, a restarted copy) must not inherit the lock.
    native_->fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (native_->fd < 0) {
        error_ = "cannot open " + name + ": " + std::strerror(errno);
        return;
    }
    int result = 0;
    do {
        result = ::flock(native_->fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::held;
    } else if (errno == EWOULDBLOCK) {
        // Busy is an ordinary outcome and leaves error_ empty; the descriptor stays open without a
        // lock.
        state_ = State::busy;
    } else {
        error_ = "cannot lock " + name + ": " + std::strerror(errno);
    }
}

InstanceLock::~InstanceLock() = default;

}  // namespace veriv::app
