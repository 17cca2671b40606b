/*
 * Keeps a flat list of listeners and turns an emitted event into messages for those that match.
 * Listeners are appended and removed without disturbing the order of the rest. Nothing is sent
 * from here: the caller gets copies, so the list may change while they are being passed on.
 */
#include "commands/event_hub.h"

#include <algorithm>
#include <cctype>

namespace veriv::commands {

std::uint64_t EventHub::listen(const std::string& window_label, const std::string& event,
                               std::uint64_t callback_id) {
    const auto id = next_id_++;
    listeners_.push_back({id, window_label, event, callback_id});
    return id;
}

// Both the id and the event must match; otherwise nothing is removed.
void EventHub::unlisten(const std::string& event, std::uint64_t listener_id) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == listener_id && l.event == event; });
}

void EventHub::forget_window(const std::string& window_label) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.window_label == window_label; });
}

std::vector<EventHub::Delivery> EventHub::deliveries(const std::string& event, const Json& payload,
                                                     const std::optional<std::string>& target_label) const {
    std::vector<Delivery> out;
    for (const auto& l : listeners_) {
        if (l.event == event && (!target_label || *target_label == l.window_label)) {
            // A callback registered twice for one event gets two messages, told apart by `id`.
            out.push_back(
                {l.window_label, l.callback_id, Json{{"event", event}, {"id", l.id}, {"payload", payload}}});
        }
    }
    return out;
}

bool is_valid_event_name(const std::string& event) {
    // The parameter is unsigned because `isalnum` is undefined for negative values other than EOF.
    return !event.empty() && std::all_of(event.begin(), event.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

}  // namespace veriv::commands
