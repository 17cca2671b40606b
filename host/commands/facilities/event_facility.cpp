/*
 * Exposes the event hub to the documents as commands. Listening and unlistening change the hub's
 * listener list; emitting asks the hub which messages an event turns into and hands that list to
 * the deliver callback. The hub only computes the messages, so sending them is up to the callback.
 */
#include "commands/facilities/event_facility.h"

namespace veriv::commands::facilities {

namespace {

CommandResult invalid_name(const std::string& event) {
    return CommandResult::failure("invalid event name \"" + event +
                                  "\": only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed");
}

}  // namespace

// The hub is captured by reference and must outlive the registered commands. The deliver callback
// is copied into both emitting handlers.
void register_event_facility(CommandRegistry& registry, EventHub& hub, Deliver deliver) {
    registry.add_facility("event");
    registry.add_facility_command(
        "event", "listen",
        sync_command({{"event", ArgumentType::text},
                      {"target", ArgumentType::object, true},
                      {"handler", ArgumentType::callback}},
                     [&hub](const Arguments& args, const CallContext& context) {
                         const auto event = args.text("event");
                         // Checked before the hub is touched, so no listener is stored under a
                         // name that the emitting operations would refuse.
                         if (!is_valid_event_name(event)) {
                             return invalid_name(event);
                         }
                         // The window label comes from the call's context, not from an argument,
                         // so a document registers listeners for its own window only. The answered
                         // id is what unlisten later expects as eventId.
                         return CommandResult::success(
                             hub.listen(context.window_label, event, args.callback("handler")));
                     }));
    registry.add_facility_command(
        "event", "unlisten",
        sync_command({{"event", ArgumentType::text}, {"eventId", ArgumentType::callback}},
                     [&hub](const Arguments& args, const CallContext&) {
                         // The hub reports nothing back, so the answer is success whether or not a
                         // listener had this id.
                         hub.unlisten(args.text("event"), args.callback("eventId"));
                         return CommandResult::success();
                     }));
    registry.add_facility_command(
        "event", "emit",
        sync_command({{"event", ArgumentType::text}, {"payload", ArgumentType::any, true}},
                     [&hub, deliver](const Arguments& args, const CallContext&) {
                         const auto event = args.text("event");
                         if (!is_valid_event_name(event)) {
                             return invalid_name(event);
                         }
                         // An event emitted without a payload is delivered with a JSON null.
                         deliver(hub.deliveries(event, args.has("payload") ? args.at("payload") : Json()));
                         return CommandResult::success();
                     }));
    registry.add_facility_command(
        "event", "emit_to",
        sync_command(
            {{"target", ArgumentType::object},
             {"event", ArgumentType::text},
             {"payload", ArgumentType::any, true}},
            [&hub, deliver](const Arguments& args, const CallContext&) {
                const auto event = args.text("event");
                if (!is_valid_event_name(event)) {
                    return invalid_name(event);
                }
                const Json& target = args.at("target");
                // Left empty, the label puts no limit on the windows.
                std::optional<std::string> label;
                // Presence is tested first because at() fails on a missing field. Kind "Any" wins
                // over a label: {"kind": "Any", "label": "main"} reaches every window.
                const bool any = target.contains("kind") && target.at("kind") == "Any";
                if (!any) {
                    // Any other kind needs a text label. A target such as {} is refused instead of
                    // quietly becoming a broadcast, and the kind itself plays no further part:
                    // only the label picks the window.
                    if (!target.contains("label") || !target.at("label").is_string()) {
                        return CommandResult::failure(
                            "invalid args `target` for command `plugin:event|emit_to`: expected a label");
                    }
                    label = target.at("label").get<std::string>();
                }
                deliver(hub.deliveries(event, args.has("payload") ? args.at("payload") : Json(), label));
                return CommandResult::success();
            }));
}

}  // namespace veriv::commands::facilities
