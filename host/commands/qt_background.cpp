/*
 * Runs each piece of work on a pool thread and passes the finished result on through the posting
 * function.
 */
#include "commands/qt_background.h"

#include <QThreadPool>

namespace veriv::commands {

Background qt_background(std::function<bool(std::function<void()>)> post) {
    return [post = std::move(post)](std::function<CommandResult()> work, Reply reply) {
        QThreadPool::globalInstance()->start(
            [post, work = std::move(work), reply = std::move(reply)]() mutable {
                // The result moves into the posted closure, because this job may be gone before
                // the reply is made.
                auto result = work();
                post([reply = std::move(reply), result = std::move(result)] { reply(result); });
            });
    };
}

}  // namespace veriv::commands
