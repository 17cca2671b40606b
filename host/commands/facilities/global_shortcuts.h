#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "commands/command_registry.h"
#include "commands/facilities/accelerator.h"

namespace veriv::commands::facilities {

// Takes a shortcut away from the other programs so its presses and releases reach us (XGrabKey on X11).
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

// The platform's grabber (x11_shortcut_grabber.cpp, win32_shortcut_grabber.cpp). It runs a thread of its
// own, where the presses and releases of grabbed shortcuts arrive.
using OnShortcutKey = std::function<void(const Accelerator& accelerator, bool pressed)>;
std::unique_ptr<ShortcutGrabber> platform_shortcut_grabber(OnShortcutKey on_key);

// The global-shortcut facility: register {shortcuts, handler}, unregister {shortcuts}, is_registered
// {shortcut}. Each press and release of a registered shortcut sends its handler {shortcut, id, state}.
// Used on the UI thread; the platform shell feeds key events through on_key on that thread.
class GlobalShortcuts {
  public:
    // A document may hold this many shortcuts at once, so that no page can take the whole keyboard.
    static constexpr std::size_t kMaxPerWindow = 8;

    using Send =
        std::function<void(const std::string& window_label, std::uint64_t callback_id, const Json& message)>;

    GlobalShortcuts(ShortcutGrabber& grabber, Send send) : grabber_(grabber), send_(std::move(send)) {}
    ~GlobalShortcuts();

    void register_facility(CommandRegistry& registry);
    // A key event of a grabbed shortcut. Repeated presses and releases without a press are dropped.
    void on_key(const Accelerator& accelerator, bool pressed);
    // The window's document is gone: its shortcuts are released.
    void forget_window(const std::string& window_label);

  private:
    struct Registration {
        std::string text;  // as the client registered it
        std::uint64_t id;
        std::string window_label;
        std::uint64_t callback_id;
        bool pressed = false;
    };

    CommandResult register_shortcuts(const std::vector<std::string>& texts, const std::string& label,
                                     std::uint64_t callback_id);
    CommandResult unregister_shortcuts(const std::vector<std::string>& texts);

    ShortcutGrabber& grabber_;
    Send send_;
    std::map<Accelerator, Registration> registrations_;
    std::uint64_t next_id_ = 1;
};

}  // namespace veriv::commands::facilities
