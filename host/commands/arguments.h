#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"

namespace veriv::commands {

// Checks the argument object of `command` against its specs. Answers the error text naming the argument and
// the command, or nothing when every required member is present with its JSON type. Extra members pass.
std::optional<std::string> check_arguments(const std::string& command, const std::vector<ArgumentSpec>& specs,
                                           const Json& object);

}  // namespace veriv::commands
