// A document's call as the bridge receives it: a command name, a line feed, then the argument text. Whatever
// comes, the call is answered exactly once, its answer can be sent back as JSON, and no command body sees an
// argument that its checks did not pass (a body reading a missing or mistyped one would throw).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "commands/event_hub.h"
#include "commands/facilities/basic_facilities.h"
#include "commands/facilities/event_facility.h"
#include "commands/own_commands.h"
#include "config/permissions.h"

namespace {

using namespace veriv::commands;

// Reads every argument of every type the way command bodies do.
Command every_type() {
    // The trailing true marks an argument as optional. The body below reads the required ones
    // without asking, which holds only if the dispatcher's checks ran first.
    return sync_command({{"b", ArgumentType::boolean},
                         {"t", ArgumentType::text},
                         {"n", ArgumentType::number},
                         {"i", ArgumentType::integer},
                         {"o", ArgumentType::object},
                         {"a", ArgumentType::array},
                         {"ta", ArgumentType::text_array},
                         {"c", ArgumentType::callback},
                         {"x", ArgumentType::any},
                         {"ob", ArgumentType::boolean, true},
                         {"ot", ArgumentType::text, true},
                         {"oi", ArgumentType::integer, true}},
                        [](const Arguments& args, const CallContext&) {
                            std::string seen = std::to_string(args.boolean("b")) + args.text("t") +
                                               std::to_string(args.number("n")) +
                                               std::to_string(args.integer("i")) + args.at("o").dump() +
                                               args.at("a").dump() + std::to_string(args.texts("ta").size()) +
                                               std::to_string(args.callback("c")) + args.at("x").dump();
                            // An optional argument may be missing even after the checks pass, so
                            // each is read only behind has().
                            if (args.has("ob")) {
                                seen += std::to_string(args.boolean("ob"));
                            }
                            if (args.has("ot")) {
                                seen += args.text("ot");
                            }
                            if (args.has("oi")) {
                                seen += std::to_string(args.integer("oi"));
                            }
                            return CommandResult::success(seen.size());
                        });
}

}  // namespace

// An input such as "get_tray_available", a line feed and "{}" becomes one call, dispatched once
// for each of two windows. The registry is built anew for every input, so no state carries over
// from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto line_end = input.find('\n');
    if (line_end == std::string_view::npos) {
        return 0;
    }
    const std::string name(input.substr(0, line_end));
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    const Json arguments = Json::parse(input.substr(line_end + 1), nullptr, false);
    if (arguments.is_discarded()) {
        return 0;  // the bridge answers invalid JSON itself, before the dispatcher
    }

    // The commands keep a pointer to this flag, so it is declared before the registry and outlives
    // it.
    std::atomic<bool> flag{true};
    CommandRegistry registry;
    // The services touch nothing outside the process: no settings path is given, so
    // set_minimize_to_tray saves no file, and the query returns fixed text. The background runs
    // its work in place and replies before returning, so get_hardware_id has answered by the time
    // the count below is tested.
    register_own_commands(
        registry,
        {&flag, [] { return std::optional<std::string>(); },
         [](const std::vector<std::string>&) {
             return std::string("UUID\n00000000-0000-0000-0000-000000000001\n");
         },
         [](const std::string&) { return std::optional<std::string>(); }, [] { return true; }},
        [](std::function<CommandResult()> work, Reply reply) { reply(work()); });
    registry.add_command("every_type", every_type());
    EventHub hub;
    facilities::register_event_facility(registry, hub, [](const auto&) {});
    facilities::register_opener_facility(registry,
                                         [](const std::string&) { return std::optional<std::string>(); });
    facilities::register_app_facility(registry, "6.4.2");
    const auto permissions = veriv::config::permission_set();
    const Dispatcher dispatcher(registry, permissions);

    // Grants are kept per window label, so the same call may be carried out for one window and
    // refused for the other. Both ways must give one answer.
    for (const char* window : {"main", "mute-overlay"}) {
        int answers = 0;
        dispatcher.dispatch(name, arguments, {window}, [&](const CommandResult& result) {
            // The command name is raw input and need not be valid UTF-8. With the replace handler,
            // bad bytes in an answer are substituted, where the default handler would throw.
            ++answers;
            (void)result.value.dump(-1, ' ', false, Json::error_handler_t::replace);
        });
        // Zero means a reply was lost, two or more that a call was answered again. Aborting makes
        // the fuzzer record the input as a crash.
        if (answers != 1) {
            std::abort();
        }
    }
    return 0;
}
