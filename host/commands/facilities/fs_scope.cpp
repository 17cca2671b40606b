/*
 * Turns a path argument into a resolved path and accepts it only inside one of the scope's
 * folders. resolve_in_scope first builds an absolute path, then resolves links and dots, and only
 * then compares it with the folders, because a comparison on the raw text could be bypassed by
 * "..".
 */
#include "commands/facilities/fs_scope.h"

namespace veriv::commands::facilities {

namespace fs = std::filesystem;

namespace {

// Compares element by element, not as text: /a/docs2 is not within /a/docs, although the string
// starts the same. The root itself counts as within.
bool is_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // A trailing separator shows up as an empty last element of the root.
        if (r->empty() && std::next(r) == root.end()) {
            return true;
        }
        if (p == path.end() || *p != *r) {
            return false;
        }
    }
    return true;
}

// The first part of a resolved path that does not exist is a dangling symbolic link when it is a link.
bool ends_in_dangling_link(const fs::path& resolved) {
    fs::path prefix;
    for (const auto& part : resolved) {
        prefix /= part;
        std::error_code error;
        const auto status = fs::symlink_status(prefix, error);
        if (status.type() == fs::file_type::not_found || error) {
            return false;
        }
        if (fs::is_symlink(status)) {
            return true;
        }
    }
    return false;
}

ScopeError forbidden(const std::string& path) {
    return {"forbidden path: " + path + " is outside the folders the application may use"};
}

}  // namespace

std::variant<fs::path, ScopeError> resolve_in_scope(const FsScope& scope, const std::string& path,
                                                    std::optional<long long> base_dir) {
    // System calls end a path at the first NUL, so the file opened would differ from the text
    // compared here.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return ScopeError{"invalid path: \"" + path + "\""};
    }
    const fs::path requested(path);
    fs::path joined;
    if (base_dir) {
        if (*base_dir != kAppDataBaseDir) {
            return ScopeError{"baseDir " + std::to_string(*base_dir) + " is not supported"};
        }
        // operator/ drops its left side when the right side is absolute, which would discard
        // app_data.
        if (requested.is_absolute()) {
            return forbidden(path);
        }
        joined = scope.app_data / requested;
    } else {
        if (!requested.is_absolute()) {
            return ScopeError{"path must be absolute without a baseDir: " + path};
        }
        joined = requested;
    }
    std::error_code error;
    // The file itself need not exist, so new files can be named. With folder docs, "docs/../other"
    // becomes other beside docs and is refused below.
    const fs::path resolved = fs::weakly_canonical(joined, error);
    if (error) {
        return ScopeError{"cannot resolve " + path + ": " + error.message()};
    }
    if (ends_in_dangling_link(resolved)) {
        return forbidden(path);
    }
    for (const auto& folder : scope.folders) {
        // Resolved like the request, so a folder that is itself a link still matches. A folder
        // that cannot be resolved is skipped.
        const fs::path root = fs::weakly_canonical((scope.app_data / folder).lexically_normal(), error);
        if (!error && is_within(resolved, root)) {
            return resolved;
        }
    }
    return forbidden(path);
}

}  // namespace veriv::commands::facilities
