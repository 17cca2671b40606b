/*
 * Both lookups use find on the exact window label, so asking about an unknown label never adds it
 * to the map.
 */
#include "commands/permission_set.h"

namespace veriv::commands {

bool PermissionSet::allows(const std::string& window_label, const std::string& command) const {
    const auto it = entries_.find(window_label);
    return it != entries_.end() && it->second.contains(command);
}

const std::set<std::string>& PermissionSet::entries(const std::string& window_label) const {
    // Static, so the reference returned for an unknown label stays valid.
    static const std::set<std::string> kNone;
    const auto it = entries_.find(window_label);
    return it == entries_.end() ? kNone : it->second;
}

}  // namespace veriv::commands
