// The clock program: the window with the system clock, the real sound output and message
// boxes, the tray icon and the "tavi --say" socket.
#include "app/Clock.h"
#include "app/MessageBoxes.h"
#include "app/SayChannel.h"
#include "app/TrayIcon.h"
#include "app/frmTAVI.h"
#include "speech/AudioSinkOutput.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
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

    // Only the clock makes the socket's folder; "--say" uses what it finds, and speaks by
    // itself when no clock of the user's own can be reached there.
    const app::SayAddress sayAt = app::sayAddress(QDir::currentPath(), !say);
    if (say) {
        QString why = sayAt.problem;
        // Asking a running clock needs no window system: a key binding works from anywhere.
        if (why.isEmpty()) {
            const app::AskResult asked = app::askRunningClockToSay(sayAt.socket, 2000, &why);
            if (asked == app::AskResult::Acknowledged)
                return 0;
        }
        if (!why.isEmpty())
            QTextStream(stderr) << "tavi: " << why << "; speaking here instead\n";
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavi"));
    QApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tavi"));

    SystemClock clock;
    speech::AudioSinkOutput sound;
    if (say) {
        NoBoxes quiet;
        frmTAVI window(clock, sound, quiet);
        window.Timer2->stop();
        window.cmdNowTime_Click();
        sound.finish();
        return 0;
    }

    WidgetMessageBoxes boxes;
    // One clock per folder: a second would speak every announcement twice and save the same
    // settings file. It leaves the first one alone, says so and ends before it opens.
    app::SayServer sayServer;
    QString sayProblem = sayAt.problem;
    if (sayProblem.isEmpty()) {
        switch (sayServer.listen(sayAt.socket)) {
        case app::SayServer::Listen::Listening:
            break;
        case app::SayServer::Listen::AlreadyRunning: {
            const QString text = QStringLiteral("A clock is already running in this folder (%1).\n"
                                                "\"tavi --say\" here asks that one to speak.")
                                     .arg(QDir::currentPath());
            QTextStream(stderr) << "tavi: " << text << Qt::endl;
            boxes.message(QStringLiteral("TAVI"), text, MessageBoxes::Icon::Information);
            return 1;
        }
        case app::SayServer::Listen::Refused:
        case app::SayServer::Listen::Failed:
            sayProblem = sayServer.error();
            break;
        }
    }
    frmTAVI window(clock, sound, boxes);
    boxes.setParent(&window);

    QObject::connect(&sayServer, &app::SayServer::sayRequested, &window, [&window] {
        // As the Time button; a request arriving while the clock speaks is already answered.
        if (!window.cmdNowTime->isHidden() && !window.isBusy())
            window.cmdNowTime_Click();
    });
    app::TrayIcon tray(window);

    window.show();
    if (!sayProblem.isEmpty()) {
        // The clock runs, only "tavi --say" cannot reach it; the user learns why.
        const QString text
            = QStringLiteral("tavi --say cannot reach this clock: %1.").arg(sayProblem);
        QTextStream(stderr) << "tavi: " << text << Qt::endl;
        QTimer::singleShot(0, &window, [&boxes, text] {
            boxes.message(QStringLiteral("TAVI"), text, MessageBoxes::Icon::Warning);
        });
    }
    return app.exec();
}
