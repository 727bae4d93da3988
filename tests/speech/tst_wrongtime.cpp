// Never a wrong time: an announcement whose clips cannot all be played plays none of them, and
// the user is told once per voice and clip, on standard error and in a notice that leaves the
// clock running.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/Notices.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Entry = std::function<void(frmTAVI &, FakeMessageBoxes &)>;

// The clock at 07:45:00 with the English voice ("En") current.
struct Clock745
{
    Clock745()
        : w(clock, sound, boxes)
    {
        w.EnableVoiceSlot(2, u"English"_s);
        ui(w).LanSet->Combo1[2]->setEditText(u"En"_s);
        w.mnuVoice_Click(2);
    }
    FakeClock clock{ QDateTime(QDate(2024, 3, 5), QTime(7, 44, 59)) };
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
};

QList<QMessageBox *> visibleNotices(const frmTAVI &w)
{
    QList<QMessageBox *> out;
    for (QMessageBox *box : w.findChildren<QMessageBox *>(u"notice"_s)) {
        if (box->isVisible())
            out.append(box);
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class tst_WrongTime : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noClipPlaysWhenOneCannot_data();
    void noClipPlaysWhenOneCannot();
    void toldOncePerVoiceAndClip();
    void noticeNamesVoiceTimeClipAndChecker();
    void clockGoesOnAfterTheNotice();
    void voiceWithoutItsFolderIsToldOnce();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_WrongTime::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    // The voices' folders are there; their clips are the fake output's business.
    QVERIFY(QDir().mkpath(u"English"_s) && QDir().mkpath(u"Englisch"_s));
}

void tst_WrongTime::cleanup()
{
    m_dir.reset();
}

void tst_WrongTime::noClipPlaysWhenOneCannot_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("bad"); // which of the announcement's clips cannot be played
    const Entry time = [](frmTAVI &w, FakeMessageBoxes &) { w.cmdNowTime_Click(); };
    const Entry interval = [](frmTAVI &w, FakeMessageBoxes &) {
        ui(w).mnu1Min->trigger();
        w.lblTimeSchedule_Click(); // all day
        w.Timer2_Timer(); // 07:44:59
        static_cast<FakeClock &>(w.clock()).advance(1);
        w.Timer2_Timer(); // 07:45:00, due
    };
    const Entry alarmRepeat = [](frmTAVI &w, FakeMessageBoxes &) {
        w.cmdAlarmTest_Click();
        w.tmrAlarmInt_Timer();
    };
    const Entry alarmTimeButton = [](frmTAVI &w, FakeMessageBoxes &) {
        ui(w).txtAlarmTime->setText(u"19:30"_s);
        w.cmdAlarmTime_Click();
    };
    const Entry hourSweepStep = [](frmTAVI &w, FakeMessageBoxes &boxes) {
        boxes.answers = { MessageBoxes::No, MessageBoxes::Yes, MessageBoxes::Cancel };
        ui(w).mnuHour->trigger(); // speaks 1 o'clock only
    };
    const Entry hourSweepContinuousStep = [](frmTAVI &w, FakeMessageBoxes &) {
        ui(w).mnuHourCont->trigger();
        w.tmrTest_Timer(); // the first step: 12 o'clock
    };
    for (int bad : { 0, -1 }) {
        const char *which = bad == 0 ? "first clip" : "last clip";
        QTest::addRow("Time, %s", which) << time << bad;
        QTest::addRow("interval, %s", which) << interval << bad;
        QTest::addRow("alarm repeat, %s", which) << alarmRepeat << bad;
        QTest::addRow("alarm's Time button, %s", which) << alarmTimeButton << bad;
        QTest::addRow("one-shot sweep step, %s", which) << hourSweepStep << bad;
        QTest::addRow("continuous sweep step, %s", which) << hourSweepContinuousStep << bad;
    }
}

void tst_WrongTime::noClipPlaysWhenOneCannot()
{
    QFETCH(Entry, entry);
    QFETCH(int, bad);
    // With every clip playable the entry speaks ...
    QStringList clips;
    {
        Clock745 c;
        entry(c.w, c.boxes);
        clips = c.sound.played;
        QVERIFY2(clips.size() >= 2, qPrintable(clips.join(u' ')));
        QVERIFY(c.w.notices().told().isEmpty());
        for (const QString &clip : clips)
            QVERIFY(c.sound.checked.contains(clip)); // checked before it played
    }
    // ... and with one of those clips damaged it says nothing at all.
    Clock745 c;
    const QString damaged = bad < 0 ? clips.last() : clips.first();
    c.sound.unplayable.insert(damaged, u"not a WAV file"_s);
    entry(c.w, c.boxes);
    QCOMPARE(c.sound.played, QStringList());
    QCOMPARE(c.w.notices().told().size(), 1);
    QVERIFY(
        c.w.notices().told().constFirst().contains(damaged.mid(damaged.lastIndexOf(u'\\') + 1)));
}

