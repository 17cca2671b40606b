// Windows input source: low-level keyboard and mouse hooks for the whole desktop on the hook thread.
// Windows calls low-level hook procedures on the installing thread while it waits for messages, holds the
// desktop's input until they return, and removes a hook whose procedure is slow. The procedure therefore
// only translates the event into a fixed queue and posts the thread a message; the listener handles the
// queue from the thread's message loop, after the procedure has returned.
// A locked session's input goes to the secure desktop, which hooks never see: a key let go there never
// comes up for us. So the thread also has a message-only window that hears the session lock and unlock and
// keyboards and mice coming and going, and tells the listener.
#include <array>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
// After windows.h, which they build on.
#include <dbt.h>
#include <wtsapi32.h>

#include "ptt/input_source.h"
#include "ptt/win32_notifications.h"

namespace veriv::ptt {
namespace {

// Hook procedures receive no user data; the process has one listener and one hook thread, which alone
// touches these.
Listener* hooked_listener = nullptr;
DWORD hook_thread_id = 0;
constexpr UINT kInputQueued = WM_APP + 1;

// Events the procedure hands to the message loop. Both run on the hook thread, one at a time, so plain
// indexes do. The loop drains it after every posted message, long before 256 events wait.
class PendingInput {
  public:
    bool push(InputEvent event) {
        if (tail_ - head_ == events_.size()) {
            return false;
        }
        events_[tail_++ % events_.size()] = event;
        return true;
    }
    std::optional<InputEvent> pop() {
        if (head_ == tail_) {
            return std::nullopt;
        }
        return events_[head_++ % events_.size()];
    }

