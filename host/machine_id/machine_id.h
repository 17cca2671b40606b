#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veriv::machine_id {

// Runs "wmic" with the given arguments (each one separate, no shell) and answers its standard output;
// an empty text when it cannot be started.
using QueryRunner = std::function<std::string(const std::vector<std::string>& arguments)>;

inline const std::vector<std::string> kUuidQuery{"csproduct", "get", "uuid"};
inline const std::vector<std::string> kMacQuery{"nic", "where", "NetEnabled='TRUE'", "get", "MACAddress"};

inline constexpr std::string_view kFailure = "Failed to get hardware identifiers";

// The output's lines: decoded as UTF-8 with invalid sequences replaced, split at line feeds (one carriage
// return before a line feed dropped, a last line without a line feed kept), each trimmed.
std::vector<std::string> output_lines(std::string_view output);

// The first line of the UUID query that is at least 32 bytes long and holds a hyphen; else empty.
std::string uuid_from_output(std::string_view output);
// The first line of the adapter query, after blank lines and the "MACAddress" header (any letter case),
// that is at least 17 bytes long and holds a colon; else empty.
std::string mac_from_output(std::string_view output);

// SipHash-1-3 with a zero key over the seed's bytes and one 0xFF byte, as 16 lower-case hex digits.
std::string hash_seed(std::string_view seed);

struct Failure {
    std::string message;
};
// Runs the UUID query, then the adapter query, and answers the identifier or the failure text.
std::variant<std::string, Failure> machine_identifier(const QueryRunner& run);

}  // namespace veriv::machine_id
