// The test sweeps: one-shot sweeps answered through the message-box seam, continuous sweeps
// stepped by calling the test timer's handler, and the pure step helpers.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "speech/SweepSteps.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/Twips.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using speech::SweepKind;

namespace {

// These numbers serve both as the slot passed to EnableVoiceSlot and mnuVoice_Click and as the
// index into the Combo1 array of frmLanSet, so one value has to fit both uses.
constexpr int JapaneseSlot = 1;
constexpr int EnglishSlot = 2;
constexpr int User03Slot = 11;

// Pads with a zero to at least two digits, so 7 gives "07" and 42 stays "42"; a longer number
// would not be cut.
QString twoDigits(int n)
{
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

// The clips a "Ja" voice in folder V plays for minute m with the test marker (no hour).
QStringList jaMinuteClips(int m)
{
    // Minute 45 gives V\40.wav and V\05m.wav, minute 5 gives V\05m.wav alone, and minute 0 gives
    // an empty list.
    QStringList clips;
    if (m >= 10)
        clips << u"V\\"_s + QString::number(m / 10) + u"0.wav"_s;
    // The test is on m and not on m % 10, so a full ten still ends with a units clip: minute 40
    // gives V\40.wav and V\00m.wav.
    if (m > 0)
        clips << u"V\\0%1m.wav"_s.arg(m % 10);
    return clips;
}

// The twelve hours of one half-day as the hour sweep speaks them: 12, 01, ..., 11.
QStringList halfDayHours()
{
    // Hour 0 of either half is spoken as 12, so 12 comes first and index i of the list is hour i
    // of the half-day.
    QStringList hours{ u"12"_s };
    for (int h = 1; h <= 11; ++h)
        hours << twoDigits(h);
    return hours;
}

// Takes the part before the first backslash, so A\12h.wav gives A. The Random tests use it to see
// which voice a clip came from.
QString folderOf(const QString &path)
{
    return path.section(u'\\', 0, 0);
}

} // namespace

// Each test gets a fresh window on fake clock, sound and message boxes. A one-shot sweep runs to
// its end inside the menu entry's trigger(), so checks on its middle have to sit in the onAsk and
// onPlay callbacks. A continuous sweep only starts there, and the test then calls tmrTest_Timer()
// once for each step and once more to end it.
class tst_Sweeps : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test function, and around each data row where
    // there is a matching _data function, so no row sees what an earlier one left behind.
    void init();
    void cleanup();

    void stepText_data();
    void stepText();
    void displayCaptionsAndPresets();

    void hourSweepSpeaksTwelveAmThenTwelvePm_data();
    void hourSweepSpeaksTwelveAmThenTwelvePm();
    void oneShotMinuteSweepAsksFiftyNineTimes();
    void answersDecideWhatIsSpoken_data();
    void answersDecideWhatIsSpoken();
    void oneShotSweepHoldsTheClockAndTheMenus();
    void clipPresetsStandWhereTheGrammarLeavesThem_data();
    void clipPresetsStandWhereTheGrammarLeavesThem();

    void continuousHourSweepEndsAtTheTwentyFifthTick();
    void continuousMinuteSweepEndsAtTheSixtyFirstTick();
    void stopEndsAfterTheStepInProgress();
    void stopButtonComesToTheFront();
    void noSecondSweepWhileOneRuns();
    void strayTickWithoutSweepDoesNothing();
    void alarmFrameOpenedDuringSweepKeepsTheTickStopped();

    void randomDrawsOncePerOneShotSweep();
    void randomDrawsAfreshForEveryContinuousStep();
    void analogModeShowsTheFaceAndLeavesTheLabel();

private:
    // A voice available in slot with folder name and type code, and chosen.
    void useVoice(int slot, const QString &folder, const QString &type);
    // Three voices A, B and C listed before the Random entry, and Random chosen.
    void useRandomOfThree();
    // Runs the test timer until the sweep ends; returns the number of ticks.
    int tickToEnd(int bound);
    // Checks what must hold again after a sweep has ended, whether it ran out, was cancelled or
    // was stopped.
    void verifyIdle();

    // The window is declared last because members are destroyed in reverse order, which takes it
    // down before the clock, sound and boxes it was built on.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeSoundOutput> m_sound;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<frmTAVI> m_w;
};

void tst_Sweeps::init()
{
    m_dir = std::make_unique<ScratchDir>();
    // A failure in init makes Qt Test skip the test function, so no test goes on to use a window
    // that was not created.
    QVERIFY(m_dir->isValid());
    // The fixed start time lets a test name the caption it expects once the clock is advanced.
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    m_sound = std::make_unique<FakeSoundOutput>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_w = std::make_unique<frmTAVI>(*m_clock, *m_sound, *m_boxes);
}

