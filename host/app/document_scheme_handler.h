#pragma once

#include <functional>
#include <span>
#include <string>

#include <QWebEngineUrlSchemeHandler>

#include "app/embedded_document.h"

namespace veriv::app {

// Answers veriv://app/<path> from the embedded table, decompressing on request. With `bridge_script`, the
// documents' bridge script (kBridgeScriptPath) is that function's text for the window the request names;
// without it, or for a request that names none, there is no such file.
class DocumentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    using BridgeScript = std::function<std::string(const std::string& window_label)>;

    DocumentSchemeHandler(std::span<const EmbeddedDocument> table, QObject* parent,
                          BridgeScript bridge_script = {})
        : QWebEngineUrlSchemeHandler(parent), table_(table), bridge_script_(std::move(bridge_script)) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    std::span<const EmbeddedDocument> table_;
    BridgeScript bridge_script_;
};

}  // namespace veriv::app
