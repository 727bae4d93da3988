// The clock as a native Wayland client, run by under-weston inside a headless compositor: the
// window is mapped at its fixed size (seen in the compositor's own screenshots), its menus open,
// Enter speaks through the private sound server, and the program itself runs there and answers
// "tavi --say".
#include "FakeMessageBoxes.h"
#include "SayTest.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "clock/Clock.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "window/frmTAVI.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class tst_WaylandSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowIsMappedAtItsFixedSize();
    void menusOpen();
    void enterSpeaks();
    void theProgramAnswersSay();

private:
    // The compositor's view of its output; a null image when the screenshot failed.
    QImage screenshot();
    // The rectangle of a new screenshot that differs from before; empty when none was taken.
    QRect changedSince(const QImage &before);
    // The rectangle of a new screenshot that is not the compositor's plain background.
    QRect drawnOnBackground();
    // Where a new screenshot shows the popup exactly as it draws itself; empty when nowhere.
    QRect shownOnScreen(QWidget *popup);
    QStringList record(const std::function<void()> &during, int waitMs);

    QTemporaryDir m_dir;
    std::unique_ptr<ToneVoice> m_voice;
    QRgb m_background = 0;
    SystemClock m_clock;
    std::optional<speech::PulseOutput> m_sound;
    FakeMessageBoxes m_boxes;
    QSize m_frameSize; // the window with its decoration
};

