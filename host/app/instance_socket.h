#pragma once

#include <string>

namespace veriv::app {

// Where the single-instance socket lives: a folder only this user can open, below XDG_RUNTIME_DIR when set,
// else below the temporary folder with the user id in its name.
struct InstanceSocketPath {
    std::string folder;
    std::string socket;
};
InstanceSocketPath instance_socket_path(const char* xdg_runtime_dir, const char* tmpdir, unsigned user_id);

// Creates the folder (mode 0700) or checks an existing one: it must be a real folder, owned by the user and
// closed to everyone else. Answers an error text, or an empty text when the folder is safe to use.
std::string prepare_private_folder(const std::string& folder, unsigned user_id);

}  // namespace veriv::app
