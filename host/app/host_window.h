#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "app/close_rule.h"

class QWebEngineView;
class QWebEnginePage;

namespace veriv::app {

// A top-level window showing one web page. Its close requests go through the close rule.
class HostWindow : public QWidget {
    Q_OBJECT

  public:
    // `quit` ends the application when the close rule says so.
    HostWindow(std::string label, QWebEnginePage* page, std::function<CloseAction()> close_rule,
               std::function<void()> quit);

    const std::string& label() const { return label_; }
    QWebEngineView* view() const { return view_; }

    // Makes the window visible, restores it from the minimised state when asked, and gives it focus.
    void show_and_focus(bool restore);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::string label_;
    QWebEngineView* view_;
    std::function<CloseAction()> close_rule_;
    std::function<void()> quit_;
};

}  // namespace veriv::app
