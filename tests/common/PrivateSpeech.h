// Speech Dispatcher of a test's own: one output module, which writes each message it is to say
// as a line of said.txt in the scratch folder given. Clients of this process find it through
// SPEECHD_ADDRESS, and none of them starts a server of its own.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

class PrivateSpeech
{
public:
    static inline const QString Server = QStringLiteral("speech-dispatcher");
    static inline const QString Modules = QStringLiteral("/usr/lib/speech-dispatcher-modules");

    static bool available()
    {
        return !QStandardPaths::findExecutable(Server).isEmpty()
            && QFile::exists(Modules + QStringLiteral("/sd_generic"));
    }
    explicit PrivateSpeech(const QString &folder)
        : m_folder(folder)
    {
        using namespace Qt::StringLiterals;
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
            u"GenericExecuteSynth \"echo \\'$DATA\\' >> %1/said.txt; echo $VOLUME >> "
            u"%1/volumes.txt\"\n"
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
        using namespace Qt::StringLiterals;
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
    // What the module was given to say, a message a line.
    QStringList said() const { return lines(QStringLiteral("said.txt")); }
    // The volume of each, on Speech Dispatcher's scale (-100 silent, 0 as set, 100 loudest).
    QStringList volumes() const { return lines(QStringLiteral("volumes.txt")); }

    QString socket() const { return m_folder + QStringLiteral("/speechd.sock"); }

private:
    QStringList lines(const QString &name) const
    {
        QFile f(m_folder + u'/' + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static bool writeText(const QString &path, const QString &text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
    }

    QString m_folder;
    QProcess m_server;
};
