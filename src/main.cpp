// The clock program: the window with the system clock, the real sound output and message
// boxes, the tray icon and the "tavi --say" socket.
#include "app/Clock.h"
#include "app/MessageBoxes.h"
#include "app/SayChannel.h"
#include "app/TrayIcon.h"
#include "app/frmTAVI.h"
#include "options/ClockOptions.h"
#include "speech/PulseOutput.h"

#include <QApplication>
#include <QDir>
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

void usage(QTextStream &out)
{
    out << "usage: tavi [--say | --version | --help]\n"
           "  (no option)  start the clock in the current folder (settings: tavi01.ini)\n"
           "  --say        make the clock running in this folder speak the time now;\n"
           "               speak it once directly when no clock runs here\n"
           "  --version    print the version\n";
}

} // namespace

int main(int argc, char *argv[])
{
    bool say = false;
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
        err << "tavi: unknown option " << argv[i] << "\n";
        usage(err);
        return 2;
    }

    // Asking a running clock needs no window system: a key binding works from anywhere.
    if (say && app::askClockOf(QDir::currentPath()))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavi"));
    QApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tavi"));

    SystemClock clock;
    speech::PulseOutput sound;
    if (say) {
        NoBoxes quiet;
        frmTAVI window(clock, sound, quiet);
        window.Timer2->stop();
        options::ClockOptions options(clock, sound, quiet); // volume and output
        options.load();
        window.cmdNowTime_Click();
        sound.finish();
        return 0;
    }

    WidgetMessageBoxes boxes;
    app::SayServer sayServer;
    if (!sayServer.start(QDir::currentPath(), boxes))
        return 1;
    frmTAVI window(clock, sound, boxes);
    boxes.setParent(&window);
    options::ClockOptions options(clock, sound, boxes);
    options.load();
    window.setAnnouncementGate(&options);
    options.addMenuEntries(window.mnuSetting);

    QObject::connect(&sayServer, &app::SayServer::sayRequested, &window, [&window] {
        // As the Time button; a request arriving while the clock speaks is already answered.
        if (!window.cmdNowTime->isHidden() && !window.isBusy())
            window.cmdNowTime_Click();
    });
    app::TrayIcon tray(window);
    options.addTrayEntries(tray.menu());
    tray.setNote([&options] { return options.note(); });
    QObject::connect(&options, &options::ClockOptions::changed, &tray, &app::TrayIcon::refresh);

    if (!options.startsHidden(QSystemTrayIcon::isSystemTrayAvailable()))
        window.show();
    return app.exec();
}
