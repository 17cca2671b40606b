// Test tool: a plain X window that stands in for a game holding the focus. It maps one small black window in
// the top-left corner (beside the centred main window, so that one stays in view), prints its id and waits
// until it is killed; giving it the focus is left to the caller (xdotool windowfocus).
//   plain-window [--fullscreen] [--unmanaged] [--colour RRGGBB] [--clicks] [title]
// --fullscreen asks the window manager for fullscreen (_NET_WM_STATE_FULLSCREEN) over the whole screen;
// --unmanaged makes it a window the window manager leaves alone (override-redirect), as some games'
// fullscreen windows are; --colour fills the window with that colour; --clicks prints "press <button> <x>
// <y>" (root coordinates) for each button press the window receives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Options {
    bool fullscreen = false;
    bool unmanaged = false;
    bool clicks = false;
    const char* colour = nullptr;
    const char* title = "plain-window";
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--unmanaged") {
            options.unmanaged = true;
        } else if (arg == "--clicks") {
            options.clicks = true;
        } else if (arg == "--colour" && i + 1 < argc) {
            options.colour = argv[++i];
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            options.title = argv[i];
        }
    }
    return true;
}

// The pixel of an RRGGBB colour in the default colour map.
bool colour_pixel(Display* display, int screen, const char* text, unsigned long& pixel) {
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text, &end, 16);
    if (std::strlen(text) != 6 || *end != '\0') {
        return false;
    }
    XColor colour{};
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 0x101);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 0x101);
    colour.blue = static_cast<unsigned short>((rgb & 0xff) * 0x101);
    if (XAllocColor(display, DefaultColormap(display, screen), &colour) == 0) {
        return false;
    }
    pixel = colour.pixel;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: plain-window [--fullscreen] [--unmanaged] [--colour RRGGBB] [--clicks] [title]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "plain-window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    unsigned long background = BlackPixel(display, screen);
    if (options.colour != nullptr && !colour_pixel(display, screen, options.colour, background)) {
        std::fprintf(stderr, "plain-window: not a colour: %s\n", options.colour);
        return 2;
    }
    const unsigned width = options.fullscreen ? DisplayWidth(display, screen) : 160;
    const unsigned height = options.fullscreen ? DisplayHeight(display, screen) : 60;
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                              BlackPixel(display, screen), background);
    XStoreName(display, window, options.title);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    if (options.fullscreen) {
        // Set before mapping, the state is how the window manager first shows the window.
        Atom state = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
    }
    if (options.unmanaged) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    }
    XSelectInput(display, window, StructureNotifyMask | (options.clicks ? ButtonPressMask : 0));
    XMapWindow(display, window);
    bool announced = false;
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify && !announced) {
            announced = true;
            std::printf("0x%lx\n", window);
            std::fflush(stdout);
        } else if (event.type == ButtonPress) {
            std::printf("press %u %d %d\n", event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root);
            std::fflush(stdout);
        }
    }
}
