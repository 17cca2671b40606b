#pragma once

namespace veriv::app {

enum class CloseAction {
    Hide,          // cancel the close, keep the window alive
    Close,         // let the window close
    CloseAndQuit,  // the main window closed: the application ends with status 0
};

// What a close request on a window does. Without a notification area a hidden window could never be
// reached again, so the close then goes ahead as if the flag were off.
inline CloseAction close_action(bool minimize_to_tray, bool tray_available, bool is_main_window) {
    if (minimize_to_tray && tray_available) {
        return CloseAction::Hide;
    }
    return is_main_window ? CloseAction::CloseAndQuit : CloseAction::Close;
}

}  // namespace veriv::app
