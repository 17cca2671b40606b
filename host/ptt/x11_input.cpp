// Linux input source: XInput2 raw events selected on the root window of an own display connection. Raw
// events reach us whoever has the focus or a grab, and selecting them never takes input from anyone.
#include <optional>
#include <span>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "ptt/input_source.h"
#include "ptt/x11_keysyms.h"

namespace veriv::ptt {
namespace {

// Fetches the server's current mapping and reduces it to one virtual-key code per keycode. It runs
// once before the event loop and again whenever the mapping changes.
KeycodeTable read_keycode_table(Display* display) {
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    int per_keycode = 0;
    // Both ends are included: keycodes 8 to 255 make 248 rows.
    const int count = max_keycode - min_keycode + 1;
    KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode), count, &per_keycode);
    // Without a mapping the table is all zeros: key events still reach the listener, but with code
    // 0.
    if (!keysyms) {
        return KeycodeTable{};
    }
    const auto table = build_keycode_table(
        std::span<const unsigned long>(keysyms, static_cast<std::size_t>(count * per_keycode)), min_keycode,
        per_keycode);
    // The span only borrowed Xlib's array. The table holds its own codes, so the array can go once
    // the table is built.
    XFree(keysyms);
    return table;
}

// For raw events, detail is the keycode or the button number, depending on the type. A key without
// a code is still passed on, with code 0, whereas a button without a counterpart is dropped.
std::optional<InputEvent> translate(int event_type, int detail, const KeycodeTable& keycodes) {
    switch (event_type) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease: {
            // detail is a signed int used as an index, so both ends are checked before the table
            // is read.
            if (detail < 0 || static_cast<std::size_t>(detail) >= keycodes.size()) {
                return std::nullopt;
            }
            const auto kind = event_type == XI_RawKeyPress ? InputKind::key_press : InputKind::key_release;
            return InputEvent{kind, keycodes[static_cast<std::size_t>(detail)]};
        }
        case XI_RawButtonPress:
        case XI_RawButtonRelease: {
            const auto button = button_for_x_button(static_cast<unsigned int>(detail));
            if (!button) {
                return std::nullopt;  // wheel steps
            }
            const auto kind =
                event_type == XI_RawButtonPress ? InputKind::button_press : InputKind::button_release;
            return InputEvent{kind, 0, *button};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

// Blocks the calling thread: once events are selected the loop has no exit, and the function
// returns only if the display or the extension is unavailable. The listener is called on this
// thread and must stay alive as long as the loop runs.
void run_input_source(Listener& listener, const std::function<void(std::string_view)>& log) {
    log("[PTT] Hook listener thread started");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        log("[PTT] ERROR: cannot open the X display; global push-to-talk is unavailable");
        return;
    }
    int xi_opcode = 0;
    int first_event = 0;
    int first_error = 0;
    // XIQueryVersion reads the client's version from these two and writes the server's answer
    // back, so they must be set before the call.
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &first_event, &first_error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        log("[PTT] ERROR: the X server has no XInput2 (2.2) extension; global push-to-talk is unavailable");
        XCloseDisplay(display);
        return;
    }

    // Zeroed first, so that just the four event types set below are requested.
    unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask_bits, XI_RawKeyPress);
    XISetMask(mask_bits, XI_RawKeyRelease);
    XISetMask(mask_bits, XI_RawButtonPress);
    XISetMask(mask_bits, XI_RawButtonRelease);
    // Master devices only: every physical event then arrives once, not again from its slave device.
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof mask_bits), mask_bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    KeycodeTable keycodes = read_keycode_table(display);
    // Sends the selection to the server and waits until it is processed. False keeps events that
    // are already queued.
    XSync(display, False);

    XEvent event;
    while (true) {
        XNextEvent(display, &event);  // a lost connection ends the process in Xlib, as it does for Qt
        // X sends this event to clients without their selecting it. Xlib's own cached mapping and
        // our table are separate, so each is refreshed; with an old table, keys would keep the
        // codes of the former layout.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            keycodes = read_keycode_table(display);
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        // Extensions share the GenericEvent type, so the opcode tells XInput2 events from others.
        // The data is fetched last, once both checks pass, and a failed fetch leaves nothing to
        // free.
        if (cookie->type != GenericEvent || cookie->extension != xi_opcode ||
            !XGetEventData(display, cookie)) {
            continue;
        }
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const auto input = translate(cookie->evtype, raw->detail, keycodes);
        // raw points into the cookie's data, so freeing must follow the translation. input holds
        // its own values and outlives it.
        XFreeEventData(display, cookie);
        if (input) {
            listener.handle(*input);
        }
    }
}

}  // namespace veriv::ptt
