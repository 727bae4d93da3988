// Starts, kills, freezes and restarts a private PulseAudio or PipeWire for one test.
#include "PrivateServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// Runs one private sound server as child processes, either a single pulseaudio or the trio
// pipewire, wireplumber and pipewire-pulse with a D-Bus session bus of their own. prepare() has to
// succeed before start(), because it fills the environment that gives the children, the pactl
// probe and the socket address their paths inside one temporary runtime folder. start() launches
// whatever is not running and then polls answers() until the null sink is the default. kill(),
// freeze() and thaw() act on single parts by signal, and start() can be called again to bring
// killed parts back.
constexpr int StartTimeoutMs = 15000;

} // namespace

// The kind is read from the environment once, here, so changing the variable later does not affect
// this object.
PrivateServer::PrivateServer(QString sinkName)
    : m_kind(kindFromEnvironment())
    , m_sink(std::move(sinkName))
{
}

PrivateServer::~PrivateServer()
{
    // The body runs before any member is destroyed, so the processes are gone before the runtime
    // folder they write to is removed.
    killAll();
}

PrivateServer::Kind PrivateServer::kindFromEnvironment()
{
    // Any value but "pipewire", an unset variable included, selects PulseAudio.
    return qgetenv("TAVI_TEST_SERVER") == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

QString PrivateServer::kindName() const
{
    return m_kind == Kind::PipeWire ? u"PipeWire"_s : u"PulseAudio"_s;
}

QString PrivateServer::program(Part part) const
{
    // PulseAudio is one process, so every part maps to the same program; start() launches it as
    // Part::Pulse, and the tests' signals have to name that part to reach it.
    if (m_kind == Kind::PulseAudio)
        return u"pulseaudio"_s;
    switch (part) {
    case Part::Daemon:
        return u"pipewire"_s;
    case Part::SessionManager:
        return u"wireplumber"_s;
    case Part::Pulse:
        break;
    }
    return u"pipewire-pulse"_s;
}

QString PrivateServer::address() const
{
    // With a runtime folder /tmp/x this gives unix:/tmp/x/pulse/native, the same socket that
    // startPart() tells PulseAudio to open.
    return u"unix:"_s + m_env.value(u"PULSE_RUNTIME_PATH"_s) + u"/native"_s;
}

bool PrivateServer::prepare()
{
    QStringList needed{ u"pactl"_s };
    if (m_kind == Kind::PulseAudio)
        needed << u"pulseaudio"_s;
    else
        needed << u"pipewire"_s << u"wireplumber"_s << u"pipewire-pulse"_s << u"dbus-daemon"_s;
    for (const QString &tool : needed) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            m_problem = tool + u" is missing"_s;
            return false;
        }
    }
    if (!m_runtime.isValid()) {
        m_problem = u"no runtime folder for the sound server"_s;
        return false;
    }
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString rt = m_runtime.path();
    m_env = QProcessEnvironment::systemEnvironment();
    // An inherited value would steer PipeWire clients to a daemon other than the one in the
    // private runtime folder.
    m_env.remove(u"PIPEWIRE_REMOTE"_s);
    m_env.insert(u"PULSE_RUNTIME_PATH"_s, rt + u"/pulse"_s);
    m_env.insert(u"PULSE_STATE_PATH"_s, rt + u"/state"_s);
    m_env.insert(u"XDG_RUNTIME_DIR"_s, rt);
    m_env.insert(u"PIPEWIRE_RUNTIME_DIR"_s, rt);
    m_env.insert(u"XDG_CONFIG_HOME"_s, rt + u"/config"_s);
    m_env.insert(u"XDG_STATE_HOME"_s, rt + u"/state"_s);
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + rt + u"/bus"_s);
    // Must come after PULSE_RUNTIME_PATH is inserted, since address() reads it back from m_env.
    m_env.insert(u"PULSE_SERVER"_s, address());
    if (!QDir().mkpath(rt + u"/state"_s) || !QDir().mkpath(rt + u"/pulse"_s)
        || !writeConfiguration()) {
        m_problem = u"cannot write the sound server's configuration"_s;
        return false;
    }
    return true;
}

