#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

#include "app/crash_rule.h"

class QWidget;

namespace veriv::app {

// Brings a page back after its render process ended (a crash, or the process killed from outside): the
// window's listeners, grabs and push-to-talk go with the document, and the document loads again. A page that
// keeps ending stays down (CrashRule) and `stopped` is called instead, until restart().
class PageRecovery : public QObject {
    Q_OBJECT

  public:
    // `post` is the shell's route to the UI thread: the reload waits until the engine's notice is over.
    PageRecovery(std::string window_label, QWebEnginePage* page,
                 std::function<void(const std::string&)> forget_document, std::function<void()> stopped,
                 std::function<bool(std::function<void()>)> post);

    bool stopped() const { return stopped_; }
    // Loads the document again and forgets the earlier ends.
    void restart();

  private:
    void on_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
    void reload();

    std::string window_label_;
    QPointer<QWebEnginePage> page_;
    std::function<void(const std::string&)> forget_document_;
    std::function<void()> on_stopped_;
    std::function<bool(std::function<void()>)> post_;
    CrashRule rule_;
    bool stopped_ = false;
};

// The short native message shown once the reloading has stopped: its "Перезапустить" button (or closing the
// message) calls `restart`. Deletes itself when dismissed.
QWidget* show_crash_message(QWidget* parent, std::function<void()> restart);

}  // namespace veriv::app
