/*
 * Serves one request at a time from the embedded table: host check, path lookup, decompression,
 * reply. Each failure ends the job with an error code and returns, so a job gets exactly one
 * outcome.
 */
#include "app/document_scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "app/documents.h"
#include "app/scheme.h"

namespace veriv::app {

void DocumentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl().host() != kSchemeHost) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const auto path = job->requestUrl().path(QUrl::FullyDecoded).toStdString();
    const auto* document = find_document(table_, path);
    if (document == nullptr) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto body = decompress(document->compressed);
    if (!body) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job owns the buffer, because the engine reads from it after this method has returned.
    auto* buffer = new QBuffer(job);
    // QByteArray copies the bytes; `body` is local and ends with this call.
    buffer->setData(QByteArray(body->data(), static_cast<qsizetype>(body->size())));
    buffer->open(QIODevice::ReadOnly);
    job->reply(
        QByteArray(document->content_type.data(), static_cast<qsizetype>(document->content_type.size())),
        buffer);
}

}  // namespace veriv::app