bool PrivateServer::writeConfiguration()
{
    // PulseAudio takes its whole setup from the command line in startPart().
    if (m_kind == Kind::PulseAudio)
        return true;
    const QString base = m_runtime.path() + u"/config/pipewire/"_s;
    if (!QDir().mkpath(base + u"pipewire.conf.d"_s)
        || !QDir().mkpath(base + u"pipewire-pulse.conf.d"_s))
        return false;
    // As scripts/pipewire-env: the desktop's cycle, and the null sink in the daemon.
    QFile daemon(base + u"pipewire.conf.d/tavi-test.conf"_s);
    QFile pulse(base + u"pipewire-pulse.conf.d/tavi-test.conf"_s);
    if (!daemon.open(QIODevice::WriteOnly) || !pulse.open(QIODevice::WriteOnly))
        return false;
    // Default and minimum quantum are equal, so a low-latency client cannot shorten the cycle:
    // 1024 frames at 48000 Hz stay about 21.3 ms. The high session priority makes the session
    // manager prefer this sink as default, which answers() waits for.
    daemon.write(u"context.properties = {\n"
                 "    default.clock.rate = 48000\n"
                 "    default.clock.quantum = 1024\n"
                 "    default.clock.min-quantum = 1024\n"
                 "}\n"
                 "context.objects = [\n"
                 "    { factory = adapter\n"
                 "        args = {\n"
                 "            factory.name = support.null-audio-sink\n"
                 "            node.name = %1\n"
                 "            media.class = Audio/Sink\n"
                 "            audio.rate = 48000\n"
                 "            audio.channels = 2\n"
                 "            audio.position = [ FL FR ]\n"
                 "            monitor.channel-volumes = true\n"
                 "            node.driver = true\n"
                 "            priority.session = 2000\n"
                 "        }\n"
                 "    }\n"
                 "]\n"_s.arg(m_sink)
                     .toUtf8());
    pulse.write("pulse.properties = {\n    pulse.min.quantum = 1024/48000\n}\n");
    return daemon.error() == QFile::NoError && pulse.error() == QFile::NoError;
}

void PrivateServer::useInThisProcess() const
{
    // Needs prepare() first; with m_env still empty both variables would be set to empty strings.
    for (const char *name : { "PULSE_SERVER", "PULSE_RUNTIME_PATH" })
        qputenv(name, m_env.value(QString::fromLatin1(name)).toLocal8Bit());
}

bool PrivateServer::answers(int timeoutMs) const
{
    QProcess pactl;
    pactl.setProcessEnvironment(m_env);
    pactl.start(u"pactl"_s, { u"info"_s });
    // A frozen server accepts no request and leaves pactl hanging, so the probe is bounded, then
    // killed and reaped before its QProcess goes out of scope.
    if (!pactl.waitForFinished(timeoutMs)) {
        pactl.kill();
        pactl.waitForFinished(1000);
        return false;
    }
    // Up, and its sink is there and the default (PipeWire's session manager chooses it).
    return pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0
        && pactl.readAllStandardOutput().contains("Default Sink: " + m_sink.toUtf8() + '\n');
}

bool PrivateServer::startPart(Part part)
{
    // Indexing creates an empty entry on first use, which is why users of m_processes test the
    // pointer as well.
    auto &process = m_processes[part];
    // Leaves a live part alone, so a second start() replaces only those that have ended.
    if (process && process->state() != QProcess::NotRunning)
        return true;
    process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_env);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the output from before a kill when the part is started again.
    process->setStandardErrorFile(m_runtime.filePath(program(part) + u".log"_s), QIODevice::Append);
    QStringList arguments;
    if (m_kind == Kind::PulseAudio)
        arguments = { u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s,
            u"-n"_s, u"--load=module-null-sink sink_name=%1 rate=48000 norewinds=1"_s.arg(m_sink),
            u"--load=module-native-protocol-unix socket=%1/native auth-anonymous=1"_s.arg(
                m_env.value(u"PULSE_RUNTIME_PATH"_s)),
            u"--log-target=stderr"_s };
    process->start(program(part), arguments);
    // True means only that the program was executed; whether it serves clients is found out by
    // answers().
    return process->waitForStarted(5000);
}

