/*
 * Takes one named call from a window to its handler and turns refusals into failure replies. A
 * prefixed name passes the permission set and then the facility lookup, while a plain name is
 * looked up directly. Both paths meet at the argument check, which comes before the handler runs.
 */
#include "commands/dispatcher.h"

#include "commands/arguments.h"

namespace veriv::commands {

namespace {

constexpr std::string_view kFacilityPrefix = "plugin:";

CommandResult not_found(const std::string& name) {
    return CommandResult::failure("Command " + name + " not found");
}

}  // namespace

void Dispatcher::dispatch(const std::string& name, const Json& arguments, const CallContext& context,
                          const Reply& reply) const {
    const Command* command = nullptr;
    if (name.starts_with(kFacilityPrefix)) {
        // Asked before the registry, so a refused name gets the same answer whether or not it
        // exists.
        if (!permissions_.allows(context.window_label, name)) {
            reply(CommandResult::failure("Command " + name + " not allowed by ACL"));
            return;
        }
        const auto rest = name.substr(kFacilityPrefix.size());
        // For "plugin:event|emit_to", `bar` is 5 in "event|emit_to", which splits into "event" and
        // "emit_to". Without a bar the whole rest is the facility, and no operation is found.
        const auto bar = rest.find('|');
        const auto facility = rest.substr(0, bar);
        if (!registry_.has_facility(facility)) {
            reply(CommandResult::failure("plugin " + facility + " not found"));
            return;
        }
        command =
            bar == std::string::npos ? nullptr : registry_.facility_command(facility, rest.substr(bar + 1));
    } else {
        command = registry_.command(name);
    }
    if (command == nullptr) {
        reply(not_found(name));
        return;
    }
    // A call without an argument object is a call with an empty one.
    const Json& object = arguments.is_null() ? Json::object() : arguments;
    if (const auto error = check_arguments(name, command->arguments, object)) {
        reply(CommandResult::failure(*error));
        return;
    }
    // Covers only what is thrown before the handler returns. `object` may be a local copy, so a
    // handler that answers later must copy the arguments it still needs.
    try {
        command->handler(Arguments(object), context, reply);
    } catch (const std::exception& error) {
        reply(CommandResult::failure("Command " + name + " failed: " + error.what()));
    }
}

}  // namespace veriv::commands
