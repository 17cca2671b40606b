#pragma once

#include <string_view>

#include <QString>

class QUrl;

namespace veriv::app {

// Documents are served as veriv://app/<path>.
inline const QString kScheme = QStringLiteral("veriv");
inline const QString kSchemeHost = QStringLiteral("app");

// The documents' bridge script: each document of the application loads it as its first script, so the
// bridge is there even where the engine leaves out the page's user scripts (it does for one of the pages
// after several render processes end together). The scheme serves it for the page the request names.
inline constexpr std::string_view kBridgeScriptPath = "/veriv-bridge.js";
inline constexpr std::string_view kBridgeWindowHeader = "X-Veriv-Window";

QUrl app_document_url(std::string_view path);

// Registers the scheme with the web engine; must run before the application object exists.
void register_app_scheme();

}  // namespace veriv::app
