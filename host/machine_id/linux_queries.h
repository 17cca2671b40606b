#pragma once

#include <string>
#include <vector>

namespace veriv::machine_id {

// Answers the two wmic queries in wmic's text shape from what Linux reports below `root` ("/" normally):
//   UUID: the DMI product UUID when readable, else /etc/machine-id shaped 8-4-4-4-12; upper case.
//   MAC: among the interfaces that are up, not loopback and have a non-zero address, the first by name
//   with a device link (a network card); when none has one, the first by name; upper case.
// Any other query yields no output, as a wmic that cannot be started would.
std::string linux_query(const std::vector<std::string>& arguments, const std::string& root = "/");

}  // namespace veriv::machine_id
