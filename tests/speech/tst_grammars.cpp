// The ten grammars: the clips each plays for a time and caption, the WavFile variable that
// holds each, the exact clip sets, bad minute fields, and the window's SpeakXx procedures.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "WindowUi.h"
#include "speech/grammars/Grammar.h"
#include "window/ClickableLabel.h"
#include "window/frmTAVI.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Cuts by position, not by parsing: "07:45" gives hour "07", tens "4" and units "5", with the
// colon at index 2 skipped. Callers must therefore pass two digits on each side of the colon. The
// caption goes through unchanged.
speech::TimeFields fieldsAt(QStringView hhmm, const QString &caption)
{
    return { hhmm.left(2).toString(), hhmm.mid(3, 1).toString(), hhmm.mid(4, 1).toString(),
        caption };
}

// "07h.wav/1 40.wav/2": each clip with the number of the WavFile variable that holds it; a
// step without a name (play the variable as it stands) shows as "/1".
QString render(const QList<speech::ClipStep> &steps)
{
    // An empty step list joins to an empty string, which is why rows that expect silence hold
    // u""_s.
    QStringList parts;
    for (const speech::ClipStep &s : steps)
        parts.append(s.name + u'/' + QString::number(s.var));
    return parts.join(u' ');
}

// The values must be streamed in the order and with the types of the columns added in clips_data
// (code, fields, expected), because QTest matches them by position.
void addCase(const char *name, const QString &code, QStringView hhmm, const QString &caption,
    const QString &expected)
{
    QTest::newRow(name) << code << fieldsAt(hhmm, caption) << expected;
}

using Speak = void (frmTAVI::*)();

// Maps a grammar code to the window procedure that speaks it, so that one test body can drive all
// ten. The match is exact and has no fallback, unlike speech::ClipsFor, which treats an unknown
// code as Ja.
Speak speakOf(QStringView code)
{
    static const std::pair<QStringView, Speak> procedures[] = {
        { u"Ja", &frmTAVI::SpeakJa },
        { u"En", &frmTAVI::SpeakEn },
        { u"Ta", &frmTAVI::SpeakTa },
        { u"Th", &frmTAVI::SpeakTh },
        { u"It", &frmTAVI::SpeakIt },
        { u"Ge", &frmTAVI::SpeakGe },
        { u"Da", &frmTAVI::SpeakDa },
        { u"Ru", &frmTAVI::SpeakRu },
        { u"Fr", &frmTAVI::SpeakFr },
        { u"Sp", &frmTAVI::SpeakSp },
    };
    for (const auto &[c, speak] : procedures) {
        if (c == code)
            return speak;
    }
    // The result is called without a null check, so a code used in
    // windowStoresEachPathBeforePlaying_data must be in the table above.
    return nullptr;
}

// The captions used by the sweeping tests. The odd ones ("test", "am", "AM/PM" and the empty one)
// appear only in single rows, since in Th some of them yield a step without a name, which no clip
// set could contain.
const QStringList captions{ u"AM"_s, u"PM"_s, u"TEST"_s };

} // namespace

// Lets QTest store TimeFields in a data column. The macro has to stand at global scope, so it sits
// outside the unnamed namespace and ahead of the first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(speech::TimeFields)

class tst_Grammars : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs each private slot as a test and takes its rows from the slot of the same name
    // with _data added, so the two names of a pair must change together.
    void clips_data();
    void clips();
    void badMinutesPlayOnlyTheHourPart_data();
    void badMinutesPlayOnlyTheHourPart();
    void unknownCodesGetJa_data();
    void unknownCodesGetJa();
    void grammarCodesInDispatchOrder();
    void clipSetSizes_data();
    void clipSetSizes();
    void playsExactlyItsClipSet_data();
    void playsExactlyItsClipSet();

    void windowStoresEachPathBeforePlaying_data();
    void windowStoresEachPathBeforePlaying();

private:
    // Kept out of the slots section, otherwise QTest would run it as a test of its own.
    void addCodeRows();
};

