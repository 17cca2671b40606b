#pragma once

#include <map>
#include <set>
#include <string>

namespace veriv::commands {

// Facility commands granted per window label. A label with no entries is granted nothing.
class PermissionSet {
  public:
    PermissionSet() = default;
    PermissionSet(std::map<std::string, std::set<std::string>> entries) : entries_(std::move(entries)) {}

    bool allows(const std::string& window_label, const std::string& command) const;
    const std::set<std::string>& entries(const std::string& window_label) const;

  private:
    std::map<std::string, std::set<std::string>> entries_;
};

}  // namespace veriv::commands
