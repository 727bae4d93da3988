// The clock program: the window, the system clock, the real sound output and message boxes.
#include "app/Clock.h"
#include "app/MessageBoxes.h"
#include "app/frmTAVI.h"
#include "speech/AudioSinkOutput.h"

#include <QApplication>
#include <QTextStream>
#include <cstring>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            QTextStream(stdout) << "tavi " << TAVI_VERSION << Qt::endl;
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavi"));
    QApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));

    SystemClock clock;
    speech::AudioSinkOutput sound;
    WidgetMessageBoxes boxes;
    frmTAVI window(clock, sound, boxes);
    boxes.setParent(&window);
    window.show();
    return app.exec();
}
