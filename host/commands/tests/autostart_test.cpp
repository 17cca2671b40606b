/*
 * Tests the login entry at two levels: through the dispatcher with a real file in a temporary
 * folder, and directly on the functions that read and render the entry text.
 */
#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "commands/facilities/xdg_autostart.h"
#include "config/permissions.h"
#include "testing/temp_folder.h"

namespace veriv::commands::facilities {
namespace {

// Walks one entry through its life in order: absent, enabled, switched off by the desktop,
// removed, removed again. Each step relies on the file the step before left behind.
TEST(Autostart, EnableWritesAnEntryThatDisableRemoves) {
    testing::TempFolder temp;
    CommandRegistry registry;
    const auto permissions = config::permission_set();
    const Dispatcher dispatcher(registry, permissions);
    // The test does not create the autostart folder, so enabling has to.
    const auto file = temp.path() / "autostart" / "com.velmora.veriv.desktop-local.desktop";
    register_autostart_facility(
        registry, std::make_shared<XdgLoginEntry>(file, "/opt/Velmora Veriv/velmora-vede-veriv"));
    // The result starts as a failure, so a call that is never answered fails the checks on ok. The
    // reply writes to a local variable and must come before dispatch returns.
    const auto call = [&](const char* operation) {
        CommandResult out = CommandResult::failure("no answer");
        dispatcher.dispatch(std::string("plugin:autostart|") + operation, Json::object(), {"main"},
                            [&](CommandResult r) { out = std::move(r); });
        return out;
    };

    EXPECT_EQ(call("is_enabled").value, false);
    ASSERT_TRUE(call("enable").ok);
    EXPECT_EQ(call("is_enabled").value, true);
    const auto text = testing::read_file(file);
    EXPECT_NE(text.find("Exec=\"/opt/Velmora Veriv/velmora-vede-veriv\" --minimized\n"), std::string::npos)
        << text;
    // The installed icon theme's icon, named like the program's desktop entry.
    EXPECT_NE(text.find("\nIcon=com.velmora.veriv.desktop-local\n"), std::string::npos) << text;

    // The desktop's own switch marks the entry off without removing it.
    temp.write("autostart/com.velmora.veriv.desktop-local.desktop", text + "Hidden=true\n");
    // The generated text has a single group, so the appended Hidden=true lands in [Desktop Entry]
    // and counts, although the enabled key above it still says true.
    EXPECT_EQ(call("is_enabled").value, false);

    ASSERT_TRUE(call("disable").ok);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(call("is_enabled").value, false);
    EXPECT_TRUE(call("disable").ok) << "disabling twice is fine";
}

// The spaced key with a carriage return covers trimming, and the last case covers a Hidden key
// that belongs to another group.
TEST(Autostart, EntryStateFollowsTheDesktopKeys) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", true},
    };
    for (const auto& [text, enabled] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(entry_enabled(text), enabled);
    }
}

// The expected strings are escaped once more for C++: in the file itself, `$` is preceded by two
// backslashes and 100% reads 100%%.
TEST(Autostart, ExecLineQuotesTheExecutablePath) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"/usr/bin/veriv", "Exec=\"/usr/bin/veriv\" --minimized"},
        {"/home/a b/veriv", "Exec=\"/home/a b/veriv\" --minimized"},
        {"/opt/$HOME`x`/100%/v\"q", "Exec=\"/opt/\\\\$HOME\\\\`x\\\\`/100%%/v\\\\\"q\" --minimized"},
    };
    for (const auto& [path, line] : cases) {
        SCOPED_TRACE(path);
        const auto entry = desktop_entry(path);
        ASSERT_TRUE(entry.has_value());
        EXPECT_NE(entry->find(std::string(line) + "\n"), std::string::npos) << *entry;
    }
    // A path with a line feed gives no entry at all, since it would split the Exec line.
    EXPECT_EQ(desktop_entry("/opt/new\nline"), std::nullopt);
}

}  // namespace
}  // namespace veriv::commands::facilities
