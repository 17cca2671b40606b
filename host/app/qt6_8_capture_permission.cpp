#include <QWebEnginePage>
#include <QWebEnginePermission>

#include "app/bridge.h"
#include "app/capture_permission.h"

namespace veriv::app {

namespace {

bool is_capture(QWebEnginePermission::PermissionType type) {
    using Type = QWebEnginePermission::PermissionType;
    switch (type) {
        case Type::MediaAudioCapture:
        case Type::MediaVideoCapture:
        case Type::MediaAudioVideoCapture:
        case Type::DesktopVideoCapture:
        case Type::DesktopAudioVideoCapture:
            return true;
        default:
            return false;
    }
}

}  // namespace

void answer_permission_requests(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::permissionRequested, page, [](QWebEnginePermission permission) {
        if (is_capture(permission.permissionType()) && is_app_document(permission.origin())) {
            permission.grant();
        } else {
            permission.deny();
        }
    });
}

}  // namespace veriv::app
