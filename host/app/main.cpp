// Velmora Vede Veriv: the host's entry point.
#include <cstdlib>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>

#include "app/chromium_flags.h"
#include "app/display_check.h"
#include "app/display_platform.h"
#include "app/host_shell.h"
#include "app/qt_scene_graph.h"
#include "app/qt_text.h"
#include "app/scheme.h"
#include "config/app_identity.h"
#include "log/diagnostics.h"

namespace {

// setColor without a colour group sets the active, inactive and disabled colours together, so
// disabled text looks the same as enabled text.
QPalette dark_palette() {
    QPalette palette;
    const QColor window(0x2b, 0x2d, 0x31);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor text(0xdb, 0xde, 0xe1);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(0x58, 0x65, 0xf2));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is built.
    const std::vector<std::string_view> arguments(argv, argv + argc);
    const auto session = [] {
        return veriv::app::SessionEnvironment{std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                              std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY")};
    };
    if (veriv::app::needs_x11_platform(session(), arguments)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        veriv::log::host_line(veriv::app::kXWaylandNote);
    }
    if (const auto problem = veriv::app::display_problem(session(), arguments)) {
        veriv::log::host_line("[Startup] Start-up failed: " + *problem, veriv::log::Stream::error);
        return 101;
    }
    // The web engine reads its flags when it starts, which is before the first page exists.
    const auto flags = veriv::app::chromium_flags(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
    veriv::app::register_app_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication application(argc, argv);
    const auto id = veriv::config::kApplicationId;
    application.setApplicationName(veriv::app::qt_text(id));
    // Window managers and the tray group the windows with the installed desktop entry of this name.
    application.setDesktopFileName(application.applicationName());
    application.setApplicationVersion(veriv::app::qt_text(veriv::config::kVersion));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 256}) {
        icon.addFile(QStringLiteral(":/veriv/icon-%1.png").arg(size), QSize(size, size));
    }
    application.setWindowIcon(icon);
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(dark_palette());
    // The window stays alive while hidden in the tray; only an explicit exit ends the loop.
    application.setQuitOnLastWindowClosed(false);
    veriv::app::choose_scene_graph();

    veriv::app::HostShell shell;
    return shell.run(application.arguments());
}