void tst_WaylandSound::initTestCase()
{
    if (QGuiApplication::platformName() != u"wayland")
        TAVI_SKIP_OR_FAIL("not a Wayland client: run through under-weston");
    TAVI_REQUIRE_SOUND_SERVER();
    if (QDate::currentDate().toString(u"MM/dd"_s) == u"01/23")
        QSKIP("the birthday greeting waits for a click on 23 January");
    bool ok = false;
    m_background
        = 0xff000000 | qEnvironmentVariable("TAVI_TEST_WAYLAND_BACKGROUND").toUInt(&ok, 16);
    QVERIFY2(ok, "under-weston names the compositor's background colour");

    // The scratch folder is the clock's: a tone voice and settings naming it.
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_voice = std::make_unique<ToneVoice>(m_dir.filePath(u"V"_s), speech::ClipSet(u"Ja"), 120);
    QVERIFY(m_voice->write());
    QFile ini(m_dir.filePath(u"tavi01.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("*JapaoNJa\r\nV\r\n*Language\r\nJapanese\r\n");
    ini.close();
    m_sound.emplace();

    // The outer size the compositor must show: the fixed size with Qt's window decoration.
    frmTAVI w(m_clock, *m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    m_frameSize = w.frameGeometry().size();
}

QImage tst_WaylandSound::screenshot()
{
    QTemporaryDir shots;
    QProcess shooter;
    shooter.setWorkingDirectory(shots.path());
    shooter.start(u"weston-screenshooter"_s, {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) {
        qWarning() << "weston-screenshooter:" << shooter.readAllStandardError();
        return {};
    }
    const QStringList files = QDir(shots.path()).entryList({ u"*.png"_s }, QDir::Files);
    return files.isEmpty() ? QImage() : QImage(shots.filePath(files.first()));
}

QRect tst_WaylandSound::changedSince(const QImage &before)
{
    const QImage shot = screenshot().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.size() != before.size())
        return {};
    const QImage then = before.convertToFormat(QImage::Format_RGB32);
    QRect changed;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *now = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        const auto *old = reinterpret_cast<const QRgb *>(then.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (now[x] != old[x])
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

QRect tst_WaylandSound::drawnOnBackground()
{
    QImage plain(screenshot().size(), QImage::Format_RGB32);
    plain.fill(m_background);
    return changedSince(plain);
}

void tst_WaylandSound::windowIsMappedAtItsFixedSize()
{
    frmTAVI w(m_clock, *m_sound, m_boxes);
    w.show();
    // Exposed on Wayland means the compositor configured the surface and it was committed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.size(), w.minimumSize());
    QCOMPARE(w.frameGeometry().size(), m_frameSize);
    QVERIFY(m_frameSize.width() >= w.width() && m_frameSize.height() > w.height());

    // The compositor shows exactly one window of that size (decoration included) on its
    // background.
    QRect window;
    QTRY_VERIFY_WITH_TIMEOUT((window = drawnOnBackground()).size() == m_frameSize, 5000);
    QCOMPARE(window.size(), m_frameSize);
}

QRect tst_WaylandSound::shownOnScreen(QWidget *popup)
{
    const QImage shot = screenshot().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || drawn.isNull())
        return {};
    const auto rowMatches = [&](int x, int y, int row) {
        const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(y + row)) + x;
        const auto *b = reinterpret_cast<const QRgb *>(drawn.constScanLine(row));
        return std::equal(b, b + drawn.width(), a);
    };
    for (int y = 0; y + drawn.height() <= shot.height(); ++y) {
        for (int x = 0; x + drawn.width() <= shot.width(); ++x) {
            int row = 0;
            while (row < drawn.height() && rowMatches(x, y, row))
                ++row;
            if (row == drawn.height())
                return QRect(QPoint(x, y), drawn.size());
        }
    }
    return {};
}

void tst_WaylandSound::menusOpen()
{
    frmTAVI w(m_clock, *m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QMenuBar *bar = w.menuBar();
    const auto open = [bar](QMenu *menu) {
        QTest::mouseClick(
            bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    };
    // Exposed: the compositor configured the menu's surface; then the screen shows the menu
    // whole, as it draws itself. Without a seat, Qt has no input event to attach a popup to, so
    // it maps the menu as a surface the compositor places; in a session, a click on the title
    // makes it a popup below its title.
    for (QMenu *menu : { ui(w).mnuFile, ui(w).mnuLanguage, ui(w).mnuSetting }) {
        open(menu);
        QTRY_VERIFY2(menu->isVisible(), qPrintable(menu->title()));
        QVERIFY2(QTest::qWaitForWindowExposed(menu), qPrintable(menu->title()));
        QTRY_VERIFY2_WITH_TIMEOUT(shownOnScreen(menu).isValid(), qPrintable(menu->title()), 5000);
        menu->close();
        QTRY_VERIFY(!menu->isVisible());
    }
    // A submenu is a popup of a popup.
    open(ui(w).mnuSetting);
    QTRY_VERIFY(ui(w).mnuSetting->isVisible());
    ui(w).mnuSetting->setActiveAction(ui(w).mnuType->menuAction());
    QTest::keyClick(ui(w).mnuSetting, Qt::Key_Right);
    QTRY_VERIFY(ui(w).mnuType->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(ui(w).mnuType));
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(ui(w).mnuType).isValid(), 5000);
    ui(w).mnuType->close();
    ui(w).mnuSetting->close();
}

QStringList tst_WaylandSound::record(const std::function<void()> &during, int waitMs)
{
    QStringList heard = saytest::recordClips(*m_voice, during, waitMs);
    // A dropout on a loaded machine cuts one tone in two; the Ja grammar never plays a clip
    // twice in a row, so a repeat is one clip. Gaps are the clip player's tests' business,
    // which clips were heard is this one's.
    const qsizetype pieces = heard.size();
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    if (heard.size() != pieces)
        qInfo() << "heard with a dropout:" << pieces << "pieces for" << heard.size() << "clips";
    return heard;
}

void tst_WaylandSound::enterSpeaks()
{
    frmTAVI w(m_clock, *m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The headless compositor has no seat, so it never gives the window the keyboard focus;
    // the window is made active as the compositor's focus would make it, and the key arrives
    // by the path the platform plugin delivers keys on.
    w.activateWindow();
    if (!w.isActiveWindow())
        QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    QTime before;
    const QStringList heard = record(
        [&] {
            before = QTime::currentTime();
            QTest::keyClick(w.windowHandle(), Qt::Key_Return);
        },
        300);
    QVERIFY2(
        saytest::heardJaBetween(heard, before, QTime::currentTime()), qPrintable(heard.join(u' ')));
}

void tst_WaylandSound::theProgramAnswersSay()
{
    QProcess clock;
    clock.setWorkingDirectory(m_dir.path());
    clock.start(QStringLiteral(TAVI_BINARY), {});
    QVERIFY(clock.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(saytest::clockListens(m_dir.path()), 10000);

    // The program's own window on the compositor: the same size as the window tested in-process.
    QRect window;
    QTRY_VERIFY_WITH_TIMEOUT((window = drawnOnBackground()).size() == m_frameSize, 10000);

    QTime before;
    int exitCode = -1;
    const QStringList heard = record(
        [&] {
            before = QTime::currentTime();
            exitCode = saytest::runSay(m_dir.path(), 10000);
        },
        1500);
    const QTime after = QTime::currentTime();
    QCOMPARE(clock.state(), QProcess::Running); // the clock spoke and runs on
    clock.terminate();
    QVERIFY(clock.waitForFinished(5000));
    const QByteArray errors = clock.readAllStandardError();
    QCOMPARE(exitCode, 0);
    QVERIFY2(saytest::heardJaBetween(heard, before, after), qPrintable(heard.join(u' ')));
    QVERIFY2(!errors.contains("wayland"), errors.constData());

    // With no clock running, "tavi --say" speaks by itself, with no window.
    exitCode = -1;
    const QStringList alone = record(
        [&] {
            before = QTime::currentTime();
            exitCode = saytest::runSay(m_dir.path(), 15000);
        },
        300);
    QCOMPARE(exitCode, 0);
    QVERIFY2(
        saytest::heardJaBetween(alone, before, QTime::currentTime()), qPrintable(alone.join(u' ')));
}

QTEST_MAIN(tst_WaylandSound)
#include "tst_wayland_sound.moc"