// Rows are grouped by grammar and picked where a rule changes: minute 00, a lone unit, the teens,
// whole tens, tens with units, and the TEST caption, which leaves out the hour.
void tst_Grammars::clips_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<speech::TimeFields>("fields");
    QTest::addColumn<QString>("expected");

    // Ja plays the hour alone at minute 00. A minute below ten is one units clip in variable 3,
    // and from 10 on the tens go to variable 2 and the units to variable 3, with 00m.wav still
    // played for whole tens such as 07:20.
    addCase("Ja 07:00", u"Ja"_s, u"07:00", u"AM"_s, u"07h.wav/1"_s);
    addCase("Ja 07:05", u"Ja"_s, u"07:05", u"AM"_s, u"07h.wav/1 05m.wav/3"_s);
    addCase("Ja 07:11", u"Ja"_s, u"07:11", u"AM"_s, u"07h.wav/1 10.wav/2 01m.wav/3"_s);
    addCase("Ja 07:20", u"Ja"_s, u"07:20", u"AM"_s, u"07h.wav/1 20.wav/2 00m.wav/3"_s);
    addCase("Ja 07:45", u"Ja"_s, u"07:45", u"PM"_s, u"07h.wav/1 40.wav/2 05m.wav/3"_s);
    addCase("Ja 07:10", u"Ja"_s, u"07:10", u"AM"_s, u"07h.wav/1 10.wav/2 00m.wav/3"_s);
    addCase("Ja 07:30", u"Ja"_s, u"07:30", u"AM"_s, u"07h.wav/1 30.wav/2 00m.wav/3"_s);
    addCase("Ja 12 AM", u"Ja"_s, u"12:00", u"AM"_s, u"12h.wav/1"_s);
    addCase("Ja 12 PM", u"Ja"_s, u"12:00", u"PM"_s, u"12h.wav/1"_s);
    // TEST drops the hour clip, and minute 00 has no clip of its own in Ja, so nothing is left to
    // play.
    addCase("Ja TEST 00", u"Ja"_s, u"07:00", u"TEST"_s, u""_s);
    addCase("Ja TEST 25", u"Ja"_s, u"07:25", u"TEST"_s, u"20.wav/2 05m.wav/3"_s);
    // The caption is compared with case: "test" is not "TEST", so the hour is still played.
    addCase("Ja caption test", u"Ja"_s, u"07:25", u"test"_s, u"07h.wav/1 20.wav/2 05m.wav/3"_s);

    // En adds oclock.wav at minute 00 through variable 1, the same one the hour used. 01 to 09
    // play 0.wav and the units clip, both through variable 3; the teens rows expect a single clip
    // in variable 2; 20 and up split into tens and units.
    addCase("En 07:00", u"En"_s, u"07:00", u"AM"_s, u"07h.wav/1 oclock.wav/1"_s);
    addCase("En 07:05", u"En"_s, u"07:05", u"AM"_s, u"07h.wav/1 0.wav/3 05m.wav/3"_s);
    addCase("En 07:11", u"En"_s, u"07:11", u"AM"_s, u"07h.wav/1 11m.wav/2"_s);
    addCase("En 07:20", u"En"_s, u"07:20", u"AM"_s, u"07h.wav/1 20.wav/2 00m.wav/3"_s);
    addCase("En 07:45", u"En"_s, u"07:45", u"AM"_s, u"07h.wav/1 40.wav/2 05m.wav/3"_s);
    addCase("En 07:10", u"En"_s, u"07:10", u"AM"_s, u"07h.wav/1 10m.wav/2"_s);
    addCase("En 07:19", u"En"_s, u"07:19", u"AM"_s, u"07h.wav/1 19m.wav/2"_s);
    addCase("En 07:30", u"En"_s, u"07:30", u"AM"_s, u"07h.wav/1 30.wav/2 00m.wav/3"_s);
    addCase("En 12 AM", u"En"_s, u"12:00", u"AM"_s, u"12h.wav/1 oclock.wav/1"_s);
    addCase("En 12 PM", u"En"_s, u"12:00", u"PM"_s, u"12h.wav/1 oclock.wav/1"_s);
    // oclock.wav belongs to the minute part in En, so it survives TEST, where Ja, Ta and others
    // fall silent.
    addCase("En TEST 00", u"En"_s, u"07:00", u"TEST"_s, u"oclock.wav/1"_s);
    addCase("En TEST 25", u"En"_s, u"07:25", u"TEST"_s, u"20.wav/2 05m.wav/3"_s);
    addCase("En TEST 05", u"En"_s, u"07:05", u"TEST"_s, u"0.wav/3 05m.wav/3"_s);

    // Ta has a single clip for exactly 30 (30m.wav), while 31 takes 30.wav plus 01m.wav. The other
    // whole tens tested, 10 and 20, still end in 00m.wav.
    addCase("Ta 07:30", u"Ta"_s, u"07:30", u"AM"_s, u"07h.wav/1 30m.wav/2"_s);
    addCase("Ta 07:31", u"Ta"_s, u"07:31", u"AM"_s, u"07h.wav/1 30.wav/2 01m.wav/3"_s);
    addCase("Ta 07:20", u"Ta"_s, u"07:20", u"AM"_s, u"07h.wav/1 20.wav/2 00m.wav/3"_s);
    addCase("Ta 07:10", u"Ta"_s, u"07:10", u"AM"_s, u"07h.wav/1 10.wav/2 00m.wav/3"_s);
    addCase("Ta 07:03", u"Ta"_s, u"07:03", u"AM"_s, u"07h.wav/1 03m.wav/3"_s);
    addCase("Ta 07:00", u"Ta"_s, u"07:00", u"AM"_s, u"07h.wav/1"_s);
    addCase("Ta 12 AM", u"Ta"_s, u"12:00", u"AM"_s, u"12h.wav/1"_s);
    addCase("Ta 12 PM", u"Ta"_s, u"12:00", u"PM"_s, u"12h.wav/1"_s);
    addCase("Ta TEST 00", u"Ta"_s, u"07:00", u"TEST"_s, u""_s);
    addCase("Ta TEST 25", u"Ta"_s, u"07:25", u"TEST"_s, u"20.wav/2 05m.wav/3"_s);
    addCase("Ta TEST 30", u"Ta"_s, u"07:30", u"TEST"_s, u"30m.wav/2"_s);

    // Th puts the caption into the hour clip's name, so 07:00 AM and 07:00 PM need different
    // files.
    addCase("Th 07:00 AM", u"Th"_s, u"07:00", u"AM"_s, u"07hAM.wav/1"_s);
    addCase("Th 00:05", u"Th"_s, u"12:05", u"AM"_s, u"12hAM.wav/1 05m.wav/3"_s);
    addCase("Th noon", u"Th"_s, u"12:00", u"PM"_s, u"12hPM.wav/1"_s);
    // A unit of 1 after a tens clip is 1m.wav, but minute 01 by itself is 01m.wav, as the 07:01
    // row shows. Other units keep one name in both places: 09m.wav in 07:59, 05m.wav in 12:05.
    addCase("Th 13:21", u"Th"_s, u"01:21", u"PM"_s, u"01hPM.wav/1 20.wav/2 1m.wav/3"_s);
    addCase("Th 07:11 AM", u"Th"_s, u"07:11", u"AM"_s, u"07hAM.wav/1 10.wav/2 1m.wav/3"_s);
    addCase("Th 07:01", u"Th"_s, u"07:01", u"AM"_s, u"07hAM.wav/1 01m.wav/3"_s);
    addCase("Th 07:10", u"Th"_s, u"07:10", u"AM"_s, u"07hAM.wav/1 10.wav/2 00m.wav/3"_s);
    addCase("Th 07:30", u"Th"_s, u"07:30", u"AM"_s, u"07hAM.wav/1 30.wav/2 00m.wav/3"_s);
    addCase("Th 07:59", u"Th"_s, u"07:59", u"PM"_s, u"07hPM.wav/1 50.wav/2 09m.wav/3"_s);
    addCase("Th TEST 00", u"Th"_s, u"07:00", u"TEST"_s, u""_s);
    addCase("Th TEST 25", u"Th"_s, u"07:25", u"TEST"_s, u"20.wav/2 05m.wav/3"_s);
    // With a caption that is not exactly AM, PM or TEST there is no hour clip to name. The hour
    // step stays, but without a name, so variable 1 is played with whatever it already holds, and
    // the minutes follow as usual.
    addCase("Th design caption", u"Th"_s, u"07:11", u"AM/PM"_s, u"/1 10.wav/2 1m.wav/3"_s);
    addCase("Th lower-case am", u"Th"_s, u"07:00", u"am"_s, u"/1"_s);
    addCase("Th empty caption", u"Th"_s, u"07:05", u""_s, u"/1 05m.wav/3"_s);

    // It plays 00.wav before a lone unit, both through variable 3, and adds no units clip after a
    // whole ten: 07:20 ends at 20.wav.
    addCase("It 07:00", u"It"_s, u"07:00", u"AM"_s, u"07.wav/1"_s);
    addCase("It 07:05", u"It"_s, u"07:05", u"AM"_s, u"07.wav/1 00.wav/3 05.wav/3"_s);
    addCase("It 07:11", u"It"_s, u"07:11", u"AM"_s, u"07.wav/1 11.wav/2"_s);
    addCase("It 07:20", u"It"_s, u"07:20", u"AM"_s, u"07.wav/1 20.wav/2"_s);
    addCase("It 07:45", u"It"_s, u"07:45", u"AM"_s, u"07.wav/1 40.wav/2 05.wav/3"_s);
    // The same file name may serve as hour and as minute; only the variable number tells the two
    // steps apart.
    addCase("It 10:10", u"It"_s, u"10:10", u"AM"_s, u"10.wav/1 10.wav/2"_s);
    addCase("It TEST 00", u"It"_s, u"07:00", u"TEST"_s, u""_s);
    addCase("It TEST 25", u"It"_s, u"07:25", u"TEST"_s, u"20.wav/2 05.wav/3"_s);

    // Ge always follows the hour with oclock.wav, both in variable 1, and puts units before tens:
    // 07:45 gives 05m.wav and then 40.wav. A unit without tens takes the other name, 05.wav.
    addCase("Ge 07:00", u"Ge"_s, u"07:00", u"AM"_s, u"07.wav/1 oclock.wav/1"_s);
    addCase("Ge 07:05", u"Ge"_s, u"07:05", u"AM"_s, u"07.wav/1 oclock.wav/1 05.wav/3"_s);
    addCase("Ge 07:15", u"Ge"_s, u"07:15", u"AM"_s, u"07.wav/1 oclock.wav/1 15.wav/2"_s);
    addCase("Ge 07:20", u"Ge"_s, u"07:20", u"AM"_s, u"07.wav/1 oclock.wav/1 20.wav/2"_s);
    addCase("Ge 07:21", u"Ge"_s, u"07:21", u"AM"_s, u"07.wav/1 oclock.wav/1 01m.wav/3 20.wav/2"_s);
    addCase("Ge 07:45", u"Ge"_s, u"07:45", u"AM"_s, u"07.wav/1 oclock.wav/1 05m.wav/3 40.wav/2"_s);
    addCase("Ge 11:00", u"Ge"_s, u"11:00", u"AM"_s, u"11.wav/1 oclock.wav/1"_s);
    addCase("Ge TEST 00", u"Ge"_s, u"07:00", u"TEST"_s, u""_s);
    // TEST removes the hour together with its oclock.wav, leaving just the minute clips.
    addCase("Ge TEST 25", u"Ge"_s, u"07:25", u"TEST"_s, u"05m.wav/3 20.wav/2"_s);

    // Da says the minutes first and the hour last, with oclock.wav between them. Minute 00 is the
    // exception: 00.wav comes straight before the hour and there is no oclock.wav.
    addCase("Da 07:00", u"Da"_s, u"07:00", u"AM"_s, u"00.wav/3 07.wav/1"_s);
    addCase("Da 07:05", u"Da"_s, u"07:05", u"AM"_s, u"05.wav/3 oclock.wav/1 07.wav/1"_s);
    addCase("Da 07:11", u"Da"_s, u"07:11", u"AM"_s, u"11.wav/2 oclock.wav/1 07.wav/1"_s);
    addCase("Da 07:20", u"Da"_s, u"07:20", u"AM"_s, u"00m.wav/3 20.wav/2 oclock.wav/1 07.wav/1"_s);
    addCase("Da 07:45", u"Da"_s, u"07:45", u"AM"_s, u"05m.wav/3 40.wav/2 oclock.wav/1 07.wav/1"_s);
    addCase("Da 13:21", u"Da"_s, u"01:21", u"PM"_s, u"01m.wav/3 20.wav/2 oclock.wav/1 01.wav/1"_s);
    addCase("Da 12:12", u"Da"_s, u"12:12", u"PM"_s, u"12.wav/2 oclock.wav/1 12.wav/1"_s);
    // 00.wav counts as a minute clip, so it is still played under TEST, while oclock.wav goes away
    // with the hour in the row below.
    addCase("Da TEST 00", u"Da"_s, u"07:00", u"TEST"_s, u"00.wav/3"_s);
    addCase("Da TEST 25", u"Da"_s, u"07:25", u"TEST"_s, u"05m.wav/3 20.wav/2"_s);

    // Ru moves a tens clip between variables: 20.wav goes through variable 3 when it ends the time
    // (07:20), but through variable 2 when units follow (07:21).
    addCase("Ru 07:00", u"Ru"_s, u"07:00", u"AM"_s, u"07.wav/1"_s);
    addCase("Ru 07:05", u"Ru"_s, u"07:05", u"AM"_s, u"07.wav/1 05.wav/3"_s);
    addCase("Ru 07:14", u"Ru"_s, u"07:14", u"AM"_s, u"07.wav/1 14.wav/2"_s);
    addCase("Ru 07:20", u"Ru"_s, u"07:20", u"AM"_s, u"07.wav/1 20.wav/3"_s);
    addCase("Ru 07:21", u"Ru"_s, u"07:21", u"AM"_s, u"07.wav/1 20.wav/2 01.wav/3"_s);
    addCase("Ru 13:21", u"Ru"_s, u"01:21", u"PM"_s, u"01.wav/1 20.wav/2 01.wav/3"_s);
    addCase("Ru 12:12", u"Ru"_s, u"12:12", u"PM"_s, u"12.wav/1 12.wav/2"_s);
    addCase("Ru TEST 00", u"Ru"_s, u"07:00", u"TEST"_s, u""_s);
    addCase("Ru TEST 25", u"Ru"_s, u"07:25", u"TEST"_s, u"20.wav/2 05.wav/3"_s);

    // Fr has whole clips for 21 and 51 and plays them through variable 3, where the units go,
    // while 45 is split into 40.wav and 05.wav. Whole tens have no units clip.
    addCase("Fr 07:00", u"Fr"_s, u"07:00", u"AM"_s, u"07.wav/1"_s);
    addCase("Fr 07:09", u"Fr"_s, u"07:09", u"AM"_s, u"07.wav/1 09.wav/3"_s);
    addCase("Fr 07:17", u"Fr"_s, u"07:17", u"AM"_s, u"07.wav/1 17.wav/2"_s);
    addCase("Fr 07:20", u"Fr"_s, u"07:20", u"AM"_s, u"07.wav/1 20.wav/2"_s);
    addCase("Fr 07:21", u"Fr"_s, u"07:21", u"AM"_s, u"07.wav/1 21.wav/3"_s);
    addCase("Fr 07:45", u"Fr"_s, u"07:45", u"AM"_s, u"07.wav/1 40.wav/2 05.wav/3"_s);
    addCase("Fr 07:51", u"Fr"_s, u"07:51", u"AM"_s, u"07.wav/1 51.wav/3"_s);
    addCase("Fr 13:21", u"Fr"_s, u"01:21", u"PM"_s, u"01.wav/1 21.wav/3"_s);
    addCase("Fr 11:11", u"Fr"_s, u"11:11", u"AM"_s, u"11.wav/1 11.wav/2"_s);
    addCase("Fr TEST 00", u"Fr"_s, u"07:00", u"TEST"_s, u""_s);
    addCase("Fr TEST 25", u"Fr"_s, u"07:25", u"TEST"_s, u"20.wav/2 05.wav/3"_s);

    // Sp puts y.wav between hour and minutes, except at minute 00. It goes through variable 2,
    // which the tens or teens clip then reuses.
    addCase("Sp 07:00", u"Sp"_s, u"07:00", u"AM"_s, u"07h.wav/1"_s);
    addCase("Sp 07:05", u"Sp"_s, u"07:05", u"AM"_s, u"07h.wav/1 y.wav/2 05.wav/3"_s);
    addCase("Sp 07:11", u"Sp"_s, u"07:11", u"AM"_s, u"07h.wav/1 y.wav/2 11.wav/2"_s);
    // 20 is followed by 00.wav, but 30 is played alone, and 40 with units has a joined clip,
    // 40y.wav. Treating all whole tens alike would break one of these rows.
    addCase("Sp 07:20", u"Sp"_s, u"07:20", u"AM"_s, u"07h.wav/1 y.wav/2 20.wav/2 00.wav/3"_s);
    addCase("Sp 07:21", u"Sp"_s, u"07:21", u"AM"_s, u"07h.wav/1 y.wav/2 20.wav/2 01.wav/3"_s);
    addCase("Sp 07:30", u"Sp"_s, u"07:30", u"AM"_s, u"07h.wav/1 y.wav/2 30.wav/2"_s);
    addCase("Sp 07:45", u"Sp"_s, u"07:45", u"AM"_s, u"07h.wav/1 y.wav/2 40y.wav/2 05.wav/3"_s);
    addCase("Sp 12:12", u"Sp"_s, u"12:12", u"PM"_s, u"12h.wav/1 y.wav/2 12.wav/2"_s);
    addCase("Sp TEST 00", u"Sp"_s, u"07:00", u"TEST"_s, u""_s);
    // y.wav links the hour to the minutes, so it disappears with the hour under TEST.
    addCase("Sp TEST 25", u"Sp"_s, u"07:25", u"TEST"_s, u"20.wav/2 05.wav/3"_s);
    addCase("Sp TEST 20", u"Sp"_s, u"07:20", u"TEST"_s, u"20.wav/2 00.wav/3"_s);
}

