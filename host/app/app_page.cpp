#include "app/app_page.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <QDesktopServices>
#include <QUrl>
#include <QWebEngineSettings>

#include "app/bridge.h"
#include "app/capture_permission.h"
#include "commands/facilities/opener_scope.h"
#include "log/diagnostics.h"

namespace veriv::app {

namespace {

// How a console line of each level is tagged in the log file.
const char* console_tag(QWebEnginePage::JavaScriptConsoleMessageLevel level) {
    constexpr std::array<std::pair<QWebEnginePage::JavaScriptConsoleMessageLevel, const char*>, 3> kTags{{
        {QWebEnginePage::InfoMessageLevel, "Console"},
        {QWebEnginePage::WarningMessageLevel, "Console warning"},
        {QWebEnginePage::ErrorMessageLevel, "Console error"},
    }};
    const auto found =
        std::find_if(kTags.begin(), kTags.end(), [level](const auto& tag) { return tag.first == level; });
    return found == kTags.end() ? "Console" : found->second;
}

// An address outside the opener scope is dropped silently; callers cancel the navigation either
// way.
void open_externally(const QUrl& url) {
    if (commands::facilities::opener_allows(url.toString().toStdString())) {
        QDesktopServices::openUrl(url);
    }
}

// Receives the first navigation of a page opened with window.open or target=_blank and hands it out.
class ExternalLinkPage : public QWebEnginePage {
  public:
    ExternalLinkPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        open_externally(url);
        // Deferred, because the engine is still inside a call on this object; deleting it here
        // would return into freed memory.
        deleteLater();
        return false;
    }
};

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // A URL or file dropped on the window is not a document of the application.
    settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Only the player's own gesture opens a window, which hands its address to the system's browser.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    answer_permission_requests(this);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    // The window shows only the application: script navigation, form posts, redirects and dropped URLs or
    // files go nowhere. The engine reports a script's navigation as a link click too, so the player's own
    // clicks on web links are handed to the system's browser by the bridge's page script instead. Frames
    // below the document are held to the documents' content security policy.
    return !is_main_frame || is_app_document(url);
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
    // Parented to this page, so a window that never navigates is still freed with its opener.
    return new ExternalLinkPage(profile(), this);
}

void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                       const QString& source) {
    // An autostarted program has no terminal: its log file is where the client's diagnostics can be read.
    log::page_line("[" + std::string(console_tag(level)) + " " + url().path().toStdString() + "] " +
                   message.toStdString());
    // The engine's own handling stays: warnings and errors on the standard error, as before.
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

}  // namespace veriv::app
