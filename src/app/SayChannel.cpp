// The local socket of "tavi --say". The socket name is the platform-specific part.
#include "app/SayChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace app {

static const QByteArray Request = "say\n";
static const QByteArray Acknowledge = "ok\n";

QString sayServerName(const QString &workingFolder)
{
    const QString canonical = QFileInfo(workingFolder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? workingFolder : canonical).toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(20);
    const QString base = QStringLiteral("tavi-say-%1-%2").arg(getuid()).arg(QLatin1String(digest));
    // The runtime folder belongs to the user alone (mode 0700); elsewhere the socket's own
    // permissions (UserAccessOption) keep other users out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return QDir(runtime).filePath(base);
    return base;
}

bool askRunningClockToSay(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        reply += socket.readAll();
        if (reply.size() > 64)
            return false;
    }
    return reply == Acknowledge;
}

SayServer::SayServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SayServer::onConnection);
}

bool SayServer::listen(const QString &name)
{
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Something is there: a running clock answers; a stale socket does not.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

QString SayServer::serverName() const
{
    return m_server->fullServerName();
}

void SayServer::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; anything else is not ours and is dropped.
            QByteArray line = socket->property("pending").toByteArray() + socket->readAll();
            if (!line.contains('\n') && line.size() < Request.size()) {
                socket->setProperty("pending", line);
                return;
            }
            const bool asked = line == Request;
            if (asked) {
                socket->write(Acknowledge);
                socket->flush();
            }
            socket->disconnectFromServer();
            // The announcement blocks while it plays: it runs from the event loop, after this
            // socket is done with (it may be deleted meanwhile).
            if (asked)
                QMetaObject::invokeMethod(this, &SayServer::sayRequested, Qt::QueuedConnection);
        });
    }
}

} // namespace app
