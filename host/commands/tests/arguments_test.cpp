/*
 * Pins how call arguments are checked against their declared types: a table of single values per
 * type, then the rules for optional members and the exact wording of an error.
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

// The near misses matter most: 3 passes as a number but 2.5 fails as an integer, the text "true"
// is no boolean, and a callback id may not be negative.
TEST(CheckArguments, MatchesJsonTypes) {
    const std::vector<TypeCase> cases{
        {"boolean", ArgumentType::boolean, true, true},
        {"boolean refuses text", ArgumentType::boolean, "true", false},
        {"text", ArgumentType::text, "x", true},
        {"text refuses number", ArgumentType::text, 1, false},
        {"number takes integer", ArgumentType::number, 3, true},
        {"number takes float", ArgumentType::number, 2.5, true},
        {"integer refuses float", ArgumentType::integer, 2.5, false},
        {"integer takes negative", ArgumentType::integer, -4, true},
        {"object", ArgumentType::object, Json::object(), true},
        {"object refuses array", ArgumentType::object, Json::array(), false},
        {"array", ArgumentType::array, Json::array({1, "a"}), true},
        {"text array", ArgumentType::text_array, Json::array({"a", "b"}), true},
        {"text array refuses mixed", ArgumentType::text_array, Json::array({"a", 1}), false},
        {"callback takes id", ArgumentType::callback, 7, true},
        {"callback refuses negative", ArgumentType::callback, -1, false},
        {"callback refuses text", ArgumentType::callback, "7", false},
        {"any takes object", ArgumentType::any, Json::object(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case declares one required argument named a and passes just that member, so an
        // error can only come from the value's type.
        const auto error = check_arguments("cmd", {{"a", c.type}}, Json{{"a", c.value}});
        EXPECT_EQ(!error.has_value(), c.accepted) << error.value_or("");
    }
}

// A missing member and an explicit null both count as absent, while a present value of the wrong
// type is still refused, as 14 is for an object.
TEST(CheckArguments, OptionalMembersMayBeAbsentButNotWrong) {
    const std::vector<ArgumentSpec> specs{{"options", ArgumentType::object, true}};
    EXPECT_FALSE(check_arguments("cmd", specs, Json::object()));
    EXPECT_FALSE(check_arguments("cmd", specs, Json{{"options", nullptr}}));
    EXPECT_EQ(check_arguments("cmd", specs, Json{{"options", 14}}),
              "invalid args `options` for command `cmd`: expected an object, got an integer");
}

}  // namespace
}  // namespace veriv::commands
