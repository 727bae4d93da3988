// The desktop's own speech offered as a voice where it answers: tavi-voicegen --system-speech
// asks a Speech Dispatcher of the test's own without starting one, and the first start's
// settings hold the System speech slot only when it answers.
#include "PrivateSpeech.h"
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "VoicegenSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_OfferedSpeech : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void offeredWhereItAnswers_data();
    void offeredWhereItAnswers();
};

void tst_OfferedSpeech::initTestCase()
{
    if (!PrivateSpeech::available())
        TAVI_SKIP_OR_FAIL("speech-dispatcher with its generic module is not installed");
}

void tst_OfferedSpeech::offeredWhereItAnswers_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("record"); // the slot's two lines in tavi01.ini
    QTest::newRow("it answers") << true << u"*Us04oNEn\r\n<speech:en>\r\n"_s;
    QTest::newRow("none runs") << false << u"*Us04oFF\r\n\r\n"_s;
}

void tst_OfferedSpeech::offeredWhereItAnswers()
{
    QFETCH(bool, running);
    QFETCH(QString, record);
    ScratchDir dir;
    PrivateSpeech server(dir.filePath(u"speech"_s));
    if (running)
        QVERIFY(server.start());

    const RunResult asked = voicegen({ u"--system-speech"_s });
    QCOMPARE(asked.exitCode, running ? 0 : 1);
    QCOMPARE(asked.out.trimmed(),
        running ? u"Speech Dispatcher answers"_s : u"Speech Dispatcher does not answer"_s);
    // Asking started nothing.
    QVERIFY(running || !QFile::exists(server.socket()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
    const RunResult started = run(QStringLiteral(TAVI_START), { u"--prepare"_s }, env);
    QVERIFY2(started.exitCode == 0, qPrintable(started.err));
    const QString settings = QString::fromUtf8(fileBytes(dir.filePath(u"data/tavi/tavi01.ini"_s)));
    QVERIFY2(settings.contains(record), qPrintable(settings));
    QCOMPARE(settings.count(u"\r\n"_s), 2 * 37);
}

QTEST_GUILESS_MAIN(tst_OfferedSpeech)
#include "tst_offeredspeech.moc"
