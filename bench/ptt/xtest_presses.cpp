// Presses and releases one key through XTest a given number of times and prints, for every press, the wall
// clock time in microseconds just before the event was sent. The latency script matches these with the
// times at which the page handled ptt-press.
//   xtest_presses <keysym name> <count> <held ms> <pause ms>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <keysym name> <count> <held ms> <pause ms>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    const int count = std::atoi(argv[2]);
    const std::chrono::milliseconds held(std::atoi(argv[3]));
    const std::chrono::milliseconds pause(std::atoi(argv[4]));
    for (int i = 0; i < count; ++i) {
        const auto sent = std::chrono::system_clock::now().time_since_epoch();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        std::printf("%lld\n", static_cast<long long>(
                                  std::chrono::duration_cast<std::chrono::microseconds>(sent).count()));
        std::fflush(stdout);
        std::this_thread::sleep_for(held);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(pause);
    }
    XCloseDisplay(display);
    return 0;
}
