#include <windows.h>

#include "app/screen_rows.h"
#include "text/wide_text.h"

namespace veriv::app {

std::optional<int> engine_screen_row(const std::string& screen_name) {
    // Qt names a screen by its display device; the engine lists the active devices in their own order.
    int row = 0;
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    for (DWORD index = 0; EnumDisplayDevicesW(nullptr, index, &device, 0) != 0; ++index) {
        if ((device.StateFlags & DISPLAY_DEVICE_ACTIVE) == 0) {
            continue;
        }
        if (text::narrow(device.DeviceName) == screen_name) {
            return row;
        }
        ++row;
    }
    return std::nullopt;
}

}  // namespace veriv::app