void tst_Grammars::clips()
{
    QFETCH(QString, code);
    QFETCH(speech::TimeFields, fields);
    QFETCH(QString, expected);
    // Comparing the rendered text checks names, order and variable numbers at once.
    QCOMPARE(render(speech::ClipsFor(code, fields)), expected);
}

// What each grammar must still play for 07 AM when the minute fields are unusable: the hour part,
// without any clip that depends on the minute.
void tst_Grammars::badMinutesPlayOnlyTheHourPart_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("hourPart");
    QTest::newRow("Ja") << u"Ja"_s << u"07h.wav/1"_s;
    // No oclock.wav here: a bad minute must not be taken for minute 00.
    QTest::newRow("En") << u"En"_s << u"07h.wav/1"_s;
    QTest::newRow("Ta") << u"Ta"_s << u"07h.wav/1"_s;
    QTest::newRow("Th") << u"Th"_s << u"07hAM.wav/1"_s;
    QTest::newRow("It") << u"It"_s << u"07.wav/1"_s;
    // Ge keeps oclock.wav because there it goes with the hour, whatever the minute is.
    QTest::newRow("Ge") << u"Ge"_s << u"07.wav/1 oclock.wav/1"_s;
    // Neither 00.wav nor oclock.wav is played, so the hour stands alone although Da normally puts
    // it after the minutes.
    QTest::newRow("Da, no oclock") << u"Da"_s << u"07.wav/1"_s;
    QTest::newRow("Ru") << u"Ru"_s << u"07.wav/1"_s;
    QTest::newRow("Fr") << u"Fr"_s << u"07.wav/1"_s;
    QTest::newRow("Sp, no y") << u"Sp"_s << u"07h.wav/1"_s;
}

