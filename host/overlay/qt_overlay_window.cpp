#include "overlay/qt_overlay_window.h"

#include <stdexcept>
#include <utility>

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariant>
#include <QWebEngineView>

#include "app/host_module.h"
#include "config/window_config.h"
#include "overlay/keep_above.h"
#include "overlay/overlay_layout.h"

namespace veriv::overlay {
namespace {

QRegion ellipse(const Rect& box) {
    return QRegion(box.x, box.y, box.width, box.height, QRegion::Ellipse);
}

// What is drawn: the badge's circle and the speakers' pills (a box with half circles at both ends).
QRegion region_of(const OverlayShape& shape) {
    QRegion region;
    if (shape.badge) {
        region += ellipse(badge_circle());
    }
    for (const Rect& row : speaker_rows(shape)) {
        const int end = row.height;
        region += QRegion(row.x + end / 2, row.y, row.width - end, row.height);
        region += ellipse({row.x, row.y, end, end});
        region += ellipse({row.x + row.width - end, row.y, end, end});
    }
    return region;
}

void shape_window(QWidget& window, const OverlayShape& shape) {
    const WindowSize size = window_size(shape);
    window.setFixedSize(size.width, size.height);
    // Without a compositor anything transparent inside the window would show black.
    window.setMask(region_of(shape));
}

}  // namespace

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
    // runJavaScript works asynchronously and gets no callback here, so an empty result means only
    // that the script was handed over, not that it ran without error.
    page_->runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())));
    return std::nullopt;
}

void QtOverlayWindow::ask(std::string_view script, std::function<void(std::string value)> answer) {
    if (page_ == nullptr) {
        answer({});
        return;
    }
    page_->runJavaScript(
        QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())),
        [answer = std::move(answer)](const QVariant& value) { answer(value.toString().toStdString()); });
}

void QtOverlayWindow::set_shape(const OverlayShape& shape) {
    if (window_ != nullptr) {
        shape_window(*window_, shape);
    }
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
    window->move(screen->geometry().topLeft() + QPoint(kWindowOffset, kWindowOffset));
    shape_window(*window, OverlayShape{});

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
    keep_above(window);
    // The shell deletes the window among its windows at shutdown, before the web profile its page lives on.
    return std::make_unique<QtOverlayWindow>(window, page);
}

}  // namespace veriv::overlay
