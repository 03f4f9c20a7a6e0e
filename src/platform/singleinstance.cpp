#include "platform/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
const QByteArray kActivate = "activate\n";
constexpr int kHandOverMilliseconds = 5000;
} // namespace

QString defaultInstanceChannel(const QString& windowClassName) {
#ifdef Q_OS_WIN
    return windowClassName + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QLatin1Char('/') + windowClassName + QLatin1Char('-') +
           QString::number(::getuid());
#endif
}

SingleInstance::SingleInstance(const QString& channelName, QObject* parent)
    : QObject(parent), m_channel(channelName), m_lock(channelName + QStringLiteral(".lock")) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

bool SingleInstance::claim() {
    // The lock holder may still be on its way to listening: keep asking for a while.
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    while (!deadline.hasExpired()) {
        if (m_lock.tryLock(0)) {
            listen();
            return true;
        }
        if (askRunningInstance())
            return false;
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::listen() {
    // A channel left behind by a killed instance would make listening fail; the lock proves
    // that nobody else uses it.
    QLocalServer::removeServer(m_channel);
    m_server.listen(m_channel);
}

bool SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_channel);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readRequest = [this, socket]() {
            if (socket->bytesAvailable() < kActivate.size())
                return;
            if (socket->read(kActivate.size()) == kActivate)
                emit activationRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        readRequest();
    }
}