void tst_Grammars::badMinutesPlayOnlyTheHourPart()
{
    QFETCH(QString, code);
    QFETCH(QString, hourPart);
    // Tens above 5, then fields that are not one ASCII digit (a one-digit minute typed into
    // the alarm box leaves a colon or nothing where a digit should be).
    const std::pair<QString, QString> bad[] = {
        { u"6"_s, u"0"_s },
        { u"9"_s, u"9"_s },
        { u""_s, u"5"_s },
        { u" "_s, u"5"_s },
        { u"x"_s, u"5"_s },
        { u"-1"_s, u"5"_s },
        { u"04"_s, u"5"_s },
        { u"\u0664"_s, u"5"_s },
        { u"4"_s, u""_s },
        { u"4"_s, u":"_s },
        { u"4"_s, u"45"_s },
        { u"0"_s, u"a"_s },
        { u""_s, u""_s },
        { u"4"_s, u"\u0665"_s },
    };
    // One bad field discards both: tens "4" with units ":" must not play 40.wav. "6" with "0" is
    // the first value past the range, and the two non-Latin digits would pass a check made with
    // QChar::isDigit, so they pin the test to ASCII.
    for (const auto &[ten, one] : bad) {
        // All pairs run inside one data row, so the message has to name the pair that failed.
        const QString what = code + u" MinTen \""_s + ten + u"\" MinOne \""_s + one + u'"';
        QVERIFY2(render(speech::ClipsFor(code, { u"07"_s, ten, one, u"AM"_s })) == hourPart,
            qPrintable(what));
        // Under TEST the hour part goes too, and nothing at all may be left, not even a step
        // without a name.
        QVERIFY2(speech::ClipsFor(code, { u"07"_s, ten, one, u"TEST"_s }).isEmpty(),
            qPrintable(what + u" under TEST"_s));
    }
}