void tst_Sweeps::cleanup()
{
    // The window goes first, while the fakes and the folder still exist. This also leaves no
    // window alive when the next init replaces the fakes.
    m_w.reset();
    m_dir.reset();
}

void tst_Sweeps::useVoice(int slot, const QString &folder, const QString &type)
{
    m_w->EnableVoiceSlot(int16_t(slot), folder);
    // The type code picks the grammar, and so the clip names a test expects. It is entered before
    // the voice is chosen, as if typed into the slot's box.
    ui(*m_w).LanSet->Combo1[size_t(slot)]->setEditText(type);
    m_w->mnuVoice_Click(slot);
    // A failed check in a helper marks the test as failed but returns only from the helper; the
    // calling test carries on.
    QCOMPARE(m_w->voice().folder(), folder);
}

// All three voices get type "Ja", so a full hour plays exactly one clip whichever is drawn, and
// only the folder in its path differs. The Random tests count clips on that basis.
void tst_Sweeps::useRandomOfThree()
{
    m_w->EnableVoiceSlot(JapaneseSlot, u"A"_s);
    m_w->EnableVoiceSlot(EnglishSlot, u"B"_s);
    m_w->EnableVoiceSlot(User03Slot, u"C"_s);
    for (const int slot : { JapaneseSlot, EnglishSlot, User03Slot })
        ui(*m_w).LanSet->Combo1[size_t(slot)]->setEditText(u"Ja"_s);
    // The list as start-up leaves it when the settings file makes these slots available:
    // the voices first, the Random entry last.
    QComboBox *list = ui(*m_w).cmbLanguage;
    // Going from the end keeps the indexes still to be visited valid when an entry is removed.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->itemText(i) == u"Random")
            list->removeItem(i);
    }
    list->addItem(u"Random"_s);
    // Three voices and Random make four, which shows that no other entry is in the list to be
    // drawn.
    QCOMPARE(list->count(), 4);
    m_w->mnuVoice_Click(voices::RandomEntry);
    QCOMPARE(m_w->voice().folder(), u"Random"_s);
}

// The tick that ends the sweep is counted too, and a sweep that is already over gives 0. The bound
// keeps a sweep that never stops from hanging the test; in that case the result equals the bound.
int tst_Sweeps::tickToEnd(int bound)
{
    int ticks = 0;
    while (ui(*m_w).tmrTest->isActive() && ticks < bound) {
        m_w->tmrTest_Timer();
        ++ticks;
    }
    return ticks;
}

void tst_Sweeps::verifyIdle()
{
    QVERIFY(ui(*m_w).Timer2->isActive());
    QVERIFY(!ui(*m_w).tmrTest->isActive());
    // isHidden() is used because most tests never show the window: isVisible() would be false for
    // every child of an unshown window, while isHidden() reports whether the button itself was
    // hidden.
    QVERIFY(!ui(*m_w).cmdNowTime->isHidden());
    for (QAction *entry :
        { ui(*m_w).mnuHour, ui(*m_w).mnuHourCont, ui(*m_w).mnuMin, ui(*m_w).mnuMinCont })
        QVERIFY2(entry->isEnabled(), qPrintable(entry->objectName()));
}

void tst_Sweeps::stepText_data()
{
    // True selects the hour kind, where the value is held within 0 to 23; false selects the minute
    // kind, with an upper limit of 59.
    QTest::addColumn<bool>("hour");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("midnight") << true << 0 << u"00:00:00"_s;
    QTest::newRow("seven") << true << 7 << u"07:00:00"_s;
    QTest::newRow("fifteen") << true << 15 << u"15:00:00"_s;
    QTest::newRow("last hour") << true << 23 << u"23:00:00"_s;
    QTest::newRow("hour above the day clamped") << true << 24 << u"23:00:00"_s;
    QTest::newRow("negative hour clamped") << true << -1 << u"00:00:00"_s;
    QTest::newRow("minute zero in hour zero") << false << 0 << u"00:00:00"_s;
    QTest::newRow("minute five") << false << 5 << u"00:05:00"_s;
    QTest::newRow("last minute") << false << 59 << u"00:59:00"_s;
    // Minute 60 stays in hour zero as 00:59:00 and does not carry over to 01:00:00.
    QTest::newRow("minute above the hour clamped") << false << 60 << u"00:59:00"_s;
}

void tst_Sweeps::stepText()
{
    QFETCH(bool, hour);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(speech::SweepStepText(hour ? SweepKind::Hour : SweepKind::Minute, value), expected);
}

