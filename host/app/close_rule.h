#pragma once

namespace veriv::app {

enum class CloseAction {
    hide,            // cancel the close, keep the window alive
    close,           // let the window close
    close_and_quit,  // the main window closed: the application ends with status 0
};

// What a close request on a window does. Without a notification area a hidden window could never be
// reached again, so the close then goes ahead as if the flag were off.
inline CloseAction close_action(bool minimize_to_tray, bool tray_available, bool is_main_window) {
    if (minimize_to_tray && tray_available) {
        return CloseAction::hide;
    }
    return is_main_window ? CloseAction::close_and_quit : CloseAction::close;
}

}  // namespace veriv::app
