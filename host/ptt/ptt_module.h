#pragma once

namespace veriv::app {
class HostModuleContext;
}

namespace veriv::ptt {

// Registers start_ptt_listener and stop_ptt_listener; ptt-press and ptt-release go to every window.
void register_ptt_module(app::HostModuleContext& context);

}  // namespace veriv::ptt