void tst_Sweeps::displayCaptionsAndPresets()
{
    // The hour kind takes the caption from the front of the time text, while the minute kind shows
    // the fixed word TEST whatever the text says.
    QCOMPARE(speech::SweepAmPmCaption(SweepKind::Hour, u"PM 03:00:00"), u"PM"_s);
    QCOMPARE(speech::SweepAmPmCaption(SweepKind::Minute, u"AM 12:05:00"), u"TEST"_s);
    // Seconds are dropped in both kinds; the minute kind also drops the hour, so AM 12:05:00
    // leaves just 05.
    QCOMPARE(speech::SweepDigitalCaption(SweepKind::Hour, u"PM 03:00:00"), u"03:00"_s);
    QCOMPARE(speech::SweepDigitalCaption(SweepKind::Minute, u"AM 12:05:00"), u"05"_s);

    // The arguments after the folder are hour, tens and units. Zero digits still yield names,
    // 00.wav and 00m.wav, although a grammar may not play them.
    const auto hour
        = speech::SweepClipPresets(SweepKind::Hour, u"Japanese"_s, u"07"_s, u"0"_s, u"0"_s);
    QCOMPARE(hour[0], u"Japanese\\07h.wav"_s);
    QCOMPARE(hour[1], u"Japanese\\00.wav"_s);
    QCOMPARE(hour[2], u"Japanese\\00m.wav"_s);
    // The hour "07" is passed here as well but does not show up in the result: the first preset is
    // the marker TEST, which stands for no hour clip.
    const auto minute
        = speech::SweepClipPresets(SweepKind::Minute, u"Japanese"_s, u"07"_s, u"4"_s, u"5"_s);
    QCOMPARE(minute[0], u"TEST"_s);
    QCOMPARE(minute[1], u"Japanese\\40.wav"_s);
    QCOMPARE(minute[2], u"Japanese\\05m.wav"_s);
}

void tst_Sweeps::hourSweepSpeaksTwelveAmThenTwelvePm_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("amSuffix");
    QTest::addColumn<QString>("pmSuffix");
    // Both halves of the day use the same hour numbers, so only a type with separate AM and PM
    // clips can show in the played list that the halves were told apart.
    QTest::newRow("Ja: the same clip both halves") << u"Ja"_s << u"h.wav"_s << u"h.wav"_s;
    QTest::newRow("Th: AM and PM clips") << u"Th"_s << u"hAM.wav"_s << u"hPM.wav"_s;
}

void tst_Sweeps::hourSweepSpeaksTwelveAmThenTwelvePm()
{
    QFETCH(QString, type);
    QFETCH(QString, amSuffix);
    QFETCH(QString, pmSuffix);
    useVoice(User03Slot, u"V"_s, type);
    QStringList captions;
    // The caption is read while the question is being asked, which proves that the display already
    // shows the step before the user answers. Entry i of captions belongs to entry i of the shown
    // boxes.
    m_boxes->onAsk
        = [&](const QString &, const QString &) { captions << ui(*m_w).lblAMPM->text(); };

    // No answers are scripted, and the fake then answers Yes, so every hour is spoken and the
    // sweep runs through all 24 steps before trigger() returns.
    ui(*m_w).mnuHour->trigger();

    QStringList expected;
    for (const QString &h : halfDayHours())
        expected << u"V\\"_s + h + amSuffix;
    for (const QString &h : halfDayHours())
        expected << u"V\\"_s + h + pmSuffix;
    QCOMPARE(m_sound->played, expected);
    QCOMPARE(m_boxes->shown.size(), 24);
    QCOMPARE(m_boxes->shown.first().title, u"Time Test"_s);
    QCOMPARE(m_boxes->shown.first().text, u"12:00"_s);
    QCOMPARE(m_boxes->shown[1].text, u"01:00"_s);
    // Steps count from 0, so index 12 is the first afternoon hour and reads 12:00 just like index
    // 0; only the AM/PM caption separates the two.
    QCOMPARE(m_boxes->shown[12].text, u"12:00"_s);
    QCOMPARE(m_boxes->shown.last().text, u"11:00"_s);
    QCOMPARE(captions.first(), u"AM"_s);
    QCOMPARE(captions[11], u"AM"_s);
    QCOMPARE(captions[12], u"PM"_s);
    QCOMPARE(captions.last(), u"PM"_s);
    QVERIFY(m_boxes->shown.first().question);
    QCOMPARE(m_w->fields().Hour24, int16_t(23));
    QCOMPARE(m_w->fields().TestAnswer, int16_t(MessageBoxes::Yes));
    QCOMPARE(m_w->voice().folder(), u"V"_s);
    verifyIdle();
}

