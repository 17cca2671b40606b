// The global push-to-talk listener: recognises the combination in the desktop's input events and emits
// press and release. Platform-neutral: input sources feed it, the shell supplies log, emit and thread start.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ptt/input_event.h"
#include "ptt/key_combo.h"

namespace veriv::ptt {

enum class PttEvent { press, release };

// Event names as the client listens for them.
constexpr std::string_view event_name(PttEvent event) {
    return event == PttEvent::press ? "ptt-press" : "ptt-release";
}

// dropped: the application is not running (it is ending), so the event went nowhere.
enum class EmitStatus { emitted, dropped, failed };

struct EmitOutcome {
    EmitStatus status;
    std::string error;  // when failed
};

class Listener;

struct ListenerHooks {
    std::function<void(std::string_view line)> log;
    // Hands one event to every window; must not wait for the client.
    std::function<EmitOutcome(PttEvent)> emit;
    // Starts the thread that feeds input events to the listener; called at most once per listener.
    std::function<void(Listener&)> start_hook_thread;
};

// Answer of a command: its text and whether it is a result or an error.
struct CommandAnswer {
    bool ok;
    std::string text;
};

class Listener {
  public:
    explicit Listener(ListenerHooks hooks);

    CommandAnswer start_ptt_listener(std::string_view key);
    CommandAnswer stop_ptt_listener();

    // Called by the input source for every key and mouse-button event, on its thread.
    void handle(InputEvent event) noexcept;

    // The input source's word that it can no longer vouch for what is held, so that a stuck key never
    // leaves the microphone open. While the screen is locked the lock screen gets the input: a key let go
    // there never comes up for us (Windows' secure desktop), so a held combination is released, presses
    // count for nothing until the unlock, and held modifiers are forgotten at both ends.
    void set_screen_locked(bool locked) noexcept;
    // A keyboard or mouse came or went: a key of an unplugged device never comes up. A held combination is
    // released and held modifiers are forgotten; a key still held presses again with its next repeat.
    void input_devices_changed() noexcept;

    bool pressed() const { return PTT_PRESSED.load(); }

  private:
    bool modifiers_held(const KeyCombo& combo) const;
    void forget_modifiers();
    void press();
    // Clears PTT_PRESSED and, when it was set, emits the release that pairs the earlier press.
    void release_held(std::string_view reason);
    void report_emit(PttEvent event, const EmitOutcome& outcome);

    ListenerHooks hooks_;

    std::atomic<bool> PTT_ENABLED{false};
    std::mutex combo_mutex_;
    std::optional<KeyCombo> PTT_COMBO;  // guarded by combo_mutex_
    std::atomic<bool> PTT_PRESSED{false};
    // Held from a change of PTT_PRESSED to the end of its emit, so presses and releases leave in the order
    // of the changes even when a command and the input thread race.
    std::mutex emit_mutex_;
    std::atomic<bool> CTRL_HELD{false};
    std::atomic<bool> SHIFT_HELD{false};
    std::atomic<bool> ALT_HELD{false};
    std::atomic<bool> LISTENER_STARTED{false};
    std::atomic<bool> screen_locked_{false};
};

}  // namespace veriv::ptt
