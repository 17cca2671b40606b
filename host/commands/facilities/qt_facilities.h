#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/command_registry.h"

class QWidget;

namespace veriv::commands::facilities {

// The windows the window facility can reach, by label.
struct WindowLookup {
    std::function<QWidget*(const std::string& label)> find;
    std::function<std::vector<std::string>()> labels;
};

// window: set_title and the queries (title, sizes, positions, states, monitors, theme, scale factor).
void register_window_facility(CommandRegistry& registry, WindowLookup windows);

// os: hostname, arch, family, platform, os_type, version, locale, exe_extension.
void register_os_facility(CommandRegistry& registry);

}  // namespace veriv::commands::facilities
