#pragma once

#include <memory>

#include "commands/facilities/shortcut_grabber.h"

namespace veriv::commands::facilities {

// XGrabKey on the root window, on a thread of its own with its own display connection (Xlib is used from
// that thread only; requests are handed over through a queue). Each shortcut is grabbed with the Lock and
// NumLock variants so Caps Lock and Num Lock do not hide it. Key events arrive on the grabber's thread.
class X11ShortcutGrabber : public ShortcutGrabber {
  public:
    explicit X11ShortcutGrabber(OnShortcutKey on_key);
    ~X11ShortcutGrabber() override;

    std::optional<std::string> grab(const Accelerator& accelerator) override;
    void ungrab(const Accelerator& accelerator) override;
    void stop() override;

  private:
    class Thread;
    std::unique_ptr<Thread> thread_;
    OnShortcutKey on_key_;
    bool stopped_ = false;
};

}  // namespace veriv::commands::facilities
