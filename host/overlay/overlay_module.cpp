#include "overlay/overlay_module.h"

#include <exception>
#include <memory>
#include <string>

#include "app/host_module.h"
#include "log/diagnostics.h"
#include "overlay/mute_overlay.h"
#include "overlay/qt_overlay_window.h"

namespace veriv::overlay {
namespace {

struct ModuleState {
    std::unique_ptr<QtOverlayWindow> window;  // empty when creation failed
    std::unique_ptr<MuteOverlay> logic;
};

}  // namespace

void register_overlay_module(app::HostModuleContext& context) {
    // Lives as long as the process, like the context.
    auto* state = new ModuleState;
    // A delayed task on the UI thread stands in for a hide thread: the generation alone decides who acts.
    state->logic = std::make_unique<MuteOverlay>(MuteOverlayHooks{
        [state]() -> OverlayWindow* { return state->window.get(); },
        [&context](std::chrono::milliseconds delay, std::function<void()> task) {
            context.after(delay, std::move(task));
        },
    });

    context.add_setup_step([&context, state] {
        try {
            state->window =
                create_overlay_window(context, {[state] { state->logic->document_loading(); },
                                                [state](bool ok) { state->logic->document_loaded(ok); }});
        } catch (const std::exception& error) {
            log::host_line(std::string("[Overlay] Failed to create overlay window: ") + error.what());
        }
    });
    // From the end of the event loop on, nothing shows, reshapes or draws the badge: the shell unloads the
    // window's document and then deletes the window with the others.
    context.add_shutdown_step([state] { state->window.reset(); });

    context.commands().add_command(
        "show_mute_overlay", {{{"muted", commands::ArgumentType::boolean}},
                              [&context, state](const commands::Arguments& arguments,
                                                const commands::CallContext&, commands::Reply reply) {
                                  const bool muted = arguments.boolean("muted");
                                  // Window operations belong to the UI thread, whichever thread the call
                                  // arrives on.
                                  const bool posted = context.post([state, muted, reply] {
                                      state->logic->show_mute_overlay(
                                          muted, [reply](std::optional<std::string> error) {
                                              reply(error ? commands::CommandResult::failure(*error)
                                                          : commands::CommandResult::success());
                                          });
                                  });
                                  if (!posted) {
                                      reply(commands::CommandResult::failure("the application is ending"));
                                  }
                              }});

    // What stays up while a game is in front: the muted badge, and who speaks.
    context.commands().add_command(
        "set_overlay_state",
        {{{"mutedBadge", commands::ArgumentType::boolean}, {"speakers", commands::ArgumentType::text_array}},
         [&context, state](const commands::Arguments& arguments, const commands::CallContext&,
                           commands::Reply reply) {
             OverlayState wanted{arguments.boolean("mutedBadge"), arguments.texts("speakers")};
             const bool posted = context.post([state, wanted = std::move(wanted), reply]() mutable {
                 const auto error = state->logic->set_state(std::move(wanted));
                 reply(error ? commands::CommandResult::failure(*error) : commands::CommandResult::success());
             });
             if (!posted) {
                 reply(commands::CommandResult::failure("the application is ending"));
             }
         }});
}

}  // namespace veriv::overlay
