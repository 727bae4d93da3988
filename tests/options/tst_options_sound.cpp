// The options through the private sound server: the volumes as the stream's volume and as the
// level recorded at the monitor, an output chosen by name (two null sinks of their own) with
// its loss and return, and the built-in chime (as the voice generator makes it) heard before an
// interval announcement and not before the Time button's.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "OptionsSupport.h"
#include "SayTest.h"
#include "ScratchDir.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "options/ClockOptions.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "window/frmTAVI.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The tests that drive the window use this fixed date, so 10:00 falls on the same day whatever the
// real date is. sayWhileQuiet starts real programs and goes by the computer's date instead.
const QDate Day(2024, 3, 5);
constexpr double ChimeHighHz = 880.0;
constexpr double ChimeLowHz = 659.255;

// The tolerance is relative, 3 % of the target: 880 Hz accepts about 854 to 906 and 659.255 Hz
// about 640 to 679, so one tone cannot pass for the other.
bool near(double hz, double target)
{
    return std::abs(hz - target) < target * 0.03;
}

// A failed start, a timeout after ten seconds and a non-zero exit code give an empty string, which
// looks the same as a command that printed nothing. The callers turn that into their own "not
// found" value.
QString pactl(const QStringList &args)
{
    QProcess p;
    p.start(u"pactl"_s, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The server's index of the sink called name; -1 when it has none.
int sinkIndex(const QString &name)
{
    // The short list has one sink a line with tabs between the fields, index first and name
    // second: "3", "tavi_speakers" and so on gives 3. The size check passes over the empty piece
    // after the last line break.
    for (const QString &line : pactl({ u"list"_s, u"short"_s, u"sinks"_s }).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1 && fields[1] == name)
            return fields[0].toInt();
    }
    return -1;
}

// A field stays -1 when the clock has no stream, or when the listing held no line for it.
struct StreamState
{
    int sink = -1;
    int volumePercent = -1;
};

// The clock's stream as the server lists it: the sink it plays to and its volume.
StreamState clockStream()
{
    // Each entry names its sink and volume before the application they belong to. The values are
    // therefore gathered in current, and only the end of the entry decides whether they are kept.
    StreamState found;
    StreamState current;
    bool ours = false;
    // Ends one entry: keeps it in found if it was the clock's, then clears the gathered values so
    // that nothing carries over into the next. If several entries carry the clock's name, the last
    // one wins.
    auto close = [&] {
        if (ours)
            found = current;
        current = StreamState();
        ours = false;
    };
    for (const QString &raw : pactl({ u"list"_s, u"sink-inputs"_s }).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"Sink Input #"))
            close();
        else if (line.startsWith(u"Sink: "))
            current.sink = line.mid(6).toInt();
        else if (line.startsWith(u"Volume: ")) {
            // "Volume: front-left: 39322 /  60% / -13.31 dB,   front-right: ..."
            const qsizetype slash = line.indexOf(u'/');
            // Only the first channel is read. In the sample line the text between the first slash
            // and the next percent sign is "  60", which trims to 60.
            const qsizetype percent = line.indexOf(u'%', slash);
            if (slash > 0 && percent > slash)
                current.volumePercent = line.mid(slash + 1, percent - slash - 1).trimmed().toInt();
        } else if (line == u"application.name = \"TAVI\"")
            ours = true;
    }
    // The last entry has no heading after it to close it, so it is closed here; a lone clock
    // stream would otherwise be lost.
    close();
    return found;
}

// Calls probe once while the window's thread waits for a clip (timers still run then).
void probeMidClip(int afterMs, std::function<void()> probe)
{
    // The call returns at once and the probe runs later from the event loop. Whatever it captures
    // by reference must still exist after afterMs.
    QTimer::singleShot(afterMs, std::move(probe));
}

// Takes the absolute value, since a wave swings as far below zero as above it. An empty recording
// gives 0.
float peakOf(const std::vector<float> &samples)
{
    float peak = 0;
    for (const float v : samples)
        peak = std::max(peak, std::abs(v));
    return peak;
}

// A null sink of the private server's own kind; unloaded again when it goes.
class NullSink
{
public:
    // A constructor cannot return load()'s result, so a test asks loaded() before it relies on the
    // sink.
    NullSink(QString name, QString description)
        : m_name(std::move(name))
        , m_description(std::move(description))
    {
        load();
    }
    ~NullSink() { unload(); }
    bool load()
    {
        // pactl prints the index of the module it loaded, and unload() needs that number to remove
        // the same one. Loading again under the same name gives the sink back to whoever knows it
        // by name, though its index may differ.
        m_module = pactl(
            { u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + m_name, u"rate=48000"_s,
                u"norewinds=1"_s, u"sink_properties=device.description="_s + m_description })
                       .trimmed();
        return !m_module.isEmpty();
    }
    // Forgets the module after unloading it, so the destructor does nothing after an explicit
    // unload, and load() can be called again.
    void unload()
    {
        if (!m_module.isEmpty())
            pactl({ u"unload-module"_s, m_module });
        m_module.clear();
    }
    bool loaded() const { return !m_module.isEmpty(); }

private:
    QString m_name;
    QString m_description;
    QString m_module;
};

