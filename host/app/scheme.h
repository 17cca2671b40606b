#pragma once

#include <string_view>

#include <QString>

class QUrl;

namespace veriv::app {

// Documents are served as veriv://app/<path>.
inline const QString kScheme = QStringLiteral("veriv");
inline const QString kSchemeHost = QStringLiteral("app");

QUrl app_document_url(std::string_view path);

// Registers the scheme with the web engine; must run before the application object exists.
void register_app_scheme();

}  // namespace veriv::app
