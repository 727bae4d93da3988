// The announcement pipeline: the random voice draw, the type lookup, the dispatch to the
// grammars, and the two Time buttons.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "speech/RandomVoice.h"
#include "speech/grammars/Grammar.h"
#include "window/ClickableLabel.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs a frmTAVI window on a fake clock and a fake sound output, then checks which clip paths an
// announcement plays and what state it leaves behind. A typical test puts a folder and a type code
// into a voice slot, or picks the Random entry, and calls the handler for the current time or for
// a typed alarm time. The fake sound output records the paths in playing order, and these are
// compared with paths built from speech::ClipsFor or written out by hand. The draw index and the
// random generator are tested by direct calls, without the window's handlers.
QStringList expectedPaths(const QString &folder, const QString &code, const QString &hour,
    const QString &ten, const QString &one, const QString &caption)
{
    QStringList paths;
    // An error inside ClipsFor would reach this expected list too, so tests built on it check
    // folder, type and dispatch. The lists written out by hand pin the wording of a grammar.
    for (const speech::ClipStep &step : speech::ClipsFor(code, { hour, ten, one, caption }))
        paths.append(folder + u'\\' + step.name);
    return paths;
}

// Times at which every grammar plays a sequence of its own, taken together.
const QList<QTime> DistinctTimes{ QTime(7, 0), QTime(7, 5), QTime(7, 11), QTime(7, 21),
    QTime(7, 30) };

} // namespace

// The window is new for each test, but the clock, sound and message box fakes are plain members
// that live across tests, so what one test leaves in the clock or the sound has to be reset in
// init.
class tst_Pipeline : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds init and cleanup by name and runs them around each test function, and around
    // each row of a data-driven one.
    void init();
    void cleanup();

    void randomVoiceIndex_data();
    void randomVoiceIndex();
    void generatorIsFixedAndUniform();
    void randomPicksOverManyAnnouncements();
    void randomWithOneVoiceAndWithNone();
    void typeFromEarlierSlotInLookupOrder();
    void hiddenSlotStillGivesItsType();
    void unmatchedFolderKeepsLangType();
    void dispatch_data();
    void dispatch();
    void folderNamesAsTyped_data();
    void folderNamesAsTyped();
    void buttonHiddenWhilePlaying();
    void alarmTime_data();
    void alarmTime();
    void alarmTimeNotATimeOfDay_data();
    void alarmTimeNotATimeOfDay();

private:
    void useVoice(int slot, const QString &folder, const QString &type);
    std::unique_ptr<ScratchDir> m_dir;
    FakeClock m_clock;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
    // Declared last, so it is destroyed before the fakes that its constructor was given.
    std::unique_ptr<frmTAVI> w;
};

void tst_Pipeline::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    m_sound.clear();
    // buttonHiddenWhilePlaying leaves a callback here that captures its local lists by reference.
    // It must be dropped before another test plays a clip.
    m_sound.onPlay = nullptr;
    // Tests that don't move the clock announce 07:45, which gives the hour 07, the tens digit 4
    // and the ones digit 5 seen in their expected clips.
    m_clock.set(QDateTime(QDate(2024, 3, 5), QTime(7, 45, 10)));
    w = std::make_unique<frmTAVI>(m_clock, m_sound, m_boxes);
    ui(*w).lblAMPM->setText(u"AM"_s);
}

void tst_Pipeline::cleanup()
{
    // The window goes before the directory that was created ahead of it, the reverse of the order
    // in init.
    w.reset();
    m_dir.reset();
}

void tst_Pipeline::useVoice(int slot, const QString &folder, const QString &type)
{
    w->EnableVoiceSlot(int16_t(slot), folder);
    // The type lookup goes by this text, so a test can set any code here, including ones no
    // grammar has.
    ui(*w).LanSet->Combo1[size_t(slot)]->setEditText(type);
    w->mnuVoice_Click(slot);
}

