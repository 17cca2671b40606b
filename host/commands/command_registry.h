#pragma once

#include <map>
#include <string>

#include "commands/command.h"

namespace veriv::commands {

// The commands the host answers: its own commands by name, and facilities by name with their operations.
// Modules add to it during start-up; the dispatcher only reads it afterwards.
class CommandRegistry {
  public:
    // Adds or replaces an own command (called without the "plugin:" prefix).
    void add_command(const std::string& name, Command command);
    // Registers a facility (it then exists even with no operation) and adds or replaces one operation.
    void add_facility(const std::string& facility);
    void add_facility_command(const std::string& facility, const std::string& operation, Command command);

    const Command* command(const std::string& name) const;
    bool has_facility(const std::string& facility) const;
    const Command* facility_command(const std::string& facility, const std::string& operation) const;

  private:
    std::map<std::string, Command> commands_;
    std::map<std::string, std::map<std::string, Command>> facilities_;
};

}  // namespace veriv::commands
