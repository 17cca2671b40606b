// What the global-shortcut facility needs of the platform: a grabber, chosen by the build
// (x11_shortcut_grabber.cpp on Linux, win32_shortcut_grabber.cpp on Windows).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/facilities/accelerator.h"

namespace veriv::commands::facilities {

// Takes a shortcut away from the other programs so its presses and releases reach us (XGrabKey on X11,
// RegisterHotKey on Windows).
class ShortcutGrabber {
  public:
    virtual ~ShortcutGrabber() = default;
    // Answers an error text when the shortcut cannot be grabbed (unknown key, taken by another program).
    virtual std::optional<std::string> grab(const Accelerator& accelerator) = 0;
    virtual void ungrab(const Accelerator& accelerator) = 0;
    // Releases every grab and ends the grabber's thread: no key event arrives afterwards, and later grabs
    // fail. Called once the application is ending, before what the key callback uses goes away.
    virtual void stop() = 0;
};

// A press or release of a grabbed shortcut, called on the grabber's own thread.
using OnShortcutKey = std::function<void(const Accelerator& accelerator, bool pressed)>;

// The platform's grabber. It runs a thread of its own, where the presses and releases arrive.
std::unique_ptr<ShortcutGrabber> platform_shortcut_grabber(OnShortcutKey on_key);

}  // namespace veriv::commands::facilities
