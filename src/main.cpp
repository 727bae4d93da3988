// The clock program: the window with the system clock, the real sound output and message
// boxes, the tray icon and the "tavi --say" socket.
#include "alarms/Ringer.h"
#include "clock/Clock.h"
#include "desktop/AlarmNotice.h"
#include "desktop/DesktopNotices.h"
#include "desktop/DoNotDisturb.h"
#include "desktop/MediaPause.h"
#include "desktop/QuitOnSignal.h"
#include "desktop/SayChannel.h"
#include "options/ClockOptions.h"
#include "options/OptionsFile.h"
#include "settings/HomeFolder.h"
#include "settings/SafeFile.h"
#include "speech/PulseOutput.h"
#include "speech/SystemSpeech.h"
#include "speech/SystemSpeechOutput.h"
#include "window/MessageBoxes.h"
#include "window/Notices.h"
#include "window/OptionsMenu.h"
#include "window/TrayIcon.h"
#include "window/frmTAVI.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>
#include <cstring>

namespace {

// "tavi --say" speaking by itself shows no boxes: it has no window on screen.
class NoBoxes final : public MessageBoxes
{
public:
    void message(const QString &, const QString &, Icon) override { }
    int16_t askYesNoCancel(const QString &, const QString &) override { return Cancel; }
};

// "tavi --say" speaking by itself: counts what it played, so that a voice that cannot
// speak ends in a failure status.
class CountingOutput final : public SoundOutput
{
public:
    explicit CountingOutput(SoundOutput &inner)
        : m_inner(inner)
    {
    }
    void play(const QString &path) override
    {
        ++played;
        m_inner.play(path);
    }
    bool check(const QString &path, QString *why) override { return m_inner.check(path, why); }
    void prepare(const QStringList &clips) override { m_inner.prepare(clips); }
    void announcing(const QStringList &clips) override { m_inner.announcing(clips); }
    void finish() override { m_inner.finish(); }
    void cut() override { m_inner.cut(); }
    void setVolume(double level) override { m_inner.setVolume(level); }
    QList<Output> outputs() override { return m_inner.outputs(); }
    void setOutput(const QString &name) override { m_inner.setOutput(name); }
    int played = 0;

private:
    SoundOutput &m_inner;
};

// For "tavi --say": why the running clock did not speak, in a few words.
QString whyNotSpoken(const speech::Announcer::Result &said, const QString &notice)
{
    using Outcome = speech::Announcer::Outcome;
    switch (said.outcome) {
    case Outcome::Busy:
        return QStringLiteral("it was speaking already");
    case Outcome::Unplayable:
        return said.problems.isEmpty()
            ? notice
            : QStringLiteral("%1 cannot be played (%2)")
                  .arg(said.problems.first().path, said.problems.first().why);
    case Outcome::Stopped:
        return QStringLiteral("it was stopped");
    case Outcome::Skipped:
    case Outcome::Nothing:
    case Outcome::Spoken:
        break;
    }
    return QStringLiteral("it had nothing to say");
}

void usage(QTextStream &out)
{
    out << "usage: tavi [--folder DIR] [--say | --version | --help]\n"
           "  (no option)   start the clock in the current folder when it holds tavi01.ini,\n"
           "                else in the clock's home folder ($XDG_DATA_HOME/tavi, made ready\n"
           "                with the built-in voices on the first start)\n"
           "  --folder DIR  use DIR as the clock's folder (its tavi01.ini and voices)\n"
           "  --say         make the clock running in that folder speak the time now;\n"
           "                speak it once directly when no clock runs there\n"
           "  --version     print the version\n";
}

bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// An idle clock repaints a few hundred pixels a second. Sent as a shared-memory image, each
// repaint of an area sent before first waits for a round trip to the X server (lest the
// server read the image while it is being painted), which wakes two of the clock's threads
// every second; so small an image costs less sent through the connection. A user's own
// setting of the variable stays. Returns whether it was set here, so that it can be taken back
// once the connection is made and programs the clock starts are not given it.
bool sendImagesThroughTheConnection()
{
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        return false;
    qputenv("QT_XCB_NO_MITSHM", "1");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    bool say = false;
    QString folderOption; // null: not given
    for (int i = 1; i < argc; ++i) {
        QTextStream out(stdout);
        if (std::strcmp(argv[i], "--version") == 0) {
            out << "tavi " << TAVI_VERSION << Qt::endl;
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            usage(out);
            return 0;
        }
        if (std::strcmp(argv[i], "--say") == 0) {
            say = true;
            continue;
        }
        QTextStream err(stderr);
        if (std::strcmp(argv[i], "--folder") == 0) {
            if (i + 1 >= argc) {
                err << "tavi: --folder needs a folder\n";
                usage(err);
                return 2;
            }
            folderOption = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (std::strncmp(argv[i], "--folder=", 9) == 0) {
            folderOption = QString::fromLocal8Bit(argv[i] + 9);
            continue;
        }
        err << "tavi: unknown option " << argv[i] << "\n";
        usage(err);
        return 2;
    }

    QTextStream err(stderr);
    const app::FolderChoice folder = app::chooseFolder(folderOption, QDir::currentPath());
    if (folder.path.isEmpty()) {
        err << "tavi: " << folder.error << Qt::endl;
        return 2;
    }
    // Asking a running clock needs no window system: a key binding works from anywhere.
    if (say) {
        QString why;
        switch (app::askClockOf(folder.path, &why)) {
        case app::AskResult::Acknowledged:
            return 0;
        case app::AskResult::NotSpoken:
            err << "tavi: the clock running in " << folder.path << " did not speak: " << why
                << Qt::endl;
            return 1;
        case app::AskResult::NoClock:
        case app::AskResult::Refused:
            break; // speaks by itself
        }
    }
    if (!say && !haveDisplay()) {
        err << "tavi: there is no display to show the clock on (DISPLAY and WAYLAND_DISPLAY are "
               "unset); tavi --say speaks the time without one"
            << Qt::endl;
        return 1;
    }

    // Speaking once shows no window, so it needs no display.
    if (say)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool ownImageSetting = sendImagesThroughTheConnection();
    QApplication app(argc, argv);
    if (ownImageSetting)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(QStringLiteral("tavi"));
    QApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.taviclock.tavi"));

    // The folder is made ready before the window reads it: the first start writes the voices.
    QString unready;
    const bool ready = !folder.home || app::prepareHomeFolder(folder.path, &unready);
    if (ready && !QDir::setCurrent(folder.path))
        unready = QStringLiteral("cannot work in %1").arg(folder.path);
    if (!unready.isEmpty()) {
        err << "tavi: " << unready << Qt::endl;
        if (!say)
            WidgetMessageBoxes().message(QStringLiteral("TAVI"),
                QStringLiteral("The clock cannot start: %1.").arg(unready),
                MessageBoxes::Icon::Warning);
        return 1;
    }
    if (!QFileInfo::exists(QStringLiteral("tavi01.ini")))
        err << "tavi: " << folder.path << " holds no tavi01.ini: the clock has no voice"
            << Qt::endl;

    SystemClock clock;
    speech::PulseOutput sound;
    // A voice whose folder is "<speech:LANGUAGE>" speaks through the desktop's speech.
    speech::SystemSpeech systemSpeech;
    speech::SystemSpeechOutput voices(sound, systemSpeech);
    if (say) {
        NoBoxes quiet;
        CountingOutput counted(voices);
        frmTAVI window(clock, counted, quiet);
        window.notices().setPresenter({}); // standard error only
        window.stopTick();
        options::ClockOptions options(clock, voices, quiet); // volume and output
        options.load();
        const speech::Announcer::Result said = window.speakNow(speech::Announcer::Source::Say);
        sound.finish();
        if (!said.spoken() || counted.played == 0 || !window.notices().told().isEmpty()) {
            err << "tavi: nothing was spoken with the voice \"" << window.voice().folder()
                << "\" in " << folder.path << Qt::endl;
            return 1;
        }
        return 0;
    }

    WidgetMessageBoxes boxes;
    // What a save killed half-way left beside the files goes now, not at their next save.
    settings::removeSaveLeftovers(QStringLiteral("tavi01.ini"));
    settings::removeSaveLeftovers(options::OptionsFileName.toString());
    const QString distrust = settings::folderDistrust(folder.path);
    if (!distrust.isEmpty()) {
        const QString text = QStringLiteral("%1: the clock does not follow links there when it "
                                            "saves its settings and options.")
                                 .arg(distrust);
        err << "tavi: " << text << Qt::endl;
        QTimer::singleShot(0, [&boxes, text] {
            boxes.message(QStringLiteral("TAVI"), text, MessageBoxes::Icon::Warning);
        });
    }
    app::quitOnSignals(); // the --say socket goes with the clock
    app::SayServer sayServer;
    switch (sayServer.start(folder.path, boxes)) {
    case app::SayServer::Start::Listening:
        break;
    case app::SayServer::Start::ShownRunning:
        return 0;
    case app::SayServer::Start::AlreadyRunning:
        return 1;
    }
    frmTAVI window(clock, voices, boxes);
    boxes.setParent(&window);
    voices.setReport([&window](const QString &line) {
        window.notices().tell(QStringLiteral("TAVI: System speech"), line);
    });
    options::ClockOptions options(clock, voices, boxes);
    options.load();
    window.setAnnouncementGate(&options);
    app::OptionsMenu optionsMenu(options, voices);
    optionsMenu.addMenuEntries(window.settingMenu());

    sayServer.setShower([&window] { window.setShown(true); });
    sayServer.setSpeaker([&window](const app::SayServer::Reply &reply) {
        // As the Time button. Answered as soon as the clips are known to play, or with why not.
        bool answered = false;
        const QMetaObject::Connection started = QObject::connect(
            &window.announcer(), &speech::Announcer::started, &window, [&reply, &answered] {
                answered = true;
                reply({});
            });
        const speech::Announcer::Result said = window.speakNow(speech::Announcer::Source::Say);
        QObject::disconnect(started);
        if (!answered)
            reply(whyNotSpoken(said, window.notices().told().value(0)));
    });
    app::TrayIcon tray(window);
    // Notices go to the desktop's notification service; where none answers, to the tray's
    // message or a box over the window.
    desktop::DesktopNotices desktopNotices;
    window.notices().setPresenter(
        [&desktopNotices, &tray, &window](const QString &title, const QString &text) {
            desktopNotices.notify(title, title, text, [&tray, &window, title, text] {
                if (tray.showsIcon())
                    tray.showMessage(title, text);
                else
                    window.notices().showBox(title, text);
            });
        });
    // A ringing alarm is a notification too, with Snooze and Stop.
    desktop::AlarmNotice alarmNotice(window.ringer(), desktopNotices);
    QObject::connect(&window, &frmTAVI::ringingChanged, &tray, &app::TrayIcon::refresh);
    desktop::DoNotDisturb doNotDisturb;
    desktop::MediaPause media;
    options.setDesktop({ [&doNotDisturb] { return doNotDisturb.isOn(); },
        [&media] { media.pause(); }, [&media] { media.resume(); } });
    QObject::connect(&doNotDisturb, &desktop::DoNotDisturb::changed, &options,
        &options::ClockOptions::desktopChanged);
    optionsMenu.addTrayEntries(tray.menu());
    tray.setNote([&options] { return options.note(); });
    QObject::connect(&options, &options::ClockOptions::changed, &tray, &app::TrayIcon::refresh);
    QObject::connect(&options, &options::ClockOptions::changed, &window,
        [&window, &options] { window.showQuietNote(options.quietNote()); });
    window.showQuietNote(options.quietNote());

    if (!options.startsHidden(QSystemTrayIcon::isSystemTrayAvailable()))
        window.show();
    const int status = app.exec();
    // When the clock last looked: what a clock started later missed is counted from here.
    window.ringer().saveState();
    return status;
}
