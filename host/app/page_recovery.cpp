/*
 * Reacts when a page's render process ends, either reloading the page or, when the crash rule
 * decides against it, marking the page stopped and telling the owner through a callback. Reloads,
 * whether automatic or asked for through restart, go through post_ and so run later than the call
 * that wanted them. The crash message is independent of the recovery object: it just runs the
 * callback it is given.
 */
#include "app/page_recovery.h"

#include <string>
#include <utility>

#include <QMessageBox>
#include <QPushButton>

#include "app/qt_text.h"
#include "config/window_config.h"
#include "log/diagnostics.h"
#include "text/ui_texts.h"

namespace veriv::app {

namespace {

struct StatusName {
    QWebEnginePage::RenderProcessTerminationStatus status;
    const char* name;
};

constexpr StatusName kStatusNames[] = {
    {QWebEnginePage::NormalTerminationStatus, "exited"},
    {QWebEnginePage::AbnormalTerminationStatus, "failed"},
    {QWebEnginePage::CrashedTerminationStatus, "crashed"},
    {QWebEnginePage::KilledTerminationStatus, "killed"},
};

const char* status_name(QWebEnginePage::RenderProcessTerminationStatus status) {
    for (const auto& entry : kStatusNames) {
        if (entry.status == status) {
            return entry.name;
        }
    }
    // Reached for a status the table does not list, so the log line still reads sensibly.
    return "ended";
}

}  // namespace

// The page is the QObject parent, so this object is destroyed with it and the connection goes too.
PageRecovery::PageRecovery(std::string window_label, QWebEnginePage* page,
                           std::function<void(const std::string&)> forget_document,
                           std::function<void()> stopped, std::function<bool(std::function<void()>)> post)
    : QObject(page),
      window_label_(std::move(window_label)),
      page_(page),
      forget_document_(std::move(forget_document)),
      on_stopped_(std::move(stopped)),
      post_(std::move(post)) {
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &PageRecovery::on_ended);
}

void PageRecovery::on_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    // The document is gone: nothing may stay registered for it, and a held push-to-talk must not stay open.
    forget_document_(window_label_);
    // Every end goes to the rule, a normal exit included; the status serves the log line alone. A
    // crash with code 11 in a window labelled "main" logs "... window main ended: crashed 11,
    // reloading".
    const auto decision = rule_.on_end(CrashRule::Clock::now());
    std::string line = "[App] Page process of window " + window_label_ + " ended: " + status_name(status) +
                       " " + std::to_string(exit_code) + ", ";
    line += decision.reload
                ? std::string("reloading")
                : std::to_string(decision.within_window) + " times within a minute, not reloading";
    log::host_line(line);
    if (decision.reload) {
        reload();
        return;
    }
    // Set before the callback runs: a callback that calls restart at once clears the flag, and
    // setting it afterwards would undo that.
    stopped_ = true;
    on_stopped_();
}

void PageRecovery::restart() {
    rule_.reset();
    stopped_ = false;
    reload();
}

void PageRecovery::reload() {
    // Out of the engine's notice first: the page starts a new process for the load.
    post_([self = QPointer<PageRecovery>(this)] {
        // The posted call may run after this object is destroyed; the QPointer is null by then and
        // the reload is dropped.
        if (self != nullptr && self->page_ != nullptr) {
            self->page_->triggerAction(QWebEnginePage::Reload);
        }
    });
}

// Returns at once without waiting for an answer. The box deletes itself when closed, or earlier
// with its parent, so a caller keeping the pointer must not use it after that.
QWidget* show_crash_message(QWidget* parent, std::function<void()> restart) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(qt_text(config::kMainWindow.title));
    box->setText(qt_text(text::kPageStopped));
    auto* button = box->addButton(qt_text(text::kPageRestart), QMessageBox::AcceptRole);
    box->setDefaultButton(button);
    // The only button is also the escape one: any way of dismissing the message restarts.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [restart = std::move(restart)] { restart(); });
    box->show();
    return box;
}

}  // namespace veriv::app
