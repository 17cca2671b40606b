#pragma once

#include <QWebEnginePage>

namespace veriv::app {

// A page of the application: grants microphone and screen capture to the application's own documents only,
// keeps the main frame on the application's documents, and hands new windows (a link opened with a gesture
// into a new window) to the system's URL handler, within the opener scope. What its documents write to the
// console also goes to the log file.
class AppPage : public QWebEnginePage {
    Q_OBJECT

  public:
    AppPage(QWebEngineProfile* profile, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
};

}  // namespace veriv::app
