#pragma once

#include <functional>
#include <vector>

#include "commands/command_registry.h"
#include "commands/event_hub.h"

namespace veriv::commands::facilities {

using Deliver = std::function<void(const std::vector<EventHub::Delivery>&)>;

// The event facility over `hub`: listen {event, target, handler} → listener id; unlisten {event, eventId};
// emit {event, payload} to every window; emit_to {target: {kind, label}, event, payload}.
// `deliver` sends the resulting messages to the documents.
void register_event_facility(CommandRegistry& registry, EventHub& hub, Deliver deliver);

}  // namespace veriv::commands::facilities
