#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "app/screen_rows.h"

namespace veriv::app {

std::optional<int> engine_screen_row(const std::string& screen_name) {
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr) {
        return std::nullopt;
    }
    // Qt names a screen by its RandR monitor; the engine lists the active monitors in the server's order.
    int count = 0;
    const std::unique_ptr<XRRMonitorInfo, void (*)(XRRMonitorInfo*)> monitors(
        XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count), XRRFreeMonitors);
    for (int row = 0; monitors != nullptr && row < count; ++row) {
        char* name = XGetAtomName(display.get(), monitors.get()[row].name);
        const bool found = name != nullptr && screen_name == name;
        XFree(name);
        if (found) {
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace veriv::app
