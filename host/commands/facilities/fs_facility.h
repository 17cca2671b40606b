#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "commands/command_registry.h"
#include "commands/facilities/fs_scope.h"

namespace veriv::commands::facilities {

// How much a read may take, and up to which size it is done on the calling thread: above that the file is
// read by the background, so a large file does not hold the windows.
struct FsReadLimits {
    std::uintmax_t most_bytes = 16 * 1024 * 1024;
    std::uintmax_t inline_bytes = 64 * 1024;
};

// The file facility: exists, read_text_file, read_file, remove, mkdir, read_dir, write_text_file, each
// confined to the scope. Arguments: `path` (text) and `options` ({baseDir, recursive}); write_text_file also
// takes `data` (text) and options {append}. File contents are answered as arrays of byte values; a file
// larger than the limit is refused with its size.
void register_fs_facility(CommandRegistry& registry, FsScope scope, Background background,
                          FsReadLimits limits = {});

// The own command read_system_provisioning (no arguments): the bytes of the first of `files` (the club's
// provisioning files for every account of the PC, asked for afresh at each call) that exists, read as
// read_text_file reads, or null when none does. It takes no path: the client can neither name another file
// nor write this one.
void register_system_provisioning(CommandRegistry& registry,
                                  std::function<std::vector<std::filesystem::path>()> files,
                                  Background background, FsReadLimits limits = {});

}  // namespace veriv::commands::facilities
