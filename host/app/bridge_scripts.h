#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

namespace veriv::app {

// What makes the documents' bridge script of a window: the built bridge.js (client/bridge/bridge.ts) called
// with the window's label. Throws when the embedded script is missing.
std::function<std::string(const std::string& window_label)> bridge_script_maker();

// Qt's QWebChannel library and the built relay.js (client/bridge/relay.ts) called with it: evaluated in the
// page's isolated world, it answers true when it set the relay up and false when the document already had it.
// Throws when a part is missing.
QString relay_script();

// Names the page's window on its documents' requests for the bridge script, and tells when one is made: the
// document is there and its bridge script about to run.
class BridgeScriptInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    // `post` is the shell's route to the UI thread, on which `on_request` runs once the request is on its
    // way.
    BridgeScriptInterceptor(std::string window_label, std::function<void()> on_request,
                            std::function<bool(std::function<void()>)> post, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  private:
    QByteArray window_label_;
    std::function<void()> on_request_;
    std::function<bool(std::function<void()>)> post_;
};

}  // namespace veriv::app
