#include "ptt/ptt_module.h"

#include <memory>
#include <optional>
#include <string>

#include "app/host_module.h"
#include "config/window_config.h"
#include "log/diagnostics.h"
#include "ptt/input_source.h"
#include "ptt/listener.h"

namespace veriv::ptt {
namespace {

void write_log_line(std::string_view line) {
    log::host_line(line);
}

commands::CommandResult to_result(const CommandAnswer& answer) {
    return answer.ok ? commands::CommandResult::success(answer.text)
                     : commands::CommandResult::failure(answer.text);
}

}  // namespace

void register_ptt_module(app::HostModuleContext& context) {
    struct State {
        std::optional<Listener> listener;
        std::unique_ptr<InputSource> input;  // from the first start until shutdown
    };
    // Lives as long as the process, like the context; the input thread ends at shutdown, before the
    // application it emits into.
    auto* state = new State;
    state->listener.emplace(ListenerHooks{
        write_log_line,
        [&context](PttEvent event) {
            // Queued onto the UI thread through the application handle; never waits for the client.
            return context.emit_to_all(std::string(event_name(event)), nullptr)
                       ? EmitOutcome{EmitStatus::emitted, {}}
                       : EmitOutcome{EmitStatus::dropped, {}};
        },
        [state](Listener& started) { state->input = std::make_unique<InputSource>(started, write_log_line); },
    });
    context.add_shutdown_step([state] { state->input.reset(); });

    Listener* listener = &*state->listener;
    // The listener serves the main window's client: when its document ends, a held combination is released
    // and recognition stops until the next document starts it again.
    context.add_document_end_step([listener](const std::string& window_label) {
        if (window_label == config::kMainWindow.label) {
            listener->stop_ptt_listener();
        }
    });
    auto& registry = context.commands();
    registry.add_command(
        "start_ptt_listener",
        commands::sync_command({{"key", commands::ArgumentType::text}},
                               [listener](const commands::Arguments& arguments, const auto&) {
                                   return to_result(listener->start_ptt_listener(arguments.text("key")));
                               }));
    registry.add_command("stop_ptt_listener",
                         commands::sync_command({}, [listener](const auto&, const auto&) {
                             return to_result(listener->stop_ptt_listener());
                         }));
}

}  // namespace veriv::ptt
