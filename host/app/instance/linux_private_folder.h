#pragma once

#include <string>

namespace veriv::app {

// Creates the folder (mode 0700) or checks an existing one: it must be a real folder, owned by the user and
// closed to everyone else. Answers an error text, or an empty text when the folder is safe to use.
std::string prepare_private_folder(const std::string& folder, unsigned user_id);

}  // namespace veriv::app
