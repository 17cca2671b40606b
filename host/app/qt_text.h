#pragma once

#include <string_view>

#include <QString>

namespace veriv::app {

// A UTF-8 text of the host's tables as Qt's string.
inline QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace veriv::app
