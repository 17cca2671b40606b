#include "commands/facilities/x11_shortcut_grabber.h"

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "keys/key_table.h"

namespace veriv::commands::facilities {

namespace {

unsigned x_modifiers(unsigned modifiers) {
    unsigned mask = 0;
    mask |= (modifiers & Accelerator::shift) ? ShiftMask : 0;
    mask |= (modifiers & Accelerator::control) ? ControlMask : 0;
    mask |= (modifiers & Accelerator::alt) ? Mod1Mask : 0;
    mask |= (modifiers & Accelerator::super) ? Mod4Mask : 0;
    return mask;
}

unsigned accelerator_modifiers(unsigned state) {
    unsigned modifiers = 0;
    modifiers |= (state & ShiftMask) ? unsigned{Accelerator::shift} : 0u;
    modifiers |= (state & ControlMask) ? unsigned{Accelerator::control} : 0u;
    modifiers |= (state & Mod1Mask) ? unsigned{Accelerator::alt} : 0u;
    modifiers |= (state & Mod4Mask) ? unsigned{Accelerator::super} : 0u;
    return modifiers;
}

// Lock (Caps Lock) and Mod2 (Num Lock on common layouts) must not change what a shortcut is.
constexpr std::array<unsigned, 4> kIgnoredVariants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Xlib reports a refused grab (another client holds it) asynchronously through the error handler.
std::atomic<Display*> g_display{nullptr};
// Cleared before a grab and read after XSync, which makes the server's errors arrive in between.
std::atomic<bool> g_access_refused{false};
XErrorHandler g_previous_handler = nullptr;

// Xlib has one error handler for the whole process, so errors of other connections go on to the
// previous handler. Errors on this connection end here, because Xlib's default handler would exit
// the program.
int on_x_error(Display* display, XErrorEvent* error) {
    if (display == g_display.load()) {
        if (error->error_code == BadAccess) {
            g_access_refused = true;
        }
        return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, error) : 0;
}

}  // namespace

class X11ShortcutGrabber::Thread {
  public:
    explicit Thread(OnShortcutKey on_key) : on_key_(std::move(on_key)) {
        if (::pipe(wake_) != 0) {
            wake_[0] = wake_[1] = -1;
            return;
        }
        std::promise<bool> opened;
        auto ready = opened.get_future();
        thread_ = std::thread([this, &opened] { run(opened); });
        available_ = ready.get();
    }

    ~Thread() {
        if (thread_.joinable()) {
            // Set through a request so that only the X thread touches stopping_, and so that the
            // wake-up byte gets the loop out of poll. Without a display submit does nothing, but
            // run has already returned and join succeeds.
            submit([this] {
                stopping_ = true;
                return std::optional<std::string>();
            });
            thread_.join();
        }
        // Closed after the join, since the loop reads from the pipe until it ends.
        for (const int fd : wake_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // Runs `request` on the X thread and answers its result.
    std::optional<std::string> submit(std::function<std::optional<std::string>()> request) {
        if (!available_) {
            return "global shortcuts need an X display";
        }
        std::packaged_task<std::optional<std::string>()> task(std::move(request));
        auto result = task.get_future();
        {
            // Queued before the byte is written. The other way round, the thread could consume the
            // byte, find no request and go back to sleep while the caller waits.
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(task));
        }
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);
        return result.get();
    }

    std::optional<std::string> grab(const Accelerator& accelerator) {
        return submit([this, accelerator]() -> std::optional<std::string> {
            const auto* key = keys::find_key(accelerator.key, keys::accelerator);
            const KeyCode keycode = key == nullptr ? 0 : XKeysymToKeycode(display_, key->keysym);
            if (keycode == 0) {
                return "the key " + accelerator.key + " is not on this keyboard";
            }
            g_access_refused = false;
            for (const auto variant : kIgnoredVariants) {
                XGrabKey(display_, keycode, x_modifiers(accelerator.modifiers) | variant, root_, False,
                         GrabModeAsync, GrabModeAsync);
            }
            XSync(display_, False);
            if (g_access_refused) {
                release(keycode, accelerator.modifiers);
                return "another program holds it";
            }
            grabbed_[{keycode, accelerator.modifiers}] = accelerator;
            return std::nullopt;
        });
    }

    void ungrab(const Accelerator& accelerator) {
        submit([this, accelerator]() -> std::optional<std::string> {
            // Searches by accelerator and releases the keycode stored at grab time, so a layout
            // changed since then does not matter. An accelerator that is not grabbed is ignored.
            for (auto it = grabbed_.begin(); it != grabbed_.end(); ++it) {
                if (it->second == accelerator) {
                    release(it->first.first, accelerator.modifiers);
                    grabbed_.erase(it);
                    break;
                }
            }
            return std::nullopt;
        });
    }

