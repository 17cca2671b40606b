#include "app/bridge_scripts.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QUrl>

#include "app/bridge.h"
#include "app/documents.h"
#include "app/embedded_document.h"
#include "app/scheme.h"

namespace veriv::app {

namespace {

// An embedded page script as an expression: the file is one function expression, maybe with a semicolon.
std::string page_function(std::string_view path) {
    const auto* document = find_document(generated::bridge_documents(), path);
    auto source = document == nullptr ? std::nullopt : decompress(document->compressed);
    if (!source) {
        throw std::runtime_error("the embedded page script " + std::string(path) + " is missing");
    }
    const auto end = source->find_last_not_of(" \t\r\n;");
    return source->substr(0, end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::function<std::string(const std::string& window_label)> bridge_script_maker() {
    return [function = page_function("/bridge.js")](const std::string& window_label) {
        return "(" + function + ")(" + nlohmann::json(window_label).dump() + ");\n";
    };
}

QString relay_script() {
    QFile channel_library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel_library.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the QWebChannel page library is missing");
    }
    // Inside a function scope, so that even the isolated world's globals stay untouched.
    return QStringLiteral("(function () {\n") + QString::fromUtf8(channel_library.readAll()) +
           QStringLiteral("\nreturn (") + QString::fromStdString(page_function("/relay.js")) +
           QStringLiteral(")(QWebChannel);\n})();\n");
}

BridgeScriptInterceptor::BridgeScriptInterceptor(std::string window_label, std::function<void()> on_request,
                                                 std::function<bool(std::function<void()>)> post,
                                                 QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent),
      window_label_(QByteArray::fromStdString(window_label)),
      on_request_(std::move(on_request)),
      post_(std::move(post)) {}

void BridgeScriptInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl& url = info.requestUrl();
    if (!is_app_document(url) || url.path().toStdString() != kBridgeScriptPath) {
        return;
    }
    info.setHttpHeader(
        QByteArray(kBridgeWindowHeader.data(), static_cast<qsizetype>(kBridgeWindowHeader.size())),
        window_label_);
    // Out of the engine's call: the page may run script only once the request is on its way.
    post_(on_request_);
}

}  // namespace veriv::app