// Name and description must both match, so this also shows that the description given to the null
// sink reaches the output list. The tests poll it, because the list follows the server with some
// delay.
bool listed(SoundOutput &sound, const QString &name, const QString &description)
{
    const QList<SoundOutput::Output> outputs = sound.outputs();
    return std::any_of(outputs.begin(), outputs.end(), [&](const SoundOutput::Output &o) {
        return o.name == name && o.description == description;
    });
}

// Stretches of one pitch that a drop-out of the stream cut in two (a loaded machine) count as
// one: what is looked at here is which sounds come, in which order, not the stream's timing.
QList<MonitorRecorder::Segment> joined(const QList<MonitorRecorder::Segment> &segments)
{
    QList<MonitorRecorder::Segment> out;
    for (const MonitorRecorder::Segment &s : segments) {
        // Joins only a pitched stretch within 2 % of the one before it that starts less than 100
        // ms after its end. The chime's two tones lie about a quarter apart in pitch and so stay
        // separate.
        if (!out.isEmpty() && s.frequency > 0
            && std::abs(out.last().frequency - s.frequency) < s.frequency * 0.02
            && s.startMs - (out.last().startMs + out.last().durationMs) < 100) {
            // The joined stretch runs to the end of the new one, gap included: 0 to 80 ms followed
            // by 120 to 180 ms becomes a single stretch of 180 ms.
            out.last().durationMs = s.startMs + s.durationMs - out.last().startMs;
            continue;
        }
        out.append(s);
    }
    return out;
}

// Ends the recording as well, so it comes after the sound has finished, and a recorder is not
// asked twice.
QStringList clipsHeard(MonitorRecorder &rec, const ToneVoice &voice)
{
    return MonitorRecorder::clipSequence(joined(rec.stop()), voice);
}

// Text for failure messages, such as "880 Hz 120 ms, 659 Hz 200 ms", with both numbers rounded to
// whole ones.
QString describe(const QList<MonitorRecorder::Segment> &segments)
{
    QStringList parts;
    for (const MonitorRecorder::Segment &s : segments)
        parts.append(u"%1 Hz %2 ms"_s.arg(s.frequency, 0, 'f', 0).arg(s.durationMs, 0, 'f', 0));
    return parts.join(u", "_s);
}

} // namespace

class tst_OptionsSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chimeBeforeIntervalNotBeforeTime_data();
    void chimeBeforeIntervalNotBeforeTime();
    void volumeOfEachKind();
    void outputByNameLostAndBack();
    void sayWhileQuiet();

private:
    // New for each test function and data row, so files written by one are not found by the next.
    std::unique_ptr<ScratchDir> m_dir;
    // Made once and lent by reference to the window and options of a test. Those are locals of the
    // test function and are gone before it.
    std::unique_ptr<speech::PulseOutput> m_sound;
};

void tst_OptionsSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    m_sound = std::make_unique<speech::PulseOutput>();
}

void tst_OptionsSound::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    // Keeps settings out of the user's own configuration folder. Programs started by a test
    // inherit the variable too.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
}

void tst_OptionsSound::cleanup()
{
    m_dir.reset();
}

void tst_OptionsSound::chimeBeforeIntervalNotBeforeTime_data()
{
    // The three rows expect the same sounds, the built-in chime and then the time. They differ in
    // why the built-in one is used, and only the row with an unusable chime file expects a report.
    QTest::addColumn<bool>("voiceMode");
    QTest::addColumn<QByteArray>("voiceChime"); // the voice folder's chime.wav; null: none
    QTest::addColumn<bool>("reported");
    QTest::newRow("built-in") << false << QByteArray() << false;
    QTest::newRow("voice without a chime: built-in") << true << QByteArray() << false;
    QTest::newRow("voice's chime does not decode: built-in")
        << true << QByteArray("RIFF\x10\0\0\0WAVEfmt garbage that is no sound") << true;
}

