/*
 * Turns a stream of input events into paired press and release events for the client. Commands
 * store the combination and switch recognition on or off, while the input thread calls handle(),
 * which tracks modifiers and compares each event with a copy of the combination. Both sides end in
 * press() or release_held(), where PTT_PRESSED changes under emit_mutex_ and the event is emitted
 * before the lock is let go. Code that ends recognition must first change the flag that press()
 * checks again, and then release.
 */
#include "ptt/listener.h"

#include <utility>

namespace veriv::ptt {
namespace {

constexpr std::string_view kFailedToParse = "Failed to parse key combo: ";

enum class Modifier { none, ctrl, shift, alt };

// The six modifier keys as low-level hooks report them; left and right share one flag, AltGr is Alt.
Modifier modifier_of(std::uint16_t key) {
    switch (key) {
        case vk::kLeftShift:
        case vk::kRightShift:
            return Modifier::shift;
        case vk::kLeftControl:
        case vk::kRightControl:
            return Modifier::ctrl;
        case vk::kLeftAlt:
        case vk::kRightAlt:
            return Modifier::alt;
        default:
            return Modifier::none;
    }
}

// Answers false for Modifier::none, so letting go of an ordinary key cannot end a hold as a lost
// modifier.
bool requires_modifier(const KeyCombo& combo, Modifier modifier) {
    switch (modifier) {
        case Modifier::ctrl:
            return combo.requires_ctrl;
        case Modifier::shift:
            return combo.requires_shift;
        case Modifier::alt:
            return combo.requires_alt;
        case Modifier::none:
            break;
    }
    return false;
}

std::string_view text_of(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The hooks are called without a check for an empty function, so the caller must set all three.
// They are also reached from noexcept methods, where an exception would end the program.
Listener::Listener(ListenerHooks hooks) : hooks_(std::move(hooks)) {}

// A string that does not parse returns before any state changes: an earlier combination stays in
// force, and so does a hold in progress.
CommandAnswer Listener::start_ptt_listener(std::string_view key) {
    hooks_.log(std::string("[PTT] start_ptt_listener called with key: ").append(key));
    const auto combo = parse_key_combo(key);
    if (!combo) {
        hooks_.log(std::string("[PTT] ERROR: ").append(kFailedToParse).append(key));
        return {false, std::string(kFailedToParse).append(key)};
    }
    hooks_.log("[PTT] Combo parsed: " + describe(*combo));
    {
        const std::lock_guard lock(combo_mutex_);
        PTT_COMBO = combo;
    }
    hooks_.log("[PTT] Combo saved to PTT_COMBO");

    // Enabled only after the combination is stored, so on a first start an event that passes the
    // enabled check finds one to compare with.
    PTT_ENABLED.store(true);
    // A press of the old combination must not stay open: the client hears presses and releases in pairs.
    release_held("[PTT] Listener restarted while held, releasing PTT");
    hooks_.log("[PTT] PTT_ENABLED set to true");

    // The exchange lets just one of several racing starts launch the thread. Stopping does not
    // clear the flag, because the thread keeps running and tracking modifiers for the next start.
    if (LISTENER_STARTED.exchange(true)) {
        hooks_.log("[PTT] Listener already running, just updated combo");
    } else {
        hooks_.log("[PTT] Starting hook listener thread");
        hooks_.start_hook_thread(*this);
    }
    return {true, "PTT listener started"};
}

CommandAnswer Listener::stop_ptt_listener() {
    // Cleared before the release: a press() that is waiting for emit_mutex_ then sees it and gives
    // up. In the other order a press could slip in after the release and stay open.
    PTT_ENABLED.store(false);
    release_held("[PTT] Listener stopped while held, releasing PTT");
    {
        const std::lock_guard lock(combo_mutex_);
        PTT_COMBO.reset();
    }
    return {true, "PTT listener stopped"};
}

// Runs in three steps: update the modifier flags, leave if recognition is off, then match the
// event against the combination.
void Listener::handle(InputEvent event) noexcept {
    const bool is_key = event.kind == InputKind::key_press || event.kind == InputKind::key_release;
    const Modifier modifier = is_key ? modifier_of(event.vk) : Modifier::none;
    // Held modifiers are tracked even while recognition is off, so a later start sees them right.
    if (modifier != Modifier::none) {
        const bool down = event.kind == InputKind::key_press;
        (modifier == Modifier::ctrl    ? CTRL_HELD
         : modifier == Modifier::shift ? SHIFT_HELD
                                       : ALT_HELD)
            .store(down);
    }
    if (!PTT_ENABLED.load()) {
        return;
    }

    std::optional<KeyCombo> combo;
    {
        // Copied so that the lock is not held through logging and emitting, and a command can
        // replace the combination meanwhile.
        const std::lock_guard lock(combo_mutex_);
        combo = PTT_COMBO;
    }
    if (!combo) {
        return;
    }

    // One of the two pointers is null, depending on what the combination names. An event's unused
    // field holds a default, such as the left button for keys, so each match is used only in the
    // cases of its own kind.
    const auto* key = std::get_if<Keyboard>(&combo->key);
    const auto* mouse = std::get_if<Mouse>(&combo->key);
    // A modifier key is never the main input, even when the combination names one.
    const bool key_matches = key && key->vk == event.vk && modifier == Modifier::none;
    const bool button_matches = mouse && mouse->button == event.button;
    // Limits presses only; a release must still get through while the screen is locked.
    const bool may_press = !screen_locked_.load();
    switch (event.kind) {
        case InputKind::key_press:
            // Modifiers that are not required do not block the press: a combination with Ctrl
            // alone also fires with Shift down. If the key goes down before Ctrl, one of its
            // repeats can still press once Ctrl is held.
            if (key_matches && may_press && modifiers_held(*combo)) {
                press();
            }
            break;
        case InputKind::key_release:
            if (key_matches) {
                release_held("[PTT] Combo RELEASED!");
            }
            // Ends a hold of a mouse button too. With Ctrl and MOUSE4, letting go of Ctrl first
            // releases, and the later button release finds nothing to do. As left and right share
            // a flag, letting go of either side ends it.
            if (requires_modifier(*combo, modifier) && PTT_PRESSED.load()) {
                release_held("[PTT] Required modifier released, releasing PTT");
            }
            break;
        case InputKind::button_press:
            if (button_matches && may_press && modifiers_held(*combo)) {
                press();
            }
            break;
        case InputKind::button_release:
            if (button_matches) {
                release_held("[PTT] Combo RELEASED!");
            }
            break;
    }
}

// The lock flag is set before the release for the same reason as in stop_ptt_listener(). Unlocking
// emits nothing; a modifier counts again from its next key press event.
void Listener::set_screen_locked(bool locked) noexcept {
    screen_locked_.store(locked);
    forget_modifiers();
    if (locked) {
        release_held("[PTT] Screen locked while held, releasing PTT");
    }
}

void Listener::input_devices_changed() noexcept {
    // Forgotten before the release, so a repeat of the main key arriving in between cannot press
    // again on an old modifier flag.
    forget_modifiers();
    release_held("[PTT] Input devices changed while held, releasing PTT");
}

void Listener::forget_modifiers() {
    CTRL_HELD.store(false);
    SHIFT_HELD.store(false);
    ALT_HELD.store(false);
}

bool Listener::modifiers_held(const KeyCombo& combo) const {
    return (!combo.requires_ctrl || CTRL_HELD.load()) && (!combo.requires_shift || SHIFT_HELD.load()) &&
           (!combo.requires_alt || ALT_HELD.load());
}

// The lock covers the checks, the change and the emit. The mutex is not recursive, so the log and
// emit hooks must not call back into a method that presses or releases.
void Listener::press() {
    const std::lock_guard lock(emit_mutex_);
    // A stop or a screen lock may have come between handle()'s checks and here, and found nothing to release:
    // pressing now would leave the microphone open.
    if (!PTT_ENABLED.load() || screen_locked_.load()) {
        return;
    }
    // The keyboard's auto-repeat ends here.
    if (PTT_PRESSED.exchange(true)) {
        return;
    }
    // The flags are read afresh for the log and may differ from those handle() checked if another
    // thread has just cleared them.
    hooks_.log(std::string("[PTT] Combo PRESSED! (modifiers: ctrl=")
                   .append(text_of(CTRL_HELD.load()))
                   .append(", shift=")
                   .append(text_of(SHIFT_HELD.load()))
                   .append(", alt=")
                   .append(text_of(ALT_HELD.load()))
                   .append(")"));
    report_emit(PttEvent::press, hooks_.emit(PttEvent::press));
}

void Listener::release_held(std::string_view reason) {
    const std::lock_guard lock(emit_mutex_);
    // The exchange makes repeated calls harmless: when a key release and a stop both arrive, the
    // first emits and the second returns without logging its reason.
    if (!PTT_PRESSED.exchange(false)) {
        return;
    }
    hooks_.log(reason);
    report_emit(PttEvent::release, hooks_.emit(PttEvent::release));
}

// Only logs. After a failed or dropped emit PTT_PRESSED keeps its new value and nothing is sent
// again, so a lost press is still followed by its release.
void Listener::report_emit(PttEvent event, const EmitOutcome& outcome) {
    switch (outcome.status) {
        case EmitStatus::emitted:
            hooks_.log(std::string("[PTT] ").append(event_name(event)).append(" event emitted successfully"));
            break;
        case EmitStatus::failed:
            hooks_.log(std::string("[PTT] ERROR emitting ")
                           .append(event_name(event))
                           .append(": ")
                           .append(outcome.error));
            break;
        case EmitStatus::dropped:
            hooks_.log(std::string("[PTT] ")
                           .append(event_name(event))
                           .append(" event dropped: the application is not running"));
            break;
    }
}

}  // namespace veriv::ptt
