#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/instance/instance_lock.h"

class QLocalServer;

namespace veriv::app {

// One copy per user: the copy that holds the instance lock listens on a per-user local server (a socket in a
// private folder on Linux, a named pipe on Windows; app/instance names both); a later copy sends it
// {cwd, args} and ends. Copies started together wait for the lock holder to listen,
// so exactly one of them serves.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    explicit SingleInstance(QObject* parent);

    enum class Outcome { primary, handed_over };
    // Hands over to a running copy, or becomes the copy that receives hand-overs. When the names cannot be
    // had (the private folder cannot be made safe, the user cannot be read), or the lock holder never
    // answers, the copy starts as a normal copy without listening; `problem` then says why.
    Outcome claim(const QString& cwd, const QStringList& args, QString& problem);

  signals:
    void handed_over(const QString& cwd, const QStringList& args);

  private:
    bool hand_over(const QByteArray& message);
    void accept_connections();

    std::unique_ptr<InstanceLock> lock_;
    QLocalServer* server_ = nullptr;
    QString server_name_;
};

}  // namespace veriv::app
