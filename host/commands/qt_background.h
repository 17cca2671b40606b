#pragma once

#include <functional>

#include "commands/command.h"

namespace veriv::commands {

// Runs work on Qt's global thread pool and hands each result to `post`, the shell's route to the UI thread,
// so every reply is made there. A result the route refuses (the application is ending) is dropped: nobody
// is left to answer. The shell waits for the pool's work before the route goes away.
Background qt_background(std::function<bool(std::function<void()>)> post);

}  // namespace veriv::commands
