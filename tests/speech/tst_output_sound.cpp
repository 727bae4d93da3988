// What the sound server sees of the clock's stream: its properties as pactl lists them, the
// volume of its own stream, the outputs it offers and the one chosen, which is left while it
// is gone and taken again when it returns.
#include "MonitorRecorder.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "speech/PulseOutput.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Plays generated tone clips through a speech::PulseOutput and checks the result from outside, by
// the text pactl prints or by a recording of a sink's monitor. initTestCase() writes the clips
// into a temporary directory and makes it the current one, so the relative paths given to play()
// resolve. inputWhilePlaying() looks at the stream from a timer that fires during play(), while
// heardOn() records a sink around play() and names the clips heard. Each test makes its own
// PulseOutput; they share the voice, the directory and the second sink, which cleanup() unloads.
constexpr int ClipMs = 600;
const QString OtherSink = u"tavi_other"_s;

// Gives what pactl wrote to standard output. A pactl that cannot start or takes over five seconds
// gives an empty string, so callers tell failure by empty output.
QString pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(u"pactl"_s, arguments);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The sink inputs pactl lists, one text each.
QStringList sinkInputs()
{
    const QString all = pactl({ u"list"_s, u"sink-inputs"_s });
    // The header is matched at the start of the text or after a line break, and the empty piece
    // before the first one is dropped. Empty output from pactl gives an empty list.
    QStringList inputs = all.split(QRegularExpression(u"(^|\n)Sink Input #"_s), Qt::SkipEmptyParts);
    return inputs;
}

// The one sink input of this program's stream; empty when there is none or more than one.
QString ownInput()
{
    QStringList own;
    for (const QString &input : sinkInputs()) {
        // The closing quote belongs to the text searched for: without it process 12 would also
        // match 123.
        if (input.contains(
                u"application.process.id = \"%1\""_s.arg(QCoreApplication::applicationPid())))
            own.append(input);
    }
    return own.size() == 1 ? own.first() : QString();
}

// Finds the line that starts with the key and returns what stands between its quotes; empty when
// the property is absent. The key is escaped because its dots would otherwise match any character.
QString propertyOf(const QString &input, const QString &key)
{
    const QRegularExpression re(
        u"\n\\s*"_s + QRegularExpression::escape(key) + u" = \"([^\"]*)\""_s);
    return re.match(input).captured(1);
}

} // namespace

class tst_OutputSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void streamNamesItself();
    void usersOwnPropertiesWin();
    void volumeIsThatOfItsOwnStream();
    void outputsAreListed();
    void chosenOutputIsLeftWhileGoneAndTakenAgain();

private:
    // Plays a clip and, halfway through it, what pactl lists of this program's stream.
    QString inputWhilePlaying(speech::PulseOutput &output, const QString &clip,
        const std::function<void()> &halfway = {});
    QStringList heardOn(const QString &sink, speech::PulseOutput &output, const QString &clip);
    bool loadOtherSink();
    void unloadOtherSink();

    QTemporaryDir m_dir;
    std::unique_ptr<ToneVoice> m_voice;
    // Index of the loaded null sink module as pactl printed it; empty while none is loaded, which
    // lets unloadOtherSink() be called twice.
    QString m_otherModule;
};

void tst_OutputSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_voice = std::make_unique<ToneVoice>(
        m_dir.filePath(u"V"_s), QStringList{ u"one.wav"_s, u"two.wav"_s }, ClipMs, 22050);
    QVERIFY(m_voice->write());
}

// Runs after a failed test too, so neither the extra sink nor PULSE_PROP reaches the next one.
void tst_OutputSound::cleanup()
{
    unloadOtherSink();
    qunsetenv("PULSE_PROP");
}

QString tst_OutputSound::inputWhilePlaying(
    speech::PulseOutput &output, const QString &clip, const std::function<void()> &halfway)
{
    QString seen;
    // Armed before play(), which blocks; it fires 300 ms into the 600 ms clip. It captures locals
    // by reference, so play() must not return before it has fired.
    QTimer::singleShot(ClipMs / 2, [&] {
        if (halfway)
            halfway();
        // Listed once the server has taken the change; asked a few times.
        for (int tries = 0; tries < 5 && seen.isEmpty(); ++tries)
            seen = ownInput();
    });
    output.play(u"V\\"_s + clip);
    return seen;
}

// Recording starts before the clip and stops after it. A recorder that cannot start gives its
// error as the only entry, which then shows in the failed comparison; an empty list means no clip
// was heard on that sink.
QStringList tst_OutputSound::heardOn(
    const QString &sink, speech::PulseOutput &output, const QString &clip)
{
    MonitorRecorder recorder(sink);
    if (!recorder.start())
        return { u"recording failed: "_s + recorder.error() };
    output.play(u"V\\"_s + clip);
    return MonitorRecorder::clipSequence(recorder.stop(), *m_voice);
}

bool tst_OutputSound::loadOtherSink()
{
    // load-module prints the new module's index with a line break, trimmed here so that
    // unload-module can take it.
    m_otherModule = pactl(
        { u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + OtherSink, u"rate=48000"_s })
                        .trimmed();
    return !m_otherModule.isEmpty();
}

void tst_OutputSound::unloadOtherSink()
{
    if (m_otherModule.isEmpty())
        return;
    pactl({ u"unload-module"_s, m_otherModule });
    m_otherModule.clear();
}

