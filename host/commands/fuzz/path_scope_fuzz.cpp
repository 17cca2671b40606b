// Any path a document may hand the file facility, and any address it may hand the opener: a path the scope
// lets through lies inside one of the scope's folders; the opener lets through only its four schemes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "commands/facilities/fs_scope.h"
#include "commands/facilities/opener_scope.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own with the scope's two folders in it; nothing is ever written there.
const fs::path& app_data() {
    static const fs::path folder = [] {
        auto made = fs::temp_directory_path() / ("veriv-fuzz-scope-" + std::to_string(::getpid()));
        fs::create_directories(made / "Velmora Vede");
        fs::create_directories(made / "Velmora");
        return fs::canonical(made);
    }();
    return folder;
}

bool starts_with_folder(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace f = veriv::commands::facilities;
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the form: relative to the application data folder, or absolute.
    const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto base = (data[0] & 1) != 0 ? std::optional<long long>(f::kAppDataBaseDir) : std::nullopt;
    const f::FsScope scope{app_data(), {"Velmora", "Velmora Vede"}};
    const auto resolved = f::resolve_in_scope(scope, path, base);
    if (const auto* found = std::get_if<fs::path>(&resolved)) {
        if (!starts_with_folder(*found, app_data() / "Velmora") &&
            !starts_with_folder(*found, app_data() / "Velmora Vede") && *found != app_data() / "Velmora" &&
            *found != app_data() / "Velmora Vede") {
            std::abort();
        }
    }
    if (f::opener_allows(path)) {
        const auto scheme = path.substr(0, path.find(':'));
        std::string lower;
        for (const char c : scheme) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower != "http" && lower != "https" && lower != "mailto" && lower != "tel") {
            std::abort();
        }
    }
    return 0;
}
