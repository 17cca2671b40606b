/*
 * Fills a window with one web view and lets the rule passed in decide whether a close request
 * hides it, closes it or also quits.
 */
#include "app/host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace veriv::app {

HostWindow::HostWindow(std::string label, QWebEnginePage* page, std::function<CloseAction()> close_rule,
                       std::function<void()> quit)
    : label_(std::move(label)),
      view_(new QWebEngineView(this)),
      close_rule_(std::move(close_rule)),
      quit_(std::move(quit)) {
    // The view owns the page from here on, so the page goes when the window does.
    page->setParent(view_);
    view_->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void HostWindow::show_and_focus(bool restore) {
    show();
    if (restore && isMinimized()) {
        // Clears only the minimised bit, so a maximised window comes back maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
    activateWindow();
    view_->setFocus();
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // Asked afresh at each close, so a changed tray setting counts at once.
    switch (close_rule_()) {
        case CloseAction::hide:
            event->ignore();
            hide();
            return;
        case CloseAction::close:
            event->accept();
            return;
        case CloseAction::close_and_quit:
            event->accept();
            quit_();
            return;
    }
}

}  // namespace veriv::app
