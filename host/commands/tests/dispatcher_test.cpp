/*
 * Sends commands through a dispatcher built on a small registry and the permission set from the
 * configuration, and checks who gets an answer, which one, and whether a command body ran. The
 * fixture's command bodies raise a shared run counter, so a refusal can be told from a body that
 * ran and failed. Most tests go through `call`, which collects the replies and insists on one
 * before the dispatch returns. The last test talks to the dispatcher directly, because its answer
 * comes later. Two tests walk tables of cases on one fixture object, so the counter carries over
 * from row to row.
 */
#include "commands/dispatcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/permissions.h"

namespace veriv::commands {
namespace {

// A registry with one own command and one facility whose commands echo their arguments.
class DispatcherTest : public ::testing::Test {
  protected:
    // The commands are added after the dispatcher has been built on the registry, and one test
    // adds more still later. These calls are found only because the dispatcher looks into the
    // registry at call time; one that took a snapshot here would know no command at all.
    DispatcherTest() : permissions_(config::permission_set()), dispatcher_(registry_, permissions_) {
        registry_.add_command("set_minimize_to_tray",
                              sync_command({{"enabled", ArgumentType::boolean}},
                                           [this](const Arguments& args, const CallContext&) {
                                               ++runs_;
                                               return CommandResult::success(args.boolean("enabled"));
                                           }));
        registry_.add_command("get_hardware_id",
                              sync_command({}, [this](const Arguments&, const CallContext&) {
                                  ++runs_;
                                  return CommandResult::success("0123456789abcdef");
                              }));
        registry_.add_facility_command(
            "window", "set_title",
            sync_command({{"label", ArgumentType::text}, {"value", ArgumentType::text}},
                         [this](const Arguments& args, const CallContext& context) {
                             // The prefix of the answer comes from the call context, that is from
                             // the label handed to `dispatch`. The `label` argument is declared,
                             // and so required from the caller, but the body does not read it.
                             ++runs_;
                             return CommandResult::success(context.window_label + ":" + args.text("value"));
                         }));
        // Registers the facility name with no operations. A granted `fs` operation therefore
        // passes both the permission check and the facility lookup and fails only at the last
        // step, the search for the operation itself.
        registry_.add_facility("fs");
    }

    // Works only for commands that answer before `dispatch` returns: the reply writes into a local
    // vector by reference, which is gone afterwards. Collecting into a vector rather than a single
    // value is what makes a second answer visible.
    CommandResult call(const std::string& name, const Json& args, const std::string& label = "main") {
        std::vector<CommandResult> answers;
        dispatcher_.dispatch(name, args, {label}, [&](CommandResult r) { answers.push_back(std::move(r)); });
        EXPECT_EQ(answers.size(), 1u) << "every call is answered exactly once";
        // EXPECT_EQ does not stop the function, so the empty case must be handled here: `front()`
        // on an empty vector is undefined behaviour.
        return answers.empty() ? CommandResult::failure("no answer") : answers.front();
    }

