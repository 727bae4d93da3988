// "tavi --say": a local socket through which another process asks the clock running in the
// same working folder to speak the time now. Only the same user can reach it.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace app {

// The socket of the clock running in workingFolder: a name derived from the folder's
// canonical path, inside the user's private runtime folder where the platform has one.
QString sayServerName(const QString &workingFolder);

// Asks the clock behind name to speak; true once it has acknowledged the request.
bool askRunningClockToSay(const QString &name, int timeoutMs = 2000);

class SayServer : public QObject
{
    Q_OBJECT
public:
    explicit SayServer(QObject *parent = nullptr);
    // Listens on name; a socket left behind by a clock that is gone is taken over, one
    // that answers belongs to a running clock and is left alone (returns false).
    bool listen(const QString &name);
    QString serverName() const;

signals:
    void sayRequested();

private:
    void onConnection();
    QLocalServer *m_server;
};

} // namespace app