void tst_OptionsSound::chimeBeforeIntervalNotBeforeTime()
{
    QFETCH(bool, voiceMode);
    QFETCH(QByteArray, voiceChime);
    QFETCH(bool, reported);
#ifndef TAVI_VOICEGEN
    TAVI_SKIP_OR_FAIL("the voice generator is not built here (libespeak-ng-dev)");
#else
    QProcess gen;
    // The generator makes the chime anew for each row, so the pitches checked below are those of
    // its present output.
    gen.start(QStringLiteral(TAVI_VOICEGEN), { u"--chime"_s, u"tavi-chime.wav"_s });
    QVERIFY(gen.waitForFinished(30000));
    QCOMPARE(gen.exitCode(), 0);
    ToneVoice voice(m_dir->filePath(u"V"_s), { u"10h.wav"_s }, 200);
    QVERIFY(voice.write());
    // Tests for null, not for empty: a default QByteArray means that the voice folder gets no
    // chime file at all.
    if (!voiceChime.isNull())
        QVERIFY(writeFile(u"V/chime.wav"_s, voiceChime));

    // One second before the hour. The first tick shows the window 9:59:59 and the second 10:00, so
    // the hour turns between two ticks as it does on a running clock.
    FakeClock clock(QDateTime(Day, QTime(9, 59, 59)));
    FakeMessageBoxes boxes;
    frmTAVI w(clock, *m_sound, boxes);
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    w.mnuInterval_Click(1); // 1hour
    w.lblTimeSchedule_Click(); // all day
    options::ClockOptions o(clock, *m_sound, boxes);
    QStringList reports;
    // Set before load(), so that what load() has to say goes to this list as well.
    o.setReport([&reports](const QString &line) { reports.append(line); });
    o.load();
    // The gate connects the options to the window's announcements. It has to be in place before
    // the ticks below for the chosen chime to play a part in them.
    w.setAnnouncementGate(&o);
    // Starts from the loaded options and changes one field, so the others keep their values when
    // the whole set is applied.
    options::Options chosen = o.options();
    chosen.chime = voiceMode ? options::Chime::Voice : options::Chime::BuiltIn;
    QVERIFY(o.apply(chosen, false));
    reports.clear(); // the word on the missing options file

    MonitorRecorder rec;
    QVERIFY2(rec.start(), qPrintable(rec.error()));
    w.Timer2_Timer();
    clock.set(QDateTime(Day, QTime(10, 0)));
    w.Timer2_Timer(); // the interval announcement at 10:00
    // The recording is stopped only after the output has finished, or the end of the clip could be
    // missing from it.
    m_sound->finish();
    QList<MonitorRecorder::Segment> heard = joined(rec.stop());
    // Exactly three stretches: the chime's high tone, its low tone and the clip's own. A missing
    // or doubled chime changes the number.
    QVERIFY2(heard.size() == 3, qPrintable(describe(heard)));
    QVERIFY2(near(heard[0].frequency, ChimeHighHz), qPrintable(describe(heard)));
    QVERIFY2(near(heard[1].frequency, ChimeLowHz), qPrintable(describe(heard)));
    // The two chime tones are no clips of this voice, so they are cut off before the rest is
    // matched against it.
    QCOMPARE(MonitorRecorder::clipSequence(heard.mid(2), voice), QStringList{ u"10h.wav"_s });
    // The chime comes right before the time, not a pause apart.
    QVERIFY(heard[2].startMs - (heard[1].startMs + heard[1].durationMs) < 150);

    // A recorder of its own, so that the chime recorded above cannot be mistaken for one before
    // the button's announcement.
    MonitorRecorder again;
    QVERIFY2(again.start(), qPrintable(again.error()));
    ui(w).cmdNowTime->click();
    m_sound->finish();
    QCOMPARE(clipsHeard(again, voice), QStringList{ u"10h.wav"_s });
    // Counts over both announcements: the interval one reports the bad file once, and the button
    // adds nothing to it.
    QCOMPARE(reports.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY2(reports[0].contains(u"chime.wav does not play"), qPrintable(reports[0]));
#endif
}

void tst_OptionsSound::volumeOfEachKind()
{
    ToneVoice voice(m_dir->filePath(u"V"_s), { u"10h.wav"_s }, 600);
    QVERIFY(voice.write());
    FakeClock clock(QDateTime(Day, QTime(9, 59, 59)));
    FakeMessageBoxes boxes;
    frmTAVI w(clock, *m_sound, boxes);
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    w.mnuInterval_Click(1);
    w.lblTimeSchedule_Click();
    options::ClockOptions o(clock, *m_sound, boxes);
    o.setReport([](const QString &) {});
    o.load();
    w.setAnnouncementGate(&o);
    options::Options chosen = o.options();
    // The two kinds get different volumes, so a mix-up between them shows in both the stream's
    // volume and the recorded level.
    chosen.announcementVolume = 60;
    chosen.alarmVolume = 100;
    QVERIFY(o.apply(chosen, false));

    StreamState during;
    MonitorRecorder interval;
    QVERIFY2(interval.start(), qPrintable(interval.error()));
    // Armed before the ticks, because the announcement keeps this thread waiting and the volume
    // has to be read while the clip is playing.
    probeMidClip(300, [&during] { during = clockStream(); });
    w.Timer2_Timer();
    clock.set(QDateTime(Day, QTime(10, 0)));
    w.Timer2_Timer(); // the interval announcement
    m_sound->finish();
    QCOMPARE(clipsHeard(interval, voice), QStringList{ u"10h.wav"_s });
    QCOMPARE(during.volumePercent, 60); // the stream's own volume, not the sink's
    QCOMPARE(during.sink, sinkIndex(qEnvironmentVariable("TAVI_TEST_SINK")));
    // The samples are taken after clipsHeard() has stopped the recorder, so the peak covers the
    // whole clip.
    const float atSixty = peakOf(interval.samples());

    MonitorRecorder alarm;
    QVERIFY2(alarm.start(), qPrintable(alarm.error()));
    // The same variable is filled again. If this probe found nothing new, the old 60 would still
    // be there and fail the check for 100.
    probeMidClip(300, [&during] { during = clockStream(); });
    w.cmdAlarmTest_Click();
    // The timer's handler is called by hand rather than waited for, and the alarm is stopped right
    // after, so exactly one clip is expected.
    w.tmrAlarmInt_Timer(); // one repeat of the alarm
    w.cmdAlarmStop_Click();
    m_sound->finish();
    QCOMPARE(clipsHeard(alarm, voice), QStringList{ u"10h.wav"_s });
    QCOMPARE(during.volumePercent, 100);
    const float atFull = peakOf(alarm.samples());
    // The server's volume curve is cubic: 60 % plays at 0.6^3 of the full level.
    QVERIFY2(atFull > 0.4f, qPrintable(QString::number(atFull)));
    // Dividing the two peaks cancels the clip's own loudness. The check accepts 0.186 to 0.246
    // around 0.216, while a volume applied linearly would give 0.6. The lower limit on atFull just
    // above keeps the divisor away from zero.
    const double ratio = atSixty / atFull;
    qInfo(
        "peak at 60 %%: %.4f, at 100 %%: %.4f, ratio %.4f", double(atSixty), double(atFull), ratio);
    QVERIFY2(std::abs(ratio - 0.216) < 0.03, qPrintable(QString::number(ratio)));
    // After the alarm the stream is back at the announcement volume.
    QCOMPARE(clockStream().volumePercent, 60);
}

void tst_OptionsSound::outputByNameLostAndBack()
{
    ToneVoice voice(m_dir->filePath(u"V"_s), { u"10h.wav"_s }, 400);
    QVERIFY(voice.write());
    NullSink speakers(u"tavi_speakers"_s, u"Speakers"_s);
    NullSink headphones(u"tavi_headphones"_s, u"Headphones"_s);
    QVERIFY(speakers.loaded() && headphones.loaded());
    // The output learns of new sinks some time after pactl returns, so the test waits for the
    // entry before choosing it.
    QTRY_VERIFY(listed(*m_sound, u"tavi_headphones"_s, u"Headphones"_s));

    FakeClock clock(QDateTime(Day, QTime(10, 0, 30)));
    FakeMessageBoxes boxes;
    frmTAVI w(clock, *m_sound, boxes);
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    options::ClockOptions o(clock, *m_sound, boxes);
    o.setReport([](const QString &) {});
    o.load();
    options::Options chosen = o.options();
    chosen.output = u"tavi_headphones"_s;
    QVERIFY(o.apply(chosen, false));

    // Heard on the chosen output, and only there.
    auto speakOn = [&](const QString &sink, StreamState *during) {
        // Records at the given sink, which need not be the one the clock plays to; that is how
        // silence on the other sink is checked. A recorder that fails to start returns its error
        // in place of the clips, so the comparison fails and shows it.
        MonitorRecorder rec(sink);
        if (!rec.start())
            return QStringList{ u"recording failed: "_s + rec.error() };
        probeMidClip(250, [during] { *during = clockStream(); });
        ui(w).cmdNowTime->click();
        m_sound->finish();
        return clipsHeard(rec, voice);
    };
    StreamState during;
    QCOMPARE(speakOn(u"tavi_headphones"_s, &during), QStringList{ u"10h.wav"_s });
    QCOMPARE(during.sink, sinkIndex(u"tavi_headphones"_s));
    QCOMPARE(speakOn(qEnvironmentVariable("TAVI_TEST_SINK"), &during), QStringList());

    // The output goes: the desktop's default plays.
    headphones.unload();
    // Speaking before the loss is noticed would test the old list, so the test first waits for the
    // entry to go.
    QTRY_VERIFY(!listed(*m_sound, u"tavi_headphones"_s, u"Headphones"_s));
    QCOMPARE(speakOn(qEnvironmentVariable("TAVI_TEST_SINK"), &during), QStringList{ u"10h.wav"_s });
    QCOMPARE(during.sink, sinkIndex(qEnvironmentVariable("TAVI_TEST_SINK")));

    // It comes back: the clock plays there again, with nothing set anew.
    QVERIFY(headphones.load());
    QTRY_VERIFY(listed(*m_sound, u"tavi_headphones"_s, u"Headphones"_s));
    QCOMPARE(speakOn(u"tavi_headphones"_s, &during), QStringList{ u"10h.wav"_s });
    // The index is looked up again, because the reloaded sink is a new one to the server and only
    // its name is the same.
    QCOMPARE(during.sink, sinkIndex(u"tavi_headphones"_s));
    // The fallback to the default output left the stored choice alone, which is what let the clock
    // return to it.
    QCOMPARE(o.options().output, u"tavi_headphones");
}

void tst_OptionsSound::sayWhileQuiet()
{
    // Quiet now and every day a quiet day: "tavi --say" speaks all the same, to a running clock
    // and by itself.
    if (QDate::currentDate().toString(u"MM/dd"_s) == u"01/23")
        QSKIP("the birthday greeting waits for a click on 23 January");
    // A runtime folder of the test's own, open to its owner only, keeps --say from reaching a
    // clock that the user has running. It is set before env is copied below, so the started
    // programs get it.
    const QString runtime = m_dir->filePath(u"run"_s);
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    ToneVoice voice(m_dir->filePath(u"V"_s), speech::ClipSet(u"Ja"), 120);
    QVERIFY(voice.write());
    QVERIFY(writeFile(u"tavi01.ini"_s, "*JapaoNJa\r\nV\r\n*Language\r\nJapanese\r\n"));
    // The started programs read the real time, not a FakeClock, so the quiet hour is counted from
    // now and outlasts the test.
    const QDateTime until = QDateTime::currentDateTime().addSecs(3600);
    // The time is written with its offset from UTC, as in 2024-03-05T11:15:00+01:00. Local time in
    // ISO form would come without one and leave the moment open.
    QVERIFY(writeFile(u"tavi-options.ini"_s,
        "[Options]\nQuietDays=Mon,Tue,Wed,Thu,Fri,Sat,Sun\nQuietUntil="
            + until.toOffsetFromUtc(until.offsetFromUtc()).toString(Qt::ISODate).toUtf8() + "\n"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // Returns the clips together with the time just before the call. The spoken time may be any
    // from then until the check, since the minute can turn meanwhile.
    auto say = [&](int waitMs) {
        MonitorRecorder rec;
        if (!rec.start())
            return std::make_pair(QStringList{ rec.error() }, QTime());
        const QTime before = QTime::currentTime();
        saytest::runSay(m_dir->path(), 15000, env);
        QTest::qWait(waitMs);
        return std::make_pair(clipsHeard(rec, voice), before);
    };

    auto [alone, before] = say(300);
    QVERIFY2(
        saytest::heardJaBetween(alone, before, QTime::currentTime()), qPrintable(alone.join(u' ')));

    QProcess clock;
    // The same folder that runSay() is given, so the clock and --say work with the same voice and
    // options files.
    clock.setWorkingDirectory(m_dir->path());
    clock.setProcessEnvironment(env);
    clock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    clock.start(QStringLiteral(TAVI_BINARY), {});
    QVERIFY(clock.waitForStarted(5000));
    // Without a listening clock, --say would speak by itself again and the second case would only
    // repeat the first.
    QTRY_VERIFY_WITH_TIMEOUT(saytest::clockListens(m_dir->path()), 10000);
    // The wait is longer here, because the clock does the speaking in another process and may
    // still be at it when --say has returned.
    auto [asked, askedAt] = say(1500);
    // Stopped before the check, since a failing QVERIFY2 leaves the function at once.
    clock.terminate();
    clock.waitForFinished(5000);
    QVERIFY2(saytest::heardJaBetween(asked, askedAt, QTime::currentTime()),
        qPrintable(asked.join(u' ')));
}

QTEST_MAIN(tst_OptionsSound)
#include "tst_options_sound.moc"