// Codes are matched exactly, with no trimming or case folding: "En " and "en" get Ja, not En.
void tst_Grammars::unknownCodesGetJa_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("lower case") << u"ja"_s;
    QTest::newRow("upper case") << u"JA"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("Xx") << u"Xx"_s;
    QTest::newRow("trailing blank") << u"En "_s;
    QTest::newRow("lower-case en") << u"en"_s;
}

void tst_Grammars::unknownCodesGetJa()
{
    QFETCH(QString, code);
    for (const QString &caption : captions) {
        // Steps of 7 give nine minutes from 0 to 56, which take in minute 00, a lone unit, a teen
        // and tens with units.
        for (int minute = 0; minute < 60; minute += 7) {
            // The padding matters: without it minute 7 would be "09:7", and fieldsAt would read
            // tens "7" and empty units.
            const QString hhmm = u"09:%1"_s.arg(minute, 2, 10, QChar(u'0'));
            QCOMPARE(render(speech::ClipsFor(code, fieldsAt(hhmm, caption))),
                render(speech::ClipsFor(u"Ja", fieldsAt(hhmm, caption))));
        }
    }
    // The fallback must hold for the clip set as well, or an unknown code would play clips that
    // its own set does not list.
    QCOMPARE(speech::ClipSet(code), speech::ClipSet(u"Ja"));
}

