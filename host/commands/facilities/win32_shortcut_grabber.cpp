#include "commands/facilities/win32_shortcut_grabber.h"

#include <future>
#include <map>
#include <thread>

#include <windows.h>

#include "keys/key_table.h"
#include "text/wide_text.h"

namespace veriv::commands::facilities {

namespace {

// A request run on the grabber's thread; its message carries the task's address.
constexpr UINT kRunTask = WM_APP + 1;
using Task = std::packaged_task<std::optional<std::string>()>;
// How often a held hot key's state is read until it is released.
constexpr UINT kReleasePollMs = 20;

UINT windows_modifiers(unsigned modifiers) {
    UINT out = MOD_NOREPEAT;  // holding the keys sends one WM_HOTKEY, not one per auto-repeat
    if ((modifiers & Accelerator::shift) != 0) {
        out |= MOD_SHIFT;
    }
    if ((modifiers & Accelerator::control) != 0) {
        out |= MOD_CONTROL;
    }
    if ((modifiers & Accelerator::alt) != 0) {
        out |= MOD_ALT;
    }
    if ((modifiers & Accelerator::super) != 0) {
        out |= MOD_WIN;
    }
    return out;
}

}  // namespace

class Win32ShortcutGrabber::Thread {
  public:
    explicit Thread(OnShortcutKey on_key) : on_key_(std::move(on_key)) {
        std::promise<DWORD> queue_ready;
        auto thread_id = queue_ready.get_future();
        thread_ = std::thread([this, ready = std::move(queue_ready)]() mutable { run(ready); });
        thread_id_ = thread_id.get();
    }

    ~Thread() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    std::optional<std::string> submit(std::function<std::optional<std::string>()> work) {
        Task task(std::move(work));
        auto result = task.get_future();
        if (!PostThreadMessageW(thread_id_, kRunTask, 0, reinterpret_cast<LPARAM>(&task))) {
            return "the shortcut thread does not answer: " + text::system_error_text(GetLastError());
        }
        return result.get();
    }

    std::optional<std::string> grab(const Accelerator& accelerator) {
        const auto* key = keys::find_key(accelerator.key, keys::accelerator);
        if (key == nullptr || key->vk == 0) {
            return "the key " + accelerator.key + " is not on this keyboard";
        }
        const int id = next_id_++;
        if (!RegisterHotKey(nullptr, id, windows_modifiers(accelerator.modifiers), key->vk)) {
            return "another program holds it (" + text::system_error_text(GetLastError()) + ")";
        }
        grabbed_[id] = {accelerator, key->vk, false};
        return std::nullopt;
    }

    void ungrab(const Accelerator& accelerator) {
        for (auto it = grabbed_.begin(); it != grabbed_.end(); ++it) {
            if (it->second.accelerator == accelerator) {
                UnregisterHotKey(nullptr, it->first);
                grabbed_.erase(it);
                return;
            }
        }
    }

  private:
    struct Grabbed {
        Accelerator accelerator;
        UINT vk;
        bool held;
    };

    void run(std::promise<DWORD>& queue_ready) {
        // The thread's message queue exists from here on, so no request can be lost.
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        queue_ready.set_value(GetCurrentThreadId());
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == kRunTask) {
                (*reinterpret_cast<Task*>(message.lParam))();
            } else if (message.message == WM_HOTKEY) {
                pressed(static_cast<int>(message.wParam));
            } else if (message.message == WM_TIMER) {
                watch_releases();
            }
        }
        for (const auto& [id, grabbed] : grabbed_) {
            UnregisterHotKey(nullptr, id);
        }
    }

    void pressed(int id) {
        const auto it = grabbed_.find(id);
        if (it == grabbed_.end() || it->second.held) {
            return;
        }
        it->second.held = true;
        on_key_(it->second.accelerator, true);
        if (timer_ == 0) {
            timer_ = SetTimer(nullptr, 0, kReleasePollMs, nullptr);
        }
    }

    void watch_releases() {
        bool any_held = false;
        for (auto& [id, grabbed] : grabbed_) {
            if (!grabbed.held) {
                continue;
            }
            if ((GetAsyncKeyState(static_cast<int>(grabbed.vk)) & 0x8000) != 0) {
                any_held = true;
                continue;
            }
            grabbed.held = false;
            on_key_(grabbed.accelerator, false);
        }
        if (!any_held && timer_ != 0) {
            KillTimer(nullptr, timer_);
            timer_ = 0;
        }
    }

    OnShortcutKey on_key_;
    std::map<int, Grabbed> grabbed_;  // by hot key id; used on the grabber's thread only
    int next_id_ = 1;
    UINT_PTR timer_ = 0;
    DWORD thread_id_ = 0;
    std::thread thread_;
};

Win32ShortcutGrabber::Win32ShortcutGrabber(OnShortcutKey on_key)
    : thread_(std::make_unique<Thread>(std::move(on_key))) {}

Win32ShortcutGrabber::~Win32ShortcutGrabber() = default;

std::optional<std::string> Win32ShortcutGrabber::grab(const Accelerator& accelerator) {
    if (!thread_) {
        return "the application is ending";
    }
    return thread_->submit([this, accelerator] { return thread_->grab(accelerator); });
}

void Win32ShortcutGrabber::ungrab(const Accelerator& accelerator) {
    if (!thread_) {
        return;
    }
    thread_->submit([this, accelerator]() -> std::optional<std::string> {
        thread_->ungrab(accelerator);
        return std::nullopt;
    });
}

void Win32ShortcutGrabber::stop() {
    thread_.reset();
}

std::unique_ptr<ShortcutGrabber> platform_shortcut_grabber(OnShortcutKey on_key) {
    return std::make_unique<Win32ShortcutGrabber>(std::move(on_key));
}

}  // namespace veriv::commands::facilities
