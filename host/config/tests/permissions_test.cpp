/*
 * Checks the permission table through permission_set: its size, its split by facility, and some
 * commands that must stay refused. Any deliberate change to the table has to be matched here.
 */
#include "config/permissions.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "config/window_config.h"

namespace veriv::config {
namespace {

TEST(PermissionSet, GrantsTheNinetySixEntriesToMainOnly) {
    const auto permissions = permission_set();
    EXPECT_EQ(permissions.entries("main").size(), 96u) << "no duplicates in the table";
    EXPECT_TRUE(permissions.entries(std::string(kOverlayLabel)).empty());

    std::map<std::string, int> per_facility;
    for (const auto& entry : permissions.entries("main")) {
        // Cuts out the facility name between "plugin:", which is 7 characters long, and the bar.
        // In "plugin:fs|exists" the bar is at 9, so 9 - 7 = 2 characters give "fs".
        per_facility[entry.substr(7, entry.find('|') - 7)]++;
    }
    // These counts add up to 96, so moving an entry between facilities is noticed even when the
    // total stays the same.
    const std::map<std::string, int> expected{
        {"app", 7},       {"autostart", 3}, {"event", 4},   {"fs", 11},     {"global-shortcut", 3},
        {"image", 5},     {"opener", 2},    {"os", 8},      {"path", 8},    {"process", 2},
        {"resources", 1}, {"tray", 11},     {"webview", 4}, {"window", 27},
    };
    EXPECT_EQ(per_facility, expected);
}

TEST(PermissionSet, RefusesShowingHidingClosingAndMenus) {
    const auto permissions = permission_set();
    for (const auto* command : {"plugin:window|show", "plugin:window|hide", "plugin:window|close",
                                "plugin:window|destroy", "plugin:window|set_size", "plugin:menu|new",
                                "plugin:webview|create_webview", "plugin:fs|copy_file"}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(permissions.allows("main", command));
    }
    // The same command is allowed for one window and refused for another, so a grant belongs to
    // the window label.
    EXPECT_TRUE(permissions.allows("main", "plugin:window|set_title"));
    EXPECT_FALSE(permissions.allows("mute-overlay", "plugin:window|set_title"));
}

}  // namespace
}  // namespace veriv::config
