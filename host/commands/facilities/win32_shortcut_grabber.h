// Global shortcuts on Windows: RegisterHotKey on a thread of its own, which gets WM_HOTKEY for every press.
// Windows reports no release of a hot key, so after a press the thread watches the key's state until it is
// up. Requests reach the thread as thread messages: a hot key belongs to the thread that registered it.
#pragma once

#include <memory>

#include "commands/facilities/shortcut_grabber.h"

namespace veriv::commands::facilities {

class Win32ShortcutGrabber : public ShortcutGrabber {
  public:
    explicit Win32ShortcutGrabber(OnShortcutKey on_key);
    ~Win32ShortcutGrabber() override;

    std::optional<std::string> grab(const Accelerator& accelerator) override;
    void ungrab(const Accelerator& accelerator) override;
    void stop() override;

  private:
    class Thread;
    std::unique_ptr<Thread> thread_;
};

}  // namespace veriv::commands::facilities
