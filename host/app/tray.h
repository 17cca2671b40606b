#pragma once

#include <functional>

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace veriv::app {

// The notification-area icon: tooltip, the one menu item "Выход" (id "quit"), the menu on either button,
// and a left click that shows the main window.
class Tray : public QObject {
    Q_OBJECT

  public:
    Tray(std::function<void()> show_main, std::function<void()> quit, QObject* parent);
    ~Tray() override;

    void show();
    void hide();
    // Whether the icon is shown in a notification area that exists right now.
    bool available() const;

  private:
    void on_menu_item(const QString& id);

    QMenu* menu_;
    QSystemTrayIcon* icon_;
    std::function<void()> show_main_;
    std::function<void()> quit_;
};

}  // namespace veriv::app
