/*
 * Registers the autostart operations as thin handlers over one shared login entry. Each handler
 * captures its own shared_ptr, so the entry lives on after the registering call returns, and each
 * one deals with a null entry itself.
 */
#include "commands/facilities/autostart.h"

namespace veriv::commands::facilities {

namespace {

// A login entry reports trouble as a text, so an empty optional is the success case here.
CommandResult outcome(const std::optional<std::string>& error) {
    return error ? CommandResult::failure(*error) : CommandResult::success();
}

CommandResult no_entry() {
    return CommandResult::failure("autostart entry unavailable: no config folder");
}

}  // namespace

void register_autostart_facility(CommandRegistry& registry, std::shared_ptr<LoginEntry> entry) {
    registry.add_facility("autostart");
    registry.add_facility_command("autostart", "is_enabled",
                                  sync_command({}, [entry](const Arguments&, const CallContext&) {
                                      // The null test must come first, as it keeps is_enabled from
                                      // being called on no object. A missing entry is an ordinary
                                      // false, not a failed call.
                                      return CommandResult::success(entry != nullptr && entry->is_enabled());
                                  }));
    registry.add_facility_command("autostart", "enable",
                                  sync_command({}, [entry](const Arguments&, const CallContext&) {
                                      return entry ? outcome(entry->enable()) : no_entry();
                                  }));
    registry.add_facility_command("autostart", "disable",
                                  sync_command({}, [entry](const Arguments&, const CallContext&) {
                                      return entry ? outcome(entry->disable()) : no_entry();
                                  }));
}

}  // namespace veriv::commands::facilities