// n counts the Random entry along with the voices. The expected values fit r * (n - 1.5), rounded
// to the nearest whole number with ties going to the even one.
void tst_Pipeline::randomVoiceIndex_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    // Three voices and Random: r * 2.5.
    QTest::newRow("first voice at 0") << 0.0 << 4 << 0;
    // 0.2 * 2.5 is exactly the tie 0.5. Rounding ties upwards would give 1 here, while the 1.5 row
    // alone could not tell the two rules apart.
    QTest::newRow("0.5 goes to the even 0") << 0.2 << 4 << 0;
    QTest::newRow("just past 0.5") << 0.2000001 << 4 << 1;
    QTest::newRow("1.5 goes to the even 2") << 0.6 << 4 << 2;
    QTest::newRow("just below 1.5") << 0.5999999 << 4 << 1;
    QTest::newRow("top of the range") << 0.9999999999 << 4 << 2;
    // With n = 2 the factor is 0.5, so the product stays below 0.5 and the single voice at index 0
    // is drawn for every r below 1.
    QTest::newRow("one voice") << 0.9999999999 << 2 << 0;
    // With n = 1 the factor is -0.5. The product is just above -0.5 and rounds to 0, the Random
    // entry itself.
    QTest::newRow("Random alone") << 0.9999999999 << 1 << 0;
    QTest::newRow("empty list") << 0.5 << 0 << -1;
    QTest::newRow("not a draw: 1") << 1.0 << 4 << 2;
    // -0.5 * 2.5 is -1.25, which would round to -1. The expected 0 keeps -1 for the empty list.
    QTest::newRow("not a draw: negative") << -0.5 << 4 << 0;
}

void tst_Pipeline::randomVoiceIndex()
{
    QFETCH(double, r);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(speech::RandomVoiceIndex(r, n), expected);
}

void tst_Pipeline::generatorIsFixedAndUniform()
{
    speech::UniformRandom a;
    speech::UniformRandom b;
    std::array<int, 10> deciles{};
    constexpr int draws = 20000;
    for (int k = 0; k < draws; ++k) {
        const double r = a.next();
        // b advances once per turn as well, so two generators built separately must yield the same
        // sequence.
        QCOMPARE(b.next(), r);
        QVERIFY(r >= 0.0 && r < 1.0);
        // The range check above has to come first: an r of 1.0 would index one past the ten
        // counters. Each counter should end near 2000, and less than 400 away from it.
        ++deciles[size_t(r * 10)];
    }
    for (const int count : deciles)
        QVERIFY2(std::abs(count - draws / 10) < draws / 50, qPrintable(QString::number(count)));
}

void tst_Pipeline::randomPicksOverManyAnnouncements()
{
    w->HideAllVoiceMenus();
    ui(*w).cmbLanguage->clear();
    w->EnableVoiceSlot(1, u"A"_s);
    w->EnableVoiceSlot(2, u"B"_s);
    w->EnableVoiceSlot(3, u"C"_s);
    w->ShowRandomEntry(u"Random"_s);
    ui(*w).mnuUser00->trigger();
    QCOMPARE(w->voice().folder(), u"Random");

    std::map<QString, int> picks;
    constexpr int announcements = 5000;
    for (int k = 0; k < announcements; ++k) {
        m_sound.clear();
        w->cmdNowTime_Click();
        QCOMPARE(w->voice().folder(), u"Random");
        QVERIFY(!m_sound.played.isEmpty());
        // The text before the first backslash is the folder: "A\07h.wav" counts for A.
        ++picks[m_sound.played.first().section(u'\\', 0, 0)];
    }
    // Must stay ahead of the lookups below, because operator[] inserts a missing key and would
    // hide a voice that was never drawn.
    QCOMPARE(picks.size(), size_t(3)); // never the Random entry
    // With three voices the draw is r * 2.5 rounded. Index 0 takes only products up to 0.5, a
    // fifth of the range, while the other two take 1.0 each, two fifths. That makes about 1000,
    // 2000 and 2000 picks, each less than 100 off.
    QVERIFY(std::abs(picks[u"A"_s] - announcements / 5) < announcements / 50);
    QVERIFY(std::abs(picks[u"B"_s] - 2 * announcements / 5) < announcements / 50);
    QVERIFY(std::abs(picks[u"C"_s] - 2 * announcements / 5) < announcements / 50);
}