  private:
    void release(KeyCode keycode, unsigned modifiers) {
        for (const auto variant : kIgnoredVariants) {
            XUngrabKey(display_, keycode, x_modifiers(modifiers) | variant, root_);
        }
        XSync(display_, False);
    }

    void run(std::promise<bool>& opened) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            opened.set_value(false);
            return;
        }
        g_display = display_;
        g_previous_handler = XSetErrorHandler(on_x_error);
        root_ = DefaultRootWindow(display_);
        // Without this a held key would send release/press pairs for every auto-repeat.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        // display_ and root_ are set before this, because requests may arrive as soon as the
        // constructor returns.
        opened.set_value(true);

        while (!stopping_) {
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // Xlib may already have read events into its own queue, where poll on the socket would
            // not see them. When poll is skipped, revents stays 0 and the pipe is not read, so the
            // read cannot block.
            if (XPending(display_) == 0) {
                ::poll(fds, 2, -1);
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                // Bytes only wake the loop and are not counted against requests; run_requests
                // takes the whole queue, and a leftover byte costs one extra round.
                [[maybe_unused]] const auto read = ::read(wake_[0], drain, sizeof drain);
            }
            run_requests();
            while (!stopping_ && XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress || event.type == KeyRelease) {
                    on_key_event(event.xkey);
                }
            }
        }
        for (const auto& [key, accelerator] : grabbed_) {
            release(key.first, accelerator.modifiers);
        }
        // The handler stays installed, but from here on it passes errors to the previous one.
        g_display = nullptr;
        XCloseDisplay(display_);
    }

    void run_requests() {
        std::vector<std::packaged_task<std::optional<std::string>()>> requests;
        {
            // The lock covers just the swap. Requests run without it, so other threads can queue
            // more while a grab waits for the server.
            std::lock_guard lock(mutex_);
            requests.swap(requests_);
        }
        for (auto& request : requests) {
            request();
        }
    }

    // A press must match key and modifiers. For Control+K with Control let go first, the release
    // of K carries no Control and an exact lookup would miss it. Releases can thus be reported for
    // shortcuts that were not pressed, and the receiver has to drop those, as
    // GlobalShortcuts::on_key does.
    void on_key_event(const XKeyEvent& key) {
        const auto keycode = static_cast<KeyCode>(key.keycode);
        if (key.type == KeyPress) {
            const auto it = grabbed_.find({keycode, accelerator_modifiers(key.state)});
            if (it != grabbed_.end()) {
                on_key_(it->second, true);
            }
            return;
        }
        // The modifiers may already be up when the key is released: release every shortcut on this key.
        for (const auto& [grab, accelerator] : grabbed_) {
            if (grab.first == keycode) {
                on_key_(accelerator, false);
            }
        }
    }

    OnShortcutKey on_key_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    // Written once, before the constructor returns, and read without a lock after that.
    bool available_ = false;
    bool stopping_ = false;  // X thread only
    std::mutex mutex_;
    std::vector<std::packaged_task<std::optional<std::string>()>> requests_;
    // Opened, used and closed on the X thread, like root_.
    Display* display_ = nullptr;
    Window root_ = 0;
    std::map<std::pair<KeyCode, unsigned>, Accelerator> grabbed_;  // X thread only
};

X11ShortcutGrabber::X11ShortcutGrabber(OnShortcutKey on_key) : on_key_(std::move(on_key)) {}

// Defaulted here, where Thread is a complete type, so that destroying thread_ can stop and join
// the thread.
X11ShortcutGrabber::~X11ShortcutGrabber() = default;

std::optional<std::string> X11ShortcutGrabber::grab(const Accelerator& accelerator) {
    if (stopped_) {
        return "the application is ending";
    }
    // The thread and its display connection start with the first shortcut.
    if (!thread_) {
        thread_ = std::make_unique<Thread>(on_key_);
    }
    return thread_->grab(accelerator);
}

void X11ShortcutGrabber::ungrab(const Accelerator& accelerator) {
    // Without a thread nothing was ever grabbed, so there is nothing to release.
    if (thread_) {
        thread_->ungrab(accelerator);
    }
}

void X11ShortcutGrabber::stop() {
    stopped_ = true;
    thread_.reset();
}

std::unique_ptr<ShortcutGrabber> platform_shortcut_grabber(OnShortcutKey on_key) {
    return std::make_unique<X11ShortcutGrabber>(std::move(on_key));
}

}  // namespace veriv::commands::facilities
