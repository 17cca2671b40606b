/*
 * Connects the listener to the host application: the two commands call into it, its events go out
 * to all windows and its log goes to standard output. The hook thread starts with the first
 * successful start command, not at registration.
 */
#include "ptt/ptt_module.h"

#include <cstdio>
#include <string>
#include <thread>

#include "app/host_module.h"
#include "ptt/input_source.h"
#include "ptt/listener.h"

namespace veriv::ptt {
namespace {

void write_log_line(std::string_view line) {
    // Text and newline go out in one fwrite(), so a line from another thread can't fall between
    // them.
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

commands::CommandResult to_result(const CommandAnswer& answer) {
    return answer.ok ? commands::CommandResult::success(answer.text)
                     : commands::CommandResult::failure(answer.text);
}

}  // namespace

// The emit hook keeps a reference to context, so context must stay alive as long as events can
// arrive.
void register_ptt_module(app::HostModuleContext& context) {
    // Never deleted: the detached hook thread uses the listener until the process ends.
    auto* listener = new Listener({
        write_log_line,
        [&context](PttEvent event) {
            // Queued onto the UI thread through the application handle; never waits for the client.
            context.emit_to_all(std::string(event_name(event)), nullptr);
            // Reported as soon as the event is handed over; the log line doesn't mean that a
            // client received it.
            return EmitOutcome{EmitStatus::emitted, {}};
        },
        [](Listener& started) {
            std::thread([&started] { run_input_source(started, write_log_line); }).detach();
        },
    });

    auto& registry = context.commands();
    registry.add_command(
        "start_ptt_listener",
        commands::sync_command({{"key", commands::ArgumentType::Text}},
                               [listener](const commands::Arguments& arguments, const auto&) {
                                   return to_result(listener->start_ptt_listener(arguments.text("key")));
                               }));
    registry.add_command("stop_ptt_listener",
                         commands::sync_command({}, [listener](const auto&, const auto&) {
                             return to_result(listener->stop_ptt_listener());
                         }));
}

}  // namespace veriv::ptt
