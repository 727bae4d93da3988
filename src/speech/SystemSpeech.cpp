// Speech Dispatcher through libspeechd.
#include "speech/SystemSpeech.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include <libspeechd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace Qt::StringLiterals;

namespace speech {

namespace {

// The library calls back on a thread of its own, without a word of which connection: the one
// object it concerns is kept here.
std::atomic<SystemSpeech *> s_speech{ nullptr };

void notified(size_t message, size_t, SPDNotificationType)
{
    if (SystemSpeech *speech = s_speech.load())
        emit speech->ended(qulonglong(message));
}

// How long a sentence may take to be said: a generous speaking rate, and the server's start.
int boundMs(const QString &text)
{
    return 5000 + 150 * int(text.size());
}

SPDConnection *spd(void *connection)
{
    return static_cast<SPDConnection *>(connection);
}

} // namespace

SystemSpeech::SystemSpeech(QObject *parent)
    : QObject(parent)
{
    s_speech.store(this);
}

SystemSpeech::~SystemSpeech()
{
    disconnectNow();
    s_speech.store(nullptr);
}

void SystemSpeech::disconnectNow()
{
    if (!m_connection)
        return;
    spd_close(spd(m_connection)); // joins the library's thread: no notification comes after
    m_connection = nullptr;
}

bool SystemSpeech::answers()
{
    if (m_connection) {
        // A connection whose server went away fails its next request.
        if (spd_set_notification_on(spd(m_connection), SPD_END) == 0)
            return true;
        disconnectNow();
    }
    char *error = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // libspeechd 0.11 keeps a string of each connection it opens to the end of the program.
    __lsan::ScopedDisabler libraryKeepsAString;
#endif
    SPDConnection *c = spd_open2("tavi", "clock", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    free(error);
    if (!c)
        return false;
    c->callback_end = notified;
    c->callback_cancel = notified;
    m_connection = c;
    if (spd_set_notification_on(spd(m_connection), SPD_END) != 0
        || spd_set_notification_on(spd(m_connection), SPD_CANCEL) != 0) {
        disconnectNow();
        return false;
    }
    return true;
}

bool SystemSpeech::running()
{
    char *error = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler libraryKeepsAString;
#endif
    SPDConnection *c = spd_open2("tavi", "probe", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    free(error);
    if (!c)
        return false;
    spd_close(c);
    return true;
}

bool SystemSpeech::say(const QString &text, const QString &language)
{
    if (!answers())
        return false;
    spd_set_language(spd(m_connection), language.toUtf8().constData());
    // Speech Dispatcher's scale: -100 silent, 0 as the user set it, 100 the loudest.
    spd_set_volume(
        spd(m_connection), int(std::lround(std::clamp(m_volume, 0.0, 1.0) * 100.0)) - 100);
    QEventLoop loop;
    bool done = false;
    const QMetaObject::Connection heard
        = connect(this, &SystemSpeech::ended, &loop, [&](qulonglong message) {
              if (int(message) == m_speaking) {
                  done = true;
                  loop.quit();
              }
          });
    m_cut = false;
    m_speaking = spd_say(spd(m_connection), SPD_MESSAGE, text.toUtf8().constData());
    if (m_speaking < 0) {
        disconnect(heard);
        disconnectNow();
        return false;
    }
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(boundMs(text));
    // The end may have come before the loop runs: it is queued, and handled in the loop.
    m_waiting = &loop;
    loop.exec();
    m_waiting = nullptr;
    disconnect(heard);
    m_speaking = -1;
    return done || m_cut;
}

void SystemSpeech::cut()
{
    if (!m_connection || m_speaking < 0)
        return;
    m_cut = true;
    spd_cancel(spd(m_connection));
    if (m_waiting)
        m_waiting->quit(); // at once, not when the server tells it
}

} // namespace speech
