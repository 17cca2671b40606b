#pragma once

#include <QWebEnginePage>

namespace veriv::app {

// A page of the application: grants microphone and screen capture to the application's own documents only,
// and hands link clicks that leave the application to the system's URL handler (within the opener scope).
class AppPage : public QWebEnginePage {
    Q_OBJECT

  public:
    AppPage(QWebEngineProfile* profile, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace veriv::app
