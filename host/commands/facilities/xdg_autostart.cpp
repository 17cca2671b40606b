/*
 * Turns login start on and off through a single desktop-entry file. Enabling renders the entry
 * text and overwrites the file, the state query reads the file back and scans its keys, and
 * disabling deletes it. Nothing is cached in memory, so a switch the desktop itself writes into
 * the file shows at the next query.
 */
#include "commands/facilities/xdg_autostart.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "config/app_identity.h"
#include "settings/xdg_folders.h"

namespace veriv::commands::facilities {

namespace fs = std::filesystem;

namespace {

// Quotes one Exec argument (desktop entry rules: the argument in double quotes with `"`, `` ` ``, `$` and
// `\` escaped, then `\` escaped again as a string value and `%` doubled as a field code).
std::optional<std::string> exec_argument(const std::string& argument) {
    // A line feed in the path would end the Exec line and start a new key, so control characters
    // are refused, not escaped. Taking each byte as unsigned char keeps UTF-8 bytes above 0x7F
    // from counting as negative and being refused too.
    if (std::any_of(argument.begin(), argument.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        return std::nullopt;
    }
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string value;
    // This pass must run on the quoted text, because it also doubles the backslashes added above:
    // `$` becomes `\$` and then `\\$`, and a backslash in the path ends up as four.
    for (const char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

// Carriage return counts as blank, so lines of a CRLF file compare equal to plain ones. Text of
// blanks alone gives an empty string.
std::string trim(std::string text) {
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::optional<std::string> read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<std::string> desktop_entry(const std::string& executable) {
    const auto exec = exec_argument(executable);
    if (!exec) {
        return std::nullopt;
    }
    std::ostringstream out;
    // Only the path is quoted; --minimized stands outside the quotes and so reaches the program as
    // a separate argument.
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Version=1.0\n"
        << "Name=" << config::kProductName << "\n"
        << "Comment=" << config::kDescription << "\n"
        << "Icon=" << config::kApplicationId << "\n"
        << "Exec=" << *exec << " --minimized\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    return out.str();
}

bool entry_enabled(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool in_main_group = false;
    while (std::getline(lines, line)) {
        line = trim(line);
        // Keys count only inside the main group, so Hidden=true under [Desktop Action quit]
        // changes nothing.
        if (line.starts_with('[')) {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_main_group || equals == std::string::npos) {
            continue;
        }
        // The split is at the first equals sign and both sides are trimmed, so "Hidden = true"
        // matches. One disabling line is enough, whatever later lines say.
        const auto key = trim(line.substr(0, equals));
        const auto value = trim(line.substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return false;
        }
    }
    return true;
}

XdgLoginEntry::XdgLoginEntry(fs::path file, std::string executable)
    : file_(std::move(file)), executable_(std::move(executable)) {}

bool XdgLoginEntry::is_enabled() const {
    const auto text = read_text(file_);
    return text.has_value() && entry_enabled(*text);
}

std::optional<std::string> XdgLoginEntry::enable() {
    // The text is built before the file is opened, since opening truncates: a refused path leaves
    // an existing entry as it was.
    const auto text = desktop_entry(executable_);
    if (!text) {
        return "the executable path cannot be started from a login entry";
    }
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << *text;
    // Flushing first brings a failed write, such as on a full disk, into the stream state before
    // it is tested.
    out.flush();
    if (error || !out) {
        return "failed to write " + file_.string();
    }
    return std::nullopt;
}

std::optional<std::string> XdgLoginEntry::disable() {
    std::error_code error;
    // Removing a file that does not exist sets no error, so disabling twice succeeds.
    fs::remove(file_, error);
    if (error) {
        return "failed to remove " + file_.string() + ": " + error.message();
    }
    return std::nullopt;
}

std::shared_ptr<LoginEntry> platform_login_entry(const std::string& executable) {
    using settings::environment_variable;
    const auto folder =
        settings::xdg_folder(settings::XdgFolder::autostart,
                             environment_variable(settings::xdg_variable(settings::XdgFolder::autostart)),
                             environment_variable("HOME"));
    // Without an autostart folder there is no login entry at all, and the caller gets a null
    // pointer.
    if (!folder) {
        return nullptr;
    }
    return std::make_shared<XdgLoginEntry>(
        fs::path(*folder) / (std::string(config::kApplicationId) + ".desktop"), executable);
}

}  // namespace veriv::commands::facilities
