#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace veriv::app {

// One copy per user: the first copy listens on a socket in a private per-user folder; a later copy sends it
// {cwd, args} and ends. A socket nobody answers on is stale and is replaced.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    explicit SingleInstance(QObject* parent);

    enum class Outcome { Primary, HandedOver };
    // Hands over to a running copy, or becomes the copy that receives hand-overs. When the private folder
    // cannot be made safe, the copy starts as a normal copy without listening; `problem` then says why.
    Outcome claim(const QString& cwd, const QStringList& args, QString& problem);

  signals:
    void handed_over(const QString& cwd, const QStringList& args);

  private:
    void accept_connections();

    QLocalServer* server_ = nullptr;
    QString socket_path_;
};

}  // namespace veriv::app