void tst_Pipeline::randomWithOneVoiceAndWithNone()
{
    // With no voice to draw, the entry's own name serves as the folder.
    ui(*w).mnuUser00->trigger(); // the list holds Random alone
    w->cmdNowTime_Click();
    QCOMPARE(m_sound.played.first(), u"Random\\07h.wav");
    QCOMPARE(w->voice().folder(), u"Random");

    w->HideAllVoiceMenus();
    ui(*w).cmbLanguage->clear();
    w->EnableVoiceSlot(2, u"A"_s);
    w->ShowRandomEntry(u"Random"_s);
    ui(*w).mnuUser00->trigger();
    ui(*w).LanSet->Combo1[2]->setEditText(u"En"_s);
    // Drops the clips of the first announcement, which would otherwise add to the 150 counted
    // below.
    m_sound.clear();
    for (int k = 0; k < 50; ++k) {
        w->cmdNowTime_Click();
        QCOMPARE(w->voice().folder(), u"Random");
    }
    QCOMPARE(m_sound.played.size(), 50 * 3);
    // "Random\" does not contain "A\", so equal counts mean that every clip came from the drawn
    // voice's folder.
    QCOMPARE(m_sound.played.filter(u"A\\"_s).size(), 50 * 3);
    QCOMPARE(w->voice().typeCode(), u"En"); // the drawn voice's type
}

void tst_Pipeline::typeFromEarlierSlotInLookupOrder()
{
    w->EnableVoiceSlot(3, u"Shared"_s); // German
    w->EnableVoiceSlot(4, u"Shared"_s); // Korean
    ui(*w).LanSet->Combo1[3]->setEditText(u"Ge"_s);
    ui(*w).LanSet->Combo1[4]->setEditText(u"Th"_s);
    // Slot 3 is the one chosen, yet the type expected is that of slot 4. The lookup goes by folder
    // name, and slot 4 comes before slot 3 in its order.
    ui(*w).mnuSlot[3]->trigger();
    w->cmdNowTime_Click();
    QCOMPARE(w->voice().typeCode(), u"Th");
    QCOMPARE(m_sound.played, expectedPaths(u"Shared"_s, u"Th"_s, u"07"_s, u"4"_s, u"5"_s, u"AM"_s));
}

void tst_Pipeline::hiddenSlotStillGivesItsType()
{
    // Spanish is hidden and keeps its design caption.
    ui(*w).LanSet->Combo1[7]->setEditText(u"Sp"_s);
    // Typing the name selects the folder without the slot ever being enabled. The match is against
    // the slot's caption.
    ui(*w).cmbLanguage->setEditText(u"Spanish"_s);
    QCOMPARE(w->voice().folder(), u"Spanish");
    w->cmdNowTime_Click();
    QCOMPARE(w->voice().typeCode(), u"Sp");
    QCOMPARE(m_sound.played,
        (QStringList{ u"Spanish\\07h.wav"_s, u"Spanish\\y.wav"_s, u"Spanish\\40y.wav"_s,
            u"Spanish\\05.wav"_s }));
}

void tst_Pipeline::unmatchedFolderKeepsLangType()
{
    useVoice(2, u"English"_s, u"En"_s);
    w->cmdNowTime_Click();
    QCOMPARE(w->voice().typeCode(), u"En");
    // No slot has this folder name, so the lookup finds nothing and the En left by the previous
    // announcement still picks the grammar.
    ui(*w).cmbLanguage->setEditText(u"typed by hand"_s);
    m_clock.setTime(QTime(7, 11, 0));
    m_sound.clear();
    w->cmdNowTime_Click();
    QCOMPARE(w->voice().typeCode(), u"En");
    QCOMPARE(
        m_sound.played, (QStringList{ u"typed by hand\\07h.wav"_s, u"typed by hand\\11m.wav"_s }));
}

void tst_Pipeline::dispatch_data()
{
    QTest::addColumn<QString>("langType");
    QTest::addColumn<QString>("grammar");
    // Each known code must select its own grammar. The rows after the loop expect Ja for anything
    // that is not an exact match, as case and blanks count.
    for (const QString &code : speech::GrammarCodes())
        QTest::addRow("%s", qPrintable(code)) << code << code;
    QTest::newRow("lower case") << u"ja"_s << u"Ja"_s;
    QTest::newRow("lower case En") << u"en"_s << u"Ja"_s;
    QTest::newRow("upper case") << u"EN"_s << u"Ja"_s;
    QTest::newRow("empty") << QString() << u"Ja"_s;
    QTest::newRow("trailing blank") << u"En "_s << u"Ja"_s;
    QTest::newRow("unknown") << u"Ko"_s << u"Ja"_s;
}

