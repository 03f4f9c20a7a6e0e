#include "platform/singleinstance.h"

#include "platform/prompts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kActivate = "activate\n";
const QByteArray kActivated = "activated\n";
constexpr int kHandOverMilliseconds = 5000;

// Why the folder of the channel could be reached by another user, or nothing when it is
// private. Qt falls back to /tmp/runtime-<user> without XDG_RUNTIME_DIR, which anyone could
// have made first: a channel there could hand every start over to someone else's listener, or
// wait for someone else's lock.
QString unsafeFolder(const QString& channel) {
    const QString folder = QFileInfo(channel).absolutePath();
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("\"%1\": %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("\"%1\" is a symbolic link").arg(folder);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("\"%1\" belongs to another user").arg(folder);
    if ((info.st_mode & 0777) != 0700)
        return QStringLiteral("\"%1\" has mode %2, not 0700")
            .arg(folder)
            .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
    return {};
}

// This start runs as an instance of its own; the line says why, since a second window of the
// program is otherwise a surprise.
bool startAlone(const QString& reason) {
    const QString line = applicationTitle() +
                         QStringLiteral(": starting without the single-instance channel: ") +
                         reason;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return true;
}

int remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}
} // namespace

QString defaultInstanceChannel(const QString& windowClassName) {
    // Empty when Qt found no runtime folder it would trust (it warns why).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QLatin1Char('/') + windowClassName + QLatin1Char('-') +
           QString::number(::getuid());
}

SingleInstance::SingleInstance(const QString& channelName, QObject* parent)
    : QObject(parent), m_channel(channelName), m_lock(channelName + QStringLiteral(".lock")) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

bool SingleInstance::claim() {
    if (m_channel.isEmpty())
        return startAlone(QStringLiteral("there is no private runtime folder"));
    if (const QString reason = unsafeFolder(m_channel); !reason.isEmpty())
        return startAlone(reason);
    // The lock holder may still be on its way to listening: keep asking for a while.
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    while (!deadline.hasExpired()) {
        if (m_lock.tryLock(0))
            return listen();
        if (m_lock.error() != QLockFile::LockFailedError)
            return startAlone(
                QStringLiteral("cannot create the lock file \"%1.lock\"").arg(m_channel));
        if (askRunningInstance(deadline))
            return false;
        QThread::msleep(50);
    }
    return startAlone(
        QStringLiteral("the instance holding \"%1.lock\" did not answer").arg(m_channel));
}

bool SingleInstance::listen() {
    // A channel left behind by a killed instance would make listening fail; the lock proves
    // that nobody else uses it.
    QLocalServer::removeServer(m_channel);
    if (m_server.listen(m_channel))
        return true;
    // Holding the lock without listening would keep every later start waiting in vain.
    m_lock.unlock();
    return startAlone(
        QStringLiteral("cannot listen on \"%1\": %2").arg(m_channel, m_server.errorString()));
}

bool SingleInstance::askRunningInstance(const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    socket.connectToServer(m_channel);
    if (!socket.waitForConnected(std::min(500, remaining(deadline))))
        return false;
    socket.write(kActivate);
    // Only the answer shows that a running instance took the request; a start that ends
    // without it would leave the user with no window at all.
    while (socket.bytesAvailable() < kActivated.size() &&
           socket.waitForReadyRead(remaining(deadline))) {
    }
    return socket.read(kActivated.size()) == kActivated;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readRequest = [this, socket]() {
            if (socket->bytesAvailable() < kActivate.size())
                return;
            if (socket->read(kActivate.size()) == kActivate) {
                socket->write(kActivated);
                emit activationRequested();
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        readRequest();
    }
}
