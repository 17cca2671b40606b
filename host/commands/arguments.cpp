/*
 * Checks a call's JSON arguments against a command's specs and words the first mismatch as an
 * error text. check_arguments walks the specs in order, has_type judges each value, and type_name
 * and value_name supply the expected and found parts of the message. Values are not converted,
 * only checked.
 */
#include "commands/arguments.h"

namespace veriv::commands {

namespace {

// `integer` goes by how the value is stored: 5 passes, but 5.0 is parsed as a float and fails,
// while `number` takes both. An empty array passes as text_array.
bool has_type(const Json& value, ArgumentType type) {
    switch (type) {
        case ArgumentType::boolean:
            return value.is_boolean();
        case ArgumentType::text:
            return value.is_string();
        case ArgumentType::number:
            return value.is_number();
        case ArgumentType::integer:
            return value.is_number_integer();
        case ArgumentType::object:
            return value.is_object();
        case ArgumentType::array:
            return value.is_array();
        case ArgumentType::text_array:
            if (!value.is_array()) {
                return false;
            }
            for (const auto& item : value) {
                if (!item.is_string()) {
                    return false;
                }
            }
            return true;
        case ArgumentType::callback:
            // Parsed non-negative integers are stored as unsigned, but a Json built from a C++ int
            // is signed, so signed values from 0 up pass too. The unsigned test comes first, so
            // values too big for int64_t never reach the conversion.
            return value.is_number_unsigned() ||
                   (value.is_number_integer() && value.get<std::int64_t>() >= 0);
        case ArgumentType::any:
            return true;
    }
    return false;
}

const char* type_name(ArgumentType type) {
    switch (type) {
        case ArgumentType::boolean:
            return "a boolean";
        case ArgumentType::text:
            return "a string";
        case ArgumentType::number:
            return "a number";
        case ArgumentType::integer:
            return "an integer";
        case ArgumentType::object:
            return "an object";
        case ArgumentType::array:
            return "an array";
        case ArgumentType::text_array:
            return "an array of strings";
        case ArgumentType::callback:
            return "a callback id";
        case ArgumentType::any:
            return "any value";
    }
    return "?";
}

// The library's type_name() says "number" for integers and floats alike, so they are told apart
// here: 5.5 for an integer argument reads "expected an integer, got a number".
std::string value_name(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return "an integer";
    }
    if (value.is_number_float()) {
        return "a number";
    }
    return value.is_array() || value.is_object() ? std::string("an ") + value.type_name()
                                                 : std::string("a ") + value.type_name();
}

}  // namespace

std::optional<std::string> check_arguments(const std::string& command, const std::vector<ArgumentSpec>& specs,
                                           const Json& object) {
    // find() on a non-object gives end(), so without this check an array would pass for a command
    // whose arguments are all optional.
    if (!object.is_object()) {
        return "invalid args for command `" + command + "`: the arguments must be a JSON object, got " +
               value_name(object);
    }
    for (const auto& spec : specs) {
        const auto member = object.find(spec.name);
        // end() must not be dereferenced, so it is tested first. An explicit null counts as
        // absent, as in Arguments::has: it is accepted for an optional argument and reported as
        // missing for a required one, even of type `any`.
        const bool absent = member == object.end() || member->is_null();
        if (absent) {
            if (spec.optional) {
                continue;
            }
            return "invalid args `" + spec.name + "` for command `" + command + "`: missing required key " +
                   spec.name;
        }
        if (!has_type(*member, spec.type)) {
            return "invalid args `" + spec.name + "` for command `" + command + "`: expected " +
                   type_name(spec.type) + ", got " + value_name(*member);
        }
    }
    return std::nullopt;
}

}  // namespace veriv::commands
