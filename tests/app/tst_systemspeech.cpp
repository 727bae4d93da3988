// The System speech voice through a real Speech Dispatcher of the test's own, whose output module
// writes what it is given to a file: the Time button says the time as one sentence in the words
// of the phrase table, and while the server does not answer the built-in voice's clips play, as
// the notice says.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "WindowUi.h"
#include "speech/SystemSpeech.h"
#include "speech/SystemSpeechOutput.h"
#include "window/Notices.h"
#include "window/frmTAVI.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDate Day(2024, 3, 5);
const QString Server = u"speech-dispatcher"_s;
const QString Modules = u"/usr/lib/speech-dispatcher-modules"_s;

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Speech Dispatcher with one output module, which writes each message it is to say as a line of
// said.txt. Nothing of it lives outside the scratch folder.
class PrivateSpeech
{
public:
    explicit PrivateSpeech(const QString &folder)
        : m_folder(folder)
    {
        QDir(folder).mkpath(u"conf/modules"_s);
        QDir(folder).mkpath(u"log"_s);
        writeText(folder + u"/conf/speechd.conf"_s,
            u"AddModule \"tavitest\" \"sd_generic\" \"tavitest.conf\"\n"
            "DefaultModule tavitest\n"
            "LanguageDefaultModule \"en\" \"tavitest\"\n"
            "LanguageDefaultModule \"ja\" \"tavitest\"\n"
            // Nothing is to be heard: the module's sound (icons) goes to ALSA's null device.
            "AudioOutputMethod \"alsa\"\n"
            "AudioALSADevice \"null\"\n"_s);
        writeText(folder + u"/conf/modules/tavitest.conf"_s,
            u"GenericExecuteSynth \"echo \\'$DATA\\' >> %1/said.txt\"\n"
            "AddVoice \"en\" \"MALE1\" \"en\"\n"
            "AddVoice \"ja\" \"MALE1\" \"ja\"\n"
            "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
            "GenericLanguage \"ja\" \"ja\" \"utf-8\"\n"_s.arg(folder));
        qputenv("SPEECHD_ADDRESS", ("unix_socket:" + socket()).toUtf8());
        // A client never starts a server of its own here: one that is not running stays gone.
        qputenv("SPEECHD_CMD", "/bin/false");
    }
    ~PrivateSpeech() { stop(); }

    bool start()
    {
        m_server.setProgram(Server);
        m_server.setArguments(
            { u"-s"_s, u"-t"_s, u"0"_s, u"-C"_s, m_folder + u"/conf"_s, u"-S"_s, socket(), u"-m"_s,
                Modules, u"-L"_s, m_folder + u"/log"_s, u"-P"_s, m_folder + u"/speechd.pid"_s });
        // What the server says of itself (it finds no sound device for its icons) stays here.
        m_server.setStandardOutputFile(m_folder + u"/log/server.out"_s);
        m_server.setStandardErrorFile(m_folder + u"/log/server.err"_s);
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return false;
        for (int i = 0; i < 200 && !QFile::exists(socket()); ++i)
            QTest::qWait(25); // until the server listens
        return QFile::exists(socket());
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QStringList said() const
    {
        QFile f(m_folder + u"/said.txt"_s);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString socket() const { return m_folder + u"/speechd.sock"_s; }

    QString m_folder;
    QProcess m_server;
};

} // namespace

class tst_SystemSpeech : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void speaksTheTimeAsOneSentence_data();
    void speaksTheTimeAsOneSentence();
    void clipsPlayWhileItDoesNotAnswer();
    void markerFolders_data();
    void markerFolders();
};

void tst_SystemSpeech::initTestCase()
{
    if (QStandardPaths::findExecutable(Server).isEmpty()
        || !QFile::exists(Modules + u"/sd_generic"_s))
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
    QCOMPARE(clips.played,
        (QStringList{ u"English\\07h.wav"_s, u"English\\40.wav"_s, u"English\\05m.wav"_s }));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(u"does not answer"_s), qPrintable(reports[0]));

    // Once it answers, it speaks again, and says so.
    QVERIFY(server.start());
    clips.clear();
    ui(w).cmdNowTime->click();
    QCOMPARE(server.said(), QStringList{ u"seven forty five"_s });
    QVERIFY(clips.played.isEmpty());
    QCOMPARE(reports.size(), 2);
    QVERIFY2(reports[1].contains(u"answers again"_s), qPrintable(reports[1]));
}

void tst_SystemSpeech::markerFolders_data()
{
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
    QCOMPARE(speech::systemSpeechLanguage(folder), language);
}

QTEST_MAIN(tst_SystemSpeech)
#include "tst_systemspeech.moc"
