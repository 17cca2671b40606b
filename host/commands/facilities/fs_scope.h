#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veriv::commands::facilities {

// The folders the file facility may reach: each folder below the application data directory, with
// everything below it.
struct FsScope {
    std::filesystem::path app_data;
    std::vector<std::string> folders;
};

inline constexpr int kAppDataBaseDir = 14;

struct ScopeError {
    std::string message;
};

// Resolves a path argument to the real file it names and checks it against the scope. With `base_dir` (only
// 14, the application data directory) the path is relative to that directory; without it, it must be
// absolute. "..", "." and symbolic links are resolved before the test; a path whose last existing part is a
// dangling link is refused, since writing through it would land outside.
std::variant<std::filesystem::path, ScopeError> resolve_in_scope(const FsScope& scope,
                                                                 const std::string& path,
                                                                 std::optional<long long> base_dir);

}  // namespace veriv::commands::facilities