void tst_Sweeps::oneShotMinuteSweepAsksFiftyNineTimes()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    QStringList captions;
    m_boxes->onAsk
        = [&](const QString &, const QString &) { captions << ui(*m_w).lblAMPM->text(); };

    ui(*m_w).mnuMin->trigger();

    // The one-shot sweep begins at minute 1, which makes 59 questions and puts minute m at index m
    // - 1. The continuous sweep begins at 00 and has 60 steps.
    QCOMPARE(m_boxes->shown.size(), 59);
    QStringList expectedClips;
    for (int m = 1; m <= 59; ++m) {
        QCOMPARE(m_boxes->shown[m - 1].title, u"Test"_s);
        QCOMPARE(m_boxes->shown[m - 1].text, twoDigits(m));
        expectedClips << jaMinuteClips(m);
    }
    QCOMPARE(m_sound->played, expectedClips);
    // Turning the captions into a set reduces equal ones to a single entry, so this holds only if
    // every step showed TEST.
    QCOMPARE(QSet<QString>(captions.begin(), captions.end()), QSet<QString>{ u"TEST"_s });
    // The display keeps the last test time until the next tick's new second.
    QCOMPARE(ui(*m_w).lblAMPM->text(), u"TEST"_s);
    QCOMPARE(ui(*m_w).lblTime->text(), u"59"_s);
    // The minutes are swept within hour zero, which the 12-hour text writes as AM 12.
    QCOMPARE(m_w->fields().TimeText, u"AM 12:59:00"_s);
    QCOMPARE(m_w->fields().WavFile1, u"TEST"_s);
    verifyIdle();
}

void tst_Sweeps::answersDecideWhatIsSpoken_data()
{
    QTest::addColumn<bool>("hour");
    QTest::addColumn<bool>("random");
    // One entry for each question in order. The last one has to end the sweep, because the test
    // expects exactly as many questions as answers.
    QTest::addColumn<QList<int16_t>>("answers");
    QTest::addColumn<QStringList>("played");
    const int16_t yes = MessageBoxes::Yes, no = MessageBoxes::No, cancel = MessageBoxes::Cancel;
    QTest::newRow("hour: Cancel at the first question, Random restored")
        << true << true << QList<int16_t>{ cancel } << QStringList();
    QTest::newRow("minute: Cancel at the first question, Random restored")
        << false << true << QList<int16_t>{ cancel } << QStringList();
    // The answers fall on hours 0, 1, 2 and 3: hour 0 is spoken as 12h, hour 1 is skipped, hour 2
    // is spoken as 02h, and Cancel at hour 3 ends the sweep.
    QTest::newRow("hour: Yes, No, Yes, Cancel")
        << true << false << QList<int16_t>{ yes, no, yes, cancel }
        << QStringList{ u"V\\12h.wav"_s, u"V\\02h.wav"_s };
    // The first question is for minute 1, so the Yes in second place speaks minute 2.
    QTest::newRow("minute: No, Yes, Cancel")
        << false << false << QList<int16_t>{ no, yes, cancel } << QStringList{ u"V\\02m.wav"_s };
    QTest::newRow("minute: a box closed otherwise counts as Cancel")
        << false << false << QList<int16_t>{ yes, int16_t(MessageBoxes::Ok) }
        << QStringList{ u"V\\01m.wav"_s };
}

void tst_Sweeps::answersDecideWhatIsSpoken()
{
    QFETCH(bool, hour);
    QFETCH(bool, random);
    QFETCH(QList<int16_t>, answers);
    QFETCH(QStringList, played);
    if (random)
        useRandomOfThree();
    else
        useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    // Read before the sweep, this is Random or V. The sweep may switch to a drawn voice while it
    // runs but has to put this one back, even when cancelled at the first question.
    const QString folder = m_w->voice().folder();
    m_boxes->answers = answers;

    (hour ? ui(*m_w).mnuHour : ui(*m_w).mnuMin)->trigger();

    QCOMPARE(m_boxes->shown.size(), answers.size());
    QCOMPARE(m_w->fields().TestAnswer, answers.last());
    QCOMPARE(m_sound->played, played);
    QCOMPARE(m_w->voice().folder(), folder);
    verifyIdle();
}

