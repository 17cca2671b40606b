#include "machine_id/linux_queries.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "machine_id/machine_id.h"

namespace veriv::machine_id {

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kInterfaceUp = 0x1;        // IFF_UP
constexpr unsigned long kInterfaceLoopback = 0x8;  // IFF_LOOPBACK

// Tells a file that cannot be read (nullopt) from one that is blank (empty text). Trimming matters
// to the callers, which check exact lengths: a final line feed would make a 32-digit id 33 long.
std::optional<std::string> read_trimmed(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool is_hex(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string system_uuid(const fs::path& root) {
    if (const auto dmi = read_trimmed(root / "sys/class/dmi/id/product_uuid"); dmi && !dmi->empty()) {
        return upper(*dmi);
    }
    const auto id = read_trimmed(root / "etc/machine-id");
    // The length check must come before the cuts below, since substr throws when its start lies
    // past the end.
    if (!id || id->size() != 32 || !is_hex(*id)) {
        return {};
    }
    // Four hyphens make 36 characters, which satisfies uuid_from_output's demand for 32 bytes and
    // a hyphen.
    return upper(id->substr(0, 8) + "-" + id->substr(8, 4) + "-" + id->substr(12, 4) + "-" +
                 id->substr(16, 4) + "-" + id->substr(20));
}

// The interface's address when it is up, not loopback and non-zero: what any rule may take.
std::optional<std::string> usable_address(const fs::path& interface) {
    const auto flags_text = read_trimmed(interface / "flags");
    const auto address = read_trimmed(interface / "address");
    if (!flags_text || !address) {
        return std::nullopt;
    }
    unsigned long flags = 0;
    try {
        flags = std::stoul(*flags_text, nullptr, 16);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const bool non_zero = address->find_first_not_of("0:") != std::string::npos;
    if ((flags & kInterfaceUp) == 0 || (flags & kInterfaceLoopback) != 0 || address->size() != 17 ||
        !non_zero) {
        return std::nullopt;
    }
    return address;
}

// A network card has a device link; bridges, container and virtual-machine interfaces have none, and
// they often get a fresh random address at each boot, which would move the seat binding.
bool is_physical(const fs::path& interface) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(interface / "device", ignored));
}

std::string first_adapter_mac(const fs::path& root) {
    std::vector<fs::path> interfaces;
    std::error_code error;
    for (fs::directory_iterator it(root / "sys/class/net", error), end; !error && it != end;
         it.increment(error)) {
        interfaces.push_back(it->path());
    }
    std::sort(interfaces.begin(), interfaces.end());
    std::optional<std::string> first_any;
    for (const auto& interface : interfaces) {
        const auto address = usable_address(interface);
        if (!address) {
            continue;
        }
        if (is_physical(interface)) {
            return upper(*address);
        }
        if (!first_any) {
            first_any = address;
        }
    }
    return first_any ? upper(*first_any) : std::string();
}

// An empty value drops its whole line, so only the header and a blank line remain.
std::string wmic_shape(const std::string& header, const std::string& value) {
    return header + "  \r\n" + (value.empty() ? "" : value + "  \r\n") + "\r\n";
}

}  // namespace

std::string linux_query(const std::vector<std::string>& arguments, const std::string& root) {
    if (arguments == kUuidQuery) {
        return wmic_shape("UUID", system_uuid(root));
    }
    if (arguments == kMacQuery) {
        return wmic_shape("MACAddress", first_adapter_mac(root));
    }
    return {};
}

}  // namespace veriv::machine_id
