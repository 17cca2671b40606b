#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QString>

#include "commands/dispatcher.h"

class QWebEnginePage;

namespace veriv::app {

// The host object a page's bridge script talks to over QWebChannel. One per page; knows its window label.
// Calls are answered only while the page shows a document of the application's own scheme.
class Bridge : public QObject {
    Q_OBJECT

  public:
    // `post` is the shell's route to the UI thread, for answers that arrive on another thread.
    Bridge(std::string window_label, QWebEnginePage* page, const commands::Dispatcher& dispatcher,
           std::function<void(const std::string&)> on_new_document,
           std::function<bool(std::function<void()>)> post);

    const std::string& window_label() const { return window_label_; }

    // Sends a message to a callback registered by the current document. UI thread.
    void deliver(std::uint64_t callback_id, const nlohmann::json& message);

    // Called by the page script: the document was created and its channel is up.
    Q_INVOKABLE void attach();
    // Called by the page script: one command call; the answer comes back through `answered`.
    Q_INVOKABLE void invoke(double call_id, const QString& command, const QString& arguments);

  signals:
    // {"id": call id, "ok": bool, "value": result or error}
    void answered(const QString& envelope);
    // {"callback": callback id, "message": value}
    void delivered(const QString& envelope);

  private:
    void answer(std::uint64_t document, double call_id, const commands::CommandResult& result);

    std::string window_label_;
    QPointer<QWebEnginePage> page_;
    const commands::Dispatcher& dispatcher_;
    std::function<void(const std::string&)> on_new_document_;
    std::function<bool(std::function<void()>)> post_;
    // Counts the documents that attached; a call is answered only to the document that made it.
    std::uint64_t document_ = 0;
};

// Whether a page URL is a document of the application's own scheme.
bool is_app_document(const QUrl& url);

}  // namespace veriv::app
