/*
 * Carries a page's command calls to the dispatcher and sends results back as JSON text through
 * signals. A call passes the document check and the JSON parse before it is dispatched; a failure
 * at either step is answered at once through the same path as a result. Results and refusals meet
 * in one function that compares document numbers, so a reload between call and answer drops the
 * answer. Messages to callbacks skip that comparison.
 */
#include "app/bridge.h"

#include <QThread>
#include <QWebEnginePage>

#include "app/scheme.h"

namespace veriv::app {

using commands::CommandResult;
using commands::Json;

bool is_app_document(const QUrl& url) {
    return url.scheme() == kScheme && url.host() == kSchemeHost;
}

// The page is the QObject parent, so the bridge is deleted with it. The dispatcher is kept by
// reference and must outlive the bridge.
Bridge::Bridge(std::string window_label, QWebEnginePage* page, const commands::Dispatcher& dispatcher,
               std::function<void(const std::string&)> on_new_document,
               std::function<bool(std::function<void()>)> post)
    : QObject(page),
      window_label_(std::move(window_label)),
      page_(page),
      dispatcher_(dispatcher),
      on_new_document_(std::move(on_new_document)),
      post_(std::move(post)) {}

void Bridge::attach() {
    // Counted before the callback runs, so from here on answers to the previous document's calls
    // are dropped.
    ++document_;
    on_new_document_(window_label_);
}

void Bridge::invoke(double call_id, const QString& command, const QString& arguments) {
    const std::string name = command.toStdString();
    // A document that is not ours (the window navigated away) never reaches a command.
    if (page_ == nullptr || !is_app_document(page_->url())) {
        const auto origin =
            page_ == nullptr ? std::string("?") : page_->url().toString(QUrl::RemovePath).toStdString();
        answer(document_, call_id,
               CommandResult::failure("Command " + name + " not allowed for the document at " + origin));
        return;
    }
    // With exceptions turned off, malformed text, the empty string included, yields a discarded
    // value instead of a throw.
    Json parsed = Json::parse(arguments.toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        answer(document_, call_id,
               CommandResult::failure("invalid args for command `" + name + "`: not valid JSON"));
        return;
    }
    QPointer<Bridge> self(this);
    // Fixed at call time: a call made under document 1 that finishes after a reload has attached
    // document 2 still carries 1, and answer() drops it.
    const auto document = document_;
    dispatcher_.dispatch(name, parsed, {window_label_},
                         [self, call_id, document, post = post_](const CommandResult& result) {
                             if (self == nullptr) {
                                 return;
                             }
                             if (QThread::currentThread() == self->thread()) {
                                 self->answer(document, call_id, result);
                                 return;
                             }
                             // A command that finished on a worker thread: answer from the UI thread.
                             post([self, call_id, document, result] {
                                 // Checked again because the bridge may be deleted while the
                                 // posted work waits its turn.
                                 if (self != nullptr) {
                                     self->answer(document, call_id, result);
                                 }
                             });
                         });
}

void Bridge::deliver(std::uint64_t callback_id, const Json& message) {
    const Json envelope{{"callback", callback_id}, {"message", message}};
    // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw.
    emit delivered(QString::fromStdString(envelope.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void Bridge::answer(std::uint64_t document, double call_id, const CommandResult& result) {
    // The call came from an earlier document of this window: its answer has nobody left to settle.
    if (document != document_) {
        return;
    }
    const Json envelope{{"id", call_id}, {"ok", result.ok}, {"value", result.value}};
    emit answered(QString::fromStdString(envelope.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

}  // namespace veriv::app