void tst_Sweeps::oneShotSweepHoldsTheClockAndTheMenus()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    QVERIFY(ui(*m_w).Timer2->isActive());
    int asked = 0;
    // These states exist only while the sweep runs and are undone before trigger() returns, so
    // they can be checked only from inside the callback.
    m_boxes->onAsk = [&](const QString &, const QString &) {
        ++asked;
        QVERIFY(!ui(*m_w).Timer2->isActive());
        QVERIFY(ui(*m_w).cmdNowTime->isHidden());
        QVERIFY(!ui(*m_w).mnuHour->isEnabled());
        QVERIFY(!ui(*m_w).mnuMinCont->isEnabled());
    };
    m_sound->onPlay = [&](const QString &) { QVERIFY(ui(*m_w).cmdNowTime->isHidden()); };
    m_boxes->answers = { MessageBoxes::Yes, MessageBoxes::Yes, MessageBoxes::Cancel };

    ui(*m_w).mnuHour->trigger();

    // Without this count the checks in the callback would also pass if it were never called.
    QCOMPARE(asked, 3);
    QCOMPARE(m_sound->played.size(), 2);
    verifyIdle();
    // The tick runs again and writes the current time over the test time.
    m_clock->advance(1);
    // A new second is needed for the tick to rewrite the display. The clock began at 10:20:30, so
    // one second on gives 10:20:31.
    m_w->Timer2_Timer();
    QCOMPARE(ui(*m_w).lblAMPM->text(), u"AM"_s);
    QCOMPARE(ui(*m_w).lblTime->text(), u"10:20:31"_s);
}

void tst_Sweeps::clipPresetsStandWhereTheGrammarLeavesThem_data()
{
    QTest::addColumn<bool>("hour");
    QTest::addColumn<QStringList>("wavFiles");
    // Ja at a full hour plays only the hour clip; at minute 05 only the units clip.
    QTest::newRow("hour 7") << true
                            << QStringList{ u"V\\07h.wav"_s, u"V\\00.wav"_s, u"V\\00m.wav"_s };
    QTest::newRow("minute 5") << false << QStringList{ u"TEST"_s, u"V\\00.wav"_s, u"V\\05m.wav"_s };
}

// Answers No up to the wanted step, Yes at it and Cancel at the one after. The Cancel falls on
// hour 8 or minute 6, yet the variables still hold hour 7 or minute 5, so a cancelled step does
// not write its presets.
void tst_Sweeps::clipPresetsStandWhereTheGrammarLeavesThem()
{
    QFETCH(bool, hour);
    QFETCH(QStringList, wavFiles);
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    const int skipped = hour ? 7 : 4; // hours 0..6, or minutes 1..4, answered No
    // The parentheses matter: they make a list of that many No answers, while braces would make a
    // list of the two values.
    m_boxes->answers = QList<int16_t>(skipped, MessageBoxes::No);
    m_boxes->answers << MessageBoxes::Yes << MessageBoxes::Cancel;

    (hour ? ui(*m_w).mnuHour : ui(*m_w).mnuMin)->trigger();

    QCOMPARE(
        QStringList({ m_w->fields().WavFile1, m_w->fields().WavFile2, m_w->fields().WavFile3 }),
        wavFiles);
    QCOMPARE(m_w->voice().typeCode(), u"Ja"_s);
    QVERIFY(m_w->player().Notify);
    QVERIFY(!m_w->player().Wait);
}

void tst_Sweeps::continuousHourSweepEndsAtTheTwentyFifthTick()
{
    // "Th" has different clips for AM and PM, so the played list alone shows the change of
    // half-day.
    useVoice(User03Slot, u"V"_s, u"Th"_s);
    ui(*m_w).mnuHourCont->trigger();

    QCOMPARE(m_w->fields().TestLimit, int16_t(24));
    QCOMPARE(m_w->fields().TestCount, int16_t(0));
    QVERIFY(ui(*m_w).tmrTest->isActive());
    QCOMPARE(ui(*m_w).tmrTest->interval(), 300);
    QVERIFY(!ui(*m_w).Timer2->isActive());
    QVERIFY(ui(*m_w).cmdNowTime->isHidden());
    QVERIFY(!ui(*m_w).cmdStopTest->isHidden());
    QVERIFY(m_sound->played.isEmpty()); // the start speaks nothing; the ticks do

    QStringList captions;
    // After tick n, step n - 1 has been spoken and the count is n. The timer must still be active
    // after tick 24, since reaching the limit does not end the sweep; the tick that finds it
    // reached does.
    for (int tick = 1; tick <= 24; ++tick) {
        // Calling the handler directly steps the sweep without waiting for the 300 ms interval.
        m_w->tmrTest_Timer();
        QCOMPARE(m_w->fields().TestCount, int16_t(tick));
        QVERIFY(ui(*m_w).tmrTest->isActive());
        QVERIFY(ui(*m_w).cmdNowTime->isHidden());
        captions << ui(*m_w).lblAMPM->text() + u' ' + ui(*m_w).lblTime->text();
    }
    QCOMPARE(captions.first(), u"AM 12:00"_s);
    QCOMPARE(captions[12], u"PM 12:00"_s);
    QCOMPARE(captions.last(), u"PM 11:00"_s);
    QStringList expected;
    for (const QString &h : halfDayHours())
        expected << u"V\\"_s + h + u"hAM.wav"_s;
    for (const QString &h : halfDayHours())
        expected << u"V\\"_s + h + u"hPM.wav"_s;
    QCOMPARE(m_sound->played, expected);

    m_w->tmrTest_Timer(); // the 25th tick ends the sweep, speaking nothing
    QCOMPARE(m_sound->played.size(), 24);
    QVERIFY(ui(*m_w).cmdStopTest->isHidden());
    verifyIdle();
}

