// The sound server on Linux: PulseAudio, or PipeWire's PulseAudio service. Stream properties
// go through PULSE_PROP, read when a client connects; the probe uses the client library that
// Qt's backend loads anyway, looked up at run time so that building needs no headers of it.
#include "speech/AudioPlatform.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QtGlobal>
#include <utility>

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
#include <dlfcn.h>
#endif

namespace speech {

void nameAudioStreams()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    static bool named = false;
    if (std::exchange(named, true))
        return;
    // Qt names its connection after itself, and PULSE_PROP only fills in what is unnamed:
    // the application's name goes through PULSE_PROP_OVERRIDE, unless the user has set that.
    // "event" is the role of short sounds that announce something.
    if (qEnvironmentVariableIsEmpty("PULSE_PROP_OVERRIDE"))
        qputenv("PULSE_PROP_OVERRIDE", "application.name='TAVI'");
    QByteArray props = "media.role='event'";
    const QByteArray own = qgetenv("PULSE_PROP");
    if (!own.isEmpty())
        props += ' ' + own; // the user's properties come after ours and so win
    qputenv("PULSE_PROP", props);
#endif
}

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)

namespace {

// The few entry points of the client library's own main loop, as its API declares them.
struct PulseClient
{
    using Mainloop = void;
    using Api = void;
    using Context = void;
    Mainloop *(*mainloopNew)();
    Api *(*mainloopGetApi)(Mainloop *);
    void (*mainloopFree)(Mainloop *);
    int (*mainloopPrepare)(Mainloop *, int timeoutUs);
    int (*mainloopPoll)(Mainloop *);
    int (*mainloopDispatch)(Mainloop *);
    Context *(*contextNew)(Api *, const char *name);
    int (*contextConnect)(Context *, const char *server, int flags, const void *spawnApi);
    int (*contextGetState)(const Context *);
    void (*contextDisconnect)(Context *);
    void (*contextUnref)(Context *);

    static constexpr int NoAutospawn = 1; // PA_CONTEXT_NOAUTOSPAWN
    static constexpr int Ready = 4; // PA_CONTEXT_READY; FAILED and TERMINATED follow it

    bool load()
    {
        void *lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        auto get = [lib](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(mainloopNew, "pa_mainloop_new") && get(mainloopGetApi, "pa_mainloop_get_api")
            && get(mainloopFree, "pa_mainloop_free") && get(mainloopPrepare, "pa_mainloop_prepare")
            && get(mainloopPoll, "pa_mainloop_poll")
            && get(mainloopDispatch, "pa_mainloop_dispatch") && get(contextNew, "pa_context_new")
            && get(contextConnect, "pa_context_connect")
            && get(contextGetState, "pa_context_get_state")
            && get(contextDisconnect, "pa_context_disconnect")
            && get(contextUnref, "pa_context_unref");
    }
};

} // namespace

bool soundServerAnswers(int timeoutMs)
{
    static PulseClient pulse;
    static const bool loaded = pulse.load();
    if (!loaded)
        return true; // no client library here: Qt uses another backend
    void *loop = pulse.mainloopNew();
    if (!loop)
        return false;
    void *context = pulse.contextNew(pulse.mainloopGetApi(loop), "TAVI");
    bool ready = false;
    if (context && pulse.contextConnect(context, nullptr, PulseClient::NoAutospawn, nullptr) >= 0) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const int state = pulse.contextGetState(context);
            if (state >= PulseClient::Ready) {
                ready = state == PulseClient::Ready;
                break;
            }
            // Waits for the server, at most until the deadline.
            const qint64 leftUs = std::max<qint64>(1, deadline.remainingTime()) * 1000;
            if (pulse.mainloopPrepare(loop, int(leftUs)) < 0 || pulse.mainloopPoll(loop) < 0
                || pulse.mainloopDispatch(loop) < 0)
                break;
        }
    }
    if (context) {
        pulse.contextDisconnect(context);
        pulse.contextUnref(context);
    }
    pulse.mainloopFree(loop);
    return ready;
}

#else

bool soundServerAnswers(int)
{
    return true;
}

#endif

} // namespace speech
