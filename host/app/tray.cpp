/*
 * Builds the notification-area icon with its menu and turns clicks into the two callbacks given to
 * the constructor. Menu choices go through on_menu_item by the action's object name, and a left
 * click calls show_main_ before opening the menu at the cursor.
 */
#include "app/tray.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/qt_text.h"
#include "config/app_identity.h"
#include "text/ui_texts.h"

namespace veriv::app {

Tray::Tray(std::function<void()> show_main, std::function<void()> quit, QObject* parent)
    : QObject(parent),
      menu_(new QMenu()),
      icon_(new QSystemTrayIcon(QApplication::windowIcon(), this)),
      show_main_(std::move(show_main)),
      quit_(std::move(quit)) {
    auto* item = menu_->addAction(qt_text(text::kTrayQuit));
    // This name is the id on_menu_item compares with; if the two differ, the item does nothing.
    item->setObjectName(QStringLiteral("quit"));
    item->setEnabled(true);
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { on_menu_item(action->objectName()); });

    icon_->setToolTip(qt_text(config::kProductName));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Qt reports the left button as Trigger; double clicks, the middle button and the context reason
        // (the right button, whose menu Qt opens itself) are not ours.
        if (reason != QSystemTrayIcon::Trigger) {
            return;
        }
        show_main_();
        menu_->popup(QCursor::pos());
    });
}

Tray::~Tray() {
    // setContextMenu takes no ownership and the menu has no parent, so it is deleted here, while
    // icon_ goes with its parent.
    delete menu_;
}

void Tray::show() {
    icon_->show();
}

void Tray::hide() {
    icon_->hide();
}

bool Tray::available() const {
    // isVisible only tells that the icon was asked to show, so the notification area is asked as
    // well.
    return QSystemTrayIcon::isSystemTrayAvailable() && icon_->isVisible();
}

void Tray::on_menu_item(const QString& id) {
    if (id == QStringLiteral("quit")) {
        quit_();
    }
}

}  // namespace veriv::app
