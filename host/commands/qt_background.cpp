#include "commands/qt_background.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace veriv::commands {

Background qt_background() {
    return [](std::function<CommandResult()> work, Reply reply) {
        QThreadPool::globalInstance()->start([work = std::move(work), reply = std::move(reply)]() mutable {
            auto result = work();
            // None once the application is going: nobody is left to answer.
            if (auto* application = QCoreApplication::instance(); application != nullptr) {
                QMetaObject::invokeMethod(
                    application, [reply = std::move(reply), result = std::move(result)] { reply(result); },
                    Qt::QueuedConnection);
            }
        });
    };
}

}  // namespace veriv::commands
