// Test tool: types the same keys over and over through XTest on one display connection, until it is asked
// to end (SIGTERM or SIGINT), then lets go of every key it holds. A shell loop of xdotool calls starts a
// program and a display connection per press, which on two cores takes much of the time from the program
// under test.
//   type-keys [--hold <keysym>] <step>...
// A step is one keysym or a chord joined by "+" (Control_L+Shift_L+F9): pressed in order, released in
// reverse. "down:<keysym>" presses without releasing, as auto-repeat sends a held key.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

volatile std::sig_atomic_t ending = 0;

struct Step {
    std::vector<KeyCode> keys;
    bool release = true;
};

bool parse_step(Display* display, std::string text, Step& step) {
    if (text.starts_with("down:")) {
        step.release = false;
        text.erase(0, 5);
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('+', start), text.size());
        const auto name = text.substr(start, end - start);
        const KeySym keysym = XStringToKeysym(name.c_str());
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (code == 0) {
            std::fprintf(stderr, "type-keys: no key %s on this display\n", name.c_str());
            return false;
        }
        step.keys.push_back(code);
        start = end + 1;
    }
    return true;
}

void send(Display* display, KeyCode key, bool down) {
    XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "type-keys: cannot open the display\n");
        return 1;
    }
    std::vector<KeyCode> held;
    std::vector<Step> steps;
    for (int i = 1; i < argc; ++i) {
        Step step;
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            if (!parse_step(display, argv[++i], step)) {
                return 2;
            }
            held.insert(held.end(), step.keys.begin(), step.keys.end());
            continue;
        }
        if (!parse_step(display, argv[i], step)) {
            return 2;
        }
        steps.push_back(std::move(step));
    }
    if (steps.empty()) {
        std::fprintf(stderr, "usage: type-keys [--hold <keysym>] <step>...\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { ending = 1; });
    std::signal(SIGINT, [](int) { ending = 1; });
    for (const auto key : held) {
        send(display, key, true);
    }
    while (ending == 0) {
        for (const auto& step : steps) {
            for (const auto key : step.keys) {
                send(display, key, true);
            }
            if (step.release) {
                for (auto key = step.keys.rbegin(); key != step.keys.rend(); ++key) {
                    send(display, *key, false);
                }
            }
        }
        XSync(display, False);
        // About as often as the keyboard's auto-repeat: enough to keep the input thread busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const auto key : held) {
        send(display, key, false);
    }
    for (const auto& step : steps) {
        for (const auto key : step.keys) {
            send(display, key, false);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
