// The System speech voice through a real Speech Dispatcher of the test's own, whose output module
// writes what it is given to a file: the Time button says the time as one sentence in the words
// of the phrase table, and while the server does not answer the built-in voice's clips play, as
// the notice says.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "PrivateSpeech.h"
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "WindowUi.h"
#include "alarms/Ringer.h"
#include "schedule/AlarmsFile.h"
#include "speech/SystemSpeech.h"
#include "speech/SystemSpeechOutput.h"
#include "window/Notices.h"
#include "window/frmTAVI.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the main window with a fake clock and a private speech server, and checks what reaches
// that server and what falls back to clips. A click on the time button or an alarm tick goes from
// the window into an output that holds both the speech voice and a recording clip output, so each
// run shows which of the two was used. Every test that opens a window puts a speech marker in
// voice slot 1 and selects it before anything is announced. The last test checks the parsing of
// such markers alone, without window or server.
const QDate Day(2024, 3, 5);

} // namespace

class tst_SystemSpeech : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void speaksTheTimeAsOneSentence_data();
    void speaksTheTimeAsOneSentence();
    void clipsPlayWhileItDoesNotAnswer();
    void alarmRisesInTheSpeechToo();
    void markerFolders_data();
    void markerFolders();
};

// A skip or failure here ends the whole run: Qt Test then calls no test function, not even
// markerFolders, which needs no server.
void tst_SystemSpeech::initTestCase()
{
    if (!PrivateSpeech::available())
        TAVI_SKIP_OR_FAIL("speech-dispatcher with its generic module is not installed");
}

void tst_SystemSpeech::speaksTheTimeAsOneSentence_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("English") << u"<speech:en>"_s << u"En"_s << QTime(7, 45)
                             << u"seven forty five"_s;
    // 19:00 is spoken on the twelve-hour clock, and a full hour has no minute words.
    QTest::newRow("English, o'clock")
        << u"<speech:en>"_s << u"En"_s << QTime(19, 0) << u"seven o'clock"_s;
    QTest::newRow("Japanese") << u"<speech:ja>"_s << u"Ja"_s << QTime(7, 5) << u"しちじ ごふん"_s;
}

void tst_SystemSpeech::speaksTheTimeAsOneSentence()
{
    QFETCH(QString, folder);
    QFETCH(QString, type);
    QFETCH(QTime, time);
    QFETCH(QString, sentence);
    ScratchDir dir;
    PrivateSpeech server(dir.path());
    QVERIFY(server.start());
    FakeClock clock(QDateTime(Day, time));
    FakeSoundOutput clips;
    speech::SystemSpeech speech;
    speech::SystemSpeechOutput output(clips, speech);
    FakeMessageBoxes boxes;
    frmTAVI w(clock, output, boxes);
    w.EnableVoiceSlot(1, folder);
    w.mnuVoice_Click(1);
    w.voice().setTypeCode(type);
    ui(w).LanSet->Combo1[1]->setEditText(type);
    ui(w).cmdNowTime->click();
    // The list must hold exactly one entry: a sentence sent word by word, or sent twice, would
    // fail here.
    QCOMPARE(server.said(), QStringList{ sentence });
    QVERIFY2(clips.played.isEmpty(), qPrintable(clips.played.join(u", "_s)));
    QVERIFY(w.notices().told().isEmpty());
}

