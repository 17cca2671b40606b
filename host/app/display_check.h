#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/display_platform.h"

namespace veriv::app {

// Whether the windows have a display to go on, asked before the application object exists (Qt aborts the
// process without one): the start-up problem, or none.
std::optional<std::string> display_problem(const SessionEnvironment& environment,
                                           const std::vector<std::string_view>& arguments);

}  // namespace veriv::app