void tst_Sweeps::continuousMinuteSweepEndsAtTheSixtyFirstTick()
{
    useVoice(EnglishSlot, u"V"_s, u"En"_s);
    // A caption no step would produce, so the first entry in shown can be 00 only if the first
    // tick wrote it.
    ui(*m_w).lblTime->setText(u"before"_s);
    ui(*m_w).mnuMinCont->trigger();
    QCOMPARE(m_w->fields().TestLimit, int16_t(60));

    QStringList shown;
    for (int tick = 1; tick <= 60; ++tick) {
        m_w->tmrTest_Timer();
        QCOMPARE(ui(*m_w).lblAMPM->text(), u"TEST"_s);
        shown << ui(*m_w).lblTime->text();
        if (tick == 1) {
            // Step 00 speaks zero minutes without an hour: for "En" the o'clock clip alone.
            QCOMPARE(m_sound->played, QStringList{ u"V\\oclock.wav"_s });
            QCOMPARE(m_w->fields().TimeText, u"AM 12:00:00"_s);
        }
    }
    QVERIFY(ui(*m_w).tmrTest->isActive());
    QStringList expectedShown;
    for (int m = 0; m < 60; ++m)
        expectedShown << twoDigits(m);
    QCOMPARE(shown, expectedShown);
    // No minute step may speak an hour clip. std::as_const keeps the loop from detaching the
    // shared list.
    for (const QString &clip : std::as_const(m_sound->played))
        QVERIFY2(!clip.contains(u"h.wav"_s), qPrintable(clip));
    // Index 0 is the o'clock clip of step 00. Minute 1 follows as 0.wav and 01m.wav, and the third
    // entry here is already the start of minute 2.
    QCOMPARE(
        m_sound->played.mid(1, 3), QStringList({ u"V\\0.wav"_s, u"V\\01m.wav"_s, u"V\\0.wav"_s }));
    QCOMPARE(m_sound->played.last(), u"V\\09m.wav"_s);

    m_w->tmrTest_Timer();
    // The ending tick leaves the count at the limit and does not raise it to 61.
    QCOMPARE(m_w->fields().TestCount, int16_t(60));
    QVERIFY(ui(*m_w).cmdStopTest->isHidden());
    verifyIdle();
}

void tst_Sweeps::stopEndsAfterTheStepInProgress()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    // Presses Stop while the fourth clip is playing, which is in the middle of the fourth tick;
    // hours 12, 01 and 02 came before it.
    m_sound->onPlay = [&](const QString &path) {
        if (path == u"V\\03h.wav")
            ui(*m_w).cmdStopTest->click();
    };
    ui(*m_w).mnuHourCont->trigger();

    for (int tick = 0; tick < 4; ++tick)
        m_w->tmrTest_Timer();
    // The step in progress has ended; the sweep waits for the next tick to end.
    QCOMPARE(m_w->fields().TestCount, int16_t(4));
    QVERIFY(ui(*m_w).cmdStopTest->isHidden());
    QVERIFY(ui(*m_w).tmrTest->isActive());
    QVERIFY(ui(*m_w).cmdNowTime->isHidden());
    QVERIFY(!ui(*m_w).Timer2->isActive());

    // The fifth tick sees the stop request and ends the sweep without speaking hour 4 or raising
    // the count.
    m_w->tmrTest_Timer();
    QCOMPARE(m_sound->played,
        QStringList({ u"V\\12h.wav"_s, u"V\\01h.wav"_s, u"V\\02h.wav"_s, u"V\\03h.wav"_s }));
    QCOMPARE(m_w->fields().TestCount, int16_t(4));
    verifyIdle();
    QVERIFY(ui(*m_w).cmdStopTest->isHidden());
    // Zero ticks, because the test timer is already stopped and nothing is left to run.
    QCOMPARE(tickToEnd(10), 0);
}

