#include "overlay/qt_overlay_window.h"

#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "app/host_module.h"
#include "config/window_config.h"
#include "overlay/overlay_layout.h"

namespace veriv::overlay {

std::optional<std::string> QtOverlayWindow::show() {
    if (window_ == nullptr) {
        return "Overlay window not found";
    }
    // WA_ShowWithoutActivating and WindowDoesNotAcceptFocus keep the focus where it is (a game's). A badge
    // that is already up is not mapped again, so a game window raised over it since goes under it here.
    window_->show();
    window_->raise();
    return std::nullopt;
}

std::optional<std::string> QtOverlayWindow::evaluate(std::string_view script) {
    if (page_ == nullptr) {
        return "Overlay document not found";
    }
    page_->runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())));
    return std::nullopt;
}

void QtOverlayWindow::hide() {
    if (window_ != nullptr) {
        window_->hide();
    }
}

std::unique_ptr<QtOverlayWindow> create_overlay_window(app::HostModuleContext& context,
                                                       OverlayDocumentHooks document) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        throw std::runtime_error("no primary screen");
    }
    // Tool: no taskbar entry. TransparentForInput: clicks reach the window below from the start.
    // BypassWindowManager: X11 window managers stack a focused fullscreen window above "stays on top" ones,
    // so the badge is a window they do not manage (Windows ignores the flag; there "on top" is enough).
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                            Qt::BypassWindowManagerHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QString());
    window->setFixedSize(kWindowSize, kWindowSize);
    window->move(screen->geometry().topLeft() + QPoint(kWindowOffset, kWindowOffset));
    // Without a compositor the transparent corners would show as a black square.
    constexpr int kInset = (kWindowSize - kBadgeDiameter) / 2;
    window->setMask(QRegion(kInset, kInset, kBadgeDiameter, kBadgeDiameter, QRegion::Ellipse));

    const std::string label(config::kOverlayLabel);
    auto* page = context.create_page(label, window);
    page->setBackgroundColor(Qt::transparent);
    auto* view = new QWebEngineView(window);
    view->setPage(page);
    view->setFocusPolicy(Qt::NoFocus);
    view->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    QObject::connect(page, &QWebEnginePage::loadStarted, window, std::move(document.loading));
    QObject::connect(page, &QWebEnginePage::loadFinished, window, std::move(document.loaded));
    page->load(context.document_url("overlay.html"));
    context.add_window(label, window);
    // Gone before the application's web profile, which must outlive its pages.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    return std::make_unique<QtOverlayWindow>(window, page);
}

}  // namespace veriv::overlay
