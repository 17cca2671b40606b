/*
 * Decides what a page may do beyond showing its document. Permission requests are answered at once
 * from the feature and the asking origin, with no prompt. Main-frame link clicks that leave the
 * application go to the desktop and are cancelled here, while new windows get a throwaway page
 * that exists only to learn the target address. Both routes out pass through the same opener
 * check.
 */
#include "app/app_page.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/bridge.h"
#include "commands/facilities/opener_scope.h"

namespace veriv::app {

namespace {

bool is_capture(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::MediaAudioCapture:
        case QWebEnginePage::MediaVideoCapture:
        case QWebEnginePage::MediaAudioVideoCapture:
        case QWebEnginePage::DesktopVideoCapture:
        case QWebEnginePage::DesktopAudioVideoCapture:
            return true;
        default:
            return false;
    }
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
    connect(
        this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
            // Both conditions must hold: a capture request from a foreign origin is denied, and so
            // is a non-capture feature asked for by the application's own page.
            const bool grant = is_capture(feature) && is_app_document(origin);
            setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
        });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    // Only clicks in the main frame are diverted. Loads started by the host, redirects and
    // subframe navigations have another type or frame flag and go ahead.
    if (is_main_frame && type == NavigationTypeLinkClicked && !is_app_document(url)) {
        open_externally(url);
        return false;
    }
    return true;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
    // Parented to this page, so a window that never navigates is still freed with its opener.
    return new ExternalLinkPage(profile(), this);
}

}  // namespace veriv::app