// Compares whole lists, so adding, dropping or moving a code fails here.
void tst_Grammars::grammarCodesInDispatchOrder()
{
    QCOMPARE(speech::GrammarCodes(),
        (QStringList{ u"Ja"_s, u"En"_s, u"Th"_s, u"Da"_s, u"It"_s, u"Ge"_s, u"Ta"_s, u"Sp"_s,
            u"Fr"_s, u"Ru"_s }));
}

// Shared by two tests. playsExactlyItsClipSet fetches just the code and ignores the size column.
void tst_Grammars::addCodeRows()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("size");
    // The number of different clip names in each grammar. A change to a grammar's clips that
    // alters this count must be matched here.
    const std::pair<const char *, int> sizes[] = {
        { "Ja", 27 },
        { "En", 38 },
        { "Ta", 28 },
        { "Th", 40 },
        { "It", 24 },
        { "Ge", 33 },
        { "Da", 35 },
        { "Ru", 23 },
        { "Fr", 27 },
        { "Sp", 40 },
    };
    for (const auto &[code, size] : sizes)
        QTest::newRow(code) << QString::fromLatin1(code) << size;
}

void tst_Grammars::clipSetSizes_data()
{
    addCodeRows();
}

void tst_Grammars::clipSetSizes()
{
    QFETCH(QString, code);
    QFETCH(int, size);
    const QStringList set = speech::ClipSet(code);
    QCOMPARE(set.size(), size);
    QCOMPARE(QSet<QString>(set.begin(), set.end()).size(), size); // no name twice
    // The set must come back already sorted, because playsExactlyItsClipSet compares it directly
    // with a sorted list of the clips played.
    QStringList sorted = set;
    sorted.sort();
    QCOMPARE(set, sorted);
    for (const QString &name : set)
        QVERIFY2(name.endsWith(u".wav"), qPrintable(name));
}

void tst_Grammars::playsExactlyItsClipSet_data()
{
    addCodeRows();
}

