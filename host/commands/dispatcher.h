#pragma once

#include <string>

#include "commands/command_registry.h"
#include "commands/permission_set.h"

namespace veriv::commands {

// Routes one call: "plugin:<facility>|<operation>" through the permission set to a facility, any other
// name to the host's own commands; checks the arguments; runs the command. Every call is answered.
class Dispatcher {
  public:
    Dispatcher(const CommandRegistry& registry, const PermissionSet& permissions)
        : registry_(registry), permissions_(permissions) {}

    void dispatch(const std::string& name, const Json& arguments, const CallContext& context,
                  const Reply& reply) const;

  private:
    const CommandRegistry& registry_;
    const PermissionSet& permissions_;
};

}  // namespace veriv::commands
