/*
 * Serves requests of the application's scheme from memory. The host is checked first, then the
 * bridge script's path, which is generated per window, and only then the embedded table. Each path
 * through the handler ends in one reply or one failure.
 */
#include "app/document_scheme_handler.h"

#include <QBuffer>
#include <QMap>
#include <QWebEngineUrlRequestJob>

#include "app/documents.h"
#include "app/scheme.h"

namespace veriv::app {

namespace {

QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void reply(QWebEngineUrlRequestJob* job, std::string_view content_type, const std::string& body) {
    // The job owns the buffer, so the body lives as long as the job that reads it. Data is set
    // before opening because QBuffer ignores setData while open.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(bytes(content_type), buffer);
}

}  // namespace

void DocumentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl().host() != kSchemeHost) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const auto path = job->requestUrl().path(QUrl::FullyDecoded).toStdString();
    if (path == kBridgeScriptPath) {
        // The label comes from the header that BridgeScriptInterceptor sets.
        const auto label = job->requestHeaders().value(bytes(kBridgeWindowHeader));
        if (!bridge_script_ || label.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        reply(job, "text/javascript", bridge_script_(label.toStdString()));
        return;
    }
    const auto* document = find_document(table_, path);
    if (document == nullptr) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Decompressed anew for each request; nothing is cached.
    auto body = decompress(document->compressed);
    if (!body) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    reply(job, document->content_type, *body);
}

}  // namespace veriv::app
