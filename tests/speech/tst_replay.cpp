// The hidden Test and Open buttons of the clip player, with the sound output recording paths.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "WindowUi.h"
#include "window/frmTAVI.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class tst_Replay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testBeforeAnyAnnouncementPlaysNothing();
    void testReplaysWhatTheVariablesHold();
    void buttonsStayHidden();
    void openCancelledChangesNothing();
    void openChosenFileOnlySetsFileName();

private:
    QTemporaryDir m_dir;
    FakeClock m_clock;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
};

void tst_Replay::init()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_sound.clear();
    m_boxes.shown.clear();
}

void tst_Replay::testBeforeAnyAnnouncementPlaysNothing()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.player().Notify = false;
    ui(w).cmdTest->click();
    // Three empty paths: the real output returns at once for each, with no sound.
    QCOMPARE(m_sound.played, (QStringList{ QString(), QString(), QString() }));
    QVERIFY(w.player().Notify);
    QVERIFY(m_boxes.shown.isEmpty());
}

void tst_Replay::testReplaysWhatTheVariablesHold()
{
    // An announcement that set only WavFile1 leaves the others from an earlier one.
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.presetWords(w.fields().HourText, w.fields().MinTen, w.fields().MinOne,
        { u"English\\03.wav"_s, u"Japanese\\40.wav"_s, u"Japanese\\05m.wav"_s });
    w.cmdTest_Click();
    QCOMPARE(m_sound.played,
        (QStringList{ u"English\\03.wav"_s, u"Japanese\\40.wav"_s, u"Japanese\\05m.wav"_s }));
    QCOMPARE(w.player().FileName, u"Japanese\\05m.wav"_s);
}

void tst_Replay::buttonsStayHidden()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    w.cmdTest_Click();
    QVERIFY(ui(w).cmdTest->isHidden());
    QVERIFY(ui(w).cmdOpen->isHidden());
}

void tst_Replay::openCancelledChangesNothing()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.player().FileName = u"Japanese\\07h.wav"_s;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The all-files filter is preselected.
        QCOMPARE(dialog->selectedNameFilter(), u"すべて (*.*)"_s);
        QCOMPARE(dialog->nameFilters(), (QStringList{ u"WAV file(*.wav)"_s, u"すべて (*.*)"_s }));
        dialog->reject();
    });
    w.cmdOpen_Click();
    QCOMPARE(w.player().FileName, u"Japanese\\07h.wav"_s);
    QVERIFY(m_sound.played.isEmpty());
}

void tst_Replay::openChosenFileOnlySetsFileName()
{
    QFile f(m_dir.filePath(u"chosen.wav"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    frmTAVI w(m_clock, m_sound, m_boxes);
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(m_dir.path());
        dialog->selectFile(f.fileName());
        static_cast<QDialog *>(dialog)->accept();
    });
    w.cmdOpen_Click();
    QCOMPARE(QFileInfo(w.player().FileName).canonicalFilePath(),
        QFileInfo(f.fileName()).canonicalFilePath());
    QVERIFY(m_sound.played.isEmpty()); // nothing is opened or played
    // The next clip sets its own name, so the chosen file is never heard.
    w.PlayWav(u"Japanese\\07h.wav"_s);
    QCOMPARE(m_sound.played, QStringList{ u"Japanese\\07h.wav"_s });
    QCOMPARE(w.player().FileName, u"Japanese\\07h.wav"_s);
}

QTEST_MAIN(tst_Replay)
#include "tst_replay.moc"