void tst_Pipeline::dispatch()
{
    QFETCH(QString, langType);
    QFETCH(QString, grammar);
    // The sequences over these times differ from grammar to grammar, so a wrong dispatch
    // cannot pass.
    QSet<QStringList> distinct;
    for (const QString &code : speech::GrammarCodes()) {
        QStringList all;
        // "hh" gives the 24-hour value, which equals the window's 12-hour text only for hours 1 to
        // 12. A time such as 19:30 in DistinctTimes would give "19" here, not "07". Minute 21
        // splits into "2" and "1", minute 5 into "0" and "5".
        for (const QTime &t : DistinctTimes)
            all += expectedPaths(u"v"_s, code, t.toString(u"hh"_s),
                QString::number(t.minute() / 10), QString::number(t.minute() % 10), u"AM"_s);
        distinct.insert(all);
    }
    // If two of ten grammars played the same over all the times, the set would merge them and hold
    // nine. A new grammar with its own sequence needs this number raised.
    QCOMPARE(distinct.size(), 10);

    useVoice(12, u"v"_s, langType);
    QStringList expected;
    for (const QTime &t : DistinctTimes) {
        m_clock.setTime(t);
        w->cmdNowTime_Click();
        // The code stays as typed even when Ja stands in for it: the fallback affects the choice
        // of grammar, not the stored type.
        QCOMPARE(w->voice().typeCode(), langType);
        expected += expectedPaths(u"v"_s, grammar, t.toString(u"hh"_s),
            QString::number(t.minute() / 10), QString::number(t.minute() % 10), u"AM"_s);
    }
    // The sound list is not cleared between the times, so it grows in step with expected.
    QCOMPARE(m_sound.played, expected);
}

void tst_Pipeline::folderNamesAsTyped_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("blanks") << u"my voice"_s;
    QTest::newRow("non-ASCII") << u"日本語の声"_s;
    QTest::newRow("parent") << u".."_s;
    QTest::newRow("leading slash") << u"/voices/ja"_s;
    // With no folder the separator remains, and the paths start with a backslash, as in
    // "\07h.wav".
    QTest::newRow("empty") << QString();
}

void tst_Pipeline::folderNamesAsTyped()
{
    QFETCH(QString, folder);
    useVoice(1, folder, u"Ja"_s);
    QCOMPARE(w->voice().folder(), folder);
    w->cmdNowTime_Click();
    QCOMPARE(m_sound.played,
        (QStringList{ folder + u"\\07h.wav"_s, folder + u"\\40.wav"_s, folder + u"\\05m.wav"_s }));
    QCOMPARE(w->fields().TimeText, u"AM 07:45:10");
    QCOMPARE(w->fields().HourText, u"07");
    QCOMPARE(w->fields().MinTen, u"4");
    QCOMPARE(w->fields().MinOne, u"5");
}

void tst_Pipeline::buttonHiddenWhilePlaying()
{
    useVoice(1, u"ja"_s, u"Ja"_s);
    ui(*w).fraAlarmSet->show();
    ui(*w).txtAlarmTime->setText(u"7:45"_s);
    QList<bool> nowHidden, alarmHidden;
    // Called for each clip, so each list gets one entry per clip: three for 07:45 in Ja. isHidden
    // reads the button's own flag, whereas isVisible would also depend on its parents.
    m_sound.onPlay = [&](const QString &) {
        nowHidden.append(ui(*w).cmdNowTime->isHidden());
        alarmHidden.append(ui(*w).cmdAlarmTime->isHidden());
    };
    w->cmdNowTime_Click();
    QCOMPARE(nowHidden, (QList<bool>{ true, true, true }));
    QCOMPARE(alarmHidden, (QList<bool>{ false, false, false }));
    QVERIFY(!ui(*w).cmdNowTime->isHidden());

    nowHidden.clear();
    alarmHidden.clear();
    w->cmdAlarmTime_Click();
    QCOMPARE(nowHidden, (QList<bool>{ false, false, false }));
    QCOMPARE(alarmHidden, (QList<bool>{ true, true, true }));
    QVERIFY(!ui(*w).cmdAlarmTime->isHidden());
}

