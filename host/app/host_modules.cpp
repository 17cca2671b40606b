// The modules linked into the executable, registered in this order at start-up.
#include "app/host_module.h"
#include "overlay/overlay_module.h"
#include "ptt/ptt_module.h"

namespace veriv::app {

void register_host_modules(HostModuleContext& context) {
    ptt::register_ptt_module(context);
    overlay::register_overlay_module(context);
}

}  // namespace veriv::app