void tst_WrongTime::toldOncePerVoiceAndClip()
{
    Clock745 c;
    c.sound.unplayable.insert(u"English\\40.wav"_s, u"no such file"_s);
    c.w.cmdNowTime_Click();
    c.w.cmdNowTime_Click();
    c.clock.advance(61); // 07:46:00 needs the same tens clip
    c.w.cmdNowTime_Click();
    QCOMPARE(c.w.notices().told().size(), 1);
    QCOMPARE(visibleNotices(c.w).size(), 1);

    // Another clip of the same voice is told too, and so is the same clip of another voice.
    c.sound.unplayable.insert(u"English\\06m.wav"_s, u"no such file"_s);
    c.w.cmdNowTime_Click();
    QCOMPARE(c.w.notices().told().size(), 2);
    c.w.EnableVoiceSlot(9, u"Englisch"_s);
    ui(c.w).LanSet->Combo1[9]->setEditText(u"En"_s);
    c.w.mnuVoice_Click(9);
    c.sound.unplayable.insert(u"Englisch\\40.wav"_s, u"no such file"_s);
    c.w.cmdNowTime_Click();
    QCOMPARE(c.w.notices().told().size(), 3);
    QVERIFY(c.sound.played.isEmpty());
}

void tst_WrongTime::noticeNamesVoiceTimeClipAndChecker()
{
    Clock745 c;
    c.clock.advance(1); // 07:45:00
    c.sound.unplayable.insert(u"English\\40.wav"_s, u"no such file"_s);
    c.w.cmdNowTime_Click();
    QCOMPARE(c.w.notices().told().size(), 1);
    const QString text = c.w.notices().told().constFirst();
    QVERIFY2(text.contains(u"\"English\""_s), qPrintable(text));
    QVERIFY2(text.contains(u"07:45 AM"_s), qPrintable(text));
    QVERIFY2(text.contains(u"the clip 40.wav cannot be played (no such file)"_s), qPrintable(text));
    const QString folder = QDir(m_dir->path()).filePath(u"English"_s);
    QVERIFY2(
        text.contains(u"tavi-voicegen --check '%1' --type En"_s.arg(folder)), qPrintable(text));

    // The notice is a box a screen reader reads, and the clock stays usable while it is open.
    const QList<QMessageBox *> boxes = visibleNotices(c.w);
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!boxes.constFirst()->isModal());
    QCOMPARE(boxes.constFirst()->windowModality(), Qt::NonModal);
    QCOMPARE(boxes.constFirst()->text(), text);
    QVERIFY(c.boxes.shown.isEmpty()); // no modal box held the clock
}

void tst_WrongTime::clockGoesOnAfterTheNotice()
{
    Clock745 c;
    c.sound.unplayable.insert(u"English\\05m.wav"_s, u"no such file"_s);
    ui(c.w).mnu1Min->trigger();
    c.w.lblTimeSchedule_Click();
    for (int s = 0; s < 3 * 60; ++s) { // 07:45 to 07:47
        c.w.Timer2_Timer();
        c.clock.advance(1);
    }
    // 07:45 was not said; 07:46 and 07:47, whose clips all play, were.
    QVERIFY(ui(c.w).Timer2->isActive());
    QCOMPARE(c.w.notices().told().size(), 1);
    QVERIFY(!c.sound.played.isEmpty());
    QCOMPARE(c.sound.played,
        (QStringList{ u"English\\07h.wav"_s, u"English\\40.wav"_s, u"English\\06m.wav"_s,
            u"English\\07h.wav"_s, u"English\\40.wav"_s, u"English\\07m.wav"_s }));
}

void tst_WrongTime::voiceWithoutItsFolderIsToldOnce()
{
    Clock745 c;
    QVERIFY(QDir(u"English"_s).removeRecursively());
    for (const QString &clip : { u"07h.wav"_s, u"40.wav"_s, u"04m.wav"_s, u"06m.wav"_s })
        c.sound.unplayable.insert(u"English\\"_s + clip, u"no such file"_s);
    c.w.cmdNowTime_Click(); // 07:44
    c.clock.advance(61);
    c.w.cmdNowTime_Click(); // 07:46: other clips, the same missing folder
    QCOMPARE(c.w.notices().told().size(), 1);
    const QString folder = QDir(m_dir->path()).filePath(u"English"_s);
    QVERIFY2(
        c.w.notices().told().constFirst().contains(u"its folder %1 does not exist"_s.arg(folder)),
        qPrintable(c.w.notices().told().constFirst()));
}

QTEST_MAIN(tst_WrongTime)
#include "tst_wrongtime.moc"
