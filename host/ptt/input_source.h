// The platform's desktop-wide input source. Runs on the hook thread for the rest of the process, feeding
// every key and mouse-button event to the listener; never grabs or swallows input.
#pragma once

#include <functional>
#include <string_view>

#include "ptt/listener.h"

namespace veriv::ptt {

// Returns only when the source could not be set up (logged) or its wait ended.
void run_input_source(Listener& listener, const std::function<void(std::string_view)>& log);

}  // namespace veriv::ptt