bool PrivateServer::start()
{
    if (m_kind == Kind::PipeWire) {
        // Not forked off as a daemon: a child of this process, in its process group, goes
        // with it when a launcher or CTest stops the test.
        if (!m_bus || m_bus->state() == QProcess::NotRunning) {
            m_bus = std::make_unique<QProcess>();
            m_bus->setProcessEnvironment(m_env);
            m_bus->setStandardOutputFile(QProcess::nullDevice());
            m_bus->setStandardErrorFile(
                m_runtime.filePath(u"dbus-daemon.log"_s), QIODevice::Append);
            m_bus->start(u"dbus-daemon"_s,
                { u"--session"_s, u"--nofork"_s,
                    u"--address="_s + m_env.value(u"DBUS_SESSION_BUS_ADDRESS"_s) });
            QElapsedTimer waited;
            waited.start();
            while (m_bus->waitForStarted(5000) && !QFile::exists(m_runtime.filePath(u"bus"_s))
                && m_bus->state() == QProcess::Running && waited.elapsed() < 5000)
                QThread::msleep(20);
            if (!QFile::exists(m_runtime.filePath(u"bus"_s))) {
                m_problem = u"the session bus did not start"_s;
                return false;
            }
        }
        if (!startPart(Part::Daemon)) {
            m_problem = u"pipewire did not start"_s;
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        // The session manager and pipewire-pulse connect to this socket, so they wait for it.
        // Running out of time is not an error yet: the final polling decides.
        while (!QFile::exists(m_runtime.filePath(u"pipewire-0"_s)) && waited.elapsed() < 5000)
            QThread::msleep(20);
        if (!startPart(Part::SessionManager) || !startPart(Part::Pulse)) {
            m_problem = u"wireplumber or pipewire-pulse did not start"_s;
            return false;
        }
    } else if (!startPart(Part::Pulse)) {
        m_problem = u"pulseaudio did not start"_s;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!answers()) {
        // Checked only between probes, so the total wait can exceed the limit by the length of one
        // probe.
        if (waited.elapsed() > StartTimeoutMs) {
            m_problem = u"the test's own %1 did not start; see the logs in %2"_s.arg(
                kindName(), m_runtime.path());
            // Keeps the folder on disk, because the message just set points to the logs in it.
            m_runtime.setAutoRemove(false);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

void PrivateServer::signal(Part part, int sig) const
{
    const qint64 pid = processId(part);
    // Never pid 0, which would signal this whole process group.
    if (pid > 0)
        ::kill(pid_t(pid), sig);
}

qint64 PrivateServer::processId(Part part) const
{
    // Looks up without inserting; a part never started, or one that has ended, yields 0.
    const auto it = m_processes.find(part);
    return it != m_processes.end() && it->second && it->second->state() != QProcess::NotRunning
        ? it->second->processId()
        : 0;
}

bool PrivateServer::running(Part part) const
{
    return processId(part) > 0;
}

void PrivateServer::kill(Part part)
{
    if (!running(part))
        return;
    signal(part, SIGKILL);
    signal(part, SIGCONT); // a frozen process dies only once it runs again
    // Waiting lets QProcess notice the death; until then startPart() would take the part as still
    // running and not replace it.
    m_processes[part]->waitForFinished(3000);
    if (m_kind == Kind::PipeWire && part == Part::Daemon) {
        // The session manager ends without its daemon (as its service does).
        auto &manager = m_processes[Part::SessionManager];
        // The wait also returns false when the manager had already ended; the nested kill() then
        // returns at once.
        if (manager && !manager->waitForFinished(3000))
            kill(Part::SessionManager);
    }
}

void PrivateServer::killAll()
{
    // Clients go before the daemon they are connected to, and the bus goes last.
    for (const Part part : { Part::Pulse, Part::SessionManager, Part::Daemon })
        kill(part);
    if (m_bus && m_bus->state() != QProcess::NotRunning) {
        m_bus->terminate();
        if (!m_bus->waitForFinished(3000))
            m_bus->kill();
    }
    m_bus.reset();
}

void PrivateServer::freeze(Part part)
{
    // A stopped process still counts as running(), so start() will not replace it and its pid
    // stays valid for thaw().
    signal(part, SIGSTOP);
}

void PrivateServer::thaw(Part part)
{
    signal(part, SIGCONT);
}
