#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One running instance per user. The first start holds a lock file and listens on a local
// channel; every later start connects to it, asks for activation and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // channelName: the local channel and lock file name, unique per program and user.
    explicit SingleInstance(const QString& channelName, QObject* parent = nullptr);

    // True when this process became the running instance; false when it handed over to a
    // running one (or could find none that answered), and should end.
    bool claim();

signals:
    // A later start asked the running instance to come forward; emitted in the event loop.
    void activationRequested();

private:
    void listen();
    bool askRunningInstance();
    void acceptConnections();

    QString m_channel;
    QLockFile m_lock;
    QLocalServer m_server;
};

// The channel name of this program for the current user: a path in the user's private runtime
// folder where there is one.
QString defaultInstanceChannel(const QString& windowClassName);
