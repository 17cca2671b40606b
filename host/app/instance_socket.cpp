/*
 * Works out a per-user folder and socket path as plain text, then creates or checks that folder on
 * disk. The socket path is meant for use only after prepare_private_folder has answered with an
 * empty text.
 */
#include "app/instance_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "config/app_identity.h"

namespace veriv::app {

InstanceSocketPath instance_socket_path(const char* xdg_runtime_dir, const char* tmpdir, unsigned user_id) {
    const std::string id(config::kApplicationId);
    std::string folder;
    // An empty or relative value counts as unset. With neither variable usable, user 1000 gets a
    // folder in /tmp ending in "-1000", which keeps users of the shared folder apart.
    if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
        folder = std::string(xdg_runtime_dir) + "/" + id;
    } else {
        const std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
        folder = base + "/" + id + "-" + std::to_string(user_id);
    }
    return {folder, folder + "/instance"};
}

std::string prepare_private_folder(const std::string& folder, unsigned user_id) {
    // An existing entry is no error yet, as the checks below judge old and new alike. Only the
    // last level is created, so a missing parent fails here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the folder check even when it
    // points to a folder.
    if (::lstat(folder.c_str(), &info) != 0) {
        return "cannot inspect " + folder + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder";
    }
    if (info.st_uid != user_id) {
        return folder + " belongs to another user";
    }
    // Any group or other bit refuses the folder: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        return folder + " is open to other users";
    }
    return {};
}

}  // namespace veriv::app
