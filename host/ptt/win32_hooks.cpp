// Windows input source: low-level keyboard and mouse hooks for the whole desktop on the hook thread.
// Windows calls low-level hook procedures on the installing thread while it waits for messages, holds the
// desktop's input until they return, and removes a hook whose procedure is slow. The procedure therefore
// only translates the event into a fixed queue and posts the thread a message; the listener handles the
// queue from the thread's message loop, after the procedure has returned.
#include <array>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <windows.h>

#include "ptt/input_source.h"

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
        log_("[PTT] Keyboard and mouse hooks installed");
        // The wait ends with WM_QUIT (the source is stopped) or an error.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == kInputQueued) {
                while (const auto input = pending_input.pop()) {
                    listener_.handle(*input);
                }
            }
        }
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
