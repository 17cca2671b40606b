/*
 * Picks each XDG folder by looking up its row in a constant table and applying one rule to the
 * values passed in. Only environment_variable touches the process's environment; callers hand its
 * results, or test values, to xdg_folder.
 */
#include "settings/xdg_folders.h"

#include <array>
#include <cstdlib>

#include "settings/settings_path.h"
#include "text/utf8.h"

namespace veriv::settings {

namespace {

struct XdgFolderRule {
    XdgFolder folder;
    std::string_view variable;
    std::string_view below_home;
    std::string_view below_base;  // empty when the folder is the base itself
};

// Rows are found by position, so a new XdgFolder value needs its row at the same place.
constexpr std::array<XdgFolderRule, 4> kRules{{
    {XdgFolder::config, "XDG_CONFIG_HOME", ".config", ""},
    {XdgFolder::data, "XDG_DATA_HOME", ".local/share", ""},
    {XdgFolder::state, "XDG_STATE_HOME", ".local/state", ""},
    {XdgFolder::autostart, "XDG_CONFIG_HOME", ".config", "autostart"},
}};

const XdgFolderRule& rule(XdgFolder folder) {
    return kRules[static_cast<std::size_t>(folder)];
}

// Checked while compiling, since a swapped row would quietly give another folder's path.
static_assert(
    [] {
        for (std::size_t index = 0; index < kRules.size(); ++index) {
            if (static_cast<std::size_t>(kRules[index].folder) != index) {
                return false;
            }
        }
        return true;
    }(),
    "the rules are listed in the order of XdgFolder");

}  // namespace

std::string_view xdg_variable(XdgFolder folder) {
    return rule(folder).variable;
}

std::optional<std::string> environment_variable(std::string_view name) {
    // The copy adds the closing null that getenv needs and a string_view may lack.
    const char* value = std::getenv(std::string(name).c_str());
    // A variable set to nothing gives an empty string, not nullopt; usable_base turns both down.
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

bool usable_base(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/' && text::is_valid_utf8(*value);
}

std::optional<std::string> xdg_folder(XdgFolder folder, const std::optional<std::string>& variable,
                                      const std::optional<std::string>& home) {
    const auto& folder_rule = rule(folder);
    std::string base;
    if (usable_base(variable)) {
        base = *variable;
    } else if (usable_base(home)) {
        base = join_path('/', {*home, folder_rule.below_home});
    } else {
        return std::nullopt;
    }
    // Joining an empty part would add a trailing "/".
    return folder_rule.below_base.empty() ? base : join_path('/', {base, folder_rule.below_base});
}

}  // namespace veriv::settings
