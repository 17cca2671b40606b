#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace veriv::commands {

using Json = nlohmann::json;

// The answer of one call: a result value, or an error value (a JSON string for the host's own commands).
struct CommandResult {
    bool ok = true;
    Json value;

    static CommandResult success(Json result = nullptr) { return {true, std::move(result)}; }
    static CommandResult failure(Json error) { return {false, std::move(error)}; }
};

// JSON types an argument may be required to have. Callback is a callback id registered by the page
// (a non-negative integer) that events and channel messages are sent to.
enum class ArgumentType { boolean, text, number, integer, object, array, text_array, callback, any };

struct ArgumentSpec {
    std::string name;
    ArgumentType type;
    bool optional = false;
};

// The argument object of a call whose members have passed their checks.
class Arguments {
  public:
    explicit Arguments(const Json& object) : object_(object) {}

    bool has(const std::string& name) const { return object_.contains(name) && !object_.at(name).is_null(); }
    const Json& at(const std::string& name) const { return object_.at(name); }
    bool boolean(const std::string& name) const { return object_.at(name).get<bool>(); }
    std::string text(const std::string& name) const { return object_.at(name).get<std::string>(); }
    double number(const std::string& name) const { return object_.at(name).get<double>(); }
    std::int64_t integer(const std::string& name) const { return object_.at(name).get<std::int64_t>(); }
    std::uint64_t callback(const std::string& name) const { return object_.at(name).get<std::uint64_t>(); }
    std::vector<std::string> texts(const std::string& name) const {
        return object_.at(name).get<std::vector<std::string>>();
    }

  private:
    const Json& object_;
};

// Who is calling: the label of the window whose document made the call.
struct CallContext {
    std::string window_label;
};

// Receives the answer of a call. Called exactly once; a command running off the UI thread may call it
// from its own thread (the bridge moves the answer back).
using Reply = std::function<void(CommandResult)>;

// Runs `work` off the UI thread and hands its result to `reply` back on the UI thread: where a command
// whose body may block (a child program, a large file) runs, so the windows keep answering meanwhile.
using Background = std::function<void(std::function<CommandResult()> work, Reply reply)>;

using Handler = std::function<void(const Arguments&, const CallContext&, Reply)>;
using SyncHandler = std::function<CommandResult(const Arguments&, const CallContext&)>;

struct Command {
    std::vector<ArgumentSpec> arguments;
    Handler handler;
};

// A command whose body answers before it returns.
inline Command sync_command(std::vector<ArgumentSpec> arguments, SyncHandler body) {
    return {std::move(arguments),
            [body = std::move(body)](const Arguments& args, const CallContext& context, const Reply& reply) {
                reply(body(args, context));
            }};
}

}  // namespace veriv::commands
