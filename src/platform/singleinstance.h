#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One running instance per user. The first start holds a lock file and listens on a local
// channel; every later start connects to it, asks for activation and ends once the running
// instance has answered. Where that cannot work (a folder others can reach, a lock that
// cannot be made, a lock holder that never answers) a start runs as an instance of its own
// and says why in one line on standard error: it never ends without a window in vain.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // channelName: the local channel and lock file name, unique per program and user.
    explicit SingleInstance(const QString& channelName, QObject* parent = nullptr);

    // False when this process handed over to a running instance that answered, and should
    // end; true when it is to run: as the instance that listens, or alone.
    bool claim();

signals:
    // A later start asked the running instance to come forward; emitted in the event loop.
    void activationRequested();

private:
    bool listen();
    bool askRunningInstance(const QDeadlineTimer& deadline);
    void acceptConnections();

    QString m_channel;
    QLockFile m_lock;
    QLocalServer m_server;
};

// The channel name of this program for the current user: a path in the user's private runtime
// folder on Linux, empty when there is none.
QString defaultInstanceChannel(const QString& windowClassName);
