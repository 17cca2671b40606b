/*
 * Holds the table of commands granted to the main window and turns it into the set that command
 * dispatch is checked against. permission_set copies the table under the label from kMainWindow,
 * so the overlay window gets no entries. A new command for the page needs a line here, a new array
 * size here and in the header, and a new count in the permissions test.
 */
#include "config/permissions.h"

#include "config/window_config.h"

namespace veriv::config {

// The size is part of the type and must equal the one in the header. Too many entries do not
// compile, but too few leave empty views at the end. With one line removed and 96 kept, the set
// would hold 95 names and one empty text, still 96 in total; the test notices because substr(7)
// throws on the empty entry. The views point to string literals, so they stay valid for the whole
// run.
const std::array<std::string_view, 96> kMainWindowPermissions{
    // app
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|version",
    "plugin:app|runtime_version",
    // autostart
    "plugin:autostart|disable",
    "plugin:autostart|enable",
    "plugin:autostart|is_enabled",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // fs
    "plugin:fs|exists",
    "plugin:fs|mkdir",
    "plugin:fs|read_dir",
    "plugin:fs|read_file",
    "plugin:fs|read_text_file",
    "plugin:fs|read_text_file_lines",
    "plugin:fs|read_text_file_lines_next",
    "plugin:fs|remove",
    "plugin:fs|write_text_file",
    "plugin:fs|scope-app-index",
    "plugin:fs|scope-app-recursive",
    // global-shortcut
    "plugin:global-shortcut|is_registered",
    "plugin:global-shortcut|register",
    "plugin:global-shortcut|unregister",
    // image
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // opener
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    // os
    "plugin:os|arch",
    "plugin:os|exe_extension",
    "plugin:os|family",
    "plugin:os|hostname",
    "plugin:os|locale",
    "plugin:os|os_type",
    "plugin:os|platform",
    "plugin:os|version",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // process
    "plugin:process|exit",
    "plugin:process|restart",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // webview: queries only
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window: queries plus set_title
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|set_title",
};

// Builds a new set at each call, so callers own their copy and later changes to it do not reach
// the table.
commands::PermissionSet permission_set() {
    std::set<std::string> main;
    for (const auto entry : kMainWindowPermissions) {
        // Copies the text into an owned string. A duplicate line would collapse here, which is why
        // the test can detect one by counting the set.
        main.emplace(entry);
    }
    // The label is taken from kMainWindow, so renaming the window there moves the grants with it.
    // The set is moved from and must not be used afterwards.
    return commands::PermissionSet({{std::string(kMainWindow.label), std::move(main)}});
}

}  // namespace veriv::config