void tst_Pipeline::alarmTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QStringList>("played");
    QTest::addColumn<QStringList>("wavFiles");
    QTest::newRow("19:30") << u"19:30"_s << u"PM 07:30:00"_s
                           << QStringList{ u"v\\07h.wav"_s, u"v\\30.wav"_s, u"v\\00m.wav"_s }
                           << QStringList{ u"v\\07h.wav"_s, u"v\\30.wav"_s, u"v\\00m.wav"_s };
    // The tens preset stays for a later replay: the grammar does not use it at :05.
    QTest::newRow("0:05") << u"0:05"_s << u"AM 12:05:00"_s
                          << QStringList{ u"v\\12h.wav"_s, u"v\\05m.wav"_s }
                          << QStringList{ u"v\\12h.wav"_s, u"v\\00.wav"_s, u"v\\05m.wav"_s };
    // On the hour only the hour clip plays, but both minute presets are still filled in.
    QTest::newRow("07:00") << u"07:00"_s << u"AM 07:00:00"_s << QStringList{ u"v\\07h.wav"_s }
                           << QStringList{ u"v\\07h.wav"_s, u"v\\00.wav"_s, u"v\\00m.wav"_s };
    // Hour 23 becomes 11 with PM, and minute 59 splits into the clips 50 and 09m.
    QTest::newRow("23:59") << u"23:59"_s << u"PM 11:59:00"_s
                           << QStringList{ u"v\\11h.wav"_s, u"v\\50.wav"_s, u"v\\09m.wav"_s }
                           << QStringList{ u"v\\11h.wav"_s, u"v\\50.wav"_s, u"v\\09m.wav"_s };
}

void tst_Pipeline::alarmTime()
{
    QFETCH(QString, typed);
    QFETCH(QString, timeText);
    QFETCH(QStringList, played);
    QFETCH(QStringList, wavFiles);
    useVoice(1, u"v"_s, u"Ja"_s);
    ui(*w).txtAlarmTime->setText(typed);
    w->cmdAlarmTime_Click();
    QCOMPARE(w->fields().TimeText, timeText);
    // TimeText has fixed columns: in "PM 07:30:00" the hour is at 3 and 4, the tens digit at 6 and
    // the ones digit at 7.
    QCOMPARE(w->fields().HourText, timeText.mid(3, 2));
    QCOMPARE(w->fields().MinTen, timeText.mid(6, 1));
    QCOMPARE(w->fields().MinOne, timeText.mid(7, 1));
    QCOMPARE(m_sound.played, played);
    QCOMPARE((QStringList{ w->fields().WavFile1, w->fields().WavFile2, w->fields().WavFile3 }),
        wavFiles);
    QCOMPARE(ui(*w).lblAMPM->text(), u"AM"); // the caption follows the clock, not this time
    QVERIFY(!ui(*w).cmdAlarmTime->isHidden());
}

void tst_Pipeline::alarmTimeNotATimeOfDay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("design text") << u"Text1"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("one-digit minute") << u"7:3"_s;
    QTest::newRow("hour above 23") << u"25:00"_s;
    QTest::newRow("letters") << u"ab:cd"_s;
    QTest::newRow("seconds typed too") << u"7:30:00"_s;
    QTest::newRow("minute 60") << u"7:60"_s;
    // Begins with a valid time, so a parser that stopped after five characters would wrongly
    // accept it.
    QTest::newRow("very long") << u"19:30"_s + QString(5000, u'0');
}

void tst_Pipeline::alarmTimeNotATimeOfDay()
{
    QFETCH(QString, typed);
    useVoice(1, u"A"_s, u"Ja"_s);
    // The two voices differ in type, so a draw made for a rejected time could show up as a changed
    // type code.
    useVoice(2, u"B"_s, u"En"_s);
    ui(*w).mnuUser00->trigger();
    w->cmdNowTime_Click(); // leaves the fields of 07:45:10
    // Taken after a real announcement, so that "unchanged" is compared with filled fields. The
    // list further down must name the same values in the same order.
    const QStringList before{ w->fields().TimeText, w->fields().HourText, w->fields().MinTen,
        w->fields().MinOne, w->fields().WavFile1, w->fields().WavFile2, w->fields().WavFile3,
        w->voice().typeCode() };
    // The announcement above has filled the list, which must be empty for the check that nothing
    // plays.
    m_sound.clear();

    ui(*w).txtAlarmTime->setText(typed);
    w->cmdAlarmTime_Click();

    QCOMPARE(m_sound.played, QStringList());
    QCOMPARE((QStringList{ w->fields().TimeText, w->fields().HourText, w->fields().MinTen,
                 w->fields().MinOne, w->fields().WavFile1, w->fields().WavFile2,
                 w->fields().WavFile3, w->voice().typeCode() }),
        before);
    QCOMPARE(w->voice().folder(), u"Random");
    QVERIFY(!ui(*w).cmdAlarmTime->isHidden());
    QCOMPARE(ui(*w).txtAlarmTime->text(), typed);
}

// Creates the QApplication that the window's widgets need before any test runs.
QTEST_MAIN(tst_Pipeline)
#include "tst_pipeline.moc"
