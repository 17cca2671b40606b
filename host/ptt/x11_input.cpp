// Linux input source: XInput2 raw events selected on the root window of an own display connection. Raw
// events reach us whoever has the focus or a grab, and selecting them never takes input from anyone. The
// same connection hears the device hierarchy change (a keyboard plugged or unplugged, every device disabled
// while the session's terminal is switched to a greeter) and the screen saver coming on, which lockers
// start with.
#include <cerrno>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <span>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/scrnsaver.h>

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

class InputSource::Thread {
  public:
    Thread(Listener& listener, Log log) : listener_(listener), log_(std::move(log)) {
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        if (stop_ < 0) {
            log_("[PTT] ERROR: cannot create the listener's stop signal; global push-to-talk is unavailable");
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~Thread() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
            thread_.join();
        }
        if (stop_ >= 0) {
            ::close(stop_);
        }
    }

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

  private:
    void run() {
        log_("[PTT] Hook listener thread started");
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            log_("[PTT] ERROR: cannot open the X display; global push-to-talk is unavailable");
            return;
        }
        if (select_raw_input(display)) {
            watch(display);
            log_("[PTT] Hook listener finished normally");
        }
        XCloseDisplay(display);
    }

    bool select_raw_input(Display* display) {
        int first_event = 0;
        int first_error = 0;
        int major = 2;
        int minor = 2;
        if (!XQueryExtension(display, "XInputExtension", &xi_opcode_, &first_event, &first_error) ||
            XIQueryVersion(display, &major, &minor) != Success) {
            log_(
                "[PTT] ERROR: the X server has no XInput2 (2.2) extension; global push-to-talk is "
                "unavailable");
            return false;
        }
        unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask_bits, XI_RawKeyPress);
        XISetMask(mask_bits, XI_RawKeyRelease);
        XISetMask(mask_bits, XI_RawButtonPress);
        XISetMask(mask_bits, XI_RawButtonRelease);
        unsigned char hierarchy_bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(hierarchy_bits, XI_HierarchyChanged);
        XIEventMask masks[] = {
            // Master devices only: every physical event then arrives once, not again from its slave device.
            {XIAllMasterDevices, static_cast<int>(sizeof mask_bits), mask_bits},
            {XIAllDevices, static_cast<int>(sizeof hierarchy_bits), hierarchy_bits},
        };
        XISelectEvents(display, DefaultRootWindow(display), masks, 2);
        int saver_error = 0;
        if (XScreenSaverQueryExtension(display, &saver_event_, &saver_error)) {
            XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
        } else {
            saver_event_ = -1;
            log_("[PTT] The X server has no screen saver extension; a screen lock is not seen");
        }
        keycodes_ = read_keycode_table(display);
        XSync(display, False);
        return true;
    }

    // Hands every event to the listener until the stop signal. A lost connection ends the process in Xlib,
    // as it does for Qt.
    void watch(Display* display) {
        while (true) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                dispatch(display, event);
            }
            pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
                log_("[PTT] ERROR: waiting for input failed; global push-to-talk is unavailable");
                return;
            }
            if (waits[1].revents & POLLIN) {
                return;
            }
        }
    }

    void dispatch(Display* display, XEvent& event) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            keycodes_ = read_keycode_table(display);
            return;
        }
        if (saver_event_ >= 0 && event.type == saver_event_ + ScreenSaverNotify) {
            const int state = reinterpret_cast<const XScreenSaverNotifyEvent&>(event).state;
            if (state != ScreenSaverCycle) {
                listener_.set_screen_locked(state == ScreenSaverOn);
            }
            return;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != xi_opcode_) {
            return;
        }
        if (cookie->evtype == XI_HierarchyChanged) {
            listener_.input_devices_changed();
            return;
        }
        if (!XGetEventData(display, cookie)) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const auto input = translate(cookie->evtype, raw->detail, keycodes_);
        XFreeEventData(display, cookie);
        if (input) {
            listener_.handle(*input);
        }
    }

    Listener& listener_;
    Log log_;
    int stop_ = -1;  // an eventfd: readable once the thread is asked to end
    int xi_opcode_ = 0;
    int saver_event_ = -1;  // the screen saver extension's first event, -1 without it
    KeycodeTable keycodes_;
    std::thread thread_;
};

InputSource::InputSource(Listener& listener, Log log)
    : thread_(std::make_unique<Thread>(listener, std::move(log))) {}

InputSource::~InputSource() = default;

}  // namespace veriv::ptt
