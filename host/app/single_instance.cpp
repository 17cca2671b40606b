/*
 * Lets a later start pass its working folder and arguments to the copy already running. claim
 * first acts as a client and sends one line of JSON; if no copy answers, it becomes the server,
 * and accept_connections turns incoming lines into the handed_over signal. The client half blocks
 * and needs no event loop, while the server half receives messages only once the loop runs.
 */
#include "app/single_instance.h"

#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/instance_socket.h"

namespace veriv::app {

namespace {

// Applies to each wait separately. claim has three of them, so it can block for about 6 seconds.
constexpr int kConnectTimeoutMs = 2000;
// 65536 bytes, used both as the most that may pile up without a line end and as the longest line
// read.
constexpr int kMessageLimit = 64 * 1024;

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::Outcome SingleInstance::claim(const QString& cwd, const QStringList& args, QString& problem) {
    const auto paths =
        instance_socket_path(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), ::getuid());
    // server_ stays null on this path, so no hand-over can arrive; the caller learns it from the
    // text in problem, not from the outcome.
    if (const auto error = prepare_private_folder(paths.folder, ::getuid()); !error.empty()) {
        problem = QString::fromStdString(error);
        return Outcome::Primary;
    }
    socket_path_ = QString::fromStdString(paths.socket);

    // Trying to connect comes before removeServer, which would otherwise delete the socket of a
    // live copy and leave it unreachable.
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
        const QJsonObject message{{"cwd", cwd}, {"args", QJsonArray::fromStringList(args)}};
        // The line end marks the end of the message. Compact JSON escapes line breaks inside
        // strings, so a folder name cannot end it early.
        socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        if (socket.waitForBytesWritten(kConnectTimeoutMs)) {
            // Wait for the running copy to close the connection, so the hand-over is done when we exit.
            socket.waitForDisconnected(kConnectTimeoutMs);
            // Once the bytes are written the hand-over counts as done, even if the wait for the
            // close timed out.
            return Outcome::HandedOver;
        }
    }
    // Nobody answers: a stale socket of a copy that ended without cleaning up.
    QLocalServer::removeServer(socket_path_);
    server_ = new QLocalServer(this);
    // Must be set before listen, which applies it when it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_path_)) {
        problem = server_->errorString();
        return Outcome::Primary;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept_connections);
    return Outcome::Primary;
}

void SingleInstance::accept_connections() {
    // One signal can stand for several waiting connections, so the loop runs until none is left.
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
            // readyRead may come after only part of a line. The bytes then stay buffered until a
            // later signal completes it.
            if (!connection->canReadLine()) {
                if (connection->bytesAvailable() > kMessageLimit) {
                    connection->abort();
                }
                return;
            }
            // Text that is not a JSON object gives an empty object here, so the signal still goes
            // out, with an empty cwd and no args.
            const auto message = QJsonDocument::fromJson(connection->readLine(kMessageLimit)).object();
            QStringList args;
            for (const auto& arg : message.value("args").toArray()) {
                args << arg.toString();
            }
            // Closing before the signal releases the sender, which waits for this in claim,
            // without making it wait for the slots.
            connection->disconnectFromServer();
            emit handed_over(message.value("cwd").toString(), args);
        });
    }
}

}  // namespace veriv::app