// Every hour 01-12, minute 00-59 and caption: what is played lies in the clip set, and over
// all of them every clip of the set is played (the voice generator writes exactly the set).
void tst_Grammars::playsExactlyItsClipSet()
{
    QFETCH(QString, code);
    const QStringList set = speech::ClipSet(code);
    const QSet<QString> allowed(set.begin(), set.end());
    QSet<QString> played;
    // 12 hours, 60 minutes and 3 captions make 2160 times for each grammar.
    for (int hour = 1; hour <= 12; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            for (const QString &caption : captions) {
                const QString hhmm
                    = u"%1:%2"_s.arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
                const QList<speech::ClipStep> steps
                    = speech::ClipsFor(code, fieldsAt(hhmm, caption));
                const QString what = code + u' ' + hhmm + u' ' + caption + u": "_s + render(steps);
                // The longest sequences have four steps, for example Ge at 07:21: hour,
                // oclock.wav, units, tens.
                QVERIFY2(steps.size() <= 4, qPrintable(what));
                for (const speech::ClipStep &s : steps) {
                    // This catches a clip that is played but not in the set; the final comparison
                    // catches the reverse, a clip in the set that no time ever plays.
                    QVERIFY2(allowed.contains(s.name), qPrintable(what));
                    QVERIFY2(s.var >= 1 && s.var <= 3, qPrintable(what));
                    // Under TEST only En's minute-00 oclock.wav passes through WavFile1.
                    if (caption == u"TEST")
                        QVERIFY2(s.var != 1 || (code == u"En" && s.name == u"oclock.wav"),
                            qPrintable(what));
                    played.insert(s.name);
                }
            }
        }
    }
    // A QSet has no fixed order, so the names are sorted before they are compared with the sorted
    // set.
    QStringList playedSorted(played.begin(), played.end());
    playedSorted.sort();
    QCOMPARE(playedSorted, set);
}

// old1 to old3 are the values the test puts in the variables beforehand; one that is still there
// in "after" shows that the grammar did not touch that variable.
void tst_Grammars::windowStoresEachPathBeforePlaying_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("hhmm");
    QTest::addColumn<QString>("caption");
    // Each clip heard, after the numbers of the WavFile variables holding its path then.
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("after"); // WavFile1..3 once the grammar has returned

    QTest::newRow("Ja 07:45") << u"Ja"_s << u"07:45"_s << u"AM"_s
                              << QStringList{ u"1:Voice\\07h.wav"_s, u"2:Voice\\40.wav"_s,
                                     u"3:Voice\\05m.wav"_s }
                              << QStringList{ u"Voice\\07h.wav"_s, u"Voice\\40.wav"_s,
                                     u"Voice\\05m.wav"_s };
    QTest::newRow("Ja 07:05 keeps WavFile2")
        << u"Ja"_s << u"07:05"_s << u"AM"_s
        << QStringList{ u"1:Voice\\07h.wav"_s, u"3:Voice\\05m.wav"_s }
        << QStringList{ u"Voice\\07h.wav"_s, u"old2"_s, u"Voice\\05m.wav"_s };
    QTest::newRow("Ja TEST 00 plays and stores nothing")
        << u"Ja"_s << u"07:00"_s << u"TEST"_s << QStringList{}
        << QStringList{ u"old1"_s, u"old2"_s, u"old3"_s };
    // Both clips go through WavFile1, so the hour path is heard first and then lost; only
    // oclock.wav remains afterwards.
    QTest::newRow("En oclock replaces the hour path")
        << u"En"_s << u"07:00"_s << u"PM"_s
        << QStringList{ u"1:Voice\\07h.wav"_s, u"1:Voice\\oclock.wav"_s }
        << QStringList{ u"Voice\\oclock.wav"_s, u"old2"_s, u"old3"_s };
    QTest::newRow("It 07:05 both through WavFile3")
        << u"It"_s << u"07:05"_s << u"AM"_s
        << QStringList{ u"1:Voice\\07.wav"_s, u"3:Voice\\00.wav"_s, u"3:Voice\\05.wav"_s }
        << QStringList{ u"Voice\\07.wav"_s, u"old2"_s, u"Voice\\05.wav"_s };
    // The step without a name plays old1 itself and stores nothing, so WavFile1 ends as it began.
    QTest::newRow("Th design caption plays WavFile1 as it stands")
        << u"Th"_s << u"07:11"_s << u"AM/PM"_s
        << QStringList{ u"1:old1"_s, u"2:Voice\\10.wav"_s, u"3:Voice\\1m.wav"_s }
        << QStringList{ u"old1"_s, u"Voice\\10.wav"_s, u"Voice\\1m.wav"_s };
    QTest::newRow("Th PM") << u"Th"_s << u"12:00"_s << u"PM"_s
                           << QStringList{ u"1:Voice\\12hPM.wav"_s }
                           << QStringList{ u"Voice\\12hPM.wav"_s, u"old2"_s, u"old3"_s };
    QTest::newRow("Da TEST 00 leaves WavFile1")
        << u"Da"_s << u"07:00"_s << u"TEST"_s << QStringList{ u"3:Voice\\00.wav"_s }
        << QStringList{ u"old1"_s, u"old2"_s, u"Voice\\00.wav"_s };
    // The first 01.wav is heard while WavFile3 still holds old3, hence "1:". By the second,
    // WavFile1 still has the hour's path and WavFile3 has just received the same one, hence "13:".
    QTest::newRow("Ru 13:21 one clip for hour and units")
        << u"Ru"_s << u"01:21"_s << u"PM"_s
        << QStringList{ u"1:Voice\\01.wav"_s, u"2:Voice\\20.wav"_s, u"13:Voice\\01.wav"_s }
        << QStringList{ u"Voice\\01.wav"_s, u"Voice\\20.wav"_s, u"Voice\\01.wav"_s };
    QTest::newRow("Ru whole tens through WavFile3")
        << u"Ru"_s << u"07:20"_s << u"AM"_s
        << QStringList{ u"1:Voice\\07.wav"_s, u"3:Voice\\20.wav"_s }
        << QStringList{ u"Voice\\07.wav"_s, u"old2"_s, u"Voice\\20.wav"_s };
    // WavFile2 is written twice, and each path must be in place when its own clip is played;
    // 40y.wav is the one that stays.
    QTest::newRow("Sp y.wav then the tens through WavFile2")
        << u"Sp"_s << u"07:45"_s << u"AM"_s
        << QStringList{ u"1:Voice\\07h.wav"_s, u"2:Voice\\y.wav"_s, u"2:Voice\\40y.wav"_s,
               u"3:Voice\\05.wav"_s }
        << QStringList{ u"Voice\\07h.wav"_s, u"Voice\\40y.wav"_s, u"Voice\\05.wav"_s };
    QTest::newRow("Ge 07:21 units before tens")
        << u"Ge"_s << u"07:21"_s << u"AM"_s
        << QStringList{ u"1:Voice\\07.wav"_s, u"1:Voice\\oclock.wav"_s, u"3:Voice\\01m.wav"_s,
               u"2:Voice\\20.wav"_s }
        << QStringList{ u"Voice\\oclock.wav"_s, u"Voice\\20.wav"_s, u"Voice\\01m.wav"_s };
    QTest::newRow("Fr 07:21") << u"Fr"_s << u"07:21"_s << u"AM"_s
                              << QStringList{ u"1:Voice\\07.wav"_s, u"3:Voice\\21.wav"_s }
                              << QStringList{ u"Voice\\07.wav"_s, u"old2"_s, u"Voice\\21.wav"_s };
    QTest::newRow("Ta 07:30") << u"Ta"_s << u"07:30"_s << u"AM"_s
                              << QStringList{ u"1:Voice\\07h.wav"_s, u"2:Voice\\30m.wav"_s }
                              << QStringList{ u"Voice\\07h.wav"_s, u"Voice\\30m.wav"_s, u"old3"_s };
}