    // The dispatcher is built from the registry and the permissions, so both must stay declared
    // above it: members are initialised in declaration order, whatever the initialiser list says.
    CommandRegistry registry_;
    PermissionSet permissions_;
    Dispatcher dispatcher_;
    int runs_ = 0;
};

// One call and its outcome. `value` holds the command's result when `ok` is true and the complete
// error text when it is false; `runs` tells whether a command body must have been entered.
struct RoutingCase {
    const char* title;
    std::string name;
    Json args;
    std::string label;
    bool ok;
    Json value;
    bool runs;
};

// The error texts show the order of the checks for names starting with `plugin:`.
// `plugin:window|destroy` stops at the ACL; `plugin:image|new` passes it and stops at the missing
// facility; `plugin:fs|read_text_file_lines` passes both and stops at the missing operation. Names
// without the prefix skip the ACL, so the overlay may call `get_hardware_id` though it holds no
// permission.
TEST_F(DispatcherTest, RoutesByNameAclAndFacility) {
    const std::vector<RoutingCase> cases{
        {"own command runs", "get_hardware_id", Json::object(), "main", true, "0123456789abcdef", true},
        {"own command ignores extra members",
         "get_hardware_id",
         {{"unexpected", 1}},
         "main",
         true,
         "0123456789abcdef",
         true},
        {"own command with null arguments", "get_hardware_id", nullptr, "main", true, "0123456789abcdef",
         true},
        {"own commands need no permission, even from the overlay", "get_hardware_id", Json::object(),
         "mute-overlay", true, "0123456789abcdef", true},
        {"own command names are case-sensitive", "Get_Hardware_Id", Json::object(), "main", false,
         "Command Get_Hardware_Id not found", false},
        {"unknown name", "no_such_command", Json::object(), "main", false,
         "Command no_such_command not found", false},
        {"not yet available own command",
         "start_ptt_listener",
         {{"key", "F1"}},
         "main",
         false,
         "Command start_ptt_listener not found",
         false},
        {"granted facility command runs with the caller's label",
         "plugin:window|set_title",
         {{"label", "main"}, {"value", "Velmora | Club"}},
         "main",
         true,
         "main:Velmora | Club",
         true},
        {"destroy is refused by the ACL",
         "plugin:window|destroy",
         {{"label", "main"}},
         "main",
         false,
         "Command plugin:window|destroy not allowed by ACL",
         false},
        {"hide is refused by the ACL",
         "plugin:window|hide",
         {{"label", "main"}},
         "main",
         false,
         "Command plugin:window|hide not allowed by ACL",
         false},
        {"the overlay holds no permission",
         "plugin:window|set_title",
         {{"label", "main"}, {"value", "x"}},
         "mute-overlay",
         false,
         "Command plugin:window|set_title not allowed by ACL",
         false},
        {"unknown window label holds no permission",
         "plugin:window|set_title",
         {{"label", "main"}, {"value", "x"}},
         "other",
         false,
         "Command plugin:window|set_title not allowed by ACL",
         false},
        {"granted command of an unregistered facility", "plugin:image|new", Json::object(), "main", false,
         "plugin image not found", false},
        {"granted operation the facility lacks",
         "plugin:fs|read_text_file_lines",
         {{"path", "x"}},
         "main",
         false,
         "Command plugin:fs|read_text_file_lines not found",
         false},
        {"a prefix without operation is not granted", "plugin:fs", Json::object(), "main", false,
         "Command plugin:fs not allowed by ACL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The counter is not reset between rows, so only its growth counts. The first four rows
        // bring it to 4; the fifth, with the wrong case in its name, must leave it there.
        const int runs_before = runs_;
        const auto answer = call(c.name, c.args, c.label);
        EXPECT_EQ(answer.ok, c.ok);
        EXPECT_EQ(answer.value, c.value);
        EXPECT_EQ(runs_ > runs_before, c.runs);
    }
}

// `error` is compared as a whole, so a change in the wording of a message has to be repeated here.
struct ArgumentCase {
    const char* title;
    Json args;
    std::string error;
};

// A wrong type and a missing member give different messages, and a null member counts as missing
// rather than as a wrong type. When the arguments are no object at all, the message names no
// member.
TEST_F(DispatcherTest, RefusesBadArgumentsWithoutRunningTheBody) {
    const std::vector<ArgumentCase> cases{
        {"text instead of boolean",
         {{"enabled", "yes"}},
         "invalid args `enabled` for command `set_minimize_to_tray`: expected a boolean, got a string"},
        {"number instead of boolean",
         {{"enabled", 1}},
         "invalid args `enabled` for command `set_minimize_to_tray`: expected a boolean, got an integer"},
        {"missing member", Json::object(),
         "invalid args `enabled` for command `set_minimize_to_tray`: missing required key enabled"},
        {"null member counts as missing",
         {{"enabled", nullptr}},
         "invalid args `enabled` for command `set_minimize_to_tray`: missing required key enabled"},
        {"member name is case-sensitive",
         {{"Enabled", true}},
         "invalid args `enabled` for command `set_minimize_to_tray`: missing required key enabled"},
        {"arguments not an object", Json::array({true}),
         "invalid args for command `set_minimize_to_tray`: the arguments must be a JSON object, got an "
         "array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto answer = call("set_minimize_to_tray", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.error);
    }
    // One check after the loop covers all rows, because they share the fixture object: a body
    // entered in any row would leave the counter above 0.
    EXPECT_EQ(runs_, 0);
}

TEST_F(DispatcherTest, ACommandThatThrowsStillAnswers) {
    registry_.add_command("explodes",
                          sync_command({}, [](const Arguments&, const CallContext&) -> CommandResult {
                              // The lambda has no return statement, so its return type is spelled
                              // out above; it would otherwise be deduced as void and not fit a
                              // command body.
                              throw std::runtime_error("boom");
                          }));
    const auto answer = call("explodes", Json::object());
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Command explodes failed: boom");
}

TEST_F(DispatcherTest, AnAsynchronousCommandAnswersWhenItIsDone) {
    // Keeps the reply beyond the end of `dispatch`. The command is registered in its plain form,
    // with a body that receives the reply, since `sync_command` takes a body that returns its
    // result at once.
    Reply held;
    registry_.add_command("later",
                          {{}, [&](const Arguments&, const CallContext&, Reply reply) { held = reply; }});
    std::vector<CommandResult> answers;
    dispatcher_.dispatch("later", Json::object(), {"main"}, [&](CommandResult r) { answers.push_back(r); });
    // Still empty after the dispatch: the dispatcher must not put in an answer of its own when a
    // body returns without replying.
    EXPECT_TRUE(answers.empty());
    // The reply refers to the local `answers`, so it has to be called while this test is still
    // running.
    held(CommandResult::success(42));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, 42);
}

}  // namespace
}  // namespace veriv::commands
