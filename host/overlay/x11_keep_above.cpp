// On X11 the overlay is a window the window manager does not manage, above the windows that were there when
// it was raised; a window mapped or restacked later (a game going fullscreen, a game's own unmanaged window)
// goes over it, and a badge that stays would stay hidden behind the game. So the program follows the root
// window's children, and while the overlay is shown it raises it again whenever one is mapped, or stacked
// right above it. Nothing is done while no window changes.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "overlay/keep_above.h"

namespace veriv::overlay {
namespace {

// Another program that keeps its window on top the same way would raise it in turn: at most this often.
constexpr qint64 kRaiseIntervalMs = 100;

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// A notification about one of the root window's children, reported on the root window: the program selects
// these for itself.
struct ChildChange {
    xcb_window_t child = XCB_NONE;
    // The child is now stacked right above this window (XCB_NONE: it is at the bottom, or no restacking).
    xcb_window_t above_sibling = XCB_NONE;
    bool mapped = false;
};

template <typename Event>
std::optional<ChildChange> reported_on(xcb_window_t root, const xcb_generic_event_t* generic,
                                       bool mapped = false) {
    const auto* event = reinterpret_cast<const Event*>(generic);
    if (event->event != root || event->window == root) {
        return std::nullopt;
    }
    ChildChange change{event->window, XCB_NONE, mapped};
    if constexpr (std::is_same_v<Event, xcb_configure_notify_event_t>) {
        change.above_sibling = event->above_sibling;
    }
    return change;
}

std::optional<ChildChange> child_change(xcb_window_t root, const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            return reported_on<xcb_map_notify_event_t>(root, event, true);
        case XCB_CONFIGURE_NOTIFY:
            return reported_on<xcb_configure_notify_event_t>(root, event);
        case XCB_UNMAP_NOTIFY:
            return reported_on<xcb_unmap_notify_event_t>(root, event);
        case XCB_DESTROY_NOTIFY:
            return reported_on<xcb_destroy_notify_event_t>(root, event);
        default:
            return std::nullopt;
    }
}

class RaiseAboveNewWindows final : public QObject, public QAbstractNativeEventFilter {
  public:
    RaiseAboveNewWindows(QWidget* window, xcb_window_t root)
        : QObject(window), window_(window), root_(root) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto change = child_change(root_, static_cast<const xcb_generic_event_t*>(message));
        if (!change) {
            return false;
        }
        const auto own = static_cast<xcb_window_t>(window_->winId());
        if (window_->isVisible() && change->child != own &&
            (change->mapped || change->above_sibling == own)) {
            raise_soon();
        }
        // Qt asked for none of these, and would take each child's ConfigureNotify on the root window for a
        // change of the screens, reading them all again.
        return true;
    }

  private:
    void raise_soon() {
        if (pending_) {
            return;
        }
        pending_ = true;
        const qint64 wait = raised_.isValid() ? std::max<qint64>(0, kRaiseIntervalMs - raised_.elapsed()) : 0;
        QTimer::singleShot(wait, this, [this] {
            pending_ = false;
            raised_.start();
            if (window_->isVisible()) {
                window_->raise();
            }
        });
    }

    QWidget* window_;
    xcb_window_t root_;
    bool pending_ = false;
    QElapsedTimer raised_;
};

}  // namespace

void keep_above(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return;  // another platform (Qt's offscreen one in tests)
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const ReplyPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr), &std::free);
    if (!tree) {
        return;
    }
    const xcb_window_t root = tree->root;
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr),
        &std::free);
    if (!attributes) {
        return;
    }
    // Added to what Qt selects on the root window, which it keeps.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    qApp->installNativeEventFilter(new RaiseAboveNewWindows(window, root));
}

}  // namespace veriv::overlay
