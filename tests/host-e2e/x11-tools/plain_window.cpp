// Test tool: a plain X window that stands in for a game holding the focus. It maps one small window in the
// top-left corner (beside the centred main window, so that one stays in view), prints its id
// and waits until it is killed; giving it the focus is left to the caller (xdotool windowfocus).
//   plain-window [title]
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "plain-window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 160, 60, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, argc > 1 ? argv[1] : "plain-window");
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("0x%lx\n", window);
            std::fflush(stdout);
        }
    }
}
