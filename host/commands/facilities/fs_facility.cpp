/*
 * Implements file commands whose path arguments pass through one scope check before the file
 * system is touched. The check wraps each operation's body and gives it the resolved path, so the
 * bodies hold only the file work. Reads take a longer way: the path is checked on the calling
 * thread, then the file's kind and size decide whether it is refused, read at once or handed to
 * the background. The provisioning command joins that way after the check, since its paths come
 * from the host and not from the caller.
 */
#include "commands/facilities/fs_facility.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace veriv::commands::facilities {

namespace fs = std::filesystem;

namespace {

const std::vector<ArgumentSpec> kPathArguments{{"path", ArgumentType::text},
                                               {"options", ArgumentType::object, true}};

// Runs `body` with the resolved path, or answers the scope error without touching anything.
template <typename Body>
SyncHandler in_scope(const FsScope& scope, Body body) {
    // Scope and body are copied into the handler, which runs long after registration. The body
    // must work on the path it is given and not on the raw "path" argument, because only the
    // resolved one was checked.
    return [scope, body](const Arguments& args, const CallContext&) -> CommandResult {
        std::optional<long long> base_dir;
        const Json options = args.has("options") ? args.at("options") : Json::object();
        // A null baseDir counts as absent, so the path must then be absolute.
        if (options.contains("baseDir") && !options.at("baseDir").is_null()) {
            // A fraction such as 14.0 is refused too, as it is not stored as a JSON integer.
            if (!options.at("baseDir").is_number_integer()) {
                return CommandResult::failure(
                    "invalid args `options` for command `fs`: baseDir must be an integer");
            }
            base_dir = options.at("baseDir").get<long long>();
        }
        auto resolved = resolve_in_scope(scope, args.text("path"), base_dir);
        if (auto* error = std::get_if<ScopeError>(&resolved)) {
            return CommandResult::failure(error->message);
        }
        return body(std::get<fs::path>(resolved), args, options);
    };
}

// Only a literal true switches an option on: a missing flag, 1 or "true" all count as off. The
// type test must stand before get, which throws on another type.
bool option_flag(const Json& options, const char* name) {
    return options.contains(name) && options.at(name).is_boolean() && options.at(name).get<bool>();
}

std::string too_large(const fs::path& path, std::uintmax_t size, std::uintmax_t most) {
    return "failed to read " + path.string() + ": the file holds " + std::to_string(size) +
           " bytes, more than the " + std::to_string(most) + " a read may answer";
}

// Reads at most `most` bytes and fails past them, so a file that grew after its size was checked is
// refused as well.
CommandResult read_bytes(const fs::path& path, std::uintmax_t most) {
    std::ifstream in(path, std::ios::binary);
    // On some platforms a folder can be opened as a stream and fails only when read, hence the
    // separate test.
    if (!in || fs::is_directory(path)) {
        return CommandResult::failure("failed to open file at path: " + path.string());
    }
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    // Running while the size is still equal to the limit is what reveals a longer file. With a
    // limit of 16777216, a file of just that size gets one more read that yields nothing and
    // passes; one extra byte makes 16777217 and is refused. At most one chunk is held beyond the
    // limit.
    while (in && bytes.size() <= most) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and sets the fail state, yet its bytes count;
        // gcount tells how many there are.
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // bad() marks a real input error. fail() would not do here, because reaching the end of the
    // file sets it as well.
    if (in.bad()) {
        return CommandResult::failure("failed to read " + path.string());
    }
    if (bytes.size() > most) {
        std::error_code error;  // a pipe has no size of its own: what came through it is all there is
        const auto stated = fs::file_size(path, error);
        // The error must be looked at first, since file_size answers the largest possible number
        // when it fails. Otherwise the larger figure is reported, so the text never states a size
        // below what was actually read.
        return CommandResult::failure(
            too_large(path, error ? bytes.size() : std::max<std::uintmax_t>(stated, bytes.size()), most));
    }
    Json out = Json::array();
    // Taking each byte as unsigned char keeps 0xFF as 255 instead of -1. An array also carries
    // bytes that are not valid UTF-8, which a JSON string could not.
    for (const unsigned char b : bytes) {
        out.push_back(b);
    }
    return CommandResult::success(std::move(out));
}

// A read of a file found: refused at once when it is over the limit, done here when it is a small file (or
// nothing to read), else in the background: a large file, or a pipe or device that may make the read wait.
void read_found(const fs::path& path, const Background& background, FsReadLimits limits, const Reply& reply) {
    std::error_code error;
    const auto status = fs::status(path, error);
    const bool regular = fs::is_regular_file(status);
    // The size is asked for regular files only; other kinds have none to rely on and count as 0.
    const auto size = regular ? fs::file_size(path, error) : 0;
    // If the size query failed, size holds a huge number, so !error keeps it out of the message.
    // Such a file then goes to the background, where the read itself finds out what is wrong.
    if (regular && !error && size > limits.most_bytes) {
        reply(CommandResult::failure(too_large(path, size, limits.most_bytes)));
        return;
    }
    // With the default limits a file of 65536 bytes is read here and one of 65537 in the
    // background. A missing file or a folder also takes the quick way, because read_bytes fails on
    // it at once with the proper text.
    const bool quick =
        regular ? size <= limits.inline_bytes : !fs::exists(status) || fs::is_directory(status);
    if (quick) {
        reply(read_bytes(path, limits.most_bytes));
        return;
    }
    // The path is captured by value, as the caller's reference may be gone when the background
    // gets to it.
    background([path, most = limits.most_bytes] { return read_bytes(path, most); }, reply);
}

Command read_command(const FsScope& scope, const Background& background, FsReadLimits limits) {
    return {kPathArguments, [scope, background, limits](const Arguments& args, const CallContext& context,
                                                        const Reply& reply) {
                std::optional<fs::path> found;
                // The scope check is reused with a body that only notes the path. The wrapped
                // handler is called on the spot, so capturing the local by reference is sound.
                const auto checked = in_scope(scope, [&](const fs::path& path, auto&, auto&) {
                    found = path;
                    return CommandResult::success();
                })(args, context);
                // An empty found means that the body never ran, and checked then holds the reason.
                // It must be answered here, or the call would get no reply.
                if (!found) {
                    reply(checked);
                    return;
                }
                read_found(*found, background, limits, reply);
            }};
}

CommandResult failure(const std::string& what, const fs::path& path, const std::error_code& error) {
    return CommandResult::failure(what + " " + path.string() + ": " + error.message());
}

}  // namespace