  private:
    std::array<InputEvent, 256> events_{};
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};
PendingInput pending_input;

std::optional<InputEvent> translate(WPARAM message, LPARAM record) {
    const auto key = [record](InputKind kind) {
        const auto* keyboard = reinterpret_cast<const KBDLLHOOKSTRUCT*>(record);
        return InputEvent{kind, static_cast<std::uint16_t>(keyboard->vkCode)};
    };
    const auto button = [](InputKind kind, MouseButton which) { return InputEvent{kind, 0, which}; };
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return key(InputKind::key_press);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return key(InputKind::key_release);
        case WM_LBUTTONDOWN:
            return button(InputKind::button_press, MouseButton::left);
        case WM_LBUTTONUP:
            return button(InputKind::button_release, MouseButton::left);
        case WM_RBUTTONDOWN:
            return button(InputKind::button_press, MouseButton::right);
        case WM_RBUTTONUP:
            return button(InputKind::button_release, MouseButton::right);
        case WM_MBUTTONDOWN:
            return button(InputKind::button_press, MouseButton::middle);
        case WM_MBUTTONUP:
            return button(InputKind::button_release, MouseButton::middle);
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP: {
            const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(record);
            const WORD which = HIWORD(mouse->mouseData);
            if (which != XBUTTON1 && which != XBUTTON2) {
                return std::nullopt;
            }
            return button(message == WM_XBUTTONDOWN ? InputKind::button_press : InputKind::button_release,
                          which == XBUTTON1 ? MouseButton::x_button_1 : MouseButton::x_button_2);
        }
        default:
            return std::nullopt;  // moves and wheel
    }
}

// Keyboard and mouse hooks share this procedure: their messages do not overlap.
LRESULT CALLBACK hook_procedure(int code, WPARAM message, LPARAM record) {
    if (code == HC_ACTION && hooked_listener) {
        if (const auto input = translate(message, record); input && pending_input.push(*input)) {
            PostThreadMessageW(hook_thread_id, kInputQueued, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, message, record);
}

// Device interface classes of keyboards and mice (GUID_DEVINTERFACE_KEYBOARD, GUID_DEVINTERFACE_MOUSE).
constexpr GUID kKeyboardInterfaces{
    0x884b96c3, 0x56ef, 0x11d1, {0xbc, 0x8c, 0x00, 0xa0, 0xc9, 0x14, 0x05, 0xdd}};
constexpr GUID kMouseInterfaces{0x378de44c, 0x56ef, 0x11d1, {0xbc, 0x8c, 0x00, 0xa0, 0xc9, 0x14, 0x05, 0xdd}};

LRESULT CALLBACK notification_procedure(HWND window, UINT message, WPARAM detail, LPARAM data) {
    if (hooked_listener && message == WM_WTSSESSION_CHANGE) {
        switch (detail) {
            case WTS_SESSION_LOCK:
            case WTS_CONSOLE_DISCONNECT:
            case WTS_REMOTE_DISCONNECT:
                hooked_listener->set_screen_locked(true);
                break;
            // A session that comes back to this console goes through its lock screen, if it has one, and
            // its unlock follows.
            case WTS_SESSION_UNLOCK:
            case WTS_CONSOLE_CONNECT:
            case WTS_REMOTE_CONNECT:
                hooked_listener->set_screen_locked(false);
                break;
            default:
                break;
        }
        return 0;
    }
    if (hooked_listener && message == WM_DEVICECHANGE &&
        (detail == DBT_DEVICEARRIVAL || detail == DBT_DEVICEREMOVECOMPLETE)) {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
        if (header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            hooked_listener->input_devices_changed();
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, detail, data);
}

// The message-only window and its registrations, from the hooks' installation to their removal.
class Notifications {
  public:
    explicit Notifications(const InputSource::Log& log) {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = notification_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kNotificationWindowClass;
        RegisterClassExW(&window_class);
        window_ = CreateWindowExW(0, kNotificationWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
        if (!window_) {
            log("[PTT] ERROR: no window for session and device notices, system error " +
                std::to_string(GetLastError()) + "; a screen lock or an unplugged keyboard is not seen");
            return;
        }
        session_ = WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION);
        if (!session_) {
            log("[PTT] ERROR: no session notices, system error " + std::to_string(GetLastError()) +
                "; a screen lock is not seen");
        }
        for (const GUID& interfaces : {kKeyboardInterfaces, kMouseInterfaces}) {
            DEV_BROADCAST_DEVICEINTERFACE_W filter{};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = interfaces;
            if (HDEVNOTIFY registered =
                    RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE)) {
                devices_.push_back(registered);
            }
        }
    }

    ~Notifications() {
        for (HDEVNOTIFY registered : devices_) {
            UnregisterDeviceNotification(registered);
        }
        if (session_) {
            WTSUnRegisterSessionNotification(window_);
        }
        if (window_) {
            DestroyWindow(window_);
        }
        UnregisterClassW(kNotificationWindowClass, GetModuleHandleW(nullptr));
    }

    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

  private:
    HWND window_ = nullptr;
    bool session_ = false;
    std::vector<HDEVNOTIFY> devices_;
};

}  // namespace

class InputSource::Thread {
  public:
    Thread(Listener& listener, Log log) : listener_(listener), log_(std::move(log)) {
        std::promise<DWORD> queue_ready;
        auto thread_id = queue_ready.get_future();
        thread_ = std::thread([this, ready = std::move(queue_ready)]() mutable { run(ready); });
        thread_id_ = thread_id.get();
    }

    ~Thread() {
        // Ends the message wait; a thread that already ended has no queue and ignores it.
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

  private:
    void run(std::promise<DWORD>& queue_ready) {
        // The thread's message queue exists from here on, so the stop message cannot be lost.
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        hook_thread_id = GetCurrentThreadId();
        queue_ready.set_value(hook_thread_id);

        log_("[PTT] Hook listener thread started");
        hooked_listener = &listener_;
        HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, hook_procedure, nullptr, 0);
        if (!keyboard) {
            log_("[PTT] ERROR: failed to install the keyboard hook, system error " +
                 std::to_string(GetLastError()));
            hooked_listener = nullptr;
            return;
        }
        HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, hook_procedure, nullptr, 0);
        if (!mouse) {
            log_("[PTT] ERROR: failed to install the mouse hook, system error " +
                 std::to_string(GetLastError()));
            UnhookWindowsHookEx(keyboard);
            hooked_listener = nullptr;
            return;
        }
        std::optional<Notifications> notifications(std::in_place, log_);
        log_("[PTT] Keyboard and mouse hooks installed");
        // The wait ends with WM_QUIT (the source is stopped) or an error.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == kInputQueued) {
                while (const auto input = pending_input.pop()) {
                    listener_.handle(*input);
                }
            } else if (message.hwnd) {
                DispatchMessageW(&message);
            }
        }
        notifications.reset();
        UnhookWindowsHookEx(mouse);
        UnhookWindowsHookEx(keyboard);
        hooked_listener = nullptr;
        log_("[PTT] Hook listener finished normally");
    }

    Listener& listener_;
    Log log_;
    DWORD thread_id_ = 0;
    std::thread thread_;
};

InputSource::InputSource(Listener& listener, Log log)
    : thread_(std::make_unique<Thread>(listener, std::move(log))) {}

InputSource::~InputSource() = default;

}  // namespace veriv::ptt