void tst_SystemSpeech::clipsPlayWhileItDoesNotAnswer()
{
    ScratchDir dir;
    PrivateSpeech server(dir.path()); // never started
    FakeClock clock(QDateTime(Day, QTime(7, 45)));
    FakeSoundOutput clips;
    speech::SystemSpeech speech;
    speech::SystemSpeechOutput output(clips, speech);
    QStringList reports;
    output.setReport([&reports](const QString &line) { reports.append(line); });
    FakeMessageBoxes boxes;
    frmTAVI w(clock, output, boxes);
    w.EnableVoiceSlot(1, u"<speech:en>"_s);
    w.mnuVoice_Click(1);
    ui(w).LanSet->Combo1[1]->setEditText(u"En"_s);
    ui(w).cmdNowTime->click();
    // Without speech 7:45 takes three clips: the hour, then the minutes split into 40 and 5.
    QCOMPARE(clips.played,
        (QStringList{ u"English\\07h.wav"_s, u"English\\40.wav"_s, u"English\\05m.wav"_s }));
    // Three clips were played but one line is reported, so the report is made once and not per
    // clip.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(u"does not answer"_s), qPrintable(reports[0]));

    // Once it answers, it speaks again, and says so.
    QVERIFY(server.start());
    // Empties the record of the first click, so that the check below sees only what the second one
    // played.
    clips.clear();
    ui(w).cmdNowTime->click();
    QCOMPARE(server.said(), QStringList{ u"seven forty five"_s });
    QVERIFY(clips.played.isEmpty());
    QCOMPARE(reports.size(), 2);
    QVERIFY2(reports[1].contains(u"answers again"_s), qPrintable(reports[1]));
}

void tst_SystemSpeech::alarmRisesInTheSpeechToo()
{
    ScratchDir dir;
    PrivateSpeech server(dir.path());
    QVERIFY(server.start());
    schedule::AlarmEntry a;
    a.section = u"Alarm1"_s;
    a.time = QTime(7, 45);
    a.repeats = 3;
    a.rampSeconds = 30;
    // The alarm reaches the window only through this file; nothing below hands it over directly.
    QVERIFY(schedule::saveAlarmsFile(schedule::AlarmsFileName.toString(), { a }, {}).ok);
    FakeClock clock(QDateTime(Day, QTime(7, 44, 59)));
    FakeSoundOutput clips;
    speech::SystemSpeech speech;
    speech::SystemSpeechOutput output(clips, speech);
    FakeMessageBoxes boxes;
    frmTAVI w(clock, output, boxes);
    w.EnableVoiceSlot(1, u"<speech:en>"_s);
    w.mnuVoice_Click(1);
    ui(w).LanSet->Combo1[1]->setEditText(u"En"_s);
    w.ringer().setPause(std::chrono::milliseconds(0));
    // Fifteen seconds pass with each announcement: 0, 15 and 30 s into the ramp.
    connect(&w.announcer(), &speech::Announcer::started, this, [&] { clock.advance(15); });
    // The spy has to exist before the ticks, or the end of the ringing could pass unseen.
    QSignalSpy stopped(&w.ringer(), &alarms::Ringer::ringingStopped);
    w.Timer2_Timer();
    // The two ticks lie one second apart, 7:44:59 and 7:45:00, so the second is the one that
    // reaches the alarm's time.
    clock.set(QDateTime(Day, QTime(7, 45)));
    w.Timer2_Timer();
    QVERIFY(stopped.wait(10000));
    QCOMPARE(server.said(), QStringList(3, u"seven forty five"_s));
    // A fifth of the volume, three fifths, all of it: never louder than the user set it (0).
    QCOMPARE(server.volumes(), (QStringList{ u"-80.00"_s, u"-40.00"_s, u"0.00"_s }));
}

void tst_SystemSpeech::markerFolders_data()
{
    // An empty language means the folder is no speech marker. The rows pin down that the whole
    // text must match and that the code is in small letters.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"<speech:en>"_s << u"en"_s;
    QTest::newRow("Chinese") << u"<speech:cmn>"_s << u"cmn"_s;
    QTest::newRow("a voice folder") << u"English"_s << QString();
    QTest::newRow("no language") << u"<speech:>"_s << QString();
    QTest::newRow("a path in it") << u"<speech:../en>"_s << QString();
    QTest::newRow("capitals") << u"<speech:EN>"_s << QString();
    QTest::newRow("more after it") << u"<speech:en>x"_s << QString();
}

void tst_SystemSpeech::markerFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, language);
    // QString compares null and empty as equal, so either passes for a refused folder.
    QCOMPARE(speech::systemSpeechLanguage(folder), language);
}

QTEST_MAIN(tst_SystemSpeech)
#include "tst_systemspeech.moc"