void register_system_provisioning(CommandRegistry& registry, std::function<std::vector<fs::path>()> files,
                                  Background background, FsReadLimits limits) {
    registry.add_command("read_system_provisioning",
                         {{},
                          [files = std::move(files), background, limits](const Arguments&, const CallContext&,
                                                                         const Reply& reply) {
                              // The list is asked for at each call and its order is the priority.
                              // The first existing file settles the answer: if it is too large or
                              // unreadable, that failure is replied and later files are not tried.
                              for (const auto& file : files()) {
                                  std::error_code error;
                                  // A file whose state cannot be determined counts as not
                                  // existing, and the search goes on.
                                  if (fs::exists(file, error)) {
                                      read_found(file, background, limits, reply);
                                      return;
                                  }
                              }
                              // Having no file is a normal state, so it is a success with null and
                              // can be told apart from a failed read.
                              reply(CommandResult::success(nullptr));
                          }});
}

// Each handler keeps its own copy of the scope, so changing the caller's object after registration
// has no effect.
void register_fs_facility(CommandRegistry& registry, FsScope scope, Background background,
                          FsReadLimits limits) {
    registry.add_facility("fs");
    registry.add_facility_command(
        "fs", "exists", sync_command(kPathArguments, in_scope(scope, [](const fs::path& path, auto&, auto&) {
                                         // The error is dropped on purpose of the yes-or-no
                                         // answer: a path that cannot be examined is reported as
                                         // false.
                                         std::error_code error;
                                         return CommandResult::success(fs::exists(path, error));
                                     })));
    registry.add_facility_command("fs", "read_file", read_command(scope, background, limits));
    registry.add_facility_command("fs", "read_text_file", read_command(scope, background, limits));
    registry.add_facility_command(
        "fs", "remove",
        sync_command(kPathArguments, in_scope(scope, [](const fs::path& path, auto&, const Json& options) {
                         std::error_code error;
                         // The two ways differ for a missing path. remove_all treats it as nothing
                         // to do and succeeds, while remove returns false without an error, which
                         // is answered as a failure. A folder that is not empty makes the plain
                         // remove set the error, reported below.
                         if (option_flag(options, "recursive")) {
                             fs::remove_all(path, error);
                         } else if (!fs::remove(path, error) && !error) {
                             return CommandResult::failure("failed to remove " + path.string() +
                                                           ": no such file or folder");
                         }
                         return error ? failure("failed to remove", path, error) : CommandResult::success();
                     })));
    registry.add_facility_command(
        "fs", "mkdir",
        sync_command(
            kPathArguments, in_scope(scope, [](const fs::path& path, auto&, const Json& options) {
                std::error_code error;
                // With recursive, missing parents are created and an existing folder is fine.
                // Without it, false and no error means that the folder was already there, and a
                // missing parent sets the error.
                if (option_flag(options, "recursive")) {
                    fs::create_directories(path, error);
                } else if (!fs::create_directory(path, error) && !error) {
                    return CommandResult::failure("failed to create folder " + path.string() + ": it exists");
                }
                return error ? failure("failed to create folder", path, error) : CommandResult::success();
            })));
    registry.add_facility_command(
        "fs", "read_dir",
        sync_command(kPathArguments, in_scope(scope, [](const fs::path& path, auto&, auto&) {
                         std::error_code error;
                         Json entries = Json::array();
                         // The error-code forms of the constructor and of increment keep a failure
                         // from throwing. It ends the loop instead, and the entries gathered so
                         // far are dropped in favour of the error, so a partial list is never
                         // passed off as complete.
                         for (fs::directory_iterator it(path, error), end; !error && it != end;
                              it.increment(error)) {
                             // symlink_status looks at the link itself: a link to a folder is
                             // listed with isSymlink true and isDirectory false.
                             const auto status = it->symlink_status();
                             entries.push_back({{"name", it->path().filename().string()},
                                                {"isDirectory", fs::is_directory(status)},
                                                {"isFile", fs::is_regular_file(status)},
                                                {"isSymlink", fs::is_symlink(status)}});
                         }
                         return error ? failure("failed to read folder", path, error)
                                      : CommandResult::success(std::move(entries));
                     })));
    // Extends a copy, so the other operations keep their shared argument list without "data".
    auto write_arguments = kPathArguments;
    write_arguments.push_back({"data", ArgumentType::text});
    registry.add_facility_command(
        "fs", "write_text_file",
        sync_command(write_arguments,
                     in_scope(scope, [](const fs::path& path, const Arguments& args, const Json& options) {
                         // Binary mode stops Windows from turning "\n" into "\r\n". Without append
                         // the old content is gone as soon as the file opens, before the new text
                         // is written.
                         const auto mode = std::ios::binary |
                                           (option_flag(options, "append") ? std::ios::app : std::ios::trunc);
                         std::ofstream out(path, mode);
                         out << args.text("data");
                         // Flushing pushes buffered bytes out while the stream can still be asked,
                         // so a full disk shows up in the test below. That one test also covers a
                         // failed open, for instance when the parent folder is missing.
                         out.flush();
                         if (!out) {
                             return CommandResult::failure("failed to write " + path.string());
                         }
                         return CommandResult::success();
                     })));
}

}  // namespace veriv::commands::facilities
