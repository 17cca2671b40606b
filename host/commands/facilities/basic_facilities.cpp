/*
 * Registers the small facilities that need no state of their own: fixed facts about the program,
 * opening a URL, and leaving or restarting the process. The effects come in as callbacks, which
 * the handlers own after registration. The handlers check the arguments before they call them and
 * turn the outcome into a command result.
 */
#include "commands/facilities/basic_facilities.h"

#include <climits>

#include "commands/facilities/opener_scope.h"
#include "config/app_identity.h"

namespace veriv::commands::facilities {

namespace {

// The value is fixed at registration and kept inside the handler, so each call answers the same
// thing.
Command constant(Json value) {
    return sync_command({}, [value = std::move(value)](const Arguments&, const CallContext&) {
        return CommandResult::success(value);
    });
}

}  // namespace

void register_app_facility(CommandRegistry& registry, std::string runtime_version) {
    registry.add_facility("app");
    registry.add_facility_command("app", "name", constant(std::string(config::kProductName)));
    registry.add_facility_command("app", "version", constant(std::string(config::kVersion)));
    registry.add_facility_command("app", "identifier", constant(std::string(config::kApplicationId)));
    // Not installed from a package: the program runs from its build or copy folder.
    registry.add_facility_command("app", "bundle_type", constant(nullptr));
    registry.add_facility_command("app", "runtime_version", constant(std::move(runtime_version)));
}

void register_opener_facility(CommandRegistry& registry, OpenUrl open) {
    registry.add_facility("opener");
    registry.add_facility_command(
        "opener", "open_url",
        sync_command({{"url", ArgumentType::text}, {"with", ArgumentType::text, true}},
                     [open = std::move(open)](const Arguments& args, const CallContext&) {
                         const auto url = args.text("url");
                         // The scope is tested before anything else, so a URL outside it gets this
                         // answer even when "with" is also given.
                         if (!opener_allows(url)) {
                             return CommandResult::failure("Not allowed to open url " + url);
                         }
                         // The argument is declared optional so that the handler can refuse it in
                         // clear words. Nothing is opened then, rather than opening the URL in
                         // another program than the one asked for.
                         if (args.has("with")) {
                             return CommandResult::failure("Opening with a chosen program is not supported");
                         }
                         // Here a filled optional means failure: it holds the handler's error
                         // text.
                         if (const auto error = open(url)) {
                             return CommandResult::failure(*error);
                         }
                         return CommandResult::success();
                     }));
}

void register_process_facility(CommandRegistry& registry, std::function<void(int)> exit,
                               std::function<void()> restart) {
    registry.add_facility("process");
    registry.add_facility_command(
        "process", "exit",
        sync_command({{"code", ArgumentType::integer, true}},
                     [exit = std::move(exit)](const Arguments& args, const CallContext&) {
                         // A call without a code means exit code 0.
                         const auto code = args.has("code") ? args.integer("code") : 0;
                         // The range is checked before the cast because narrowing would change the
                         // value silently: with a 32-bit int, 4294967296 would become 0.
                         if (code < INT_MIN || code > INT_MAX) {
                             return CommandResult::failure("exit code out of range");
                         }
                         // Inside this lambda exit is the captured callback, not the C library
                         // function. The success result is built only once the callback returns,
                         // so a callback that ended the process on the spot would leave the call
                         // unanswered; the same holds for restart.
                         exit(static_cast<int>(code));
                         return CommandResult::success();
                     }));
    registry.add_facility_command(
        "process", "restart",
        sync_command({}, [restart = std::move(restart)](const Arguments&, const CallContext&) {
            restart();
            return CommandResult::success();
        }));
}

}  // namespace veriv::commands::facilities
