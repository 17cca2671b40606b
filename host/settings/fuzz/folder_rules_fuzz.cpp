// Whatever the environment holds: the path rules of the settings file, the XDG folders and the club's
// provisioning files end, and every file they name ends in its own name below a usable folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_path.h"
#include "settings/system_provisioning.h"
#include "settings/xdg_folders.h"

namespace {

constexpr std::string_view kId = "com.velmora.veriv.desktop-local";

// The input's fields, parted by zero bytes; a field that is absent or "\x01" alone stands for unset.
std::vector<std::optional<std::string>> fields(std::string_view bytes, std::size_t count) {
    std::vector<std::optional<std::string>> out;
    while (out.size() < count) {
        const auto end = bytes.find('\0');
        const auto field = bytes.substr(0, end);
        if (field == "\x01" || (bytes.empty() && end == std::string_view::npos)) {
            out.emplace_back(std::nullopt);
        } else {
            out.emplace_back(std::string(field));
        }
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    return out;
}

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace settings = veriv::settings;
    const auto f = fields(std::string_view(reinterpret_cast<const char*>(data), size), 4);
    if (const auto path = settings::windows_settings_file_path({f[0], f[1], f[2]}, kId)) {
        require(path->ends_with("\\settings.conf"));
    }
    if (const auto path = settings::linux_settings_file_path({f[0], f[1], f[2]}, kId)) {
        require(path->ends_with("/settings.conf"));
    }
    for (const auto folder : {settings::XdgFolder::config, settings::XdgFolder::data,
                              settings::XdgFolder::state, settings::XdgFolder::autostart}) {
        if (const auto found = settings::xdg_folder(folder, f[0], f[1])) {
            require(settings::usable_base(found));
        }
    }
    for (const auto& file : settings::linux_system_provisioning_files(f[3], kId)) {
        require(file.starts_with('/') && file.ends_with("/com.velmora.veriv.desktop-local/config.json"));
    }
    for (const auto& file : settings::windows_system_provisioning_files(f[3], kId)) {
        require(file.ends_with("\\com.velmora.veriv.desktop-local\\config.json"));
    }
    return 0;
}
