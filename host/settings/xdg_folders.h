// The XDG base folders the program keeps files in, as one table: each is $<variable> when that is usable,
// else <home>/<below home>; the autostart folder lies below the configuration folder. A value is usable
// when it is valid UTF-8 and an absolute path: the base directory rules ignore a relative or empty one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veriv::settings {

enum class XdgFolder { config, data, state, autostart };

// The environment variable that names the folder's base, e.g. XDG_CONFIG_HOME.
std::string_view xdg_variable(XdgFolder folder);

// Whether a variable's value (nullopt when unset) can be a base folder: valid UTF-8 and absolute.
bool usable_base(const std::optional<std::string>& value);

// A variable of this process's environment; nullopt when unset.
std::optional<std::string> environment_variable(std::string_view name);

// The folder from the values of its variable and of HOME; nothing when neither is usable. Parts are joined
// with "/".
std::optional<std::string> xdg_folder(XdgFolder folder, const std::optional<std::string>& variable,
                                      const std::optional<std::string>& home);

}  // namespace veriv::settings
