/*
 * Checks argument validation without a dispatcher: a specification and a JSON value go into
 * check_arguments, which answers with nothing when they fit and with an error text when they do
 * not. One table covers the types of required members, and a second test covers an optional
 * member.
 */
#include "commands/arguments.h"

#include <gtest/gtest.h>

namespace veriv::commands {
namespace {

struct TypeCase {
    const char* title;
    ArgumentType type;
    Json value;
    bool accepted;
};

TEST(CheckArguments, MatchesJsonTypes) {
    const std::vector<TypeCase> cases{
        {"boolean", ArgumentType::Boolean, true, true},
        {"boolean refuses text", ArgumentType::Boolean, "true", false},
        {"text", ArgumentType::Text, "x", true},
        {"text refuses number", ArgumentType::Text, 1, false},
        {"number takes integer", ArgumentType::Number, 3, true},
        {"number takes float", ArgumentType::Number, 2.5, true},
        {"integer refuses float", ArgumentType::Integer, 2.5, false},
        {"integer takes negative", ArgumentType::Integer, -4, true},
        {"object", ArgumentType::Object, Json::object(), true},
        {"object refuses array", ArgumentType::Object, Json::array(), false},
        {"array", ArgumentType::Array, Json::array({1, "a"}), true},
        {"text array", ArgumentType::TextArray, Json::array({"a", "b"}), true},
        {"text array refuses mixed", ArgumentType::TextArray, Json::array({"a", 1}), false},
        {"callback takes id", ArgumentType::Callback, 7, true},
        {"callback refuses negative", ArgumentType::Callback, -1, false},
        {"callback refuses text", ArgumentType::Callback, "7", false},
        {"any takes object", ArgumentType::Any, Json::object(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Every case uses a single required member named a, so the outcome depends on the type and
        // value alone. For example, 2.5 passes as Number but is refused as Integer.
        const auto error = check_arguments("cmd", {{"a", c.type}}, Json{{"a", c.value}});
        EXPECT_EQ(!error.has_value(), c.accepted) << error.value_or("");
    }
}

TEST(CheckArguments, OptionalMembersMayBeAbsentButNotWrong) {
    // The third field marks the member as optional. Absence and an explicit null are both accepted
    // then, but a value that is present must still have the right type, so 14 is refused as an
    // object.
    const std::vector<ArgumentSpec> specs{{"options", ArgumentType::Object, true}};
    EXPECT_FALSE(check_arguments("cmd", specs, Json::object()));
    EXPECT_FALSE(check_arguments("cmd", specs, Json{{"options", nullptr}}));
    EXPECT_EQ(check_arguments("cmd", specs, Json{{"options", 14}}),
              "invalid args `options` for command `cmd`: expected an object, got an integer");
}

}  // namespace
}  // namespace veriv::commands