void tst_Grammars::windowStoresEachPathBeforePlaying()
{
    QFETCH(QString, code);
    QFETCH(QString, hhmm);
    QFETCH(QString, caption);
    QFETCH(QStringList, heard);
    QFETCH(QStringList, after);

    // The window is built inside an empty temporary folder, so no settings file lying in the real
    // working directory can affect the result. The old directory is restored straight after
    // construction, before any check that could return early.
    const QString oldCwd = QDir::currentPath();
    QTemporaryDir dir; // start-up reads tavi01.ini from the working directory
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    // The fakes are declared before the window that is given them, so they are destroyed after it.
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    QDir::setCurrent(oldCwd);

    const speech::TimeFields fields = fieldsAt(hhmm, caption);
    w.voice().setFolder(u"Voice"_s);
    // Sets the time directly along with the starting values of WavFile1 to WavFile3, so the
    // running clock plays no part in the outcome.
    w.presetWords(
        fields.hourText, fields.minTen, fields.minOne, { u"old1"_s, u"old2"_s, u"old3"_s });
    // presetWords takes no caption, so it is set on the label itself.
    ui(w).lblAMPM->setText(caption);
    QStringList actual;
    // Looks at the variables at the moment of playing. A path stored only after its clip was
    // played would leave no holder and be recorded as ":path", failing the comparison.
    sound.onPlay = [&](const QString &path) {
        QString holders;
        // Separate ifs rather than a chain, since several variables can hold the same path and
        // each must add its digit.
        if (w.fields().WavFile1 == path)
            holders += u'1';
        if (w.fields().WavFile2 == path)
            holders += u'2';
        if (w.fields().WavFile3 == path)
            holders += u'3';
        actual.append(holders + u':' + path);
    };
    (w.*speakOf(code))();

    QCOMPARE(actual, heard);
    // The end state is checked on its own, because a variable changed after the last clip would
    // not show in the list of clips heard.
    QCOMPARE((QStringList{ w.fields().WavFile1, w.fields().WavFile2, w.fields().WavFile3 }), after);
    QCOMPARE(w.fields().HourText, fields.hourText); // the fields are read, never written
    QCOMPARE(ui(w).lblAMPM->text(), caption);
}

// QTEST_MAIN supplies main and the application object that the window's widgets need. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_Grammars)
#include "tst_grammars.moc"