void tst_OutputSound::streamNamesItself()
{
    speech::PulseOutput output;
    const QString input = inputWhilePlaying(output, u"one.wav"_s);
    QVERIFY2(!input.isEmpty(), "pactl lists no stream of this program while it plays");
    qInfo("%s", qPrintable(input));
    QCOMPARE(propertyOf(input, u"application.name"_s), u"TAVI"_s);
    QCOMPARE(propertyOf(input, u"application.id"_s), u"tavi"_s);
    QCOMPARE(propertyOf(input, u"application.icon_name"_s), u"tavi"_s);
    QCOMPARE(propertyOf(input, u"media.role"_s), u"event"_s);
    QVERIFY2(propertyOf(input, u"media.name"_s).contains(u"one.wav"_s),
        qPrintable(propertyOf(input, u"media.name"_s)));
}

void tst_OutputSound::usersOwnPropertiesWin()
{
    // PulseAudio's variable for a user's own stream properties; set before the output is made, so
    // it is in place whenever the properties are gathered.
    qputenv("PULSE_PROP", "media.role='music' application.icon_name='my-clock'");
    speech::PulseOutput output;
    const QString input = inputWhilePlaying(output, u"two.wav"_s);
    QVERIFY(!input.isEmpty());
    QCOMPARE(propertyOf(input, u"media.role"_s), u"music"_s);
    QCOMPARE(propertyOf(input, u"application.icon_name"_s), u"my-clock"_s);
    QCOMPARE(propertyOf(input, u"application.name"_s), u"TAVI"_s); // what the user left alone
}

void tst_OutputSound::volumeIsThatOfItsOwnStream()
{
    // Compared as whole text at the end: the two volume changes must leave the sink's own volume
    // alone.
    const QString sinkBefore
        = pactl({ u"get-sink-volume"_s, qEnvironmentVariable("TAVI_TEST_SINK") });
    speech::PulseOutput output;
    output.setVolume(0.5);
    QString input = inputWhilePlaying(output, u"one.wav"_s);
    QVERIFY(!input.isEmpty());
    // The raw number is left open and the percentage of the first channel is checked.
    QVERIFY2(input.contains(QRegularExpression(u"Volume: front-left: \\d+ /\\s+50% / "_s)),
        qPrintable(input));
    // Changed while it plays: the stream that plays takes it.
    input = inputWhilePlaying(output, u"two.wav"_s, [&] { output.setVolume(0.25); });
    QVERIFY2(input.contains(QRegularExpression(u"Volume: front-left: \\d+ /\\s+25% / "_s)),
        qPrintable(input));
    QCOMPARE(pactl({ u"get-sink-volume"_s, qEnvironmentVariable("TAVI_TEST_SINK") }), sinkBefore);
}

void tst_OutputSound::outputsAreListed()
{
    speech::PulseOutput output;
    QTRY_VERIFY_WITH_TIMEOUT(!output.outputs().isEmpty(), 5000);
    const QString sink = qEnvironmentVariable("TAVI_TEST_SINK");
    QList<SoundOutput::Output> outputs = output.outputs();
    // A name listed with an empty description counts as not listed.
    const auto named = [](const QList<SoundOutput::Output> &list, const QString &name) {
        for (const SoundOutput::Output &o : list) {
            if (o.name == name)
                return !o.description.isEmpty();
        }
        return false;
    };
    QVERIFY(named(outputs, sink));
    // Must be absent now, or finding it after the load would prove nothing.
    QVERIFY(!named(outputs, OtherSink));
    QVERIFY(loadOtherSink());
    QTRY_VERIFY_WITH_TIMEOUT(named(output.outputs(), OtherSink), 5000);
    unloadOtherSink();
    QTRY_VERIFY_WITH_TIMEOUT(!named(output.outputs(), OtherSink), 5000);
}

void tst_OutputSound::chosenOutputIsLeftWhileGoneAndTakenAgain()
{
    const QString sink = qEnvironmentVariable("TAVI_TEST_SINK");
    QVERIFY(loadOtherSink());
    speech::PulseOutput output;
    const auto listed = [&] {
        for (const SoundOutput::Output &o : output.outputs()) {
            if (o.name == OtherSink)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 5000);
    output.setOutput(OtherSink);
    QCOMPARE(heardOn(OtherSink, output, u"one.wav"_s), QStringList{ u"one.wav"_s });
    // The chosen sink alone gets the sound: nothing may reach the default one.
    QCOMPARE(heardOn(sink, output, u"two.wav"_s), QStringList());

    // Gone: the default plays.
    unloadOtherSink();
    // Waits until the output has noticed the loss, so the next clip does not race with the
    // server's news.
    QTRY_VERIFY_WITH_TIMEOUT(!listed(), 5000);
    QCOMPARE(heardOn(sink, output, u"two.wav"_s), QStringList{ u"two.wav"_s });

    // Back: it is used again, with no word from the user.
    QVERIFY(loadOtherSink());
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 5000);
    // setOutput() has not been called since the sink went, so this passes only if the choice
    // outlived its absence.
    QCOMPARE(heardOn(OtherSink, output, u"one.wav"_s), QStringList{ u"one.wav"_s });

    // The default again on request.
    output.setOutput(QString());
    QCOMPARE(heardOn(sink, output, u"two.wav"_s), QStringList{ u"two.wav"_s });
}

QTEST_MAIN(tst_OutputSound)
#include "tst_output_sound.moc"
