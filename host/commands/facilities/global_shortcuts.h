#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/command_registry.h"
#include "commands/facilities/accelerator.h"
#include "commands/facilities/shortcut_grabber.h"

namespace veriv::commands::facilities {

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
