/*
 * Registers the host's own commands, each a lambda holding copies of just the services it uses.
 * The services struct may therefore go away after registration, but the flag it points to must
 * live as long as the registry. The hardware query replies later through the background; the other
 * commands return their result directly. Setting the tray flag changes what the getter answers
 * from then on.
 */
#include "commands/own_commands.h"

#include "commands/facilities/opener_scope.h"
#include "settings/settings_file.h"

namespace veriv::commands {

void register_own_commands(CommandRegistry& registry, OwnCommandServices services, Background background) {
    registry.add_command(
        "get_hardware_id",
        {{},
         [run = services.run_query, background](const Arguments&, const CallContext&, const Reply& reply) {
             // The reply is handed to the background along with the work, so this body returns
             // without an answer of its own.
             background(
                 [run] {
                     auto id = machine_id::machine_identifier(run);
                     // The identifier comes back as either text or a failure, and the failure's
                     // message becomes the command's error.
                     if (auto* failure = std::get_if<machine_id::Failure>(&id)) {
                         return CommandResult::failure(failure->message);
                     }
                     return CommandResult::success(std::get<std::string>(id));
                 },
                 reply);
         }});
    // Answers what a close does now, so the settings and the close rule agree: without a notification area
    // the window closes whatever the saved flag says.
    registry.add_command("get_minimize_to_tray",
                         sync_command({}, [flag = services.minimize_to_tray, tray = services.tray_available](
                                              const Arguments&, const CallContext&) {
                             // The notification area is asked only when the flag is set; a false
                             // flag settles the answer by itself.
                             return CommandResult::success(flag->load() && tray());
                         }));
    registry.add_command("get_tray_available", sync_command({}, [tray = services.tray_available](
                                                                    const Arguments&, const CallContext&) {
                             return CommandResult::success(tray());
                         }));
    registry.add_command(
        "set_minimize_to_tray",
        sync_command({{"enabled", ArgumentType::boolean}},
                     [flag = services.minimize_to_tray, path_of = services.settings_file_path](
                         const Arguments& args, const CallContext&) {
                         const bool enabled = args.boolean("enabled");
                         // The close rule follows the new value at once, whatever happens to the file.
                         flag->exchange(enabled);
                         // Without a path nothing is saved and the error stays empty. The answer
                         // is built from both values, and the command succeeds even when saving
                         // failed, because the flag has already changed.
                         const auto path = path_of();
                         std::optional<std::string> error;
                         if (path) {
                             error = settings::save_minimize_to_tray(*path, enabled);
                         }
                         return CommandResult::success(settings::set_minimize_to_tray_answer(path, error));
                     }));
    registry.add_command("open_url",
                         sync_command({{"url", ArgumentType::text}},
                                      [open = services.open_url](const Arguments& args, const CallContext&) {
                                          const auto url = args.text("url");
                                          // Only addresses the opener scope allows are handed out, whatever
                                          // the caller.
                                          if (!facilities::opener_allows(url)) {
                                              return CommandResult::failure("Not allowed to open url " + url);
                                          }
                                          // A value here is the error text; an empty optional
                                          // means the address was handed over.
                                          if (const auto error = open(url)) {
                                              return CommandResult::failure(*error);
                                          }
                                          return CommandResult::success();
                                      }));
}

}  // namespace veriv::commands
