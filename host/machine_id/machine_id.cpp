/*
 * Turns the text of two system queries into one short identifier. machine_identifier runs both
 * queries, each parser picks the first plausible line from output_lines, and the joined values go
 * to hash_seed. The seed's layout and the hash settings together define the identifier, so
 * changing either gives every machine a new one.
 */
#include "machine_id/machine_id.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "machine_id/siphash.h"
#include "text/utf8.h"

namespace veriv::machine_id {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::vector<std::string> output_lines(std::string_view output) {
    const std::string decoded = text::decode_utf8_lossy(output);
    std::vector<std::string> lines;
    std::string_view rest = decoded;
    // For "a\r\nb" the first pass yields "a" and leaves "b", and the second finds no line feed and
    // takes the rest. A final line feed adds no extra empty line. The views point into decoded, so
    // lines are copied out before it goes away.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(text::trim_unicode_space(line));
    }
    return lines;
}

std::string uuid_from_output(std::string_view output) {
    for (const auto& line : output_lines(output)) {
        // The "UUID" header is too short to pass, so it needs no check of its own.
        if (line.size() >= 32 && line.find('-') != std::string::npos) {
            return line;
        }
    }
    return {};
}

std::string mac_from_output(std::string_view output) {
    for (const auto& line : output_lines(output)) {
        if (line.empty() || equals_ignoring_ascii_case(line, "MACAddress")) {
            continue;
        }
        if (line.size() >= 17 && line.find(':') != std::string::npos) {
            return line;
        }
    }
    return {};
}

std::string hash_seed(std::string_view seed) {
    std::string bytes(seed);
    bytes += '\xFF';
    // Room for 16 digits and the terminating zero; the format pads small hashes with leading
    // zeros.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(siphash13(0, 0, bytes)));
    return digits;
}

std::variant<std::string, Failure> machine_identifier(const QueryRunner& run) {
    const auto uuid = uuid_from_output(run(kUuidQuery));
    const auto mac = mac_from_output(run(kMacQuery));
    // One value is enough. With no adapter address the seed is the UUID followed by a bare colon.
    if (uuid.empty() && mac.empty()) {
        return Failure{std::string(kFailure)};
    }
    return hash_seed(uuid + ":" + mac);
}

}  // namespace veriv::machine_id
