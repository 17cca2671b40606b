/*
 * Works out where a user's socket and lock file live, makes or checks the folder holding them, and
 * takes an flock on the lock file. The steps depend on each other in that order: the path function
 * touches no files, and the lock's constructor does not create the folder. Each failure becomes a
 * text naming the path, while a busy lock is a state without a text.
 */
#include "app/instance_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/app_identity.h"

namespace veriv::app {

InstanceSocketPath instance_socket_path(const char* xdg_runtime_dir, const char* tmpdir, unsigned user_id) {
    const std::string id(config::kApplicationId);
    std::string folder;
    if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
        folder = std::string(xdg_runtime_dir) + "/" + id;
    } else {
        const std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
        folder = base + "/" + id + "-" + std::to_string(user_id);
    }
    // Filled by position in the order folder, socket, lock; all three are strings, so a swap would
    // still compile.
    return {folder, folder + "/instance", folder + "/instance.lock"};
}

std::string prepare_private_folder(const std::string& folder, unsigned user_id) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    struct stat info {};
    // lstat describes a link itself rather than its target, so a link to a folder fails the next
    // check.
    if (::lstat(folder.c_str(), &info) != 0) {
        return "cannot inspect " + folder + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder";
    }
    if (info.st_uid != user_id) {
        return folder + " belongs to another user";
    }
    // The mask keeps the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        return folder + " is open to other users";
    }
    return {};
}

InstanceLock::InstanceLock(const std::string& path) {
    // Close-on-exec: a child (the web engine's helper processes, a restarted copy) must not inherit the lock.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    int result = 0;
    do {
        // LOCK_NB makes a held lock return at once with EWOULDBLOCK; only a call interrupted by a
        // signal is repeated.
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::Held;
    } else if (errno == EWOULDBLOCK) {
        state_ = State::Busy;
    } else {
        error_ = "cannot lock " + path + ": " + std::strerror(errno);
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace veriv::app