void tst_Sweeps::stopButtonComesToTheFront()
{
    m_w->show();
    // childAt() finds only visible widgets, so the window has to be on screen before the check
    // below.
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    ui(*m_w).mnuMinCont->trigger();
    QCOMPARE(ui(*m_w).cmdStopTest->pos(), QPoint(app::twips(0), app::twips(960)));
    const QPoint inside = ui(*m_w).cmdStopTest->geometry().center();
    // childAt() returns the topmost child at the point, so a control lying over the button would
    // be found in its place.
    QCOMPARE(ui(*m_w).central->childAt(inside), ui(*m_w).cmdStopTest);
    // Stop comes before the first tick, so the next tick ends the sweep with no step spoken at
    // all.
    m_w->cmdStopTest_Click();
    m_w->tmrTest_Timer();
    QVERIFY(ui(*m_w).cmdStopTest->isHidden());
    QVERIFY(m_sound->played.isEmpty());
    verifyIdle();
}

void tst_Sweeps::noSecondSweepWhileOneRuns()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    ui(*m_w).mnuMinCont->trigger();
    for (QAction *entry :
        { ui(*m_w).mnuHour, ui(*m_w).mnuHourCont, ui(*m_w).mnuMin, ui(*m_w).mnuMinCont })
        QVERIFY2(!entry->isEnabled(), qPrintable(entry->objectName()));
    m_w->tmrTest_Timer();
    m_w->tmrTest_Timer();
    // A disabled QAction ignores trigger(). A sweep started here would show up as a message box,
    // or as a limit of 24 in place of 60 with the count set back.
    ui(*m_w).mnuHour->trigger();
    ui(*m_w).mnuHourCont->trigger();
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(m_w->fields().TestLimit, int16_t(60));
    QCOMPARE(m_w->fields().TestCount, int16_t(2));

    // The minute sweep takes 61 ticks including the one that ends it, and two have already run,
    // which leaves 59.
    QCOMPARE(tickToEnd(100), 59);
    verifyIdle();
    ui(*m_w).mnuHourCont->trigger(); // enabled again once the sweep has ended
    QCOMPARE(m_w->fields().TestLimit, int16_t(24));
    QVERIFY(ui(*m_w).tmrTest->isActive());
}

void tst_Sweeps::strayTickWithoutSweepDoesNothing()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    // The tick that ends a real sweep hides the Stop button. That the button is still not hidden
    // below shows that a stray tick does not go through the ending steps.
    m_w->tmrTest_Timer();
    QVERIFY(m_sound->played.isEmpty());
    QVERIFY(!ui(*m_w).cmdStopTest->isHidden()); // still in its designed place outside the window
    QVERIFY(ui(*m_w).Timer2->isActive());
    QCOMPARE(m_w->fields().TestCount, int16_t(0));
}

// The alarm frame also needs the clock tick stopped, so a sweep that ends while the frame is open
// must bring back its button and menus but leave Timer2 off. verifyIdle() would therefore not hold
// here.
void tst_Sweeps::alarmFrameOpenedDuringSweepKeepsTheTickStopped()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    ui(*m_w).mnuMinCont->trigger();
    m_w->tmrTest_Timer();
    ui(*m_w).mnuAlarmTime->trigger();
    QVERIFY(!ui(*m_w).fraAlarmSet->isHidden());
    m_w->cmdStopTest_Click();
    m_w->tmrTest_Timer();
    QVERIFY(!ui(*m_w).tmrTest->isActive());
    QVERIFY(!ui(*m_w).Timer2->isActive()); // the frame's O.K. or Cancel restarts it
    QVERIFY(!ui(*m_w).cmdNowTime->isHidden());
    QVERIFY(ui(*m_w).mnuMin->isEnabled());

    // A one-shot sweep has the same duty: cancelled at once, it must not start the tick behind the
    // open frame either.
    m_boxes->answers = { MessageBoxes::Cancel };
    ui(*m_w).mnuMin->trigger();
    QVERIFY(!ui(*m_w).Timer2->isActive());
}

