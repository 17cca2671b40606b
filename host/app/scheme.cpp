#include "app/scheme.h"

#include <QUrl>
#include <QWebEngineUrlScheme>

#include "app/qt_text.h"

namespace veriv::app {

QUrl app_document_url(std::string_view path) {
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(kSchemeHost);
    const auto text = qt_text(path);
    url.setPath(text.startsWith('/') ? text : '/' + text);
    return url;
}

void register_app_scheme() {
    QWebEngineUrlScheme scheme(kScheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure: the page is a secure context (microphone, screen capture, WebRTC). CORS-enabled: its
    // requests to the club server carry an Origin the server can allow. Not local: the documents have no
    // business with file URLs.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace veriv::app
