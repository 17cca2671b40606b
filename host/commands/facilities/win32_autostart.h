// The login entry on Windows: a value of the current user's Run key holding "<executable>" --minimized.
// The start-up approval list (Explorer\StartupApproved\Run), where Task Manager and Settings switch entries
// off, decides whether an existing entry counts as enabled.
#pragma once

#include <string>

#include "commands/facilities/autostart.h"

namespace veriv::commands::facilities {

class RunKeyLoginEntry : public LoginEntry {
  public:
    // value_name: the entry's name in both keys; executable: a UTF-8 path.
    RunKeyLoginEntry(std::string value_name, std::string executable);

    bool is_enabled() const override;
    // Also switches the entry on in the approval list when the user had switched it off there: the player
    // asked for it just now.
    std::optional<std::string> enable() override;
    // Removes the entry from both keys; an entry that is not there is fine.
    std::optional<std::string> disable() override;

  private:
    std::wstring value_name_;
    std::string executable_;
};

}  // namespace veriv::commands::facilities
