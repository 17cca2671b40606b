/*
 * Builds the lock, server and folder names from the passed values alone, reading no environment
 * and touching no files.
 */
#include "app/instance/instance_names.h"

#include "config/app_identity.h"

namespace veriv::app {

InstanceNames linux_instance_names(const char* xdg_runtime_dir, const char* tmpdir, unsigned user_id) {
    const std::string id(config::kApplicationId);
    std::string folder;
    if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
        folder = std::string(xdg_runtime_dir) + "/" + id;
    } else {
        // A relative or empty TMPDIR counts as unset, because a relative path would lead copies
        // started in different working directories to different locks.
        const std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
        folder = base + "/" + id + "-" + std::to_string(user_id);
    }
    return {folder + "/instance.lock", folder + "/instance", folder};
}

InstanceNames windows_instance_names(std::string_view user_sid, unsigned long session_id) {
    const std::string per_user = std::string(config::kApplicationId) + "-" + std::string(user_sid);
    return {"Local\\" + per_user, per_user + "-session-" + std::to_string(session_id), {}};
}

}  // namespace veriv::app
