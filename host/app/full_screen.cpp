#include "app/full_screen.h"

#include <QEvent>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWidget>

#include "log/diagnostics.h"

namespace veriv::app {

namespace {

class FullScreen : public QObject {
  public:
    FullScreen(QWidget* window, QWebEnginePage* page)
        : QObject(window),
          window_(window),
          page_(page),
          escape_(new QShortcut(QKeySequence(Qt::Key_Escape), window)) {
        page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
        connect(page, &QWebEnginePage::fullScreenRequested, this,
                [this](QWebEngineFullScreenRequest request) {
                    request.accept();
                    if (request.toggleOn()) {
                        enter();
                    } else {
                        leave();
                    }
                });
        // The engine leaves full screen on Escape only where a browser draws its own controls; here the
        // window does. Only while full screen, so the documents keep Escape for their dialogs and menus.
        escape_->setContext(Qt::WindowShortcut);
        escape_->setEnabled(false);
        connect(escape_, &QShortcut::activated, this, [this] { exit_document(); });
        // A document that goes (a reload, an ended render process) may not say that it left.
        connect(page, &QWebEnginePage::loadStarted, this, [this] { leave(); });
        connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { leave(); });
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window closed to the tray comes back as a window, not as a full-screen picture.
        if (watched == window_ && event->type() == QEvent::Hide && full_) {
            exit_document();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void enter() {
        if (full_) {
            return;
        }
        full_ = true;
        before_ = window_->windowState() & ~Qt::WindowFullScreen;
        window_->setWindowState(before_ | Qt::WindowFullScreen);
        escape_->setEnabled(true);
        log::host_line("[App] The main window went full screen for its document");
    }

    void leave() {
        if (!full_) {
            return;
        }
        full_ = false;
        escape_->setEnabled(false);
        window_->setWindowState(before_);
        log::host_line("[App] The main window left full screen");
    }

    // The document is told to leave; the window comes back at once, before the document's own request says
    // so.
    void exit_document() {
        if (page_ != nullptr) {
            page_->triggerAction(QWebEnginePage::ExitFullScreen);
        }
        leave();
    }

    QWidget* window_;
    QPointer<QWebEnginePage> page_;
    QShortcut* escape_;
    Qt::WindowStates before_;
    bool full_ = false;
};

}  // namespace

void allow_full_screen(QWidget* window, QWebEnginePage* page) {
    new FullScreen(window, page);
}

}  // namespace veriv::app
