// A sound server of a test's own, which it may kill, freeze and start again without harming
// any other test: a PulseAudio daemon, or a PipeWire (daemon, session manager and PulseAudio
// service, with a session bus of its own), each with a null sink, in a runtime folder of its
// own. Which one follows TAVI_TEST_SERVER ("pipewire", else PulseAudio), as
// tests/with-sound-server sets it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>

class PrivateServer
{
public:
    enum class Kind { PulseAudio, PipeWire };
    // What can go away. PulseAudio has only its daemon (Pulse); PipeWire has its daemon, its
    // session manager and its PulseAudio service.
    enum class Part { Pulse, Daemon, SessionManager };

    explicit PrivateServer(QString sinkName);
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    static Kind kindFromEnvironment();
    Kind kind() const { return m_kind; }
    QString kindName() const;

    // Writes the configuration; false (problem() says why) when a program is missing.
    bool prepare();
    // Starts whatever of it is not running and returns once clients can play to its sink.
    bool start();
    // Gone for good (SIGKILL). For PipeWire, the daemon takes the session manager with it.
    void kill(Part part);
    void killAll();
    void freeze(Part part);
    void thaw(Part part);
    bool running(Part part) const;
    qint64 processId(Part part) const;

    // What a client needs to use it: PULSE_SERVER and the runtime folders.
    QProcessEnvironment environment() const { return m_env; }
    // Points this process at it (before any sound output exists).
    void useInThisProcess() const;
    QString address() const;
    QString sinkName() const { return m_sink; }
    QString problem() const { return m_problem; }
    // Whether it answers a client now, within timeoutMs.
    bool answers(int timeoutMs = 2000) const;

private:
    bool startPart(Part part);
    void signal(Part part, int sig) const;
    QString program(Part part) const;
    bool writeConfiguration();

    Kind m_kind;
    QString m_sink;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
    std::map<Part, std::unique_ptr<QProcess>> m_processes;
    std::unique_ptr<QProcess> m_bus;
    QString m_problem;
};
