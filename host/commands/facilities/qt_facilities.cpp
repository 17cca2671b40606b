#include "commands/facilities/qt_facilities.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QWidget>

namespace veriv::commands::facilities {

namespace {

// Multiplies by the scale and cuts off the fraction: a width of 801 at scale 1.25 is 1001.25 and
// is answered as 1001.
Json physical_size(const QSize& size, double scale) {
    return {{"width", static_cast<int>(size.width() * scale)},
            {"height", static_cast<int>(size.height() * scale)}};
}

Json physical_position(const QPoint& point, double scale) {
    return {{"x", static_cast<int>(point.x() * scale)}, {"y", static_cast<int>(point.y() * scale)}};
}

// Answers JSON null for a null screen, so callers can pass on Qt's result without testing it.
Json monitor(const QScreen* screen) {
    if (screen == nullptr) {
        return nullptr;
    }
    // Size and position are both scaled with this screen's own ratio, which is also answered as
    // scaleFactor.
    const double scale = screen->devicePixelRatio();
    return {{"name", screen->name().toStdString()},
            {"size", physical_size(screen->geometry().size(), scale)},
            {"position", physical_position(screen->geometry().topLeft(), scale)},
            {"scaleFactor", scale}};
}

using WindowQuery = std::function<Json(QWidget&)>;

// A window operation on the window named by the `label` argument.
Command on_window(const WindowLookup& windows, std::vector<ArgumentSpec> extra,
                  std::function<CommandResult(QWidget&, const Arguments&)> body) {
    std::vector<ArgumentSpec> arguments{{"label", ArgumentType::text}};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return sync_command(arguments, [windows, body](const Arguments& args, const CallContext&) {
        QWidget* window = windows.find(args.text("label"));
        if (window == nullptr) {
            return CommandResult::failure("window not found: " + args.text("label"));
        }
        return body(*window, args);
    });
}

// For reads that cannot fail once the window is found: whatever `read` returns becomes the
// successful answer.
Command query(const WindowLookup& windows, WindowQuery read) {
    return on_window(windows, {}, [read](QWidget& window, const Arguments&) {
        return CommandResult::success(read(window));
    });
}

}  // namespace

void register_window_facility(CommandRegistry& registry, WindowLookup windows) {
    registry.add_facility("window");
    const auto add = [&](const char* operation, Command command) {
        registry.add_facility_command("window", operation, std::move(command));
    };
    add("set_title",
        on_window(windows, {{"value", ArgumentType::text}}, [](QWidget& window, const Arguments& args) {
            window.setWindowTitle(QString::fromStdString(args.text("value")));
            return CommandResult::success();
        }));
    add("title", query(windows, [](QWidget& w) { return Json(w.windowTitle().toStdString()); }));
    add("is_visible", query(windows, [](QWidget& w) { return Json(w.isVisible()); }));
    add("is_focused", query(windows, [](QWidget& w) { return Json(w.isActiveWindow()); }));
    add("is_maximized", query(windows, [](QWidget& w) { return Json(w.isMaximized()); }));
    add("is_minimized", query(windows, [](QWidget& w) { return Json(w.isMinimized()); }));
    add("is_fullscreen", query(windows, [](QWidget& w) { return Json(w.isFullScreen()); }));
    add("is_enabled", query(windows, [](QWidget& w) { return Json(w.isEnabled()); }));
    add("is_resizable", query(windows, [](QWidget& w) { return Json(w.minimumSize() != w.maximumSize()); }));
    add("is_decorated",
        query(windows, [](QWidget& w) { return Json(!w.windowFlags().testFlag(Qt::FramelessWindowHint)); }));
    add("is_always_on_top",
        query(windows, [](QWidget& w) { return Json(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint)); }));
    add("is_closable", query(windows, [](QWidget& w) {
            return Json(!w.windowFlags().testFlag(Qt::CustomizeWindowHint) ||
                        w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        }));
    add("is_maximizable",
        query(windows, [](QWidget& w) { return Json(w.minimumSize() != w.maximumSize()); }));
    add("is_minimizable",
        query(windows, [](QWidget& w) { return Json(!w.windowFlags().testFlag(Qt::Tool)); }));
    add("scale_factor", query(windows, [](QWidget& w) { return Json(w.devicePixelRatioF()); }));
    add("theme", query(windows, [](QWidget&) { return Json("dark"); }));
    add("inner_size",
        query(windows, [](QWidget& w) { return physical_size(w.size(), w.devicePixelRatioF()); }));
    add("outer_size", query(windows, [](QWidget& w) {
            return physical_size(w.frameGeometry().size(), w.devicePixelRatioF());
        }));
    add("inner_position", query(windows, [](QWidget& w) {
            return physical_position(w.mapToGlobal(QPoint(0, 0)), w.devicePixelRatioF());
        }));
    add("outer_position", query(windows, [](QWidget& w) {
            return physical_position(w.frameGeometry().topLeft(), w.devicePixelRatioF());
        }));
    add("current_monitor", query(windows, [](QWidget& w) { return monitor(w.screen()); }));
    add("primary_monitor", sync_command({}, [](const Arguments&, const CallContext&) {
            return CommandResult::success(monitor(QGuiApplication::primaryScreen()));
        }));
    add("available_monitors", sync_command({}, [](const Arguments&, const CallContext&) {
            Json out = Json::array();
            for (const auto* screen : QGuiApplication::screens()) {
                out.push_back(monitor(screen));
            }
            return CommandResult::success(out);
        }));
    add("monitor_from_point",
        sync_command({{"x", ArgumentType::number}, {"y", ArgumentType::number}}, [](const Arguments& args,
                                                                                    const CallContext&) {
            const QPoint point(static_cast<int>(args.number("x")), static_cast<int>(args.number("y")));
            return CommandResult::success(monitor(QGuiApplication::screenAt(point)));
        }));
    add("cursor_position", sync_command({}, [](const Arguments&, const CallContext&) {
            const QPoint point = QCursor::pos();
            return CommandResult::success(Json{{"x", point.x()}, {"y", point.y()}});
        }));
    add("get_all_windows", sync_command({}, [windows](const Arguments&, const CallContext&) {
            return CommandResult::success(windows.labels());
        }));
    add("internal_toggle_maximize", on_window(windows, {}, [](QWidget& window, const Arguments&) {
            window.isMaximized() ? window.showNormal() : window.showMaximized();
            return CommandResult::success();
        }));
}

void register_os_facility(CommandRegistry& registry) {
    registry.add_facility("os");
    // Despite its name, the function is called for each request and its result is not stored, so
    // the host name and locale are read at call time.
    const auto constant = [&](const char* operation, std::function<Json()> value) {
        registry.add_facility_command("os", operation,
                                      sync_command({}, [value](const Arguments&, const CallContext&) {
                                          return CommandResult::success(value());
                                      }));
    };
    constant("hostname", [] { return Json(QSysInfo::machineHostName().toStdString()); });
    constant("arch", [] { return Json(QSysInfo::currentCpuArchitecture().toStdString()); });
    // family, platform and os_type are fixed texts for Linux and would have to change for a build
    // on another system.
    constant("family", [] { return Json("unix"); });
    constant("platform", [] { return Json("linux"); });
    constant("os_type", [] { return Json("linux"); });
    // This is the kernel's version, not the distribution's.
    constant("version", [] { return Json(QSysInfo::kernelVersion().toStdString()); });
    constant("locale", [] { return Json(QLocale::system().bcp47Name().toStdString()); });
    constant("exe_extension", [] { return Json(""); });
}

}  // namespace veriv::commands::facilities
