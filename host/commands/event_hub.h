#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"

namespace veriv::commands {

// Event listeners of the documents: which callback of which window hears which event name.
// Used on the UI thread only; other threads reach it through the shell's queued emit.
class EventHub {
  public:
    struct Delivery {
        std::string window_label;
        std::uint64_t callback_id;
        Json message;  // {event, id, payload}
    };

    // Registers a listener and answers its id (ids start at 1 and are never reused).
    std::uint64_t listen(const std::string& window_label, const std::string& event,
                         std::uint64_t callback_id);
    void unlisten(const std::string& event, std::uint64_t listener_id);
    // Drops every listener of a window, e.g. when its document is replaced.
    void forget_window(const std::string& window_label);

    // The messages an emitted event turns into, in listening order; `target_label` limits them to one window.
    std::vector<Delivery> deliveries(const std::string& event, const Json& payload,
                                     const std::optional<std::string>& target_label = std::nullopt) const;

  private:
    struct Listener {
        std::uint64_t id;
        std::string window_label;
        std::string event;
        std::uint64_t callback_id;
    };
    std::vector<Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

// Event names may hold letters, digits and "-", "/", ":", "_" only.
bool is_valid_event_name(const std::string& event);

}  // namespace veriv::commands
