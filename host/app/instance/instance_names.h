// The names by which the one copy of the program per user is found: the lock that picks the copy serving
// hand-overs, and the local server (QLocalServer) that copy listens on. Plain string rules for both
// platforms, so each form is tested on either.
#pragma once

#include <string>
#include <string_view>

namespace veriv::app {

struct InstanceNames {
    std::string lock;    // Linux: a lock file; Windows: a named mutex in the session's namespace
    std::string server;  // Linux: a socket path; Windows: a pipe name
    std::string folder;  // Linux: the private folder holding both; empty where none is needed
};

// Linux: a folder only this user can open, below XDG_RUNTIME_DIR when it is absolute, else below the
// temporary folder with the user id in its name.
InstanceNames linux_instance_names(const char* xdg_runtime_dir, const char* tmpdir, unsigned user_id);

// Windows: both carry the user's security identifier, so copies of different accounts sharing a session
// (run as another user) never meet. The mutex lives in the session's namespace ("Local\"); pipes are
// machine-wide, so the pipe name also carries the session, keeping the hand-over on the same desktop.
InstanceNames windows_instance_names(std::string_view user_sid, unsigned long session_id);

}  // namespace veriv::app
