// The built-in chime: a short, soft two-tone WAV the clock plays like a clip; a chime already
// there is kept, and what stands in its way is reported.
#include "VoicegenSupport.h"

#include <QTemporaryDir>
#include <QTest>

class tst_Chime : public QObject
{
    Q_OBJECT
private slots:
    void writtenShortSoftTwoTone();
    void chimeThereIsKept();
    void whatStandsInTheWay();
};

namespace {

// The pitch of samples[from, to) by counting upward zero crossings, in Hz.
double pitch(const std::vector<double> &samples, size_t from, size_t to, int rate)
{
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    }
    return crossings * double(rate) / double(to - from);
}

} // namespace

void tst_Chime::writtenShortSoftTwoTone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tavi-chime.wav"_s);
    const RunResult r = voicegen({ u"--chime"_s, path });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const WavFacts facts = readWav(path);
    QVERIFY(facts.opened);
    QCOMPARE(facts.majorFormat, int(SF_FORMAT_WAV));
    QCOMPARE(facts.subFormat, int(SF_FORMAT_PCM_16));
    QCOMPARE(facts.channels, 1);
    QVERIFY(facts.seconds > 0.4 && facts.seconds < 1.0);
    QVERIFY(facts.leadSilence < 0.02); // it starts at once

    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    QVERIFY(f);
    std::vector<double> samples(size_t(info.frames));
    QCOMPARE(sf_read_double(f, samples.data(), info.frames), info.frames);
    sf_close(f);
    double peak = 0;
    for (const double s : samples)
        peak = std::max(peak, std::abs(s));
    // Soft: well below full scale, and below the voices' level evening.
    QVERIFY2(peak > 0.1 && peak < 0.3, qPrintable(QString::number(peak)));
    // Two tones, the first higher than the second.
    const int rate = info.samplerate;
    const double first = pitch(samples, 0, size_t(rate * 0.25), rate);
    const double second = pitch(samples, size_t(rate * 0.30), size_t(rate * 0.65), rate);
    QVERIFY2(std::abs(first - 880) < 15, qPrintable(QString::number(first)));
    QVERIFY2(std::abs(second - 659) < 15, qPrintable(QString::number(second)));
}

void tst_Chime::chimeThereIsKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tavi-chime.wav"_s);
    QFile own(path);
    QVERIFY(own.open(QIODevice::WriteOnly) && own.write("my own chime") == 12);
    own.close();
    const RunResult r = voicegen({ u"--chime"_s, path });
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(fileBytes(path), QByteArray("my own chime"));
}

void tst_Chime::whatStandsInTheWay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"tavi-chime.wav"_s));
    RunResult r = voicegen({ u"--chime"_s, dir.filePath(u"tavi-chime.wav"_s) });
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"no file"));
    r = voicegen({ u"--chime"_s, dir.filePath(u"missing/folder/tavi-chime.wav"_s) });
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"cannot write"));
    r = voicegen({ u"--chime"_s, dir.filePath(u"c.wav"_s), u"--type"_s, u"Ja"_s });
    QCOMPARE(r.exitCode, 2);
}

QTEST_GUILESS_MAIN(tst_Chime)
#include "tst_chime.moc"
