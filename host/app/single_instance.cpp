#include "app/single_instance.h"

#include <variant>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "app/instance/instance_lock.h"
#include "log/diagnostics.h"

namespace veriv::app {

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kMessageLimit = 64 * 1024;
// How long a copy waits for the holder of the lock to listen; it starts listening right after taking it.
constexpr int kClaimTimeoutMs = 10000;
constexpr unsigned long kRetryPauseMs = 50;

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::Outcome SingleInstance::claim(const QString& cwd, const QStringList& args, QString& problem) {
    const auto names = current_instance_names();
    if (const auto* error = std::get_if<std::string>(&names)) {
        problem = QString::fromStdString(*error);
        return Outcome::primary;
    }
    const auto& found = std::get<InstanceNames>(names);
    server_name_ = QString::fromStdString(found.server);
    const QJsonObject fields{{"cwd", cwd}, {"args", QJsonArray::fromStringList(args)}};
    const QByteArray message = QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';

    const QDeadlineTimer deadline(kClaimTimeoutMs);
    while (!hand_over(message)) {
        lock_ = std::make_unique<InstanceLock>(found.lock);
        if (lock_->state() == InstanceLock::State::held) {
            // A socket file left behind (Linux) belongs to a copy that has ended: the lock died with it.
            QLocalServer::removeServer(server_name_);
            server_ = new QLocalServer(this);
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            if (!server_->listen(server_name_)) {
                problem = server_->errorString();
                return Outcome::primary;
            }
            connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept_connections);
            return Outcome::primary;
        }
        const bool failed = lock_->state() == InstanceLock::State::failed;
        problem = failed ? QString::fromStdString(lock_->error())
                         : QStringLiteral("the running copy holds the instance lock but does not answer");
        lock_.reset();
        if (failed || deadline.hasExpired()) {
            return Outcome::primary;
        }
        // Another copy holds the lock and is about to listen.
        QThread::msleep(kRetryPauseMs);
    }
    problem.clear();
    return Outcome::handed_over;
}

bool SingleInstance::hand_over(const QByteArray& message) {
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) {
        return false;
    }
    // Wait for the running copy to close the connection, so the hand-over is done when we exit.
    socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

void SingleInstance::accept_connections() {
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
            if (!connection->canReadLine()) {
                if (connection->bytesAvailable() > kMessageLimit) {
                    connection->abort();
                }
                return;
            }
            const auto message = QJsonDocument::fromJson(connection->readLine(kMessageLimit)).object();
            QStringList args;
            for (const auto& arg : message.value("args").toArray()) {
                args << arg.toString();
            }
            connection->disconnectFromServer();
            log::host_line("[Instance] A second launch handed over");
            emit handed_over(message.value("cwd").toString(), args);
        });
    }
}

}  // namespace veriv::app
