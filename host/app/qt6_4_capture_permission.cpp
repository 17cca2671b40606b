#include <QWebEnginePage>

#include "app/bridge.h"
#include "app/capture_permission.h"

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

}  // namespace

void answer_permission_requests(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         const bool grant = is_capture(feature) && is_app_document(origin);
                         page->setFeaturePermission(origin, feature,
                                                    grant ? QWebEnginePage::PermissionGrantedByUser
                                                          : QWebEnginePage::PermissionDeniedByUser);
                     });
}

}  // namespace veriv::app
