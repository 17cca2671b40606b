#include "app/display_check.h"

namespace veriv::app {

// An interactive Windows session always has its desktop; Qt's windows platform needs nothing more.
std::optional<std::string> display_problem(const SessionEnvironment&, const std::vector<std::string_view>&) {
    return std::nullopt;
}

}  // namespace veriv::app
