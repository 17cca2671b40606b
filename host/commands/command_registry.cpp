/*
 * Stores commands in two maps, one by plain name and one by facility and then operation. Lookups
 * hand out pointers into these maps. Such a pointer stays valid while other entries are added,
 * since map nodes do not move.
 */
#include "commands/command_registry.h"

namespace veriv::commands {

void CommandRegistry::add_command(const std::string& name, Command command) {
    commands_[name] = std::move(command);
}

void CommandRegistry::add_facility(const std::string& facility) {
    // Indexing creates an empty operation map for a new facility and leaves the operations of an
    // existing one alone.
    facilities_[facility];
}

void CommandRegistry::add_facility_command(const std::string& facility, const std::string& operation,
                                           Command command) {
    facilities_[facility][operation] = std::move(command);
}

const Command* CommandRegistry::command(const std::string& name) const {
    const auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

bool CommandRegistry::has_facility(const std::string& facility) const {
    return facilities_.contains(facility);
}

// Null covers an unknown facility and an unknown operation alike; `has_facility` tells them apart.
const Command* CommandRegistry::facility_command(const std::string& facility,
                                                 const std::string& operation) const {
    const auto it = facilities_.find(facility);
    if (it == facilities_.end()) {
        return nullptr;
    }
    const auto op = it->second.find(operation);
    return op == it->second.end() ? nullptr : &op->second;
}

}  // namespace veriv::commands
