#pragma once

#include <string>

namespace veriv::app {

// The web engine's command line: flags from the environment followed by the host's own, which keep
// voice and timers running while the window is hidden and let audio play without a gesture.
std::string chromium_flags(const char* from_environment);

}  // namespace veriv::app
