#pragma once

#include "commands/command_registry.h"
#include "commands/facilities/fs_scope.h"

namespace veriv::commands::facilities {

// The file facility: exists, read_text_file, read_file, remove, mkdir, read_dir, write_text_file, each
// confined to the scope. Arguments: `path` (text) and `options` ({baseDir, recursive}); write_text_file also
// takes `data` (text) and options {append}. File contents are answered as arrays of byte values.
void register_fs_facility(CommandRegistry& registry, FsScope scope);

}  // namespace veriv::commands::facilities
