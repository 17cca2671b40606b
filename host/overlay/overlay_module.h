#pragma once

namespace veriv::app {
class HostModuleContext;
}

namespace veriv::overlay {

// Creates the overlay window during setup and registers show_mute_overlay.
void register_overlay_module(app::HostModuleContext& context);

}  // namespace veriv::overlay
