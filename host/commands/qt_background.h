#pragma once

#include "commands/command.h"

namespace veriv::commands {

// Runs work on Qt's global thread pool and hands each result back through the application object's event
// queue, so every reply is made on the UI thread. The application waits for the pool's work when it
// ends.
Background qt_background();

}  // namespace veriv::commands
