#pragma once

#include <span>

#include <QWebEngineUrlSchemeHandler>

#include "app/embedded_document.h"

namespace veriv::app {

// Answers veriv://app/<path> from the embedded table, decompressing on request.
class DocumentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    DocumentSchemeHandler(std::span<const EmbeddedDocument> table, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), table_(table) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    std::span<const EmbeddedDocument> table_;
};

}  // namespace veriv::app
