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
// On Windows the channel is a hidden window of that class name, which later starts find and
// post WM_APP to; a named mutex of the session lets one start at a time look and create it.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // channelName: the local channel and lock file name, unique per program and user.
    explicit SingleInstance(const QString& channelName, QObject* parent = nullptr);
#ifdef Q_OS_WIN
    ~SingleInstance() override;
#endif

    // False when this process handed over to a running instance that answered, and should
    // end; true when it is to run: as the instance that listens, or alone.
    bool claim();

signals:
    // A later start asked the running instance to come forward; emitted in the event loop.
    void activationRequested();

private:
#ifdef Q_OS_WIN
    bool createWindow();

    QString m_channel;
    void* m_window = nullptr;
#else
    bool listen();
    bool askRunningInstance(const QDeadlineTimer& deadline);
    void acceptConnections();

    QString m_channel;
    QLockFile m_lock;
    QLocalServer m_server;
#endif
};

// The channel name of this program for the current user: a path in the user's private runtime
// folder on Linux, empty when there is none; on Windows the window class name itself, since
// windows and the mutex's local name are already the session's own.
QString defaultInstanceChannel(const QString& windowClassName);