void tst_Sweeps::randomDrawsOncePerOneShotSweep()
{
    useRandomOfThree();
    // The voice is drawn before the first question, so a real folder is in place whenever the user
    // is asked.
    m_boxes->onAsk
        = [&](const QString &, const QString &) { QVERIFY(m_w->voice().folder() != u"Random"); };

    QSet<QString> sweepFolders;
    for (int sweep = 0; sweep < 6; ++sweep) {
        m_sound->clear();
        ui(*m_w).mnuHour->trigger();
        QCOMPARE(m_sound->played.size(), 24);
        QSet<QString> folders;
        for (const QString &clip : std::as_const(m_sound->played))
            folders.insert(folderOf(clip));
        // All 24 clips come from one folder, so the draw made at the start holds for the whole
        // sweep.
        QCOMPARE(folders.size(), 1);
        sweepFolders += folders;
        QCOMPARE(m_w->voice().folder(), u"Random"_s);
        // The saved name is what the sweep goes back to, so that Random is still the chosen entry
        // and the next sweep draws again.
        QCOMPARE(m_w->fields().SavedFolder, u"Random"_s);
    }
    // Six draws from three voices: the Random entry itself is never drawn.
    QVERIFY(!sweepFolders.contains(u"Random"_s));
    // More than one folder over the six sweeps shows that a draw is not kept for the following
    // sweep.
    QVERIFY(sweepFolders.size() > 1);
}

void tst_Sweeps::randomDrawsAfreshForEveryContinuousStep()
{
    useRandomOfThree();
    ui(*m_w).mnuHourCont->trigger();
    QStringList stepFolders;
    for (int tick = 0; tick < 24; ++tick) {
        const qsizetype before = m_sound->played.size();
        m_w->tmrTest_Timer();
        // A full hour in a "Ja" voice is one clip, so the last entry played belongs to this step
        // and names its folder.
        QCOMPARE(m_sound->played.size(), before + 1);
        stepFolders << folderOf(m_sound->played.last());
        // Random is put back after each step and not just at the end, which is what makes the next
        // tick draw again.
        QCOMPARE(m_w->voice().folder(), u"Random"_s);
    }
    QCOMPARE(tickToEnd(5), 1);
    verifyIdle();
    const QSet<QString> distinct(stepFolders.begin(), stepFolders.end());
    QVERIFY(!distinct.contains(u"Random"_s));
    QVERIFY2(distinct.size() > 1, qPrintable(stepFolders.join(u',')));
    // Two different folders could also come from a single switch halfway through, as in A, A, B,
    // B. Asking for more than one change rules that out.
    int changes = 0;
    for (qsizetype i = 1; i < stepFolders.size(); ++i)
        changes += stepFolders[i] != stepFolders[i - 1];
    QVERIFY2(changes > 1, qPrintable(stepFolders.join(u',')));
}

void tst_Sweeps::analogModeShowsTheFaceAndLeavesTheLabel()
{
    useVoice(JapaneseSlot, u"V"_s, u"Ja"_s);
    ui(*m_w).mnuAnalog->trigger();
    QVERIFY(ui(*m_w).lblTime->isHidden());
    // The hidden label gets a known text, so the question can be recognised as quoting it and any
    // write by the sweep would show.
    ui(*m_w).lblTime->setText(u"08:15:00"_s);

    // These fall on hours 0 to 4: three are skipped, hour 3 is spoken as 03h, and hour 4 is
    // displayed but cancelled.
    m_boxes->answers = { MessageBoxes::No, MessageBoxes::No, MessageBoxes::No, MessageBoxes::Yes,
        MessageBoxes::Cancel };
    ui(*m_w).mnuHour->trigger();
    // The question shows the hidden label's last caption; the face shows the step's time.
    QCOMPARE(m_boxes->shown.first().text, u"08:15:00"_s);
    QCOMPARE(ui(*m_w).lblTime->text(), u"08:15:00"_s);
    QCOMPARE(ui(*m_w).lblAMPM->text(), u"AM"_s);
    QCOMPARE(m_sound->played, QStringList{ u"V\\03h.wav"_s });
    // Hour 4 was shown last: its hour hand points at 4 o'clock, the minute hand at 12.
    QCOMPARE(m_w->fields().Hour12, int16_t(4));
    // The numbers agree with a centre near (650, 650) and y growing downwards. Four o'clock is 120
    // degrees from 12, so a hand of about 359 ends 311 to the right and 180 below: 961 and 829.
    QCOMPARE(qRound(ui(*m_w).Picture1->Line1[0].X2), 961);
    QCOMPARE(qRound(ui(*m_w).Picture1->Line1[0].Y2), 829);
    // The minute hand points straight up: x stays at 650 and y is 538 above the same centre.
    QCOMPARE(qRound(ui(*m_w).Picture1->Line1[1].X2), 650);
    QCOMPARE(qRound(ui(*m_w).Picture1->Line1[1].Y2), 112);
}

// Creates the QApplication that the widgets need, then runs the class. The .moc include after it
// is required because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(tst_Sweeps)
#include "tst_sweeps.moc"
