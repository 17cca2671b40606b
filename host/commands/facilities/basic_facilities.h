#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/command_registry.h"

namespace veriv::commands::facilities {

// app: name, version, identifier, bundle_type, runtime_version (the web engine's host toolkit version).
void register_app_facility(CommandRegistry& registry, std::string runtime_version);

// opener: open_url {url, with?} within the opener scope; `open` answers an error text when the system
// handler cannot take the URL.
using OpenUrl = std::function<std::optional<std::string>(const std::string& url)>;
void register_opener_facility(CommandRegistry& registry, OpenUrl open);

// process: exit {code?}, restart.
void register_process_facility(CommandRegistry& registry, std::function<void(int)> exit,
                               std::function<void()> restart);

}  // namespace veriv::commands::facilities
